// Windows tests that add print queues of the printer under Wine: the driver name queues are
// found by, and the registry key that holds a Standard TCP/IP port's host.
#pragma once
#ifdef _WIN32
#include <windows.h>
#include <winspool.h>

namespace zev::platform::testing {

inline constexpr wchar_t kTcpPortsKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\";

// Installs the driver "KorvaDelin" in the prefix's spooler, Wine's PostScript driver behind it.
// 0 when it is there afterwards, else the spooler's error.
inline DWORD InstallTestDriver() {
  wchar_t driver[] = L"KorvaDelin", env[] = L"Windows x64", path[] = L"wineps.drv",
          data[] = L"generic.ppd", config[] = L"wineps.drv";
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = driver;
  info.pEnvironment = env;
  info.pDriverPath = path;
  info.pDataFile = data;
  info.pConfigFile = config;
  if (AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED ? 0 : error;
}

}  // namespace zev::platform::testing
#endif  // _WIN32
