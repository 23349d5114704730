// The local-port exchange end to end: the communication core on the POSIX character-device
// backend, through a pseudo-terminal, to the simulated printer.
#include <gtest/gtest.h>

#ifndef _WIN32  // pseudo-terminals exist only on POSIX systems
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "pty_server.h"
#include "sim_printer.h"
#include "zev/comm/dispatch.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/local_port.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"

namespace zevsim {
namespace {

using namespace zev::comm;
using zev::platform::testing::FakeEventLog;
using zev::platform::testing::FakeSpooler;
using zev::platform::PortNaming;

// Fixture pairing a simulated printer with a pseudo-terminal server, reached through a symbolic
// link at `link`, and a fake spooler. Start must run before any communication object is built,
// since GetPrinterName finds the printer through the queue it adds.
class PtyExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps this link path apart from those of other test processes running at the
    // same time.
    link = "/tmp/zevsim-pty-test-" + std::to_string(::getpid());
  }
  void Start(FaultConfig fault = {}) {
    SimState s;
    s.fault = fault;
    // Two networks for the navigator test, which expects "ABC" and "Cafe" in the scan reply.
    s.wifi_slots = {{"ABC", 2, 3, 62}, {"Cafe", 1, 4, 70}};
    // The navigator test reads this address back as "192168001010" in the settings reply.
    s.wifi_address = "192.168.1.10";
    printer.SetState(s);
    std::string error;
    ASSERT_TRUE(server.Start(link, &error)) << error;
    // The queue that local communication requires, on the simulated serial line.
    spooler.AddQueue(u"KorvaDelin", u"serial:" + std::u16string(link.begin(), link.end()));
  }
  // Only the event log and spooler are fakes; system, sockets and the local port monitor are
  // native, so exchanges use the real character device.
  CommPlatform Platform() {
    return {log, zev::platform::NativeSystem(), zev::platform::NativeSockets(), spooler,
            zev::platform::NativeLocalPortMonitor()};
  }
  // Detail diagnostics in logging order; tests check the last one for the final read.
  std::vector<std::u16string> Details() const { return log.Texts(DIAG_DETAIL); }

  std::string link;
  SimPrinter printer;
  // Members are built in declaration order, so `printer` exists before the server that is handed
  // it here.
  PtyServer server{printer, zev::platform::NativeSystem()};
  FakeEventLog log;
  FakeSpooler spooler{PortNaming::Uri};
};

TEST_F(PtyExchange, StatusThroughTheSerialQueue) {
  Start();
  Zev80uiComm comm(Platform());
  comm.GetPrinterName();
  // The serial queue from Start must give exactly one COM printer, or the status exchange would
  // have no port.
  ASSERT_EQ(comm.printer_table.com.count, 1);
  ASSERT_EQ(comm.BidiComGetPrinterStatus(), 1);
  EXPECT_EQ(std::string(comm.status_block.begin(), comm.status_block.end()), printer.StatusBlock());
  EXPECT_EQ(printer.Received().at(0).name, "status");
  // The last detail entry records the read that completed the 256-byte block.
  EXPECT_EQ(Details().back(), u"Read(2):256:256");
}

TEST_F(PtyExchange, AReplySplitByAPauseCostsOneEmptyRead) {
  FaultConfig f{Fault::Split};
  f.split_at = 100;
  // The first 100 bytes arrive, one read then ends with nothing, and the remaining 156 = 256 - 100
  // bytes come whole in a later read.
  f.split_gap_ms = 400;  // longer than one read's wait
  Start(f);
  Zev80uiComm comm(Platform());
  comm.GetPrinterName();
  ASSERT_EQ(comm.BidiComGetPrinterStatus(), 1);
  EXPECT_EQ(std::string(comm.status_block.begin(), comm.status_block.end()), printer.StatusBlock());
  const auto d = Details();
  EXPECT_NE(std::find(d.begin(), d.end(), u"Read(2):156:0"), d.end());
  EXPECT_EQ(d.back(), u"Read(1):156:156");
}

TEST_F(PtyExchange, NoAnswerAndPartialAnswerClearTheBuffer) {
  // The first pass starts the server; the second sees slave_path set and only swaps the fault in
  // the printer state.
  for (Fault mode : {Fault::NoAnswer, Fault::Partial}) {
    FaultConfig f{mode};
    f.partial_bytes = 100;
    SimState s = printer.State();
    if (!server.slave_path().empty()) {
      s.fault = f;
      printer.SetState(s);
    } else {
      Start(f);
    }
    Zev80uiComm comm(Platform());
    comm.GetPrinterName();
    // Filling the block with 0xEE shows that the failed exchange zeroes it rather than leaving it
    // untouched.
    comm.status_block.fill(0xEE);
    EXPECT_EQ(comm.BidiComGetPrinterStatus(), 0);
    EXPECT_EQ(comm.status_block, StatusBlock{}) << FaultName(mode);
    EXPECT_EQ(log.Texts(DIAG_ERROR).back(), u"Retry Over!");
  }
}

