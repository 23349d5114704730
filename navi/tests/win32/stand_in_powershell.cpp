// A stand-in for powershell.exe in the registration tests under Wine: started as the navigator
// starts PowerShell ("-NoExit -ExecutionPolicy Unrestricted -File SCRIPT"), it appends its
// command line to the file named by ZEV_STAND_IN_RECORD, then runs the one-line SCRIPT through
// cmd and ends with cmd's exit code. With ZEV_STAND_IN_HANG set it never ends, as PowerShell
// with -NoExit does when a script forgets to exit.
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buf[1024];
  const DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n > 0 && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

void Append(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

std::string Utf8(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

int main() {
  const std::wstring line = GetCommandLineW();
  const std::wstring record = Env(L"ZEV_STAND_IN_RECORD");
  if (!record.empty()) Append(record, Utf8(line) + "\r\n");
  if (!Env(L"ZEV_STAND_IN_HANG").empty()) {
    for (;;) Sleep(INFINITE);
  }
  // Everything after "-File " is the script's path, quoted when it holds a blank.
  const size_t at = line.find(L"-File ");
  if (at == std::wstring::npos) return 90;
  std::wstring script = line.substr(at + 6);
  if (script.size() >= 2 && script.front() == L'"' && script.back() == L'"') script = script.substr(1, script.size() - 2);

  HANDLE f = CreateFileW(script.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 91;
  char buf[1024];
  DWORD got = 0;
  ReadFile(f, buf, sizeof buf, &got, nullptr);
  CloseHandle(f);
  // The one-line script is ANSI text.
  wchar_t wide[1024];
  const int n = MultiByteToWideChar(CP_ACP, 0, buf, static_cast<int>(got), wide, 1024);

  std::wstring command = L"cmd.exe /c " + std::wstring(wide, static_cast<size_t>(n));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 92;
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 93;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
