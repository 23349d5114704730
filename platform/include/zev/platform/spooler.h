// The print spooler and the registry lookups that discovery and the local port make,
// one call per Windows call so that the sequences stay in portable code.
//
// Windows: EnumPrintersW / OpenPrinterW / GetPrinterW level 2 / ClosePrinter and
// RegOpenKeyExW / RegQueryValueExW / RegCloseKey under HKEY_LOCAL_MACHINE.
// POSIX: CUPS destinations (the queue name; printer-make-and-model as the driver name;
// device-uri as the port); there is no registry, port naming follows the URI instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zev::platform {

// Which naming rules the spooler's port names follow.
enum class PortNaming {
  Windows,  // "COM3:", "LPT1:", "FILE:", "IP_10.0.0.5"; host from the TCP/IP port registry key
  Uri,      // CUPS device URIs: serial:, parallel:, file:, socket://HOST[:PORT], ...
};

// The three fields of PRINTER_INFO_2 that the system reads.
struct PrinterInfo2 {
  std::u16string printer_name;
  std::u16string port_name;
  std::u16string driver_name;
};

class Spooler {
 public:
  using Handle = uintptr_t;  // 0: none

  // Win32 error numbers the callers branch on.
  static constexpr uint32_t kErrorFileNotFound = 2;
  static constexpr uint32_t kErrorInsufficientBuffer = 122;
  static constexpr uint32_t kErrorMoreData = 234;

  virtual ~Spooler() = default;
  virtual PortNaming naming() const = 0;

  // EnumPrintersW(PRINTER_ENUM_NAME, no server, level 2, buffer, cb, &needed, &returned).
  // `buffer` may be null with cb 0 (the size query). On success the entries that landed in
  // the buffer are handed back in `entries` (count = returned).
  virtual bool EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                             std::vector<PrinterInfo2>* entries) = 0;
  // OpenPrinterW(name, &handle, no defaults). False leaves *handle 0.
  virtual bool OpenPrinter(std::u16string_view name, Handle* handle) = 0;
  // GetPrinterW(handle, 2, buffer, cb, &needed); on success `port_name` gets pPortName.
  virtual bool GetPrinter2(Handle handle, void* buffer, uint32_t cb, uint32_t* needed,
                           std::u16string* port_name) = 0;
  virtual void ClosePrinter(Handle handle) = 0;
  // GetLastError after a failed spooler call.
  virtual uint32_t LastError() = 0;
  // For messages people read: where the queues come from ("CUPS at /run/cups/cups.sock") and
  // the system's words for the last failure.
  virtual std::string Describe() { return {}; }
  virtual std::string LastErrorText() { return {}; }

  // RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE): 0 or the error.
  virtual long RegOpenKeyQuery(std::u16string_view path, Handle* key) = 0;
  // RegQueryValueExW(key, name, no reserved, &type, data, &bytes) for a string value.
  // `capacity_bytes` is the buffer size handed in; *bytes_out receives the size of the data.
  // 0 or the error (kErrorMoreData when it does not fit).
  virtual long RegQueryString(Handle key, std::u16string_view name, char16_t* data,
                              uint32_t capacity_bytes, uint32_t* bytes_out) = 0;
  virtual void RegCloseKey(Handle key) = 0;
};

Spooler& NativeSpooler();

}  // namespace zev::platform
