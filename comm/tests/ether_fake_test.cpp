// Every branch of the network exchange, driven by scripted sockets.
#include <gtest/gtest.h>

#include "zev/comm/ether.h"
#include "zev/comm/protocol.h"
#include "zev/platform/testing/fake.h"

namespace zev::comm {
namespace {

using platform::testing::FakeEventLog;
using platform::testing::FakeSockets;
using platform::testing::FakeSystem;
using W = platform::Sockets::Wait;

// Flattens the fake log into (id, text) pairs, so that whole sequences compare with a single
// EXPECT_EQ.
struct Events {
  std::vector<std::pair<uint32_t, std::u16string>> list;
  static Events From(const FakeEventLog& log) {
    Events e;
    for (const auto& ev : log.events) e.list.emplace_back(ev.id, ev.text);
    return e;
  }
};

// Members are initialised in declaration order, so log, sys and socks must stay above diag and
// ether, which are built from them.
class EtherFake : public ::testing::Test {
 protected:
  int Run(int w, int r, const uint8_t* c, uint8_t* b, std::u16string_view host = u"192.168.0.20") {
    return ether.EtherPortSendRecieve(w, r, c, b, host);
  }
  std::vector<std::pair<uint32_t, std::u16string>> Events() const { return Events::From(log).list; }
  // Returns the second-to-last event: the message that ended the exchange, just before the leave
  // line. It throws if fewer than two events were logged.
  std::pair<uint32_t, std::u16string> Closing() const { return Events().at(Events().size() - 2); }

  FakeEventLog log;
  FakeSystem sys;
  FakeSockets socks;
  DiagLog diag{kSourceZev80ui, log, sys};
  EtherTransport ether{diag, socks, sys};
  uint8_t buf[256] = {};
};

TEST_F(EtherFake, GoodExchangeEventSequence) {
  socks.reply = std::string(256, '\x5A');
  ASSERT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(socks.sent, kStatusRequest);
  // With no port set, the transport connects to 9100 with a 3000 ms connect timeout.
  EXPECT_EQ(socks.connected_port, 9100);
  EXPECT_EQ(socks.connected_addr, 0x1400A8C0u);  // 192.168.0.20 in network order
  EXPECT_EQ(socks.connect_timeout, 3000u);
  EXPECT_EQ(buf[255], 0x5A);
  const std::vector<std::pair<uint32_t, std::u16string>> want = {
      {DIAG_ENTRY, u"EtherPortSendRecieve() entry."},
      {DIAG_DATA, u"IPAddress:192.168.0.20."},
      {DIAG_ENTRY, u"Printer Connect."},
      {DIAG_DATA, u" Send Data:12."},
      {DIAG_DETAIL, u"Read(30):256:256"},
      {DIAG_DATA, u" Recieve Data:256."},
      {DIAG_LEAVE, u"EtherPortSendRecieve() leave."},
  };
  EXPECT_EQ(Events(), want);
  // Each exchange shuts down, closes and cleans up exactly once.
  EXPECT_EQ(socks.shutdowns, 1);
  EXPECT_EQ(socks.closes, 1);
  EXPECT_EQ(socks.cleanups, 1);
}

TEST_F(EtherFake, ADeviceUriPortReplacesTheRawPortAndNothingElse) {
  socks.reply = std::string(256, '\x5A');
  // Setting the port changes only the connect port. The request and the handling of the reply stay
  // the same.
  ether.port = 9101;
  ASSERT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(socks.connected_port, 9101);
  EXPECT_EQ(socks.sent, kStatusRequest);
  EXPECT_EQ(buf[0], 0x5A);
}

TEST_F(EtherFake, EarlyFailuresReleaseWhatWasTaken) {
  socks.fail_startup = true;
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_EQ(Events().back(), std::make_pair(uint32_t(DIAG_ERROR), std::u16string(u"WSAStartup Error")));
  // A failed startup took nothing, so there is nothing to clean up.
  EXPECT_EQ(socks.cleanups, 0);

  log.events.clear();
  socks.fail_startup = false;
  sys.ansi_fails = true;
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_EQ(Events().back(), std::make_pair(uint32_t(DIAG_ERROR), std::u16string(u"IPAddress Convert Error")));
  // Conversion fails after startup, so cleanup runs, but no socket exists yet to close.
  EXPECT_EQ(socks.cleanups, 1);

  log.events.clear();
  sys.ansi_fails = false;
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf, std::u16string(64, u'1')), 0);
  EXPECT_EQ(Events().back().second, u"IPAddress Convert Error");  // does not fit 64 bytes

  log.events.clear();
  socks.fail_socket = true;
  socks.last_error = 10093;
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_EQ(Events().back(), std::make_pair(uint32_t(DIAG_DETAIL), std::u16string(u"socket error:10093.")));
  // socket() failed, so no close is made; the error is logged with the scripted error code.
  EXPECT_EQ(socks.closes, 0);
}

