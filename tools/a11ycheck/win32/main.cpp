// a11y_check: the programs' windows as a screen reader user meets them, at one screen density
// in one language (tools/a11ycheck/run.sh runs it for every language and density).
//   a11y_check --bin DIR --plugin DLL --lang ja|zh|en --dpi N [--printer IPV4] [--shots DIR]
//              [--programs navi,notify,plugin]
// Prints a table per window state; every failure is a line starting with FAIL. Exit 0 when
// nothing failed, 1 otherwise, 2 for a usage error.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "check.h"

namespace {

std::wstring Wide(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  return w;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    const size_t comma = s.find(',', at);
    out.push_back(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// A program declares itself DPI-aware in its manifest: Windows then draws it at the screen's
// density instead of stretching it as a picture.
void CheckManifest(const std::wstring& file, a11y::Report& r) {
  HMODULE m = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  std::string text;
  if (m) {
    if (HRSRC res = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
      const auto* data = static_cast<const char*>(LockResource(LoadResource(m, res)));
      if (data) text.assign(data, SizeofResource(m, res));
    }
    FreeLibrary(m);
  }
  const bool aware = text.find("<dpiAware") != std::string::npos &&
                     (text.find(">true<") != std::string::npos || text.find(">True<") != std::string::npos ||
                      text.find("PerMonitor") != std::string::npos);
  if (aware) r.Line("  ok: " + a11y::U8(file) + " declares itself DPI-aware");
  else r.Fail(a11y::U8(file) + " does not declare itself DPI-aware in its manifest");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  a11y::Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring k = argv[i];
    const std::string v = a11y::U8(argv[i + 1]);
    if (k == L"--bin") o.bin = argv[i + 1];
    else if (k == L"--plugin") o.plugin = argv[i + 1];
    else if (k == L"--lang") o.lang = v;
    else if (k == L"--dpi") o.dpi = static_cast<unsigned>(std::stoul(v));
    else if (k == L"--printer") o.printer = v;
    else if (k == L"--shots") o.shots = argv[i + 1];
    else if (k == L"--programs") o.programs = Split(v);
    else {
      std::fprintf(stderr, "a11y_check: unknown option %s\n", a11y::U8(k).c_str());
      return 2;
    }
  }
  if (o.bin.empty() || (o.lang != "ja" && o.lang != "zh" && o.lang != "en")) {
    std::fprintf(stderr, "usage: a11y_check --bin DIR --plugin DLL --lang ja|zh|en --dpi N [--shots DIR]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // A step that hangs must not hang the test run.
  std::thread([] {
    Sleep(300000);
    std::printf("FAIL the check did not end within 300 s\n");
    std::fflush(stdout);
    ExitProcess(3);
  }).detach();
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);

  a11y::Report r;
  r.Section("programs, " + o.lang + ", " + std::to_string(o.dpi) + " dpi");
  CheckManifest(o.bin + L"\\ZEVNavi.exe", r);
  CheckManifest(o.bin + L"\\ZEVNotify.exe", r);
  for (const std::string& p : o.programs) {
    if (p == "navi") {
      a11y::RunNavi(o, r, true);
      a11y::RunNavi(o, r, false);
    } else if (p == "notify") {
      a11y::RunNotify(o, r);
    } else if (p == "plugin") {
      a11y::RunPlugin(o, r);
    }
  }
  std::printf("\na11y_check %s %u dpi: %d failure(s)\n", o.lang.c_str(), o.dpi, r.failures());
  std::fflush(stdout);
  ExitProcess(r.failures() ? 1 : 0);
}
