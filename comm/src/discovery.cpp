/*
 * Finds the spooler's queues that use the driver named kDriverName and sorts them into the COM,
 * LPT and LAN lists of a PrinterTable. A port is classified either by its Windows name prefix or
 * by parsing it as a device URI, depending on the spooler's naming. When host lookup is enabled,
 * LAN entries also get the host from the Standard TCP/IP Port monitor's registry key or from the
 * URI itself. GetSelectedPrinter then picks the first LAN entry, or else the first LPT entry, or
 * else the first COM entry.
 */
#include "zev/comm/discovery.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zev::comm {
namespace {

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

constexpr std::u16string_view kTcpIpPorts =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";

}  // namespace

PortClass ClassifyWindowsPort(std::u16string_view port) {
  if (StartsWith(port, u"FILE")) return PortClass::File;
  if (StartsWith(port, u"COM")) return PortClass::COM;
  if (StartsWith(port, u"LPT")) return PortClass::LPT;
  return PortClass::LAN;
}

PortClass ClassifyPort(platform::PortNaming naming, std::u16string_view port) {
  return naming == platform::PortNaming::Windows ? ClassifyWindowsPort(port)
                                                   : platform::ParseDeviceUri(port).port_class;
}

std::u16string TcpIpPortKey(std::u16string_view port) {
  return FormatW(u"%s\\%s", {kTcpIpPorts, port}, SIZE_MAX);
}

// A text of kFieldChars characters or more, or one holding a zero character, is refused and leaves
// `field` untouched. On success the rest of the field is zero-filled, so the field always ends in
// a terminator.
bool CopyField(char16_t (&field)[kFieldChars], std::u16string_view text) {
  if (text.size() >= kFieldChars || text.find(u'\0') != std::u16string_view::npos) return false;
  std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
  std::memset(field + text.size(), 0, (kFieldChars - text.size()) * sizeof(char16_t));
  return true;
}

long Discovery::LookupHostName(std::u16string_view port, char16_t (&host)[kFieldChars]) {
  host[0] = 0;
  if (spooler_.naming() == platform::PortNaming::Uri) {
    // No registry: a socket:// or korvadelin:// URI names its host itself.
    const platform::DeviceUri uri = platform::ParseDeviceUri(port);
    if (uri.host.empty()) return platform::Spooler::kErrorFileNotFound;
    CopyField(host, uri.host);  // a host that does not fit stays empty, as a too-long registry value
    return 0;
  }
  // Only a failure to open the port's key is returned. A missing or unusable HostName value still
  // returns 0 with `host` left empty, because `host` was cleared on entry.
  platform::Spooler::Handle key = 0;
  const long status = spooler_.RegOpenKeyQuery(TcpIpPortKey(port), &key);
  if (status != 0) return status;
  char16_t value[kFieldChars] = {};
  uint32_t bytes = 0;
  if (spooler_.RegQueryString(key, u"HostName", value, sizeof value, &bytes) == 0) {
    // The stored data need not carry its terminator: take only a text that ends inside the
    // 64-character buffer, never reading past it.
    const size_t chars = std::min<size_t>(bytes / 2, kFieldChars);
    size_t n = 0;
    while (n < chars && value[n] != 0) ++n;
    // For example, `bytes` = 20 scans at most 10 characters. If no zero appears within the whole
    // kFieldChars-character buffer, then n equals kFieldChars and the host stays empty.
    if (n < kFieldChars) CopyField(host, std::u16string_view(value, n));
  }
  spooler_.RegCloseKey(key);
  return 0;
}

void Discovery::GetPrinterName(PrinterTable& table) {
  diag_.WriteDiagEvent(DIAG_ENTRY, u"GetPrinterName() entry.");
  uint32_t needed = 0;
  std::vector<platform::PrinterInfo2> entries;
  // This is the sizing call, which is expected to fail and report `needed`. If it succeeds
  // instead, or if it reports zero bytes, nothing is listed at all. An allocation failure likewise
  // leaves the table as it was.
  const bool sized = spooler_.EnumPrinters2(nullptr, 0, &needed, &entries);
  if (!sized && needed != 0) {
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[needed]);
    if (buffer && spooler_.EnumPrinters2(buffer.get(), needed, &needed, &entries) &&
        !entries.empty()) {
      for (const auto& e : entries) {
        diag_.WriteDiagEventF(DIAG_DETAIL, u"Driver:%s  Port:%s  Name:%s",
                              {e.driver_name, e.port_name, e.printer_name});
        if (e.driver_name != kDriverName) continue;
        const PortClass cls = ClassifyPort(spooler_.naming(), e.port_name);
        if (cls == PortClass::File) {
          diag_.WriteDiagEventF(DIAG_PORT_FILE, u"FILE(not entry) Port:%s  Name:%s",
                                {e.port_name, e.printer_name});
          continue;
        }
        const PortKind kind = cls == PortClass::COM   ? PortKind::COM
                              : cls == PortClass::LPT ? PortKind::LPT
                                                      : PortKind::LAN;
        // Entries are appended after whatever the lists already hold; this method never empties
        // them.
        PrinterList& list = table.List(kind);
        if (list.count >= kListCapacity) continue;  // full: dropped without a line
        PrinterConnection rec;
        if (!CopyField(rec.name, e.printer_name) || !CopyField(rec.port, e.port_name)) {
          diag_.WriteDiagEventF(DIAG_DETAIL,
                                u"Not entered, name or port longer than 63 characters. Port:%s  Name:%s",
                                {e.port_name, e.printer_name});
          continue;
        }
        // The lookup's result is ignored, so a LAN record may be stored with an empty host.
        if (kind == PortKind::LAN && lookup_host_) LookupHostName(rec.Port(), rec.host);
        list.records[list.count] = rec;
        ++list.count;
        static constexpr const char16_t* kFormats[] = {u"COM[%d] Port:%s  Name:%s",
                                                       u"LPT[%d] Port:%s  Name:%s",
                                                       u"LAN[%d] Port:%s  Name:%s"};
        static constexpr uint32_t kIds[] = {DIAG_PORT_COM, DIAG_PORT_LPT, DIAG_PORT_LAN};
        // The log tables are indexed by the PortKind value. The count is logged after the
        // increment, so the first COM entry appears as "COM[1]".
        const int k = static_cast<int>(kind);
        diag_.WriteDiagEventF(kIds[k], kFormats[k],
                              {static_cast<int>(list.count), e.port_name, e.printer_name});
      }
    }
  }
  diag_.WriteDiagEvent(DIAG_LEAVE, u"GetPrinterName() leave.");
}

// Returns 2 with the LAN name and host, 1 with the local queue name and its port, or 0 when every
// list is empty. In the 0 case only `first` is cleared, and `second` keeps whatever it held.
int GetSelectedPrinter(const PrinterTable& table, std::u16string_view* first,
                       std::u16string_view* second) {
  if (!table.lan.empty()) {
    *first = table.lan.records[0].Name();
    *second = table.lan.records[0].Host();
    return 2;
  }
  const PrinterList* local = !table.lpt.empty() ? &table.lpt : !table.com.empty() ? &table.com : nullptr;
  if (local) {
    *first = local->records[0].Name();
    *second = local->records[0].Port();
    return 1;
  }
  *first = {};
  return 0;
}

}  // namespace zev::comm
