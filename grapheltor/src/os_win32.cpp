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
  out.clear();
  if (limit == 0) return false;
  std::vector<char> buf(limit);
  // No best-fit look-alikes and no '?' for characters the code page lacks: either would name a
  // different file than the caller meant.
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, path, -1, buf.data(),
                                    static_cast<int>(limit), nullptr, &lossy);
  if (n <= 0 || lossy) return false;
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
  // A character the ANSI code page lacks becomes '?', not a look-alike: a description stays
  // readable and a folder name with it cannot name some other folder. The file stays usable.
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wn, nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return false;
  out.assign(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wn, out.data(), n, nullptr,
                      nullptr);
  return true;
}

std::size_t CompleteTextPrefix(const char* text, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::size_t len = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[i])) ? 2 : 1;
    if (i + len > n) break;
    i += len;
  }
  return i;
}

}  // namespace grapheltor::os
#endif