// Each failure after the socket exists has its own closing message, followed by the leave line.
// The buffer is left untouched, and the socket is closed and cleaned up once.
TEST_F(EtherFake, ClosingMessagesOfEachFailure) {
  struct Case {
    const char* what;
    std::function<void(FakeSockets&)> script;
    uint32_t id;
    std::u16string text;
  };
  const Case cases[] = {
      {"connect", [](FakeSockets& s) { s.fail_connect = true; s.last_error = 10061; },
       DIAG_DETAIL, u"connect error:10061."},
      {"select1 error", [](FakeSockets& s) { s.writable = {W::Error}; s.last_error = 10038; },
       DIAG_DETAIL, u" select(1) error:10038."},
      {"select1 timeout", [](FakeSockets& s) { s.writable = {W::Timeout}; }, DIAG_ERROR,
       u" select(1) Timeout"},
      {"send", [](FakeSockets& s) { s.send_result = -1; s.last_error = 10054; }, DIAG_DETAIL,
       u" send(1) error:10054."},
      {"select2 error", [](FakeSockets& s) { s.readable = {W::Timeout, W::Error}; s.last_error = 10038; },
       DIAG_DETAIL, u" select(2) error:10038."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.events.clear();
    // Fresh sockets for each case, so no script leaks into the next one.
    socks = FakeSockets{};
    c.script(socks);
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
    EXPECT_EQ(Closing(), std::make_pair(c.id, c.text));
    EXPECT_EQ(Events().back().second, u"EtherPortSendRecieve() leave.");
    EXPECT_EQ(buf[0], 0xEE);  // left as it was
    EXPECT_EQ(socks.closes, 1);
    EXPECT_EQ(socks.cleanups, 1);
  }
}

// Thirty timeouts use every wait, so receive is never called and the whole buffer is zeroed.
TEST_F(EtherFake, NoReplyWithinThirtyWaitsClearsTheBuffer) {
  socks.readable = std::deque<W>(30, W::Timeout);
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 0);
  EXPECT_EQ(Closing(), std::make_pair(uint32_t(DIAG_ERROR), std::u16string(u"Retry Over!")));
  EXPECT_EQ(socks.recvs, 0);
  for (uint8_t b : buf) ASSERT_EQ(b, 0);
}

TEST_F(EtherFake, ReplyOnTheLastWaitStillCounts) {
  // 29 timeouts and then data: the 30th wait shows "Read(1)", one wait left.
  socks.readable = std::deque<W>(29, W::Timeout);
  socks.reply = "abc";
  std::fill(std::begin(buf), std::end(buf), 0xEE);
  EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
  EXPECT_EQ(Events().at(4).second, u"Read(1):256:3");
  EXPECT_EQ(buf[2], 'c');
  EXPECT_EQ(buf[3], 0xEE);  // a short reply leaves the rest as it was
  EXPECT_EQ(ether.bytes_received(), 3);  // so a caller can tell the reply was cut short
}

// A receive that returns 0 or -1 still counts as success. The raw result is logged, nothing is
// copied, and bytes_received stays 0.
TEST_F(EtherFake, ReceiveFailureOrCloseIsStillSuccess) {
  for (int result : {0, -1}) {
    log.events.clear();
    socks.recv_result = result;
    buf[0] = 0xEE;
    EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf), 1);
    EXPECT_EQ(Closing().second, FormatW(u" Recieve Data:%d.", {result}));
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(ether.bytes_received(), 0);
  }
}

TEST_F(EtherFake, AbsentCommandAndAbsentReply) {
  // A null command sends nothing, though the send length is still logged. A read length of 0 skips
  // the receive.
  EXPECT_EQ(Run(8, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(socks.sent.empty());
  EXPECT_EQ(Events().at(3).second, u" Send Data:8.");
  EXPECT_EQ(Closing(), std::make_pair(uint32_t(DIAG_DATA), std::u16string(u" Recieve Data:0.")));
  EXPECT_EQ(socks.recvs, 0);
}

// Empty, named and out-of-range hosts all give address 0, and connect then fails with the scripted
// error.
TEST_F(EtherFake, HostThatIsNotDottedIPv4ConnectsToZero) {
  for (const char16_t* host : {u"", u"printer.local", u"300.1.1.1"}) {
    socks = FakeSockets{};
    socks.last_error = 10049;
    EXPECT_EQ(Run(12, 256, Bytes(kStatusRequest), buf, host), 0);
    EXPECT_EQ(socks.connected_addr, 0u);
    EXPECT_EQ(Closing().second, u"connect error:10049.");
  }
}

}  // namespace
}  // namespace zev::comm
