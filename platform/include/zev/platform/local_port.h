// The spooler's local port monitor as the local transport uses it, one call per Windows call.
//
// Windows: LoadLibraryW("localspl.dll"), GetProcAddress("InitializePrintMonitor2"), the
// MONITORINIT record with its ten registry callbacks, and the MONITOR2 port functions.
// POSIX: the port is a CUPS device URI (serial:PATH or parallel:PATH); StartDocPort opens the
// character device (a tty in raw mode), a read that times out briefly is an empty read, and
// EndDocPort closes it again.
#pragma once
#include <cstdint>
#include <string_view>

namespace zev::platform {

// DOC_INFO_1 as the transport hands it to StartDocPort.
struct DocInfo1 {
  std::u16string_view doc_name;
  std::u16string_view output_file;
  std::u16string_view datatype;
};

class LocalPortMonitor {
 public:
  using Handle = uintptr_t;  // 0: none

  virtual ~LocalPortMonitor() = default;

  // LoadLibraryW("localspl.dll"); the library stays loaded for the life of the process.
  virtual bool LoadLibrary() = 0;
  // GetProcAddress(library, "InitializePrintMonitor2").
  virtual bool FindInitializePrintMonitor2() = 0;
  // RegOpenKeyExW(HKLM, "Software\Microsoft\Windows NT\CurrentVersion", KEY_READ) into the
  // monitor's registry root.
  virtual bool OpenRegistryRoot() = 0;
  virtual bool RegistryRootOpen() const = 0;
  virtual void CloseRegistryRoot() = 0;
  // Fills MONITORINIT (registry root, callbacks, bLocal TRUE, empty server name) and calls
  // InitializePrintMonitor2; true when it returned a function table.
  virtual bool InitializePrintMonitor2() = 0;
  // Drops the monitor handle and the function table (the monitor is not shut down).
  virtual void ForgetMonitor() = 0;

  // The MONITOR2 port functions.
  virtual bool OpenPort(std::u16string_view port_name, Handle* port) = 0;
  virtual bool StartDocPort(Handle port, std::u16string_view printer_name, uint32_t job_id,
                            const DocInfo1& doc) = 0;
  virtual bool WritePort(Handle port, const uint8_t* data, uint32_t size, uint32_t* written) = 0;
  virtual bool ReadPort(Handle port, uint8_t* data, uint32_t size, uint32_t* read) = 0;
  virtual bool EndDocPort(Handle port) = 0;
  virtual bool ClosePort(Handle port) = 0;
};

LocalPortMonitor& NativeLocalPortMonitor();

}  // namespace zev::platform
