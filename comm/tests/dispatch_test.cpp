// The three deliverables' dispatchers over scripted sockets, spooler and port.
#include "zev/comm/dispatch.h"

#include <gtest/gtest.h>

#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"

namespace zev::comm {
namespace {

using platform::testing::FakeEventLog;
using platform::testing::FakeLocalPort;
using platform::testing::FakeSockets;
using platform::testing::FakeSpooler;
using platform::testing::FakeSystem;
using Read = FakeLocalPort::Read;

// One fresh fake for each platform service that a comm object needs. Each test builds its own
// Fakes before the comm object that platform() feeds, so nothing carries over between tests.
struct Fakes {
  FakeEventLog log;
  FakeSystem sys;
  FakeSockets socks;
  FakeSpooler spooler;
  FakeLocalPort port;
  CommPlatform platform() { return {log, sys, socks, spooler, port}; }
  // Counts the entries of port.calls equal to call. The list is only cleared explicitly, so counts
  // add up across every exchange made since the fakes were built.
  int Count(const char* call) const { return static_cast<int>(std::count(port.calls.begin(), port.calls.end(), call)); }
};

TEST(Zev80uiDispatch, ADeadNetworkPrinterFallsBackToTheComQueue) {
  Fakes f;
  // The LAN queue's port name is mapped to a host, and that host is what the network exchange
  // connects to.
  f.spooler.AddQueue(u"Net", u"IP_192.168.0.20");
  f.spooler.SetHostName(u"IP_192.168.0.20", u"192.168.0.20");
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  f.socks.fail_connect = true;  // switched off
  // The local port will return one 256-byte reply, which must end up in status_block for the
  // fallback to count as a success.
  f.port.Script({{Read::Data, std::string(256, 'c')}});
  Zev80uiComm comm(f.platform());
  // Fills the printer table from the spooler queues. Without this call the table stays empty and
  // nothing is tried (see AnEmptyTableTriesNothing).
  comm.GetPrinterName();
  ASSERT_EQ(comm.BidiComGetPrinterStatus(), 1);
  EXPECT_EQ(f.socks.connected_addr, 0x1400A8C0u);  // the network was tried first
  const auto details = f.log.Texts(DIAG_DETAIL);
  EXPECT_NE(std::find(details.begin(), details.end(), u"connect error:10061."), details.end());
  // The network attempt ends before the local one starts.
  std::vector<std::u16string> order;
  // Keeps only the "...SendRecieve() entry." lines, in log order. This proves the dispatcher
  // starts, then the network exchange, then the local one, with no other exchange in between.
  for (const auto& e : f.log.events)
    if (e.text.find(u"SendRecieve() entry.") != std::u16string::npos) order.push_back(e.text);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"PortSendRecieve() entry.",
                                                u"EtherPortSendRecieve() entry.",
                                                u"LocalPortSendRecieve() entry."}));
  EXPECT_EQ(f.port.printer_name, u"KorvaDelin");
  EXPECT_EQ(f.port.written, kStatusRequest);
  // The first reply byte shows the local reply was copied into the status block.
  EXPECT_EQ(comm.status_block[0], 'c');
  EXPECT_EQ(f.log.Texts(DIAG_LEAVE).back(), u"BidiComGetPrinterStatus() leave.");
}

// The spooler lists COM before LPT, yet LPT is used, so the order of attempts follows port kind,
// not enumeration order.
TEST(Zev80uiDispatch, TriesLanThenLptThenComAndStopsAtTheFirstSuccess) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  f.spooler.AddQueue(u"Par", u"LPT1:");
  Zev80uiComm comm(f.platform());
  comm.GetPrinterName();
  // Error clear reads nothing back, so the exchange succeeds on the write alone and ReadPort is
  // never called.
  ASSERT_EQ(comm.BidiComErrorClear(), 1);
  EXPECT_EQ(f.port.printer_name, u"Par");  // LPT before COM
  EXPECT_EQ(f.Count("OpenPort"), 1);
  EXPECT_EQ(f.port.written, kErrorClear);
  EXPECT_EQ(f.Count("ReadPort"), 0);
  EXPECT_EQ(f.socks.startups, 0);  // no LAN queue, no network

  // Both local exchanges fail: the result is that of the last one tried.
  f.port.fail_write = true;
  f.log.events.clear();
  EXPECT_EQ(comm.BidiComErrorClear(), 0);
  EXPECT_EQ(f.Count("OpenPort"), 3);
  // The dispatcher writes its own leave line after the local transport's, so it is the last one.
  EXPECT_EQ(f.log.Texts(DIAG_LEAVE).back(), u"PortSendRecieve() leave.");
}

