#include "printer_host.h"

#include "com.h"
#include "module.h"

#include "zev/comm/discovery.h"
#include "zev/platform/system.h"

namespace zev::oemui {

OnePrinterSpooler::OnePrinterSpooler(std::u16string host)
    : queue_{std::u16string(comm::kDriverName), u"socket://" + host + u":9100",
             std::u16string(comm::kDriverName)} {}

bool OnePrinterSpooler::EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                                      std::vector<platform::PrinterInfo2>* entries) {
  entries->clear();
  const uint32_t need = 256;
  *needed = need;
  if (!buffer || cb < need) {
    last_error_ = kErrorInsufficientBuffer;
    return false;
  }
  entries->push_back(queue_);
  return true;
}

bool OnePrinterSpooler::OpenPrinter(std::u16string_view name, Handle* handle) {
  *handle = name == queue_.printer_name ? 1 : 0;
  if (*handle == 0) last_error_ = 1801;
  return *handle != 0;
}

bool OnePrinterSpooler::GetPrinter2(Handle, void* buffer, uint32_t cb, uint32_t* needed,
                                    std::u16string* port_name) {
  *needed = 256;
  if (!buffer || cb < 256) {
    last_error_ = kErrorInsufficientBuffer;
    return false;
  }
  *port_name = queue_.port_name;
  return true;
}

long OnePrinterSpooler::RegOpenKeyQuery(std::u16string_view, Handle* key) {
  *key = 0;
  return kErrorFileNotFound;
}

long OnePrinterSpooler::RegQueryString(Handle, std::u16string_view, char16_t*, uint32_t,
                                       uint32_t*) {
  return kErrorFileNotFound;
}

std::optional<std::u16string> PrinterHostAddress(std::u16string_view value) {
  // Four dot-separated numbers of 0..255: nothing else may reach the socket layer.
  int parts = 0, digits = 0, number = 0;
  for (char16_t c : value) {
    if (c >= u'0' && c <= u'9') {
      number = number * 10 + (c - u'0');
      if (++digits > 3 || number > 255) return std::nullopt;
    } else if (c == u'.' && digits > 0 && parts < 3) {
      ++parts;
      digits = number = 0;
    } else {
      return std::nullopt;
    }
  }
  if (parts != 3 || digits == 0) return std::nullopt;
  return std::u16string(value);
}

}  // namespace zev::oemui

#ifdef _WIN32
#define ZEV_TEST_EXPORT extern "C" HRESULT WINAPI
#else
#define ZEV_TEST_EXPORT extern "C" __attribute__((visibility("default"))) HRESULT
#endif

// The test build's third export: makes the plug-in find one network queue at `ipv4` (ASCII
// dotted address) instead of the machine's print queues. Only before the plug-in's first
// object; E_INVALIDARG for anything but an IPv4 address, E_FAIL when too late.
ZEV_TEST_EXPORT ZevTestUsePrinterHost(const char* ipv4) {
  using namespace zev::oemui;
  try {
    if (!ipv4) return E_INVALIDARG;
    const std::string_view text(ipv4);
    const auto host = PrinterHostAddress(std::u16string(text.begin(), text.end()));
    if (!host) return E_INVALIDARG;
    static OnePrinterSpooler one(*host);
    return UseSpooler(one) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}
