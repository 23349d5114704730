// The Windows print spooler client and the HKEY_LOCAL_MACHINE lookups, mapped 1:1.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <string>

#include "zev/platform/spooler.h"
#include "zev/platform/system.h"

namespace zev::platform {
namespace {

std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }
// A null pointer, as a printer field may be, gives an empty string; the wchar_t text is taken as
// UTF-16 as it stands.
std::u16string U16(const wchar_t* s) {
  if (!s) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(s), std::wcslen(s));
}

class Win32Spooler final : public Spooler {
 public:
  PortNaming naming() const override { return PortNaming::Windows; }

  bool EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                     std::vector<PrinterInfo2>* entries) override {
    // entries is emptied first and filled only on success, while needed is written either way, so
    // a buffer that is too small still reports the size to retry with.
    entries->clear();
    DWORD need = 0, returned = 0;
    // Level 2 with a null name lists the printers of the local print provider.
    const BOOL ok = ::EnumPrintersW(PRINTER_ENUM_NAME, nullptr, 2, static_cast<LPBYTE>(buffer), cb,
                                    &need, &returned);
    *needed = need;
    if (!ok) return false;
    const auto* info = static_cast<const PRINTER_INFO_2W*>(buffer);
    // The strings point into buffer, so each one is copied before the caller can reuse it.
    for (DWORD i = 0; info && i < returned; ++i)
      entries->push_back({U16(info[i].pPrinterName), U16(info[i].pPortName), U16(info[i].pDriverName)});
    return true;
  }

  bool OpenPrinter(std::u16string_view name, Handle* handle) override {
    std::wstring n = Wide(name);
    HANDLE h = nullptr;
    *handle = 0;
    // *handle stays 0 on failure, so the caller can tell that no printer was opened.
    if (!::OpenPrinterW(n.data(), &h, nullptr)) return false;
    *handle = reinterpret_cast<Handle>(h);
    return true;
  }

  bool GetPrinter2(Handle handle, void* buffer, uint32_t cb, uint32_t* needed,
                   std::u16string* port_name) override {
    DWORD need = 0;
    const BOOL ok = ::GetPrinterW(reinterpret_cast<HANDLE>(handle), 2, static_cast<LPBYTE>(buffer),
                                  cb, &need);
    *needed = need;
    if (!ok) return false;
    // The port name is read only when a buffer was given; otherwise port_name is left as it was.
    if (buffer) *port_name = U16(static_cast<const PRINTER_INFO_2W*>(buffer)->pPortName);
    return true;
  }

  void ClosePrinter(Handle handle) override { ::ClosePrinter(reinterpret_cast<HANDLE>(handle)); }
  uint32_t LastError() override { return ::GetLastError(); }
  std::string Describe() override { return "the Windows print spooler"; }
  std::string LastErrorText() override { return SystemErrorText(static_cast<int>(::GetLastError())); }

  long RegOpenKeyQuery(std::u16string_view path, Handle* key) override {
    HKEY k = nullptr;
    const LONG rc = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_QUERY_VALUE, &k);
    // key is written only on success; on failure it keeps whatever the caller had.
    if (rc == ERROR_SUCCESS) *key = reinterpret_cast<Handle>(k);
    return rc;
  }

  long RegQueryString(Handle key, std::u16string_view name, char16_t* data, uint32_t capacity_bytes,
                      uint32_t* bytes_out) override {
    // bytes goes in as the buffer size and comes back as the value's size, also when the buffer
    // was too small.
    DWORD type = 0, bytes = capacity_bytes;
    const LONG rc = ::RegQueryValueExW(reinterpret_cast<HKEY>(key), Wide(name).c_str(), nullptr,
                                       &type, reinterpret_cast<LPBYTE>(data), &bytes);
    *bytes_out = bytes;
    if (rc != ERROR_SUCCESS) return rc;
    // Only text values are host names; anything else is not read as one.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATATYPE;
    return ERROR_SUCCESS;
  }

  void RegCloseKey(Handle key) override { ::RegCloseKey(reinterpret_cast<HKEY>(key)); }
};

}  // namespace

Spooler& NativeSpooler() {
  static Win32Spooler instance;
  return instance;
}

}  // namespace zev::platform
