// A stand-in for powershell.exe in the registration tests under Wine: started as the navigator
// starts PowerShell ("-NoExit -ExecutionPolicy Unrestricted -File SCRIPT"), it appends its
// command line to the file named by ZEV_STAND_IN_RECORD, then runs the one-line SCRIPT through
// cmd and ends with cmd's exit code. With ZEV_STAND_IN_HANG set it never ends, as PowerShell
// with -NoExit does when a script forgets to exit.
// Started by the delivered .bat files for their printing part ("-File ...\\NAME.ps1 ... -Log
// PATH"), it plays that .ps1: it writes the result number to PATH as Set-Content -Encoding
// Unicode does (UTF-16LE with its byte-order mark, CR LF) and ends with it. The number is
// ZEV_STAND_IN_RESULT_NAME, else ZEV_STAND_IN_RESULT, else 0; "none" writes no log and ends
// with 1, as a script that could not start.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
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

// The value of "-Name VALUE" on the command line, quoted or not.
std::wstring Argument(const std::wstring& line, const std::wstring& name) {
  const size_t at = line.find(L" " + name + L" ");
  if (at == std::wstring::npos) return {};
  size_t i = at + name.size() + 2;
  if (i < line.size() && line[i] == L'"') {
    const size_t end = line.find(L'"', i + 1);
    return line.substr(i + 1, end == std::wstring::npos ? std::wstring::npos : end - i - 1);
  }
  const size_t end = line.find(L' ', i);
  return line.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
}

// The part of a delivered .ps1: its result into the log, and the same number as exit code.
int PlayPs1(const std::wstring& line, const std::wstring& script) {
  std::wstring name = script.substr(script.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.size() - 4);
  std::wstring result = Env((L"ZEV_STAND_IN_RESULT_" + name).c_str());
  if (result.empty()) result = Env(L"ZEV_STAND_IN_RESULT");
  if (result.empty()) result = L"0";
  if (result == L"none") return 1;
  const std::wstring log = Argument(line, L"-Log");
  HANDLE f = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 94;
  std::wstring text = L"\xFEFF" + result + L"\r\n";
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(f);
  return _wtoi(result.c_str());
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
  if (!script.empty() && script.front() == L'"') {
    script = script.substr(1, script.find(L'"', 1) - 1);
  } else if (const size_t blank = script.find(L' '); blank != std::wstring::npos) {
    script.resize(blank);
  }
  if (script.size() > 4 && _wcsicmp(script.c_str() + script.size() - 4, L".ps1") == 0 &&
      script.find(L"install_process") == std::wstring::npos)
    return PlayPs1(line, script);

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
