// Test build of the plug-in only (zev80ui_test; never shipped): a printer on the network
// without a print queue on this machine, which zev80ui-host --host points the library at.
#pragma once
#include <optional>
#include <string>

#include "zev/platform/spooler.h"

namespace zev::oemui {

// A spooler that lists one network queue "KorvaDelin" for `host`.
class OnePrinterSpooler final : public platform::Spooler {
 public:
  explicit OnePrinterSpooler(std::u16string host);
  platform::PortNaming naming() const override { return platform::PortNaming::Uri; }
  bool EnumPrinters2(void* buffer, uint32_t cb, uint32_t* needed,
                     std::vector<platform::PrinterInfo2>* entries) override;
  bool OpenPrinter(std::u16string_view name, Handle* handle) override;
  bool GetPrinter2(Handle handle, void* buffer, uint32_t cb, uint32_t* needed,
                   std::u16string* port_name) override;
  void ClosePrinter(Handle) override {}
  uint32_t LastError() override { return last_error_; }
  long RegOpenKeyQuery(std::u16string_view, Handle* key) override;
  long RegQueryString(Handle, std::u16string_view, char16_t*, uint32_t, uint32_t*) override;
  void RegCloseKey(Handle) override {}

 private:
  platform::PrinterInfo2 queue_;
  uint32_t last_error_ = 0;
};

// The dotted IPv4 address `value` is, when it is one.
std::optional<std::u16string> PrinterHostAddress(std::u16string_view value);

}  // namespace zev::oemui
