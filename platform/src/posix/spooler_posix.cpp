// CUPS destinations as the spooler: the queue name, printer-make-and-model as the driver
// name and device-uri as the port. libcups honours CUPS_SERVER like every CUPS client.
#include <cups/cups.h>

#include <map>
#include <string>

#include "zev/platform/spooler.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

std::u16string Option(const cups_dest_t& d, const char* name) {
  const char* v = cupsGetOption(name, d.num_options, d.options);
  return v ? Utf8ToUtf16(v) : std::u16string();
}

uint32_t SizeOf(const PrinterInfo2& p) {
  // Stands for a PRINTER_INFO_2 record with its strings, so the size query means what it does
  // on Windows: a buffer this large holds the list.
  return 136 + static_cast<uint32_t>(2 * (p.printer_name.size() + p.port_name.size() +
                                          p.driver_name.size() + 3));
}

class CupsSpooler final : public Spooler {
 public:
  PortNaming naming() const override { return PortNaming::Uri; }
  std::string Describe() override { return std::string("CUPS at ") + cupsServer(); }
  std::string LastErrorText() override { return last_error_text_; }

  bool EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                     std::vector<PrinterInfo2>* entries) override {
    entries->clear();
    *needed = 0;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (n == 0 && cupsLastError() > IPP_STATUS_OK_CONFLICTING &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND) {
      last_error_ = 1722;  // the spooler cannot be reached
      last_error_text_ = cupsLastErrorString() ? cupsLastErrorString() : "";
      return false;
    }
    std::vector<PrinterInfo2> list;
    for (int i = 0; i < n; ++i) {
      if (dests[i].instance) continue;  // an instance is the same queue again
      list.push_back({Utf8ToUtf16(dests[i].name), Option(dests[i], "device-uri"),
                      Option(dests[i], "printer-make-and-model")});
    }
    cupsFreeDests(n, dests);
    uint32_t need = 0;
    for (const auto& p : list) need += SizeOf(p);
    *needed = need;
    if (need == 0) return true;
    if (buffer == nullptr || cb < need) {
      last_error_ = kErrorInsufficientBuffer;
      return false;
    }
    *entries = std::move(list);
    return true;
  }

  bool OpenPrinter(std::u16string_view name, Handle* handle) override {
    *handle = 0;
    const std::string n = Utf16ToUtf8(name);
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, n.c_str(), nullptr);
    if (!d) {
      last_error_ = 1801;  // ERROR_INVALID_PRINTER_NAME
      return false;
    }
    cupsFreeDests(1, d);
    *handle = ++next_handle_;
    handles_[*handle] = n;
    return true;
  }

  bool GetPrinter2(Handle handle, void* buffer, uint32_t cb, uint32_t* needed,
                   std::u16string* port_name) override {
    *needed = 0;
    const auto it = handles_.find(handle);
    if (it == handles_.end()) {
      last_error_ = 6;  // ERROR_INVALID_HANDLE
      return false;
    }
    cups_dest_t* d = cupsGetNamedDest(CUPS_HTTP_DEFAULT, it->second.c_str(), nullptr);
    if (!d) {
      last_error_ = 1801;
      return false;
    }
    const PrinterInfo2 info{Utf8ToUtf16(d->name), Option(*d, "device-uri"),
                            Option(*d, "printer-make-and-model")};
    cupsFreeDests(1, d);
    *needed = SizeOf(info);
    if (buffer == nullptr || cb < *needed) {
      last_error_ = kErrorInsufficientBuffer;
      return false;
    }
    *port_name = info.port_name;
    return true;
  }

  void ClosePrinter(Handle handle) override { handles_.erase(handle); }
  uint32_t LastError() override { return last_error_; }

  // No registry: ports name their host themselves (socket:// URIs).
  long RegOpenKeyQuery(std::u16string_view, Handle*) override { return kErrorFileNotFound; }
  long RegQueryString(Handle, std::u16string_view, char16_t*, uint32_t, uint32_t* bytes) override {
    *bytes = 0;
    return kErrorFileNotFound;
  }
  void RegCloseKey(Handle) override {}

 private:
  uint32_t last_error_ = 0;
  std::string last_error_text_;
  Handle next_handle_ = 0;
  std::map<Handle, std::string> handles_;
};

}  // namespace

Spooler& NativeSpooler() {
  static CupsSpooler instance;
  return instance;
}

}  // namespace zev::platform