TEST_F(PtyExchange, ALateReplyToAnAbandonedExchangeIsNotTakenByTheNext) {
  FaultConfig f{Fault::Late};
  f.delay_ms = 1500;  // well after the first exchange has given up
  Start(f);
  const std::string old_block = printer.StatusBlock();
  {
    Zev80uiComm comm(Platform());
    comm.GetPrinterName();
    ASSERT_EQ(comm.BidiComGetPrinterStatus(), 0);
  }
  // The printer changes meanwhile and answers at once from now on; its late reply to the
  // abandoned request still arrives on the line before the next exchange starts.
  SimState s = printer.State();
  s.serial = "ZV2599999";
  s.errors = {3};
  s.fault = {};
  printer.SetState(s);
  // Waiting 500 ms past the delay lets the stale reply reach the line before the second exchange
  // sends its request.
  zev::platform::NativeSystem().Sleep(f.delay_ms + 500);
  // The stale and fresh blocks must differ, or the final check could not tell which one was taken.
  ASSERT_NE(printer.StatusBlock(), old_block);

  Zev80uiComm comm(Platform());
  comm.GetPrinterName();
  ASSERT_EQ(comm.BidiComGetPrinterStatus(), 1);
  EXPECT_EQ(std::string(comm.status_block.begin(), comm.status_block.end()), printer.StatusBlock())
      << "the reply of the abandoned exchange was taken for this one";
}

TEST_F(PtyExchange, NavigatorScanSettingsAndReset) {
  Start();
  NaviComm navi(Platform());
  navi.GetPrinterName();
  uint8_t scan[200];
  ASSERT_EQ(navi.PortSendRecieve(10, 200, Bytes(kWifiScanRequest), scan, kDefaultEmptyReads), 1);
  // Slot names start at byte 8 and at byte 48, one 40-byte slot later.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(scan) + 8, 3), "ABC");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(scan) + 48, 4), "Cafe");

  const std::string cmd = *BuildNetSettingsCommand("1,0,ABC,2,secretkey,1,0,0,0,0,9100");
  uint8_t reply[64];
  ASSERT_EQ(navi.PortSendRecieve(static_cast<int>(cmd.size()), 64, Bytes(cmd), reply,
                                 kNetSettingsEmptyReads),
            1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply) + 33, 12), "192168001010");

  // A zero reply length with a null buffer sends the reset and reads nothing back.
  ASSERT_EQ(navi.PortSendRecieve(36, 0, Bytes(kNetResetWired), nullptr, kDefaultEmptyReads), 1);
  // Nothing answers the reset, so the printer may take it a moment after the host is done.
  for (int i = 0; i < 100 && printer.Received().size() < 3; ++i)
    zev::platform::NativeSystem().Sleep(10);
  // The loop above allows at most 100 polls of 10 ms, one second, before these checks.
  const auto r = printer.Received();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "wifi-scan");
  EXPECT_EQ(r[1].bytes, cmd);
  EXPECT_EQ(r[2].name, "net-reset");
}

TEST_F(PtyExchange, StopIsNotHeldByAHostThatDoesNotRead) {
  Start();
  // The descriptor is opened non-blocking and never read, so replies pile up on the line.
  const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Far more replies than the line holds (256 kB), and nobody reads them.
  std::string requests;
  for (int i = 0; i < 1000; ++i) requests += kStatusRequest;
  ASSERT_GT(::write(fd, requests.data(), requests.size()), 0);
  uint64_t seen = 0;
  // `quiet` counts consecutive 20 ms polls with no new command; 15 of them, 300 ms, ends the wait.
  for (int quiet = 0; quiet < 15;) {  // until nothing more is taken for 300 ms
    zev::platform::NativeSystem().Sleep(20);
    const uint64_t now = printer.ReceivedCount();
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
  // At least one request must have been taken, so the server is busy when stopped.
  ASSERT_GT(seen, 0u);
  const auto t0 = std::chrono::steady_clock::now();
  server.Stop();
  const auto stop_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - t0).count();
  ::close(fd);
  EXPECT_LT(stop_ms, 2000) << "held by replies nobody reads";
}

TEST_F(PtyExchange, TheLinkIsRemovedWithTheServerAndNeverReplacesAFile) {
  Start();
  server.Stop();
  // After Stop the link path must no longer exist.
  EXPECT_NE(::access(link.c_str(), F_OK), 0);
  FILE* f = std::fopen(link.c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  std::string error;
  // With a regular file at the path, Start refuses to replace it, and the error says why.
  EXPECT_FALSE(server.Start(link, &error));
  EXPECT_NE(error.find("not a symbolic link"), std::string::npos);
  // Removes the file this test created.
  std::remove(link.c_str());
}

}  // namespace
}  // namespace zevsim
#endif  // _WIN32
