// Discovery over a scripted spooler: what lands in the PrinterTable, and every log line.
#include "zev/comm/discovery.h"

#include <gtest/gtest.h>

#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/text.h"

namespace zev::comm {
namespace {

using platform::testing::FakeEventLog;
using platform::testing::FakeSpooler;
using platform::testing::FakeSystem;
using platform::PortNaming;
using Ev = std::pair<uint32_t, std::u16string>;

// Converts to UTF-8 so that gtest can print the port in a failure message.
std::string Utf16(const char16_t* s) { return platform::Utf16ToUtf8(s); }

// Classification goes by a case-sensitive prefix: COM, LPT or FILE. Anything else counts as LAN,
// including the empty name and prefixes cut short such as FIL or LP.
TEST(PortNamingRules, WindowsPortNames) {
  struct Case {
    const char16_t* port;
    PortClass want;
  } cases[] = {
      {u"COM3:", PortClass::COM},      {u"COM", PortClass::COM},
      {u"LPT1:", PortClass::LPT},      {u"FILE:", PortClass::File},
      {u"FILEX", PortClass::File},     {u"file:", PortClass::LAN},  // case-sensitive
      {u"com3:", PortClass::LAN},      {u"USB001", PortClass::LAN},
      {u"IP_10.0.0.5", PortClass::LAN}, {u"", PortClass::LAN},
      {u"FIL", PortClass::LAN},        {u"LP", PortClass::LAN},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyWindowsPort(c.port), c.want) << Utf16(c.port);
}

// The port name is appended to the Ports key of the Standard TCP/IP Port monitor.
TEST(PortNamingRules, TcpIpPortKeyPath) {
  EXPECT_EQ(TcpIpPortKey(u"IP_10.0.0.5"),
            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports\\IP_10.0.0.5");
}

class DiscoveryTest : public ::testing::Test {
 protected:
  // Returns the events with one id, or all events when only is 0, as id and text pairs.
  std::vector<Ev> Events(uint32_t only = 0) const {
    std::vector<Ev> out;
    for (const auto& e : log.events)
      if (only == 0 || e.id == only) out.emplace_back(e.id, e.text);
    return out;
  }

  FakeEventLog log;
  FakeSystem sys;
  FakeSpooler spooler;
  DiagLog diag{kSourceZev80ui, log, sys};
  // The true flag turns on host lookup; the navigator test passes false instead.
  Discovery discovery{diag, spooler, true};
  PrinterTable table;
};

// Every queue gets an enumeration line, including the two whose driver text differs from the
// matching one by a trailing space or by case; neither of those is entered. Each class numbers its
// entries from 1, FILE ports are logged as not entered, and a USB port falls into LAN.
TEST_F(DiscoveryTest, SortsMatchingQueuesByPortAndLogsEveryEntry) {
  spooler.AddQueue(u"Trailing", u"COM1:", u"KorvaDelin ");
  spooler.AddQueue(u"Lower", u"COM2:", u"korvadelin");
  spooler.AddQueue(u"ToFile", u"FILE:");
  spooler.AddQueue(u"Usb", u"USB001");
  spooler.AddQueue(u"Net", u"IP_10.0.0.5");
  spooler.AddQueue(u"Par", u"LPT1:");
  spooler.AddQueue(u"KorvaDelin", u"COM3:");
  spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");

  discovery.GetPrinterName(table);

  const std::vector<Ev> want = {
      {DIAG_ENTRY, u"GetPrinterName() entry."},
      {DIAG_DETAIL, u"Driver:KorvaDelin   Port:COM1:  Name:Trailing"},
      {DIAG_DETAIL, u"Driver:korvadelin  Port:COM2:  Name:Lower"},
      {DIAG_DETAIL, u"Driver:KorvaDelin  Port:FILE:  Name:ToFile"},
      {DIAG_PORT_FILE, u"FILE(not entry) Port:FILE:  Name:ToFile"},
      {DIAG_DETAIL, u"Driver:KorvaDelin  Port:USB001  Name:Usb"},
      {DIAG_PORT_LAN, u"LAN[1] Port:USB001  Name:Usb"},
      {DIAG_DETAIL, u"Driver:KorvaDelin  Port:IP_10.0.0.5  Name:Net"},
      {DIAG_PORT_LAN, u"LAN[2] Port:IP_10.0.0.5  Name:Net"},
      {DIAG_DETAIL, u"Driver:KorvaDelin  Port:LPT1:  Name:Par"},
      {DIAG_PORT_LPT, u"LPT[1] Port:LPT1:  Name:Par"},
      {DIAG_DETAIL, u"Driver:KorvaDelin  Port:COM3:  Name:KorvaDelin"},
      {DIAG_PORT_COM, u"COM[1] Port:COM3:  Name:KorvaDelin"},
      {DIAG_LEAVE, u"GetPrinterName() leave."},
  };
  EXPECT_EQ(Events(), want);
  ASSERT_EQ(table.lan.count, 2);
  EXPECT_EQ(table.lan.records[0].Name(), u"Usb");
  EXPECT_EQ(table.lan.records[0].Host(), u"");  // no TCP/IP port entry
  EXPECT_EQ(table.lan.records[1].Host(), u"10.0.0.5");
  ASSERT_EQ(table.lpt.count, 1);
  EXPECT_EQ(table.lpt.records[0].Port(), u"LPT1:");
  EXPECT_EQ(table.lpt.records[0].Host(), u"");
  ASSERT_EQ(table.com.count, 1);
  EXPECT_EQ(table.com.records[0].Name(), u"KorvaDelin");
  // Enumeration takes two calls: a size query with a zero buffer, then the fill.
  EXPECT_EQ(spooler.enum_calls, 2);
  EXPECT_EQ(spooler.enum_buffer_sizes.at(0), 0u);
  EXPECT_GT(spooler.enum_buffer_sizes.at(1), 0u);
  // Every registry key opened for host lookup is closed again.
  EXPECT_EQ(spooler.open_keys, 0);
}

// The table is not cleared between runs, so the same queue is entered twice and the COM counter
// carries on at 2.
TEST_F(DiscoveryTest, ASecondRunAppendsTheSameQueuesAgain) {
  spooler.AddQueue(u"KorvaDelin", u"COM3:");
  discovery.GetPrinterName(table);
  discovery.GetPrinterName(table);
  ASSERT_EQ(table.com.count, 2);
  EXPECT_EQ(table.com.records[1].Name(), table.com.records[0].Name());
  EXPECT_EQ(table.com.records[1].Port(), table.com.records[0].Port());
  EXPECT_EQ(Events(DIAG_PORT_COM).back().second, u"COM[2] Port:COM3:  Name:KorvaDelin");
}

// Each list holds 32 records. The 33rd queue still gets its enumeration line, but no entry and no
// not-entered line.
TEST_F(DiscoveryTest, AFullListDropsFurtherQueuesWithoutALine) {
  for (int i = 1; i <= 33; ++i) spooler.AddQueue(FormatW(u"Q%d", {i}), u"COM1:");
  discovery.GetPrinterName(table);
  EXPECT_EQ(table.com.count, 32);
  EXPECT_EQ(table.com.records[31].Name(), u"Q32");
  const auto recorded = Events(DIAG_PORT_COM);
  ASSERT_EQ(recorded.size(), 32u);
  EXPECT_EQ(recorded.front().second, u"COM[1] Port:COM1:  Name:Q1");
  EXPECT_EQ(recorded.back().second, u"COM[32] Port:COM1:  Name:Q32");
  EXPECT_EQ(Events(DIAG_DETAIL).size(), 33u);  // the 33rd still has its enumeration line
}

// A field holds 63 characters plus a terminator, so a 64-character name or port is refused. The
// five detail lines are three enumeration lines, with a not-entered line after each of the first
// two.
TEST_F(DiscoveryTest, NamesThatDoNotFitTheirFieldAreSkippedWithALine) {
  const std::u16string fits(63, u'n'), too_long(64, u'n');
  spooler.AddQueue(too_long, u"COM1:");
  spooler.AddQueue(u"LongPort", u"LPT" + std::u16string(61, u'9'));
  spooler.AddQueue(fits, u"COM2:");
  discovery.GetPrinterName(table);
  ASSERT_EQ(table.com.count, 1);
  EXPECT_EQ(table.com.records[0].Name(), fits);
  // The terminator lands in the last slot of the field.
  EXPECT_EQ(table.com.records[0].name[63], 0);
  EXPECT_EQ(table.lpt.count, 0);
  const auto details = Events(DIAG_DETAIL);
  ASSERT_EQ(details.size(), 5u);
  EXPECT_EQ(details[1].second, u"Not entered, name or port longer than 63 characters. Port:COM1:  Name:" + too_long);
  EXPECT_NE(details[3].second.find(u"Not entered"), std::u16string::npos);
}

// In each case the table stays empty and only the entry and leave lines are written: no queues
// exist, the size query fails, or the fill fails or returns nothing. With no queues, the size
// query reports nothing to fetch and no fill call follows.
TEST_F(DiscoveryTest, EnumerationThatFailsOrFindsNothingLeavesTheTable) {
  struct Case {
    const char* what;
    void (*setup)(FakeSpooler&);
    int enum_calls;
  } cases[] = {
      {"no queues", [](FakeSpooler&) {}, 1},
      {"size query fails", [](FakeSpooler& s) { s.fail_enum_size = true; }, 1},
      {"second call fails", [](FakeSpooler& s) { s.fail_enum_fill = true; }, 2},
      {"second call returns nothing", [](FakeSpooler& s) { s.empty_enum_fill = true; }, 2},
  };
  for (const auto& c : cases) {
    FakeEventLog l;
    FakeSpooler s;
    if (std::string(c.what) != "no queues") s.AddQueue(u"KorvaDelin", u"COM3:");
    c.setup(s);
    DiagLog d{kSourceZev80ui, l, sys};
    Discovery disc{d, s, true};
    PrinterTable t;
    disc.GetPrinterName(t);
    EXPECT_EQ(t.com.count + t.lpt.count + t.lan.count, 0) << c.what;
    EXPECT_EQ(s.enum_calls, c.enum_calls) << c.what;
    EXPECT_EQ(l.Texts(DIAG_ENTRY), std::vector<std::u16string>{u"GetPrinterName() entry."}) << c.what;
    EXPECT_EQ(l.Texts(DIAG_LEAVE), std::vector<std::u16string>{u"GetPrinterName() leave."}) << c.what;
    EXPECT_EQ(l.events.size(), 2u) << c.what;
  }
}

// The value is queried with room for 128 bytes, which is 64 UTF-16 units. 63 characters plus a
// terminator fit and are copied whole. 64 plus a terminator do not fit and give an empty host. 64
// without a terminator fill the room but leave no terminator, so the host is also empty. A shorter
// value without a terminator is taken as it is.
TEST_F(DiscoveryTest, HostLookupReadsOnlyATerminatedTextInsideTheField) {
  const std::u16string key = TcpIpPortKey(u"P");
  struct Case {
    const char* what;
    std::u16string stored;  // the value's characters as stored (terminator included or not)
    const char16_t* want;
  } cases[] = {
      {"plain", std::u16string(u"192.168.0.20") + u'\0', u"192.168.0.20"},
      {"63 characters", std::u16string(63, u'h') + u'\0', nullptr},
      {"64 characters with terminator", std::u16string(64, u'h') + u'\0', u""},
      {"64 characters, no terminator", std::u16string(64, u'h'), u""},
      {"no terminator, shorter", std::u16string(u"10.0.0.9"), u"10.0.0.9"},
  };
  for (const auto& c : cases) {
    spooler.registry[key][u"HostName"] = c.stored;
    char16_t host[kFieldChars];
    // Fills the buffer with x so that any slot the lookup does not write shows up.
    std::fill(std::begin(host), std::end(host), u'x');
    EXPECT_EQ(discovery.LookupHostName(u"P", host), 0) << c.what;
    const std::u16string want = c.want ? c.want : std::u16string(63, u'h');
    EXPECT_EQ(PrinterConnection::View(host), want) << c.what;
    EXPECT_EQ(spooler.query_capacities.back(), 128u) << c.what;
  }
  EXPECT_EQ(spooler.open_keys, 0);

  spooler.registry[key].erase(u"HostName");
  char16_t host[kFieldChars] = {u'x', u'y'};
  // An existing key without the value still returns 0 and clears the host.
  EXPECT_EQ(discovery.LookupHostName(u"P", host), 0);  // key there, value missing
  EXPECT_EQ(host[0], 0);
  host[0] = u'x';
  // A missing key returns 2 and also clears the host.
  EXPECT_EQ(discovery.LookupHostName(u"Missing", host), 2);
  EXPECT_EQ(host[0], 0);
  EXPECT_EQ(spooler.open_keys, 0);
}

// With host lookup off, a LAN queue gets an empty host and no registry key is opened.
TEST_F(DiscoveryTest, NavigatorProfileNeverLooksUpAHost) {
  Discovery navi{diag, spooler, false};
  spooler.AddQueue(u"Net", u"IP_10.0.0.5");
  spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  navi.GetPrinterName(table);
  ASSERT_EQ(table.lan.count, 1);
  EXPECT_EQ(table.lan.records[0].Host(), u"");
  EXPECT_TRUE(spooler.opened_keys.empty());
}

// With URI port names, serial: goes to COM, parallel: goes to LPT, file: is not entered, and the
// other schemes are LAN. A socket URI yields its host without the port, an ipp URI yields no host,
// and the product's own scheme yields the host after //.
TEST(DiscoveryUri, CupsQueuesFollowTheirUris) {
  FakeEventLog log;
  FakeSystem sys;
  FakeSpooler spooler(PortNaming::Uri);
  spooler.AddQueue(u"Serial", u"serial:/dev/ttyS0?baud=115200");
  spooler.AddQueue(u"Par", u"parallel:/dev/usb/lp0");
  spooler.AddQueue(u"Net", u"socket://192.168.0.20:9100");
  spooler.AddQueue(u"Ipp", u"ipp://printer.local/ipp/print");
  spooler.AddQueue(u"ToFile", u"file:///tmp/x");
  spooler.AddQueue(u"Server", u"korvadelin://192.168.0.21");  // the product's own backend
  DiagLog diag{kSourceNotify, log, sys};
  Discovery disc{diag, spooler, true};
  PrinterTable t;
  disc.GetPrinterName(t);
  ASSERT_EQ(t.com.count, 1);
  EXPECT_EQ(t.com.records[0].Port(), u"serial:/dev/ttyS0?baud=115200");
  ASSERT_EQ(t.lpt.count, 1);
  ASSERT_EQ(t.lan.count, 3);
  EXPECT_EQ(t.lan.records[0].Host(), u"192.168.0.20");
  EXPECT_EQ(t.lan.records[1].Host(), u"");
  EXPECT_EQ(t.lan.records[2].Name(), u"Server");
  EXPECT_EQ(t.lan.records[2].Host(), u"192.168.0.21");
  EXPECT_EQ(log.Texts(DIAG_PORT_FILE),
            std::vector<std::u16string>{u"FILE(not entry) Port:file:///tmp/x  Name:ToFile"});
  EXPECT_TRUE(spooler.opened_keys.empty());  // no registry on this platform
}

// An empty table returns 0, sets the first view to null and leaves the second alone. LAN wins over
// LPT, and LPT wins over COM. LAN returns 2 with the host as the second value; the other two
// return 1 with the port.
TEST(SelectedPrinter, PrefersLanThenLptThenCom) {
  PrinterTable t;
  std::u16string_view first = u"untouched", second = u"untouched";
  EXPECT_EQ(GetSelectedPrinter(t, &first, &second), 0);
  EXPECT_EQ(first.data(), nullptr);
  EXPECT_EQ(second, u"untouched");

  CopyField(t.com.records[0].name, u"C");
  CopyField(t.com.records[0].port, u"COM3:");
  t.com.count = 1;
  EXPECT_EQ(GetSelectedPrinter(t, &first, &second), 1);
  EXPECT_EQ(first, u"C");
  EXPECT_EQ(second, u"COM3:");

  CopyField(t.lpt.records[0].name, u"L");
  CopyField(t.lpt.records[0].port, u"LPT1:");
  t.lpt.count = 1;
  EXPECT_EQ(GetSelectedPrinter(t, &first, &second), 1);
  EXPECT_EQ(first, u"L");
  EXPECT_EQ(second, u"LPT1:");

  CopyField(t.lan.records[0].name, u"N");
  CopyField(t.lan.records[0].port, u"IP_1");
  CopyField(t.lan.records[0].host, u"10.0.0.1");
  t.lan.count = 1;
  EXPECT_EQ(GetSelectedPrinter(t, &first, &second), 2);
  EXPECT_EQ(first, u"N");
  EXPECT_EQ(second, u"10.0.0.1");
}

}  // namespace
}  // namespace zev::comm
