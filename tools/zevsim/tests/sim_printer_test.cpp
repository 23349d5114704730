#include "sim_printer.h"

#include <gtest/gtest.h>

#include "zev/comm/protocol.h"

namespace zevsim {
namespace {

using zev::comm::kErrorClear;
using zev::comm::kStatusRequest;

TEST(SimPrinter, StatusBlockLayout) {
  SimState s;
  s.model = std::string(40, 'M');  // wider than its field: cut at 32, no terminator
  s.serial = "SN1";
  s.year = "2024";
  s.month = "3";
  s.day = "14";
  s.firmware = "ABCDEFGH";
  s.state_flags = 0x02;
  s.errors = {0, 16, 19, 39};
  const std::string b = SimPrinter(s).StatusBlock();
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(b.substr(0, 33), std::string(32, 'M') + "S");
  EXPECT_EQ(b.substr(64, 8), std::string("20243\0" "14", 8));
  EXPECT_EQ(b.substr(88, 9), "ABCDEFGH0");  // the Wi-Fi MAC follows at once
  EXPECT_EQ(b[160], 0x02);
  EXPECT_EQ(static_cast<unsigned char>(b[161]), 0x01);
  EXPECT_EQ(static_cast<unsigned char>(b[163]), 0x09);
  EXPECT_EQ(static_cast<unsigned char>(b[165]), 0x80);
}

TEST(SimPrinter, CommandsInPiecesAndBackToBack) {
  SimPrinter p;
  std::string in;
  const std::string status(kStatusRequest);
  EXPECT_TRUE(p.Feed(in, status.substr(0, 5)).empty());
  EXPECT_EQ(p.Feed(in, status.substr(5) + std::string(kErrorClear) + status).size(), 2u);
  const auto r = p.Received();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "status");
  EXPECT_EQ(r[1].name, "error-clear");
  EXPECT_EQ(r[1].bytes, kErrorClear);
}

TEST(SimPrinter, ErrorClearClearsTheErrorBits) {
  SimState s;
  s.errors = {16, 19};
  SimPrinter p(s);
  std::string in;
  p.Feed(in, std::string(kErrorClear));
  EXPECT_EQ(p.StatusBlock()[163], 0);
}

TEST(SimPrinter, PrintModeWaitsForItsWholeBlock) {
  SimPrinter p;
  std::string in;
  const auto block = zev::comm::BuildPrintModeBlock(2);
  const std::string bytes(reinterpret_cast<const char*>(block.data()), block.size());
  EXPECT_TRUE(p.Feed(in, bytes.substr(0, 300)).empty());
  EXPECT_TRUE(p.Received().empty());
  EXPECT_TRUE(p.Feed(in, bytes.substr(300)).empty());  // no reply
  ASSERT_EQ(p.Received().size(), 1u);
  EXPECT_EQ(p.Received()[0].name, "print-mode");
  EXPECT_EQ(p.Received()[0].bytes, bytes);
}

TEST(SimPrinter, NetworkCommandsAreFramedByTheirLength) {
  SimPrinter p;
  std::string in;
  const std::string cmd = *zev::comm::BuildNetSettingsCommand("1,0,abc");
  EXPECT_TRUE(p.Feed(in, cmd.substr(0, 18)).empty());
  EXPECT_EQ(p.Feed(in, cmd.substr(18)).at(0).size(), 64u);
  EXPECT_EQ(p.Feed(in, std::string(zev::comm::kNetResetWired)).size(), 0u);
  EXPECT_EQ(p.Feed(in, std::string(zev::comm::kWifiScanRequest)).at(0).size(), 200u);
  const auto r = p.Received();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "net-settings");
  EXPECT_EQ(r[1].name, "net-reset");
  EXPECT_EQ(r[2].name, "wifi-scan");
}

TEST(SimPrinter, UnknownBytesAreRecordedAndDropped) {
  SimPrinter p;
  std::string in;
  EXPECT_TRUE(p.Feed(in, "HELLO").empty());
  EXPECT_EQ(p.Feed(in, std::string(kStatusRequest)).size(), 1u);
  EXPECT_EQ(p.Received().at(0).name, "unknown");
  EXPECT_EQ(p.Received().at(1).name, "status");
}

TEST(SimState, JsonRoundTripAndErrors) {
  const auto s = StateFromJson(nlohmann::json::parse(
      R"({"model":"X","errors":[16,19],"fault":{"mode":"late","delay_ms":10},
          "wifi_slots":[{"ssid":"ABC","kind":3,"level":3,"dbm":62}]})"));
  EXPECT_EQ(s.model, "X");
  EXPECT_EQ(s.errors, (std::vector<int>{16, 19}));
  EXPECT_EQ(s.fault.mode, Fault::Late);
  EXPECT_EQ(s.fault.delay_ms, 10u);
  const auto again = StateFromJson(StateToJson(s));
  EXPECT_EQ(again.wifi_slots.at(0).ssid, "ABC");
  EXPECT_EQ(again.fault.mode, Fault::Late);

  for (const char* bad : {R"({"errors":[40]})", R"({"fault":{"mode":"sleepy"}})",
                          R"({"raw_status":"0"})", R"({"model":5})"})
    EXPECT_ANY_THROW(StateFromJson(nlohmann::json::parse(bad))) << bad;

  const auto raw = StateFromJson(nlohmann::json::parse(R"({"raw_status":"00 41 42"})"));
  const std::string block = SimPrinter(raw).StatusBlock();
  EXPECT_EQ(block.size(), 256u);
  EXPECT_EQ(block.substr(0, 3), std::string("\0AB", 3));
}

}  // namespace
}  // namespace zevsim
