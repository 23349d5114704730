// The local-port exchange over a scripted spooler and port: steps, texts, waits, cleanup.
#include "zev/comm/local_transport.h"

#include <gtest/gtest.h>

#include "zev/comm/protocol.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/text.h"

namespace zev::comm {
namespace {

using platform::testing::FakeEventLog;
using platform::testing::FakeLocalPort;
using platform::testing::FakeSpooler;
using platform::testing::FakeSystem;
using Ev = std::pair<uint32_t, std::u16string>;
using Read = FakeLocalPort::Read;

// Two queues: "KorvaDelin" on COM3:, which every exchange checks, and "Second" on LPT1:, which Run
// targets by default.
class LocalFake : public ::testing::Test {
 protected:
  LocalFake() {
    spooler.AddQueue(u"KorvaDelin", u"COM3:");
    spooler.AddQueue(u"Second", u"LPT1:");
  }
  int Run(int w, int r, const uint8_t* c, uint8_t* b, std::u16string_view name = u"Second") {
    return local.LocalPortSendRecieve(w, r, c, b, name);
  }
  // An id of 0 keeps every event; any other id keeps only events with that id.
  std::vector<Ev> Events(uint32_t only = 0) const {
    std::vector<Ev> out;
    for (const auto& e : log.events)
      if (only == 0 || e.id == only) out.emplace_back(e.id, e.text);
    return out;
  }
  // Everything was handed back: queues, ports, registry root, busy flag.
  void ExpectReleased() {
    EXPECT_EQ(spooler.open_printers, 0);
    EXPECT_EQ(port.open_ports, 0);
    EXPECT_EQ(port.open_docs, 0);
    EXPECT_FALSE(port.RegistryRootOpen());
    EXPECT_FALSE(port.monitor_ready());
    EXPECT_FALSE(local.local_port_busy());
  }