TEST(Zev80uiDispatch, AnEmptyTableTriesNothing) {
  Fakes f;
  Zev80uiComm comm(f.platform());
  // The status call writes its own leave line only on success. On failure the log ends with the
  // dispatcher's leave line, as the list below expects.
  EXPECT_EQ(comm.BidiComGetPrinterStatus(), 0);
  std::vector<std::pair<uint32_t, std::u16string>> got;
  for (const auto& e : f.log.events) got.emplace_back(e.id, e.text);
  const std::vector<std::pair<uint32_t, std::u16string>> want = {
      {DIAG_ENTRY, u"BidiComGetPrinterStatus() entry."},
      {DIAG_ENTRY, u"PortSendRecieve() entry."},
      {DIAG_LEAVE, u"PortSendRecieve() leave."},
  };
  EXPECT_EQ(got, want);
  EXPECT_TRUE(f.port.calls.empty());
}

// A PortSendRecieve started from inside the outer exchange's read must be refused by the busy
// flag. It logs only its entry line and returns 0, while the outer call still succeeds and clears
// the flag.
TEST(Zev80uiDispatch, PortBusyRefusesANestedExchange) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  Zev80uiComm comm(f.platform());
  comm.GetPrinterName();
  int nested = -1;
  size_t before = 0, after = 0;
  f.port.on_read = [&] {
    // Unhooked first, so the hook runs exactly once.
    f.port.on_read = nullptr;
    before = f.log.events.size();
    nested = comm.PortSendRecieve(12, 256, Bytes(kStatusRequest), comm.status_block.data());
    after = f.log.events.size();
  };
  f.port.Script({{Read::Data, std::string(256, 's')}});
  EXPECT_EQ(comm.BidiComGetPrinterStatus(), 1);
  EXPECT_EQ(nested, 0);
  ASSERT_EQ(after, before + 1);
  EXPECT_EQ(f.log.events[before].text, u"PortSendRecieve() entry.");
  EXPECT_FALSE(comm.port_busy());
}

// Each print-mode call with an empty LAN list runs discovery again, and each discovery costs two
// spooler enumerations.
TEST(Zev80uiDispatch, PrintModeRunsDiscoveryWheneverTheLanListIsEmpty) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  Zev80uiComm comm(f.platform());
  comm.BidiComPrintMode(2);
  EXPECT_EQ(f.spooler.enum_calls, 2);  // size query and fill
  EXPECT_EQ(comm.printer_table.com.count, 1);
  ASSERT_EQ(f.port.written.size(), kPrintModeSize);
  // The mode byte sits at offset 21 of the kPrintModeSize-byte command.
  EXPECT_EQ(static_cast<uint8_t>(f.port.written[21]), 2);
  EXPECT_EQ(f.log.Texts(DIAG_LEAVE).back(), u"BidiComPrintMode() leave.");
  comm.BidiComPrintMode(0);
  EXPECT_EQ(f.spooler.enum_calls, 4);  // again: the LAN list is still empty
  // The second discovery raises the COM count from 1 to 2.
  EXPECT_EQ(comm.printer_table.com.count, 2);

  // With a LAN queue known, no discovery; a failed send writes no leave line.
  Fakes g;
  g.spooler.AddQueue(u"Net", u"IP_10.0.0.5");
  g.spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  Zev80uiComm lan(g.platform());
  lan.GetPrinterName();
  g.socks.fail_connect = true;
  lan.BidiComPrintMode(1);
  // Only the explicit GetPrinterName enumerated; print mode saw a LAN queue and did no discovery.
  EXPECT_EQ(g.spooler.enum_calls, 2);
  EXPECT_EQ(lan.last_print_mode_result(), 0);
  // On failure print mode skips its own leave line, so the dispatcher's leave line comes last.
  EXPECT_EQ(g.log.Texts(DIAG_LEAVE).back(), u"PortSendRecieve() leave.");
}

