// A port's host as the registry hands it back, with any status, any bytes and any size
// reported: the host field always ends inside its 64 characters, holds only what the value
// held before its first zero, and stays empty when the value does not fit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zev/comm/discovery.h"

namespace {

using namespace zev;

class NoEventLog final : public platform::EventLog {
 public:
  Handle RegCreateKey(std::u16string_view) override { return 0; }
  bool RegSetExpandString(Handle, std::u16string_view, const char16_t*, size_t) override { return false; }
  bool RegSetDword(Handle, std::u16string_view, uint32_t) override { return false; }
  void RegCloseKey(Handle) override {}
  Handle RegisterEventSource(std::u16string_view) override { return 0; }
  bool ReportEvent(Handle, uint16_t, uint16_t, uint32_t, std::u16string_view, const void*,
                   size_t) override {
    return false;
  }
  void DeregisterEventSource(Handle) override {}
};

// The registry answers from the fuzzer's bytes; the spooler itself has no queues.
class RegistrySpooler final : public platform::Spooler {
 public:
  explicit RegistrySpooler(FuzzedDataProvider& in) : in_(in) {}
  platform::PortNaming naming() const override { return platform::PortNaming::Windows; }
  bool EnumPrinters2(void*, uint32_t, uint32_t* needed, std::vector<platform::PrinterInfo2>*) override {
    *needed = 0;
    return true;
  }
  bool OpenPrinter(std::u16string_view, Handle*) override { return false; }
  bool GetPrinter2(Handle, void*, uint32_t, uint32_t*, std::u16string*) override { return false; }
  void ClosePrinter(Handle) override {}
  uint32_t LastError() override { return 0; }

  long RegOpenKeyQuery(std::u16string_view, Handle* key) override {
    const long status = in_.ConsumeBool() ? 0 : kErrorFileNotFound;
    if (status == 0) *key = 7, ++open_keys;
    return status;
  }
  long RegQueryString(Handle key, std::u16string_view, char16_t* data, uint32_t capacity_bytes,
                      uint32_t* bytes_out) override {
    if (key != 7) __builtin_trap();
    // What lands in the buffer never exceeds it; the reported size may say anything.
    value = in_.ConsumeBytes<uint8_t>(in_.ConsumeIntegralInRange<uint32_t>(0, capacity_bytes));
    if (!value.empty()) std::memcpy(data, value.data(), value.size());
    *bytes_out = in_.ConsumeBool() ? static_cast<uint32_t>(value.size()) : in_.ConsumeIntegral<uint32_t>();
    query_status = in_.ConsumeBool() ? 0 : kErrorMoreData;
    return query_status;
  }
  void RegCloseKey(Handle key) override {
    if (key != 7) __builtin_trap();
    --open_keys;
  }

  std::vector<uint8_t> value;
  long query_status = -1;  // -1: the value was never asked for
  int open_keys = 0;

 private:
  FuzzedDataProvider& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  NoEventLog events;
  RegistrySpooler spooler(in);
  comm::DiagLog diag(comm::kSourceZev80ui, events, platform::NativeSystem());
  comm::Discovery discovery(diag, spooler, true);

  const std::u16string port = u"IP_10.0.0.5";
  char16_t host[comm::kFieldChars];
  std::memset(host, 0xA5, sizeof host);
  discovery.LookupHostName(port, host);
  if (spooler.open_keys != 0) __builtin_trap();
  const std::u16string_view got = comm::PrinterConnection::View(host);
  if (got.size() >= comm::kFieldChars) __builtin_trap();
  if (spooler.query_status != 0 && !got.empty()) __builtin_trap();
  // Whatever the host holds was in the value, from its start.
  std::u16string held((spooler.value.size() + 1) / 2, u'\0');
  if (!held.empty()) std::memcpy(held.data(), spooler.value.data(), spooler.value.size());
  if (held.compare(0, got.size(), got) != 0) __builtin_trap();
  return 0;
}
