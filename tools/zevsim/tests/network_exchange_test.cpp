// The network transport against the simulated printer over real loopback sockets,
// one 127.0.0.N address per test so they never disturb each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "sim_printer.h"
#include "tcp_server.h"
#include "zev/comm/ether.h"
#include "zev/comm/protocol.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"

namespace {

using namespace zev;
using comm::DIAG_DATA;
using comm::DIAG_DETAIL;
using comm::DIAG_ENTRY;
using comm::DIAG_ERROR;
using comm::DIAG_LEAVE;
using zevsim::Fault;

class NetworkExchange : public ::testing::Test {
 protected:
  void StartSim(const std::string& addr, zevsim::FaultConfig fault = {}) {
    zevsim::SimState s;
    s.errors = {16, 19};
    s.fault = fault;
    printer.SetState(s);
    std::string error;
    ASSERT_TRUE(server.Start(addr, 9100, &error)) << error;
    host = platform::Utf8ToUtf16(addr);
  }
  int Status() {
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = ether.EtherPortSendRecieve(12, 256, comm::Bytes(comm::kStatusRequest), buf, host);
    elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - t0).count();
    return rc;
  }
  std::u16string Closing() const { return log.events.at(log.events.size() - 2).text; }
  std::string Expected() const { return printer.StatusBlock(); }
  std::string Got(size_t n = 256) const { return std::string(reinterpret_cast<const char*>(buf), n); }

  platform::testing::FakeEventLog log;
  platform::System& sys = platform::NativeSystem();
  comm::DiagLog diag{comm::kSourceZev80ui, log, sys};
  comm::EtherTransport ether{diag, platform::NativeSockets(), sys};
  zevsim::SimPrinter printer;
  zevsim::TcpServer server{printer, platform::NativeSockets(), sys};
  std::u16string host;
  uint8_t buf[256] = {};
  long long elapsed_ms = 0;
};

TEST_F(NetworkExchange, GoodExchangeFullEventSequence) {
  StartSim("127.0.0.21");
  ASSERT_EQ(Status(), 1);
  EXPECT_EQ(Got(), Expected());
  std::vector<std::pair<uint32_t, std::u16string>> events;
  for (const auto& e : log.events) events.emplace_back(e.id, e.text);
  const std::vector<std::pair<uint32_t, std::u16string>> want = {
      {DIAG_ENTRY, u"EtherPortSendRecieve() entry."},
      {DIAG_DATA, u"IPAddress:127.0.0.21."},
      {DIAG_ENTRY, u"Printer Connect."},
      {DIAG_DATA, u" Send Data:12."},
      {DIAG_DETAIL, events.at(4).second},  // how many waits it took varies
      {DIAG_DATA, u" Recieve Data:256."},
      {DIAG_LEAVE, u"EtherPortSendRecieve() leave."},
  };
  EXPECT_EQ(events, want);
  EXPECT_EQ(events.at(4).second.substr(0, 5), u"Read(");
  EXPECT_EQ(events.at(4).second.substr(events.at(4).second.size() - 8), u":256:256");
}

TEST_F(NetworkExchange, AnswerAfterTwoAndAHalfSecondsSucceeds) {
  StartSim("127.0.0.22", {Fault::Late, 2500});
  ASSERT_EQ(Status(), 1);
  EXPECT_EQ(Got(), Expected());
  EXPECT_GE(elapsed_ms, 2400);
}

TEST_F(NetworkExchange, NoAnswerEndsAfterAboutThreeSecondsWithBufferZeroed) {
  StartSim("127.0.0.23", {Fault::NoAnswer});
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Closing(), u"Retry Over!");
  EXPECT_EQ(log.events.at(log.events.size() - 2).id, DIAG_ERROR);
  EXPECT_EQ(Got(), std::string(256, '\0'));
  EXPECT_GE(elapsed_ms, 2900);
  EXPECT_LT(elapsed_ms, 6000);
}

TEST_F(NetworkExchange, CloseWithoutDataIsSuccessWithBufferUntouched) {
  StartSim("127.0.0.24", {Fault::Close});
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(Closing(), u" Recieve Data:0.");
  EXPECT_EQ(Got(), std::string(256, '\xEE'));
}

TEST_F(NetworkExchange, SplitReplyYieldsOnlyTheFirstSegment) {
  zevsim::FaultConfig f{Fault::Split};
  f.split_at = 100;
  f.split_gap_ms = 400;
  StartSim("127.0.0.25", f);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(Closing(), u" Recieve Data:100.");
  EXPECT_EQ(Got(100), Expected().substr(0, 100));
  EXPECT_EQ(Got().substr(100), std::string(156, '\xEE'));  // the rest is left as it was
}

TEST_F(NetworkExchange, PartialReplyLeavesTheRest) {
  zevsim::FaultConfig f{Fault::Partial};
  f.partial_bytes = 40;
  StartSim("127.0.0.26", f);
  EXPECT_EQ(Status(), 1);
  EXPECT_EQ(Closing(), u" Recieve Data:40.");
  EXPECT_EQ(Got(40), Expected().substr(0, 40));
  EXPECT_EQ(static_cast<unsigned char>(buf[40]), 0xEE);
}

