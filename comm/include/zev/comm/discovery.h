// Printer discovery: the print queues whose driver is the printer's, sorted by the kind of
// port they print to into the process's PrinterTable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zev/comm/diag.h"
#include "zev/platform/device_uri.h"
#include "zev/platform/spooler.h"

namespace zev::comm {

// The driver name that marks the printer's queues, compared in full and case-sensitively.
inline constexpr std::u16string_view kDriverName = u"KorvaDelin";
// Fixed text fields hold 64 characters including the terminating zero.
inline constexpr size_t kFieldChars = 64;
inline constexpr size_t kListCapacity = 32;

// The values match the notifier's LastPortKind: 0 COM, 1 LPT, 2 LAN.
enum class PortKind : int { COM = 0, LPT = 1, LAN = 2 };

struct PrinterConnection {
  char16_t name[kFieldChars] = {};
  char16_t port[kFieldChars] = {};
  char16_t host[kFieldChars] = {};  // empty for COM and LPT, and in the navigator

  std::u16string_view Name() const { return View(name); }
  std::u16string_view Port() const { return View(port); }
  std::u16string_view Host() const { return View(host); }

  // The text of a field, never read past its 64 characters.
  static std::u16string_view View(const char16_t (&f)[kFieldChars]) {
    size_t n = 0;
    while (n < kFieldChars && f[n] != 0) ++n;
    return {f, n};
  }
};

struct PrinterList {
  PrinterConnection records[kListCapacity];
  uint16_t count = 0;
  bool empty() const { return count == 0; }
};

// Filled by discovery, never cleared; only record 0 of a list is used for communication.
struct PrinterTable {
  PrinterList com, lpt, lan;

  PrinterList& List(PortKind k) { return k == PortKind::COM ? com : k == PortKind::LPT ? lpt : lan; }
  const PrinterList& List(PortKind k) const {
    return k == PortKind::COM ? com : k == PortKind::LPT ? lpt : lan;
  }
};

// ---- Port naming rules: pure, both platforms' rules compile everywhere. ----

using platform::PortClass;

// Windows port names: "FILE", "COM", "LPT" prefixes (case-sensitive), anything else LAN.
PortClass ClassifyWindowsPort(std::u16string_view port);
// CUPS device URIs by scheme, through the one device-URI table.
PortClass ClassifyPort(platform::PortNaming naming, std::u16string_view port);

// "SYSTEM\CurrentControlSet\Control\Print\Monitors\Standard TCP/IP Port\Ports\<port>".
std::u16string TcpIpPortKey(std::u16string_view port);

// Copies text into a fixed field when it fits with its terminator; false leaves it untouched.
bool CopyField(char16_t (&field)[kFieldChars], std::u16string_view text);

class Discovery {
 public:
  // `lookup_host`: zev80ui and the notifier fill the host of LAN records; the navigator not.
  Discovery(DiagLog& diag, platform::Spooler& spooler, bool lookup_host)
      : diag_(diag), spooler_(spooler), lookup_host_(lookup_host) {}

  // Appends every queue of the printer's driver to `table`.
  void GetPrinterName(PrinterTable& table);
  // Sets host to empty, then to the port's network address if one is found. Returns the
  // lookup status: 0 when the port's entry could be opened, else the error.
  long LookupHostName(std::u16string_view port, char16_t (&host)[kFieldChars]);

 private:
  DiagLog& diag_;
  platform::Spooler& spooler_;
  bool lookup_host_;
};

// The record the zev80ui dispatcher tries first: 2 with LAN record 0's name and host, 1 with
// the LPT (else COM) record 0's name and port, 0 when the table is empty (first becomes an
// empty view with no data, second stays untouched).
int GetSelectedPrinter(const PrinterTable& table, std::u16string_view* first,
                       std::u16string_view* second);

}  // namespace zev::comm
