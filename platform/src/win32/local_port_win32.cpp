// The spooler's local port monitor (localspl.dll) started inside this process.
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <string>

#include "zev/platform/local_port.h"

namespace zev::platform {
namespace {

// The record sizes the monitor checks: 24 / 44 bytes in a 32-bit process, 48 / 88 in a 64-bit one.
static_assert(sizeof(MONITORINIT) == (sizeof(void*) == 4 ? 24 : 48));
static_assert(sizeof(MONITORREG) == (sizeof(void*) == 4 ? 44 : 88));

using InitializePrintMonitor2Fn = LPMONITOR2(WINAPI*)(PMONITORINIT, PHANDLE);

std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
// The monitor passes registry keys as HANDLE values, and each callback converts them back before
// use.
HKEY K(HANDLE h) { return static_cast<HKEY>(h); }

// The registry callbacks the monitor calls; each forwards to the registry function on the key
// it is given and ignores the trailing spooler handle.
LONG WINAPI CbCreateKey(HANDLE key, LPCWSTR sub, DWORD options, REGSAM sam,
                        PSECURITY_ATTRIBUTES sa, PHANDLE result, PDWORD disposition, HANDLE) {
  // The reserved and class arguments of the registry call are filled with 0 and null.
  return ::RegCreateKeyExW(K(key), sub, 0, nullptr, options, sam, sa, reinterpret_cast<PHKEY>(result),
                           disposition);
}
LONG WINAPI CbOpenKey(HANDLE key, LPCWSTR sub, REGSAM sam, PHANDLE result, HANDLE) {
  return ::RegOpenKeyExW(K(key), sub, 0, sam, reinterpret_cast<PHKEY>(result));
}
LONG WINAPI CbCloseKey(HANDLE key, HANDLE) { return ::RegCloseKey(K(key)); }
LONG WINAPI CbDeleteKey(HANDLE key, LPCWSTR sub, HANDLE) { return ::RegDeleteKeyW(K(key), sub); }
LONG WINAPI CbEnumKey(HANDLE key, DWORD index, LPWSTR name, PDWORD name_len, PFILETIME last_write,
                      HANDLE) {
  // The class name and reserved arguments are passed as null, and the callback reports only the
  // key name and its last write time.
  return ::RegEnumKeyExW(K(key), index, name, name_len, nullptr, nullptr, nullptr, last_write);
}
LONG WINAPI CbQueryInfoKey(HANDLE key, PDWORD sub_keys, PDWORD max_sub_key, PDWORD values,
                           PDWORD max_value_name, PDWORD max_value, PDWORD security,
                           PFILETIME last_write, HANDLE) {
  // The class name and reserved arguments are null, and the remaining counts pass straight
  // through.
  return ::RegQueryInfoKeyW(K(key), nullptr, nullptr, nullptr, sub_keys, max_sub_key, nullptr,
                            values, max_value_name, max_value, security, last_write);
}
LONG WINAPI CbSetValue(HANDLE key, LPCWSTR name, DWORD type, const BYTE* data, DWORD size, HANDLE) {
  return ::RegSetValueExW(K(key), name, 0, type, data, size);
}
LONG WINAPI CbDeleteValue(HANDLE key, LPCWSTR name, HANDLE) { return ::RegDeleteValueW(K(key), name); }
LONG WINAPI CbEnumValue(HANDLE key, DWORD index, LPWSTR name, PDWORD name_len, PDWORD type,
                        PBYTE data, PDWORD size, HANDLE) {
  return ::RegEnumValueW(K(key), index, name, name_len, nullptr, type, data, size);
}
LONG WINAPI CbQueryValue(HANDLE key, LPCWSTR name, PDWORD type, PBYTE data, PDWORD size, HANDLE) {
  return ::RegQueryValueExW(K(key), name, nullptr, type, data, size);
}

// Runs localspl.dll's port monitor in this process. Calls go in this order: LoadLibrary,
// FindInitializePrintMonitor2, OpenRegistryRoot, then InitializePrintMonitor2, which fills table_.
// After that a job goes through OpenPort, StartDocPort, WritePort or ReadPort, EndDocPort and
// ClosePort. Every port call returns false while table_ or the needed entry is null.
class Win32LocalPort final : public LocalPortMonitor {
 public:
  // The callback table is filled once here; its address is handed to the monitor, and the single
  // static instance keeps it alive.
  Win32LocalPort() {
    reg_.cbSize = sizeof reg_;
    reg_.fpCreateKey = CbCreateKey;
    reg_.fpOpenKey = CbOpenKey;
    reg_.fpCloseKey = CbCloseKey;
    reg_.fpDeleteKey = CbDeleteKey;
    reg_.fpEnumKey = CbEnumKey;
    reg_.fpQueryInfoKey = CbQueryInfoKey;
    reg_.fpSetValue = CbSetValue;
    reg_.fpDeleteValue = CbDeleteValue;
    reg_.fpEnumValue = CbEnumValue;
    reg_.fpQueryValue = CbQueryValue;
  }