TEST_F(NetworkExchange, RefusedAndUnparsableHostsEndInConnectError) {
  StartSim("127.0.0.27", {Fault::Refuse});
  for (const char16_t* h : {u"127.0.0.27", u"", u"printer.example"}) {
    host = h;
    log.events.clear();
    EXPECT_EQ(Status(), 0) << platform::Utf16ToUtf8(h);
    const std::u16string closing = Closing();
    EXPECT_EQ(closing.substr(0, 14), u"connect error:") << platform::Utf16ToUtf8(closing);
    EXPECT_EQ(closing.back(), u'.');
    EXPECT_EQ(log.events.at(log.events.size() - 2).id, DIAG_DETAIL);
    EXPECT_EQ(Got(), std::string(256, '\xEE'));
  }
}

TEST_F(NetworkExchange, UnansweredConnectIsBoundedToThreeSeconds) {
  // A listener that never accepts: once its queue is full the kernel drops further
  // handshakes, like a printer that does not answer at all.
  auto& sockets = platform::NativeSockets();
  ASSERT_TRUE(sockets.Startup());
  uint32_t addr = 0;
  ASSERT_TRUE(sockets.ParseIPv4("127.0.0.28", &addr));
  const auto listener = sockets.Listen(addr, 9100);
  ASSERT_NE(listener, platform::Sockets::kInvalid);
  std::vector<platform::Sockets::Socket> fillers;
  for (int i = 0; i < 64; ++i) {
    const auto s = sockets.OpenTcp();
    if (sockets.Connect(s, addr, 9100, 200) != 0) {
      sockets.Close(s);
      break;
    }
    fillers.push_back(s);
  }
  host = u"127.0.0.28";
  const int rc = Status();
  for (auto s : fillers) sockets.Close(s);
  sockets.Close(listener);
  sockets.Cleanup();
  if (rc == 1) GTEST_SKIP() << "the loopback accepted every connection";
  EXPECT_EQ(Closing().substr(0, 14), u"connect error:");
  EXPECT_LT(elapsed_ms, 4500);
}

TEST_F(NetworkExchange, CommandsArriveByteForByte) {
  StartSim("127.0.0.29");
  const auto block = comm::BuildPrintModeBlock(2);
  auto wait_for = [&](size_t n) {
    for (int i = 0; i < 100 && printer.Received().size() < n; ++i) sys.Sleep(20);
  };
  ASSERT_EQ(ether.EtherPortSendRecieve(8, 0, comm::Bytes(comm::kErrorClear), nullptr, host), 1);
  wait_for(1);  // each exchange is its own connection, served on its own thread
  ASSERT_EQ(ether.EtherPortSendRecieve(525, 0, block.data(), nullptr, host), 1);
  wait_for(2);
  const auto r = printer.Received();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "error-clear");
  EXPECT_EQ(r[0].bytes, comm::kErrorClear);
  EXPECT_EQ(r[1].name, "print-mode");
  EXPECT_EQ(r[1].bytes, std::string(reinterpret_cast<const char*>(block.data()), block.size()));
  EXPECT_EQ(printer.StatusBlock()[163], 0);  // the clear took effect
}

TEST_F(NetworkExchange, StopEndsAConnectionBlockedInASend) {
  StartSim("127.0.0.20");
  auto& sockets = platform::NativeSockets();
  uint32_t addr = 0;
  ASSERT_TRUE(sockets.ParseIPv4("127.0.0.20", &addr));
  const auto s = sockets.OpenTcp();
  ASSERT_EQ(sockets.Connect(s, addr, 9100, 1000), 0);
  // A peer that asks and never reads: the replies fill both sides' buffers, the simulator
  // blocks in its send, and the peer in its own.
  std::string requests;
  for (int i = 0; i < 1000; ++i) requests += comm::kStatusRequest;
  std::thread peer([&] {
    while (sockets.Send(s, requests.data(), static_cast<int>(requests.size())) > 0) {
    }
  });
  uint64_t seen = 0;
  for (int quiet = 0; quiet < 15;) {  // until nothing more is taken for 300 ms
    sys.Sleep(20);
    const uint64_t now = printer.ReceivedCount();
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
  ASSERT_GT(seen, 0u);
  const auto t0 = std::chrono::steady_clock::now();
  server.Stop();
  const auto stop_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - t0).count();
  peer.join();  // the closed connection ends the peer's send too
  sockets.Close(s);
  // A send that held the stop would hold it for ever (the peer never reads); the bound is loose
  // so that a loaded machine (Wine, other tests) does not fail it.
  EXPECT_LT(stop_ms, 15000) << "held by the blocked send";
  RecordProperty("stop_ms", static_cast<int>(stop_ms));
}

