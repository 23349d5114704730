/*
 * Lets an environment variable point the plug-in at one printer host. PrinterHostOverride accepts
 * only a dotted four-number address; PluginSpooler reads the variable once and, when it passes,
 * answers with a OnePrinterSpooler that reports one queue on that host, else with the native
 * spooler. The one-printer spooler reports no registry keys or values.
 */
#include "printer_override.h"

#include "zev/comm/discovery.h"
#include "zev/platform/system.h"

namespace zev::oemui {

OnePrinterSpooler::OnePrinterSpooler(std::u16string host)
    : queue_{std::u16string(comm::kDriverName), u"socket://" + host + u":9100",
             std::u16string(comm::kDriverName)} {}

bool OnePrinterSpooler::EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                                      std::vector<platform::PrinterInfo2>* entries) {
  entries->clear();
  // 256 bytes is a fixed need: the call succeeds only for a non-null buffer of that size or more,
  // and the entry goes into `entries`, not the buffer.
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

std::optional<std::u16string> PrinterHostOverride(std::optional<std::u16string> value) {
  if (!value) return std::nullopt;
  // Four dot-separated numbers of 0..255: nothing else may reach the socket layer.
  int parts = 0, digits = 0, number = 0;
  for (char16_t c : *value) {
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
  // Needs exactly three dots and a non-empty last part, so "1.2.3" and "1.2.3." are refused.
  if (parts != 3 || digits == 0) return std::nullopt;
  return value;
}

platform::Spooler& PluginSpooler() {
  // Read once per process; a later change to the variable has no effect.
  static const auto host =
      PrinterHostOverride(platform::NativeSystem().GetEnv(kPrinterHostVariable));
  if (host) {
    static OnePrinterSpooler one(*host);
    return one;
  }
  return platform::NativeSpooler();
}

}  // namespace zev::oemui
