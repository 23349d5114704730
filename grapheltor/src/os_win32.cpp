// Windows services: the ANSI code page is the narrow text, file paths go through the OEM code
// page, settings live under %SystemRoot%\System32, trace lines also go to the debugger.
#ifdef _WIN32
#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "os.h"

namespace grapheltor::os {

LocalTime Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

bool Exists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

std::string ExecutableFolder() {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string p(buf, n < MAX_PATH ? n : 0);
  const auto slash = p.rfind('\\');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

std::string SystemSettingsFolder() {
  const char* root = std::getenv("SystemRoot");
  return std::string(root ? root : "C:\\Windows") + "\\System32";
}

void DebugOutput(const std::string& line) { OutputDebugStringA(line.c_str()); }

bool WidePathToNarrow(const wchar_t* path, std::string& out, std::size_t limit) {
  std::vector<char> buf(limit);
  const int n = WideCharToMultiByte(CP_OEMCP, 0, path, -1, buf.data(), static_cast<int>(limit),
                                    nullptr, nullptr);
  if (n <= 0) return false;
  out.assign(buf.data());
  return true;
}

bool Utf8ToNarrow(const std::string& utf8, std::string& out) {
  if (utf8.empty()) {
    out.clear();
    return true;
  }
  const int wn = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                     static_cast<int>(utf8.size()), nullptr, 0);
  if (wn <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wn), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), wn);
  std::setlocale(LC_ALL, "");
  const std::size_t n = std::wcstombs(nullptr, wide.c_str(), 0);
  if (n == static_cast<std::size_t>(-1)) return false;
  out.assign(n, '\0');
  std::wcstombs(out.data(), wide.c_str(), n + 1);
  return true;
}

}  // namespace grapheltor::os
#endif
