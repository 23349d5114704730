// Discovery from any print queues, and a port's host as the registry hands it back.
// Queues: under either naming (Windows port names, CUPS device URIs), the table holds exactly
// the printer's queues of each kind in their order, up to 32, none with a name or port that
// does not fit, and a URI queue's host as the device-URI table reads it.
// Registry: with any status, any bytes and any size reported, the host field always ends
// inside its 64 characters, holds only what the value held before its first zero, and stays
// empty when the value could not be read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zev/comm/discovery.h"
#include "zev/platform/device_uri.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/text.h"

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

void HostValue(FuzzedDataProvider& in) {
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
}

std::u16string Text(FuzzedDataProvider& in, size_t max) {
  return platform::Utf8ToUtf16(in.ConsumeRandomLengthString(max));
}

void Queues(FuzzedDataProvider& in) {
  const auto naming = in.ConsumeBool() ? platform::PortNaming::Uri : platform::PortNaming::Windows;
  platform::testing::FakeSpooler spooler(naming);
  const int n = in.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < n; ++i) {
    std::u16string name = Text(in, 80), port = Text(in, 80);
    std::u16string driver = in.ConsumeBool() ? std::u16string(comm::kDriverName) : Text(in, 16);
    if (naming == platform::PortNaming::Windows && in.ConsumeBool()) spooler.SetHostName(port, Text(in, 80));
    spooler.AddQueue(std::move(name), std::move(port), std::move(driver));
  }
  NoEventLog events;
  comm::DiagLog diag(comm::kSourceZev80ui, events, platform::NativeSystem());
  comm::Discovery discovery(diag, spooler, true);
  comm::PrinterTable table;
  discovery.GetPrinterName(table);
  if (spooler.open_keys != 0) __builtin_trap();

  // What the table must hold, kind by kind, in the spooler's order.
  size_t next[3] = {0, 0, 0};
  for (const auto& q : spooler.queues) {
    if (q.driver_name != comm::kDriverName) continue;
    const auto cls = comm::ClassifyPort(naming, q.port_name);
    if (cls == platform::PortClass::File) continue;
    const auto kind = cls == platform::PortClass::COM   ? comm::PortKind::COM
                      : cls == platform::PortClass::LPT ? comm::PortKind::LPT
                                                        : comm::PortKind::LAN;
    const bool fits = q.printer_name.size() < comm::kFieldChars && q.port_name.size() < comm::kFieldChars &&
                      q.printer_name.find(u'\0') == std::u16string::npos &&
                      q.port_name.find(u'\0') == std::u16string::npos;
    size_t& k = next[static_cast<int>(kind)];
    if (!fits || k >= comm::kListCapacity) continue;
    const comm::PrinterConnection& rec = table.List(kind).records[k++];
    if (rec.Name() != q.printer_name || rec.Port() != q.port_name) __builtin_trap();
    if (kind != comm::PortKind::LAN) {
      if (!rec.Host().empty()) __builtin_trap();
    } else if (naming == platform::PortNaming::Uri) {
      const auto uri = platform::ParseDeviceUri(q.port_name);
      std::u16string want = uri.host;  // socket:// and korvadelin:// name their host
      if (want.size() >= comm::kFieldChars || want.find(u'\0') != std::u16string::npos) want.clear();
      if (rec.Host() != want) __builtin_trap();
    } else if (rec.Host().size() >= comm::kFieldChars) {
      __builtin_trap();
    }
  }
  for (auto kind : {comm::PortKind::COM, comm::PortKind::LPT, comm::PortKind::LAN})
    if (table.List(kind).count != next[static_cast<int>(kind)]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  if (in.ConsumeBool()) Queues(in);
  else HostValue(in);
  return 0;
}
