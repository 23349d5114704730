// Test helper for ZEVNotify.exe under Wine: installs a network print queue of the printer's
// driver, and talks to a running notifier the way the shell and a person would.
//   install QUEUE HOST   a queue on the Standard TCP/IP port IP_HOST whose HostName is HOST
//   remove QUEUE
//   wait-window SECONDS  until the notifier's hidden window exists (exit 1 when it does not)
//   count-windows        prints how many notifier windows exist
//   tray MOUSE-MESSAGE   the tray icon's callback, as the shell sends it (513 = left down, ...)
//   command ID           WM_COMMAND to the notifier's window
//   close                WM_CLOSE to it
//   key VK               a key press to the foreground window
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zev/platform/testing/wine_spooler.h"

namespace {

using zev::platform::testing::kTcpPortsKey;
const wchar_t kSpoolerPorts[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Ports";

std::wstring Wide(const char* s) {
  std::wstring w;
  for (; *s; ++s) w.push_back(static_cast<unsigned char>(*s));
  return w;
}

bool SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

int Install(const std::wstring& queue, const std::wstring& host) {
  if (const DWORD error = zev::platform::testing::InstallTestDriver()) {
    std::fprintf(stderr, "AddPrinterDriverW failed: %lu\n", error);
    return 1;
  }
  const std::wstring port = L"IP_" + host;
  // The spooler knows a port by its list; discovery reads the host from the TCP/IP port key.
  SetString(HKEY_LOCAL_MACHINE, kSpoolerPorts, port.c_str(), L"");
  if (!SetString(HKEY_LOCAL_MACHINE, std::wstring(kTcpPortsKey) + port, L"HostName", host)) {
    std::fprintf(stderr, "cannot write the port's HostName\n");
    return 1;
  }
  std::wstring n = queue, p = port, d = L"KorvaDelin", proc = L"winprint", type = L"RAW";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = n.data();
  pi.pPortName = p.data();
  pi.pDriverName = d.data();
  pi.pPrintProcessor = proc.data();
  pi.pDatatype = type.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
    std::fprintf(stderr, "AddPrinterW on %ls failed: %lu\n", port.c_str(), GetLastError());
    return 1;
  }
  if (h) ClosePrinter(h);
  return 0;
}

int Remove(const std::wstring& queue) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  std::wstring n = queue;
  if (!OpenPrinterW(n.data(), &h, &d)) return 1;
  const BOOL ok = DeletePrinter(h);
  ClosePrinter(h);
  return ok ? 0 : 1;
}

HWND Notifier() { return FindWindowW(L"ZevUiWindow", L"TrayWnd"); }

int CountWindows() {
  int n = 0;
  for (HWND h = nullptr; (h = FindWindowExW(nullptr, h, L"ZevUiWindow", L"TrayWnd")) != nullptr;) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string verb = argv[1];
  if (verb == "install" && argc == 4) return Install(Wide(argv[2]), Wide(argv[3]));
  if (verb == "remove" && argc == 3) return Remove(Wide(argv[2]));
  if (verb == "count-windows") {
    std::printf("%d\n", CountWindows());
    return 0;
  }
  if (verb == "wait-window" && argc == 3) {
    for (int i = 0; i < std::atoi(argv[2]) * 10; ++i) {
      if (Notifier()) return 0;
      Sleep(100);
    }
    return 1;
  }
  const HWND w = Notifier();
  if (!w && verb != "key") {
    std::fprintf(stderr, "no notifier window\n");
    return 1;
  }
  if (verb == "tray" && argc == 3) return PostMessageW(w, WM_APP + 100, 128, std::atoi(argv[2])) ? 0 : 1;
  if (verb == "command" && argc == 3) return PostMessageW(w, WM_COMMAND, std::atoi(argv[2]), 0) ? 0 : 1;
  if (verb == "close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
  if (verb == "key" && argc == 3) {
    const HWND f = GetForegroundWindow();
    if (!f) return 1;
    const WPARAM vk = static_cast<WPARAM>(std::atoi(argv[2]));
    PostMessageW(f, WM_KEYDOWN, vk, 0);
    PostMessageW(f, WM_KEYUP, vk, 0);
    return 0;
  }
  return 2;
}