  bool LoadLibrary() override {
    library_ = ::LoadLibraryW(L"localspl.dll");  // loaded on every initialisation, never freed
    return library_ != nullptr;
  }
  bool FindInitializePrintMonitor2() override {
    init_fn_ = reinterpret_cast<InitializePrintMonitor2Fn>(
        reinterpret_cast<void*>(::GetProcAddress(library_, "InitializePrintMonitor2")));
    init_.cbSize = sizeof init_;
    return init_fn_ != nullptr;
  }
  bool OpenRegistryRoot() override {
    HKEY root = nullptr;
    // The monitor receives HKLM\Software\Microsoft\Windows NT\CurrentVersion, opened for reading,
    // as its registry root.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion", 0,
                        KEY_READ, &root) != ERROR_SUCCESS)
      return false;
    root_ = root;
    return true;
  }
  bool RegistryRootOpen() const override { return root_ != nullptr; }
  void CloseRegistryRoot() override {
    ::RegCloseKey(root_);
    root_ = nullptr;
  }
  bool InitializePrintMonitor2() override {
    init_.cbSize = sizeof init_;
    init_.hSpooler = nullptr;
    // The root key must already be open, since the monitor reads its settings through the
    // callbacks starting from it.
    init_.hckRegistryRoot = root_;
    init_.pMonitorReg = &reg_;
    init_.bLocal = TRUE;
    // bLocal with an empty server name sets the monitor up for the local machine.
    init_.pszServerName = L"";
    // The entry point writes the monitor's own handle into monitor_ and returns its function
    // table, or null on failure.
    table_ = init_fn_ ? init_fn_(&init_, &monitor_) : nullptr;
    return table_ != nullptr;
  }
  void ForgetMonitor() override {
    // Only the pointers are cleared, with no call into the monitor, and every later port call then
    // returns false.
    monitor_ = nullptr;
    table_ = nullptr;
  }

  bool OpenPort(std::u16string_view port_name, Handle* port) override {
    if (!table_ || !table_->pfnOpenPort) return false;
    // The name is copied into a writable buffer because the monitor's entry takes a non-const
    // string.
    std::wstring name = Wide(port_name);
    HANDLE h = nullptr;
    if (!table_->pfnOpenPort(monitor_, name.data(), &h)) return false;
    *port = reinterpret_cast<Handle>(h);
    return true;
  }
  bool StartDocPort(Handle port, std::u16string_view printer_name, uint32_t job_id,
                    const DocInfo1& doc) override {
    if (!table_ || !table_->pfnStartDocPort) return false;
    std::wstring printer = Wide(printer_name), doc_name = Wide(doc.doc_name),
                 output = Wide(doc.output_file), type = Wide(doc.datatype);
    // The DOC_INFO_1W points into the local strings above, which outlive the call; level 1 tells
    // the monitor which record it gets.
    DOC_INFO_1W info{doc_name.data(), output.data(), type.data()};
    return table_->pfnStartDocPort(reinterpret_cast<HANDLE>(port), printer.data(), job_id, 1,
                                   reinterpret_cast<LPBYTE>(&info)) != FALSE;
  }
  bool WritePort(Handle port, const uint8_t* data, uint32_t size, uint32_t* written) override {
    if (!table_ || !table_->pfnWritePort) return false;
    DWORD n = 0;
    // The monitor's signature takes a non-const buffer. The count it writes is returned even when
    // the write fails, so a partial write is visible.
    const BOOL ok = table_->pfnWritePort(reinterpret_cast<HANDLE>(port), const_cast<LPBYTE>(data),
                                         size, &n);
    *written = n;
    return ok != FALSE;
  }
  bool ReadPort(Handle port, uint8_t* data, uint32_t size, uint32_t* read) override {
    if (!table_ || !table_->pfnReadPort) return false;
    DWORD n = 0;
    const BOOL ok = table_->pfnReadPort(reinterpret_cast<HANDLE>(port), data, size, &n);
    *read = n;
    return ok != FALSE;
  }
  bool EndDocPort(Handle port) override {
    // The short-circuit skips the call when the table or its entry is missing and reports false.
    return table_ && table_->pfnEndDocPort &&
           table_->pfnEndDocPort(reinterpret_cast<HANDLE>(port)) != FALSE;
  }
  bool ClosePort(Handle port) override {
    return table_ && table_->pfnClosePort &&
           table_->pfnClosePort(reinterpret_cast<HANDLE>(port)) != FALSE;
  }

 private:
  // The module is kept so that FindInitializePrintMonitor2 can look the entry point up in it.
  HMODULE library_ = nullptr;
  InitializePrintMonitor2Fn init_fn_ = nullptr;
  HKEY root_ = nullptr;
  // The monitor's handle from initialisation, passed back as the first argument of OpenPort.
  HANDLE monitor_ = nullptr;
  // The monitor's function table. A null value disables every port call.
  LPMONITOR2 table_ = nullptr;
  MONITORINIT init_{};  // stays valid while the monitor is in use
  // The registry callbacks the monitor calls; init_.pMonitorReg points here.
  MONITORREG reg_{};
};

}  // namespace

LocalPortMonitor& NativeLocalPortMonitor() {
  // One instance serves the whole process, so its monitor state is shared by every caller.
  static Win32LocalPort instance;
  return instance;
}

}  // namespace zev::platform