// NotifyComm starts with the kind that last succeeded, here after a COM failure, and stores the
// kind that worked.
TEST(NotifyDispatch, RotatesByTheKindThatLastWorked) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  f.spooler.AddQueue(u"Net", u"IP_10.0.0.5");
  f.spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  NotifyComm comm(f.platform());
  comm.GetPrinterName();
  // Failing OpenPort ends the COM attempt before any document is started; LAN then answers.
  f.port.fail_open_port = true;  // the COM exchange fails
  f.socks.reply = std::string(256, 'n');
  EXPECT_EQ(comm.PortSendRecieve(12), 1);
  EXPECT_EQ(comm.last_port_kind(), PortKind::LAN);
  EXPECT_EQ(f.Count("OpenPort"), 1);
  EXPECT_EQ(f.socks.sent, kStatusRequest);
  EXPECT_EQ(comm.status_block[0], 'n');
  EXPECT_EQ(f.port.doc_name, u"");  // never started a document

  // Next time LAN comes first: no local attempt at all.
  f.port.calls.clear();
  // LAN is now tried first and succeeds, so the local port sees no calls. Socket startups reach 2,
  // one per network exchange.
  EXPECT_EQ(comm.PortSendRecieve(12), 1);
  EXPECT_TRUE(f.port.calls.empty());
  EXPECT_EQ(f.socks.startups, 2);

  // Everything fails: the kind stays.
  f.socks.fail_connect = true;
  // When every kind fails, the remembered kind is kept.
  EXPECT_EQ(comm.PortSendRecieve(12), 0);
  EXPECT_EQ(comm.last_port_kind(), PortKind::LAN);
}

// Only an LPT queue exists, so the empty COM and LAN lists are skipped without a socket startup,
// and LPT becomes the remembered kind.
TEST(NotifyDispatch, SkipsEmptyKindsAndLearnsLpt) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"LPT1:");
  f.port.Script({{Read::Data, std::string(256, 'l')}});
  NotifyComm comm(f.platform());
  comm.GetPrinterName();
  EXPECT_EQ(comm.PortSendRecieve(12), 1);
  EXPECT_EQ(comm.last_port_kind(), PortKind::LPT);
  EXPECT_EQ(f.socks.startups, 0);
  EXPECT_EQ(f.port.doc_name, u"ZEV80Notify");
  EXPECT_EQ(f.port.output_file, u"ZEV80NotifyIo");
  // A larger write length never reads past the 12-byte request.
  f.port.Script({{Read::Data, std::string(256, 'l')}});
  f.port.written.clear();
  EXPECT_EQ(comm.PortSendRecieve(100), 1);
  EXPECT_EQ(f.port.written, kStatusRequest);
}

// For each starting kind, the order in which the three kinds are tried is read back from the trace
// lines that each attempt writes.
TEST(NotifyDispatch, OrderTable) {
  struct Case {
    PortKind start;
    std::vector<std::string> order;  // first letters of the tried kinds, by the trace
  } cases[] = {
      {PortKind::COM, {"C", "N", "L"}},
      {PortKind::LPT, {"L", "N", "C"}},
      {PortKind::LAN, {"N", "C", "L"}},
  };
  for (const auto& c : cases) {
    Fakes f;
    f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
    f.spooler.AddQueue(u"L", u"LPT1:");
    f.spooler.AddQueue(u"N", u"IP_1");
    f.spooler.SetHostName(u"IP_1", u"10.0.0.1");
    // Both transports fail, so all three kinds are attempted and all three trace lines appear.
    f.socks.fail_connect = true;
    f.port.fail_open_port = true;
    NotifyComm comm(f.platform());
    comm.GetPrinterName();
    comm.set_last_port_kind(c.start);
    EXPECT_EQ(comm.PortSendRecieve(12), 0);
    std::vector<std::string> tried;
    for (const auto& e : f.log.events) {
      if (e.text == u"Name:KorvaDelin") tried.push_back("C");
      if (e.text == u"Name:L") tried.push_back("L");
      if (e.text == u"IPAddress:10.0.0.1.") tried.push_back("N");
    }
    EXPECT_EQ(tried, c.order);
    // A call that fails everywhere leaves the starting kind unchanged.
    EXPECT_EQ(comm.last_port_kind(), c.start);
  }
}