  FakeEventLog log;
  FakeSystem sys;
  FakeSpooler spooler;
  FakeLocalPort port;
  DiagLog diag{kSourceZev80ui, log, sys};
  // kDocZev80ui selects the document name ZEV80Driver, and the output file ZEV80DriverIo.
  LocalTransport local{diag, spooler, port, sys, kDocZev80ui};
  uint8_t buf[256] = {};
};

// A complete status exchange: monitor start, printer and port names, write, read, then teardown in
// reverse order.
TEST_F(LocalFake, StatusExchangeStepByStep) {
  port.Script({{Read::Data, std::string(256, 'S')}});
  ASSERT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(port.written, kStatusRequest);
  EXPECT_EQ(buf[0], 'S');
  EXPECT_EQ(buf[255], 'S');
  const std::vector<Ev> want = {
      {DIAG_ENTRY, u"LocalPortSendRecieve() entry."},
      {DIAG_ENTRY, u"BidiComInisializeMonitor() entry."},
      {DIAG_LEAVE, u"BidiComInisializeMonitor() leave."},
      {DIAG_PRINTER, u"Name:Second"},
      {DIAG_DETAIL, u"PortName:LPT1:"},
      {DIAG_UI_ENTRY, u"WritePort Start"},
      {DIAG_DETAIL, u"Write:12:12"},
      {DIAG_UI_ENTRY, u"ReadPort Start"},
      {DIAG_DETAIL, u"Read(2):256"},
      {DIAG_DETAIL, u"Read(2):256:256"},
      {DIAG_ENTRY, u"BidiComTerminateMonitor() entry."},
      {DIAG_LEAVE, u"BidiComTerminateMonitor() leave."},
      {DIAG_LEAVE, u"LocalPortSendRecieve() leave."},
  };
  EXPECT_EQ(Events(), want);
  // The queue "KorvaDelin" is checked first, then the queue itself is opened.
  EXPECT_EQ(spooler.opened_names, (std::vector<std::u16string>{u"KorvaDelin", u"Second"}));
  const std::vector<std::string> calls = {
      "LoadLibrary", "GetProcAddress", "OpenRegistryRoot", "InitializePrintMonitor2", "OpenPort",
      "StartDocPort", "WritePort", "ReadPort", "EndDocPort", "ClosePort", "CloseRegistryRoot"};
  // The monitor is loaded and initialised before OpenPort. EndDocPort and ClosePort come before
  // the registry root is closed.
  EXPECT_EQ(port.calls, calls);
  EXPECT_EQ(port.port_name, u"LPT1:");
  EXPECT_EQ(port.printer_name, u"Second");
  EXPECT_EQ(port.job_id, 1u);
  EXPECT_EQ(port.doc_name, u"ZEV80Driver");
  EXPECT_EQ(port.output_file, u"ZEV80DriverIo");
  EXPECT_EQ(port.datatype, u"RAW");
  // A single 500 ms sleep and no 50 ms waits, because no read came back empty.
  EXPECT_EQ(sys.sleeps, std::vector<uint32_t>{500});
  ExpectReleased();
}

// Each read asks for what is still missing (256, then 156). A read with data leaves the try count
// alone; the empty read drops it from 2 to 1 and costs a 50 ms sleep.
TEST_F(LocalFake, OneEmptyReadCostsATryAndFiftyMilliseconds) {
  port.Script({{Read::Data, std::string(100, 'a')}, {Read::Empty, {}}, {Read::Data, std::string(156, 'b')}});
  ASSERT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(buf[99], 'a');
  EXPECT_EQ(buf[100], 'b');
  EXPECT_EQ(port.read_sizes, (std::vector<uint32_t>{256, 156, 156}));
  const std::vector<std::u16string> want = {u"PortName:LPT1:", u"Write:12:12", u"Read(2):256",
                                            u"Read(2):256:100", u"Read(2):156", u"Read(2):156:0",
                                            u"Read(1):156", u"Read(1):156:156"};
  EXPECT_EQ(log.Texts(DIAG_DETAIL), want);
  EXPECT_EQ(sys.sleeps, (std::vector<uint32_t>{500, 50}));
}

// Ten bytes, then two empty reads use up the default two tries. All 256 bytes are zeroed,
// including the ten that arrived.
TEST_F(LocalFake, AReplyThatStopsComingClearsTheWholeBuffer) {
  std::fill(std::begin(buf), std::end(buf), 0xAA);
  port.Script({{Read::Data, std::string(10, 'x')}});  // then nothing more
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_TRUE(std::all_of(std::begin(buf), std::end(buf), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(log.Texts(DIAG_ERROR), std::vector<std::u16string>{u"Retry Over!"});
  EXPECT_EQ(sys.sleeps, (std::vector<uint32_t>{500, 50}));  // one wait between the two empty reads
  EXPECT_EQ(Events().back().second, u"LocalPortSendRecieve() leave.");
  ExpectReleased();
}

// One byte every 150 ms never costs a try; the bound on the whole read ends it as if the
// tries had run out, instead of holding the caller for half a minute.
TEST_F(LocalFake, APrinterThatDripsBytesIsCutOffAtTheBound) {
  // 256 one-byte reads, each moving the fake clock on by 150 ms.
  for (int i = 0; i < 256; ++i) port.reads.push_back({Read::Data, "d"});
  port.on_read = [this] { sys.tick += 150; };
  std::fill(std::begin(buf), std::end(buf), 0xAA);
  const uint64_t start = sys.tick;
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_TRUE(std::all_of(std::begin(buf), std::end(buf), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(log.Texts(DIAG_ERROR), std::vector<std::u16string>{u"Retry Over!"});
  // The fixed 500 ms sleep is subtracted. The bound is checked after a read, so the time spent can
  // pass it by at most one 150 ms read.
  const uint64_t spent = sys.tick - start - 500;
  EXPECT_LE(spent, LocalTransport::ReadBoundMs(256) + 150);
  EXPECT_GT(spent, LocalTransport::ReadBoundMs(256));
  EXPECT_LT(local.bytes_received(), 256u);
  ExpectReleased();
}

TEST_F(LocalFake, AReplyThatCompletesJustInsideTheBoundSucceeds) {
  // 128 pieces of 2 bytes, each after 75 ms: 9.6 s, inside the 9.68 s bound.
  for (int i = 0; i < 128; ++i) port.reads.push_back({Read::Data, "dd"});
  port.on_read = [this] { sys.tick += 75; };
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(local.bytes_received(), 256u);
  EXPECT_EQ(buf[255], 'd');
}

// Only 10 of the 12 bytes are accepted. A short write is an error, and no read follows.
TEST_F(LocalFake, AShortWriteFailsWithoutReading) {
  port.write_accepts = 10;
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  const auto details = log.Texts(DIAG_DETAIL);
  EXPECT_EQ(details.back(), u"Write:12:10");
  EXPECT_EQ(log.Texts(DIAG_ERROR), std::vector<std::u16string>{u"Send Size  Error!"});
  EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "ReadPort"), 0);
  ExpectReleased();
}

// A read length of 0 still logs "ReadPort Start" but makes no ReadPort call. With a null buffer,
// even that line is left out.
TEST_F(LocalFake, ReadLengthZeroOrNoBufferMakesNoReadCall) {
  EXPECT_EQ(Run(12, 0, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "ReadPort"), 0);
  EXPECT_EQ(log.Texts(DIAG_UI_ENTRY).back(), u"ReadPort Start");

  log.events.clear();
  EXPECT_EQ(Run(8, 0, Bytes(kErrorClear), nullptr), 1);
  EXPECT_EQ(log.Texts(DIAG_UI_ENTRY), std::vector<std::u16string>{u"WritePort Start"});
  EXPECT_EQ(std::count(port.calls.begin(), port.calls.end(), "ReadPort"), 0);

  log.events.clear();
  port.written.clear();
  port.Script({{Read::Data, std::string(256, 'r')}});
  // A write length of 0 skips the whole write stage, "WritePort Start" included.
  EXPECT_EQ(Run(0, 256, nullptr, buf), 1);  // nothing to write: straight to the read
  EXPECT_TRUE(port.written.empty());
  EXPECT_EQ(log.Texts(DIAG_UI_ENTRY), std::vector<std::u16string>{u"ReadPort Start"});
}

// A call made while the transport is busy returns 0 after logging only its entry. The outer
// exchange then releases everything.
TEST_F(LocalFake, ARecursiveCallWhileBusyLogsOnlyItsEntry) {
  int inner = -1;
  size_t events_before = 0, events_after = 0;
  port.on_read = [&] {
    port.on_read = nullptr;
    events_before = log.events.size();
    inner = Run(12, 256, Bytes(kStatusRequest), buf);
    events_after = log.events.size();
  };
  port.Script({{Read::Data, std::string(256, 's')}});
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(inner, 0);
  ASSERT_EQ(events_after, events_before + 1);
  EXPECT_EQ(log.events[events_before].text, u"LocalPortSendRecieve() entry.");
  ExpectReleased();
}

// The "KorvaDelin" queue is opened during monitor start, so without it the exchange stops there.
// No "Name:" line or leave line is written, and the reason is kept as OpenPrinter.
TEST_F(LocalFake, WithoutTheKorvaDelinQueueEveryExchangeFails) {
  spooler.queues.erase(spooler.queues.begin());  // "Second" still exists
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  const std::vector<Ev> want = {
      {DIAG_ENTRY, u"LocalPortSendRecieve() entry."},
      {DIAG_ENTRY, u"BidiComInisializeMonitor() entry."},
      {DIAG_ERROR, u"OpenPrinter() Error!"},
  };
  EXPECT_EQ(Events(), want);
  EXPECT_EQ(local.last_init_failure(), MonitorInitFailure::OpenPrinter);
  ExpectReleased();
}

// LoadLibrary and GetProcAddress failures stop before the start's leave line, while registry and
// initialise failures write it. No port is ever opened.
TEST_F(LocalFake, EachInitialisationFailureHasItsText) {
  struct Case {
    void (*setup)(FakeLocalPort&);
    const char16_t* error;
    MonitorInitFailure why;
    bool leave;  // the initialisation's leave line is written
  } cases[] = {
      {[](FakeLocalPort& p) { p.fail_load = true; }, u"LoadLibrary() Error!", MonitorInitFailure::LoadLibrary, false},
      {[](FakeLocalPort& p) { p.fail_proc = true; }, u"GetProcAddress() Error!", MonitorInitFailure::GetProcAddress, false},
      {[](FakeLocalPort& p) { p.fail_registry_root = true; }, u"RegOpenKeyEx() Error!", MonitorInitFailure::Registry, true},
      {[](FakeLocalPort& p) { p.fail_init = true; }, u"InitializePrintMonitor2() Error!", MonitorInitFailure::Initialize, true},
  };
  for (const auto& c : cases) {
    FakeLocalPort p;
    c.setup(p);
    log.events.clear();
    // A fresh transport over a fresh port for each case. The spooler is shared and is never made
    // to fail.
    LocalTransport t{diag, spooler, p, sys, kDocZev80ui};
    EXPECT_EQ(t.LocalPortSendRecieve(12, 256, Bytes(kStatusRequest), buf, u"Second"), 0);
    EXPECT_EQ(log.Texts(DIAG_ERROR), std::vector<std::u16string>{c.error});
    EXPECT_EQ(t.last_init_failure(), c.why);
    EXPECT_EQ(log.Texts(DIAG_LEAVE).size(), c.leave ? 1u : 0u) << platform::Utf16ToUtf8(c.error);
    EXPECT_FALSE(t.local_port_busy());
    EXPECT_FALSE(p.RegistryRootOpen());  // a failed start leaves no registry handle open
    EXPECT_EQ(spooler.open_printers, 0);
    EXPECT_TRUE(std::count(p.calls.begin(), p.calls.end(), "OpenPort") == 0);
  }
}

// EndDocPort and ClosePort run only after StartDocPort was reached. In the "queue" case the last
// leave line is the monitor teardown's, since the exchange writes no leave line of its own.
TEST_F(LocalFake, FailuresAfterTheQueueOpenedCleanUpAndLeave) {
  struct Case {
    const char* what;
    void (*setup)(FakeSpooler&, FakeLocalPort&);
    const char16_t* error;
    bool port_opened;
  } cases[] = {
      {"queue", [](FakeSpooler& s, FakeLocalPort&) { s.fail_open.insert(u"Second"); }, u"OpenPrinter() Error!", false},
      {"size", [](FakeSpooler& s, FakeLocalPort&) { s.fail_get_printer_size = true; }, u"GetPrinter() Error!", false},
      {"fill", [](FakeSpooler& s, FakeLocalPort&) { s.fail_get_printer_fill = true; }, u"GetPrinter() Error!", false},
      {"open port", [](FakeSpooler&, FakeLocalPort& p) { p.fail_open_port = true; }, u"OpenPort() Error!", false},
      {"start doc", [](FakeSpooler&, FakeLocalPort& p) { p.fail_start_doc = true; }, u"StartDocPort() Error!", true},
      {"write", [](FakeSpooler&, FakeLocalPort& p) { p.fail_write = true; }, u"WritePort() Error!", true},
  };
  for (const auto& c : cases) {
    FakeSpooler s;
    s.AddQueue(u"KorvaDelin", u"COM3:");
    s.AddQueue(u"Second", u"LPT1:");
    FakeLocalPort p;
    c.setup(s, p);
    log.events.clear();
    LocalTransport t{diag, s, p, sys, kDocZev80ui};
    EXPECT_EQ(t.LocalPortSendRecieve(12, 256, Bytes(kStatusRequest), buf, u"Second"), 0) << c.what;
    EXPECT_EQ(log.Texts(DIAG_ERROR), std::vector<std::u16string>{c.error}) << c.what;
    EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "EndDocPort"), c.port_opened ? 1 : 0) << c.what;
    EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "ClosePort"), c.port_opened ? 1 : 0) << c.what;
    EXPECT_EQ(s.open_printers, 0) << c.what;
    EXPECT_EQ(p.open_ports, 0) << c.what;
    EXPECT_FALSE(p.RegistryRootOpen()) << c.what;
    EXPECT_EQ(log.Texts(DIAG_LEAVE).back(), std::string(c.what) == "queue"
                                                ? u"BidiComTerminateMonitor() leave."
                                                : u"LocalPortSendRecieve() leave.")
        << c.what;
  }
}