TEST_F(NetworkExchange, PortZeroTakesAFreePortAndConnectionsBeyondTheLimitAreClosed) {
  server.max_connections = 2;
  std::string error;
  ASSERT_TRUE(server.Start("127.0.0.19", 0, &error)) << error;
  ASSERT_NE(server.port(), 0);
  auto& sockets = platform::NativeSockets();
  uint32_t addr = 0;
  ASSERT_TRUE(sockets.ParseIPv4("127.0.0.19", &addr));
  auto status = [&](platform::Sockets::Socket s) {
    if (sockets.Send(s, comm::kStatusRequest.data(), 12) != 12) return std::string();
    std::string got;
    char buf[256];
    while (got.size() < 256 && sockets.WaitReadable(s, 2000) == platform::Sockets::Wait::Ready) {
      const int n = sockets.Recv(s, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  };
  platform::Sockets::Socket conns[3];
  for (auto& c : conns) {
    c = sockets.OpenTcp();
    ASSERT_EQ(sockets.Connect(c, addr, server.port(), 1000), 0);
  }
  EXPECT_EQ(status(conns[0]), Expected());
  EXPECT_EQ(status(conns[1]), Expected());
  EXPECT_EQ(status(conns[2]), "") << "a third connection is closed at once";
  EXPECT_EQ(status(conns[0]), Expected()) << "the first two are served on";
  for (auto c : conns) sockets.Close(c);
}

// Print data on the raw port: recorded whole as a job once the host closes its side, held
// while the paper is out (status requests on other connections still answered), and a job
// whose connection the printer drops is recorded as cut short. Errors a state file starts
// with are only reported: the printer's intake is what the load test's flood relies on.
TEST_F(NetworkExchange, PrintDataIsAJobHeldWhileThePaperIsOutAndRecordedWhole) {
  EXPECT_EQ(printer.Control("paper-out"), "ok state_flags=1 errors=16 jobs=0");
  std::string error;
  ASSERT_TRUE(server.Start("127.0.0.36", 9100, &error)) << error;
  host = u"127.0.0.36";
  std::vector<zevsim::Job> ended;
  std::mutex ended_mu;
  server.on_job = [&](const zevsim::Job& j) {
    std::lock_guard<std::mutex> lock(ended_mu);
    ended.push_back(j);
  };
  auto& sockets = platform::NativeSockets();
  uint32_t addr = 0;
  ASSERT_TRUE(sockets.ParseIPv4("127.0.0.36", &addr));
  const auto conn = sockets.OpenTcp();
  ASSERT_EQ(sockets.Connect(conn, addr, 9100, 1000), 0);
  // A print-mode command, then data: the job is all of it.
  const auto mode = comm::BuildPrintModeBlock(1);
  std::string job(reinterpret_cast<const char*>(mode.data()), mode.size());
  for (int i = 0; i < 3 * 1024 * 1024; ++i) job.push_back(static_cast<char>(i * 7 + i / 251));
  std::thread sender([&] {
    size_t done = 0;
    while (done < job.size()) {
      const int n = sockets.Send(conn, job.data() + done, static_cast<int>(job.size() - done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    sockets.ShutdownSend(conn);
  });
  sys.Sleep(300);
  EXPECT_TRUE(printer.Jobs().empty());
  ASSERT_EQ(Status(), 1);  // answered while the job waits
  EXPECT_EQ(buf[163], 0x01);
  EXPECT_EQ(printer.Control("paper-in"), "ok state_flags=0 errors=none jobs=0");
  sender.join();
  char sink[16];
  ASSERT_EQ(sockets.WaitReadable(conn, 5000), platform::Sockets::Wait::Ready);
  EXPECT_EQ(sockets.Recv(conn, sink, sizeof sink), 0) << "the printer closes once it has it all";
  sockets.Close(conn);
  std::lock_guard<std::mutex> lock(ended_mu);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].complete);
  EXPECT_TRUE(ended[0].bytes == job);
  ASSERT_EQ(printer.Jobs().size(), 1u);
  EXPECT_EQ(printer.Jobs()[0].number, 1u);
}

TEST_F(NetworkExchange, ADroppedJobIsCutShortAndItsHostSeesTheConnectionGo) {
  zevsim::SimState s;
  s.job.drop_after = 10000;
  s.state_flags = 1;
  s.errors = {16, 19};  // reported, not holding the data
  printer.SetState(s);
  std::string error;
  ASSERT_TRUE(server.Start("127.0.0.37", 9100, &error)) << error;
  auto& sockets = platform::NativeSockets();
  uint32_t addr = 0;
  ASSERT_TRUE(sockets.ParseIPv4("127.0.0.37", &addr));
  const auto conn = sockets.OpenTcp();
  ASSERT_EQ(sockets.Connect(conn, addr, 9100, 1000), 0);
  const std::string data(8 << 20, 'x');
  size_t done = 0;
  int n = 0;
  while (done < data.size() && (n = sockets.Send(conn, data.data() + done, 1 << 16)) > 0) done += static_cast<size_t>(n);
  EXPECT_LT(done, data.size()) << "the host's sends fail once the printer dropped the connection";
  sockets.Close(conn);
  for (int i = 0; i < 100 && printer.Jobs().empty(); ++i) sys.Sleep(20);
  ASSERT_EQ(printer.Jobs().size(), 1u);
  EXPECT_FALSE(printer.Jobs()[0].complete);
  EXPECT_GE(printer.Jobs()[0].bytes.size(), 10000u);
}

}  // namespace