// The navigator uses only local queues, so a table holding just a LAN queue gives "No Printer Name
// Error!" and the sockets are never started.
TEST(NaviDispatch, OnlyLanQueuesMeansNoPrinterName) {
  Fakes f;
  f.spooler.AddQueue(u"Net", u"IP_10.0.0.5");
  NaviComm comm(f.platform());
  comm.GetPrinterName();
  uint8_t reply[200];
  EXPECT_EQ(comm.PortSendRecieve(10, 200, Bytes(kWifiScanRequest), reply, 2), 0);
  EXPECT_EQ(f.log.Texts(DIAG_ERROR), std::vector<std::u16string>{u"No Printer Name Error!"});
  EXPECT_EQ(f.socks.startups, 0);
  // The busy flag is cleared even on this early error.
  EXPECT_FALSE(comm.busy());
  EXPECT_TRUE(f.spooler.opened_keys.empty());  // the navigator keeps no host
}

// The navigator prefers LPT over COM, uses its own document and output-file names, and accepts as
// many empty reads as the caller's tolerance allows.
TEST(NaviDispatch, LptFirstWithTheCallersToleranceAndItsOwnDocument) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  f.spooler.AddQueue(u"Par", u"LPT1:");
  NaviComm comm(f.platform());
  comm.GetPrinterName();
  // Three empty reads before the data fit within a tolerance of 6.
  f.port.Script({{Read::Empty, {}}, {Read::Empty, {}}, {Read::Empty, {}}, {Read::Data, std::string(64, 'a')}});
  uint8_t reply[64];
  const std::string cmd = *BuildNetSettingsCommand("3,0,0,0,0,1,0,0,0,0,9100");
  EXPECT_EQ(comm.PortSendRecieve(static_cast<int>(cmd.size()), 64, Bytes(cmd), reply, 6), 1);
  EXPECT_EQ(f.port.printer_name, u"Par");
  EXPECT_EQ(f.port.doc_name, u"RuroruViro");
  EXPECT_EQ(f.port.output_file, u"RuroruViroIo");
  EXPECT_EQ(f.port.written, cmd);
  // Unlike the plain local exchange, no "Name:" printer line is logged.
  EXPECT_TRUE(f.log.Texts(DIAG_PRINTER).empty());
  EXPECT_EQ(f.log.Texts(DIAG_LEAVE).back(), u"LocalPortSendRecieve() leave.");

  // The same reply pattern fails with the scan's tolerance of 2.
  f.port.Script({{Read::Empty, {}}, {Read::Empty, {}}, {Read::Empty, {}}, {Read::Data, std::string(200, 'a')}});
  uint8_t scan[200];
  EXPECT_EQ(comm.PortSendRecieve(10, 200, Bytes(kWifiScanRequest), scan, 2), 0);
  EXPECT_EQ(f.log.Texts(DIAG_ERROR).back(), u"Retry Over!");
}

// When the monitor cannot load its entry point, the specific error is logged and then "Module
// Initialize Error!". The reason is kept, and the busy flag ends up clear.
TEST(NaviDispatch, MonitorThatCannotStart) {
  Fakes f;
  f.spooler.AddQueue(u"KorvaDelin", u"COM3:");
  f.port.fail_proc = true;
  NaviComm comm(f.platform());
  comm.GetPrinterName();
  // A read length of 0 with a null reply buffer is accepted, so the exchange is write-only.
  EXPECT_EQ(comm.PortSendRecieve(36, 0, Bytes(kNetResetWifi), nullptr, 2), 0);
  EXPECT_EQ(f.log.Texts(DIAG_ERROR),
            (std::vector<std::u16string>{u"GetProcAddress() Error!", u"Module Initialize Error!"}));
  EXPECT_EQ(comm.last_init_failure(), MonitorInitFailure::GetProcAddress);
  EXPECT_FALSE(comm.busy());
}

}  // namespace
}  // namespace zev::comm