// Bytes read before a failing read stay in the buffer. Running out of tries, by contrast, zeroes
// it.
TEST_F(LocalFake, AFailingReadKeepsWhatArrived) {
  port.Script({{Read::Data, std::string(40, 'p')}, {Read::Error, {}}});
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_EQ(buf[39], 'p');
  EXPECT_EQ(buf[40], 0);
  EXPECT_EQ(log.Texts(DIAG_ERROR), std::vector<std::u16string>{u"ReadPort() Error!"});
  ExpectReleased();
}

// ExchangeOnMonitor needs the monitor started first. A tolerance of 6 allows five empty reads,
// leaving one try, so "Read(1)" appears.
TEST_F(LocalFake, CallerGivenToleranceAllowsMoreEmptyReads) {
  ASSERT_TRUE(local.BidiComInisializeMonitor());
  port.Script({{Read::Empty, {}}, {Read::Empty, {}}, {Read::Empty, {}}, {Read::Empty, {}},
               {Read::Empty, {}}, {Read::Data, std::string(64, 'n')}});
  EXPECT_EQ(local.ExchangeOnMonitor(10, 64, Bytes(kWifiScanRequest), buf, u"Second", 6), 1);
  EXPECT_EQ(buf[63], 'n');
  EXPECT_EQ(log.Texts(DIAG_DETAIL).back(), u"Read(1):64:64");
  EXPECT_TRUE(log.Texts(DIAG_PRINTER).empty());

  // A tolerance below one still allows one read, so the loop always ends.
  ASSERT_TRUE(local.BidiComInisializeMonitor());
  EXPECT_EQ(local.ExchangeOnMonitor(10, 64, Bytes(kWifiScanRequest), buf, u"Second", 0), 0);
  EXPECT_EQ(log.Texts(DIAG_ERROR).back(), u"Retry Over!");
  ExpectReleased();
}

}  // namespace
}  // namespace zev::comm
