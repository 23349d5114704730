// A stand-in for powershell.exe in the registration tests under Wine: started as the navigator
// starts PowerShell ("-NoExit -ExecutionPolicy Unrestricted -File SCRIPT"), it appends its
// command line to the file named by ZEV_STAND_IN_RECORD, then runs the one-line SCRIPT through
// cmd and ends with cmd's exit code. With ZEV_STAND_IN_HANG set it never ends, as PowerShell
// with -NoExit does when a script forgets to exit.
// Started by the delivered .bat files for their printing part ("-File ...\\NAME.ps1 ... -Log
// PATH"), it plays that .ps1: it writes the result number to PATH as Set-Content -Encoding
// Unicode does (UTF-16LE with its byte-order mark, CR LF) and ends with it. The number is
// ZEV_STAND_IN_RESULT_NAME, else ZEV_STAND_IN_RESULT, else 0; "none" writes no log and ends
// with 1, as a script that could not start. What it plays comes from the real .ps1: the
// parameters passed must be the names in its param(...), all of them (else, as PowerShell
// with an unknown parameter, it says why on stderr and ends with 1 without a log), and a
// -PortName that its -notmatch pattern refuses is answered with 1, as the script does.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <regex>
#include <string>
#include <vector>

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

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// The script's text (ASCII: the delivered scripts are).
std::wstring ReadScript(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(f);
  return std::wstring(bytes.begin(), bytes.end());
}

// The names in the script's param(...) block, lower case ("portname").
std::vector<std::wstring> DeclaredParameters(const std::wstring& text) {
  std::vector<std::wstring> names;
  const std::wstring lower = Lower(text);
  const size_t open = lower.find(L"param(");
  if (open == std::wstring::npos) return names;
  const size_t close = lower.find(L')', open);
  for (size_t at = lower.find(L'$', open); at < close; at = lower.find(L'$', at + 1)) {
    size_t end = at + 1;
    while (end < close && (std::iswalnum(lower[end]) || lower[end] == L'_')) ++end;
    names.push_back(lower.substr(at + 1, end - at - 1));
  }
  return names;
}

// The script's port-name pattern: the text between the quotes after "-notmatch".
std::wstring PortNamePattern(const std::wstring& text) {
  const size_t at = Lower(text).find(L"-notmatch '");
  if (at == std::wstring::npos) return {};
  const size_t begin = at + 11, end = text.find(L'\'', begin);
  return end == std::wstring::npos ? std::wstring() : text.substr(begin, end - begin);
}

// The arguments after the script's path, as the system splits the command line.
std::vector<std::wstring> ScriptArguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> out;
  bool after = false;
  for (int i = 1; argv && i < argc; ++i) {
    if (after) out.emplace_back(argv[i]);
    if (_wcsicmp(argv[i], L"-File") == 0 && ++i < argc) after = true;
  }
  LocalFree(argv);
  return out;
}

// The part of a delivered .ps1: its result into the log, and the same number as exit code.
int PlayPs1(const std::wstring& line, const std::wstring& script) {
  std::wstring name = script.substr(script.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.size() - 4);
  const std::wstring text = ReadScript(script);
  if (text.empty()) {
    std::fprintf(stderr, "stand-in powershell: cannot read %ls\n", script.c_str());
    return 1;
  }
  // Named parameters only: each must be declared, and each declared one is needed.
  const std::vector<std::wstring> declared = DeclaredParameters(text);
  std::vector<std::wstring> passed;
  std::wstring port;
  const std::vector<std::wstring> args = ScriptArguments();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].size() < 2 || args[i][0] != L'-') continue;
    passed.push_back(Lower(args[i].substr(1)));
    if (passed.back() == L"portname" && i + 1 < args.size()) port = args[i + 1];
  }
  bool names_ok = !declared.empty();
  for (const std::wstring& p : passed)
    if (std::find(declared.begin(), declared.end(), p) == declared.end()) {
      std::fprintf(stderr, "stand-in powershell: %ls has no parameter -%ls\n", name.c_str(), p.c_str());
      names_ok = false;
    }
  for (const std::wstring& d : declared)
    if (std::find(passed.begin(), passed.end(), d) == passed.end()) {
      std::fprintf(stderr, "stand-in powershell: %ls was not given -%ls\n", name.c_str(), d.c_str());
      names_ok = false;
    }
  if (!names_ok) return 1;
  std::wstring result = Env((L"ZEV_STAND_IN_RESULT_" + name).c_str());
  if (result.empty()) result = Env(L"ZEV_STAND_IN_RESULT");
  if (result.empty()) result = L"0";
  if (result == L"none") return 1;
  // The script's own check of the port name (PowerShell's -notmatch ignores case).
  const std::wstring pattern = PortNamePattern(text);
  if (pattern.empty()) {
    std::fprintf(stderr, "stand-in powershell: %ls checks no port name\n", name.c_str());
    return 1;
  }
  if (!std::regex_search(port, std::wregex(pattern, std::regex::ECMAScript | std::regex::icase))) result = L"1";
  const std::wstring log = Argument(line, L"-Log");
  HANDLE f = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 94;
  const std::wstring content = L"\xFEFF" + result + L"\r\n";
  DWORD written = 0;
  WriteFile(f, content.data(), static_cast<DWORD>(content.size() * sizeof(wchar_t)), &written, nullptr);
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
