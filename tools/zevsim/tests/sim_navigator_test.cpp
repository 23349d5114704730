// The simulated printer's replies to the navigator's scan and network settings.
#include <gtest/gtest.h>

#include "sim_printer.h"
#include "zev/comm/protocol.h"

namespace zevsim {
namespace {

std::string Feed(SimPrinter& p, const std::string& bytes, size_t* replies = nullptr) {
  std::string pending;
  const auto r = p.Feed(pending, bytes).replies;
  if (replies) *replies = r.size();
  return r.empty() ? std::string() : r.front();
}

TEST(SimNavigator, ScanReplyHasFiveFortyByteSlots) {
  SimState s;
  s.wifi_slots = {{"ABC", 2, 3, 62},
                  {std::string(40, 'L'), 1, 5, 7},  // longer than the field: cut at 32 bytes
                  {"Hidden", 3, -1, 50},            // a level the printer does not send
                  {"E", 4, 1, 100},
                  {"Fifth", 9, 2, 40},
                  {"Sixth", 2, 2, 40}};  // the printer reports five at most
  SimPrinter p(s);
  const std::string r = Feed(p, std::string(zev::comm::kWifiScanRequest));
  ASSERT_EQ(r.size(), 200u);
  EXPECT_EQ(r.substr(0, 11), std::string("3-622\0\0\0ABC", 11));
  EXPECT_EQ(r[11], '\0');
  EXPECT_EQ(r.substr(40, 5), std::string("5-7\0" "1", 5));  // a short signal ends with a zero byte
  EXPECT_EQ(r.substr(48, 32), std::string(32, 'L'));
  EXPECT_EQ(r[80], '\0');  // the next slot starts clean at byte 80
  EXPECT_EQ(r[80 + 4], '3');
  EXPECT_EQ(r.substr(120, 5), "1-104");  // signal cut to three characters
  EXPECT_EQ(r[160 + 4], '9');
  EXPECT_EQ(r.substr(168, 5), "Fifth");
  EXPECT_EQ(p.Received().back().name, "wifi-scan");

  SimPrinter empty;
  EXPECT_EQ(Feed(empty, std::string(zev::comm::kWifiScanRequest)), std::string(200, '\0'));
}

TEST(SimNavigator, SettingsReplyCarriesTheNewAddressAsTwelveDigits) {
  SimState s;
  s.wifi_address = "192.168.1.10";
  s.wired_address = "10.0.0.200";
  struct Case {
    const char* text;
    size_t at;             // where the digits stand, or 0 for none
    const char* digits;
  } cases[] = {
      {"1,0,ABC,2,secretkey,1,0,0,0,0,9100", 33, "192168001010"},
      {"3,0,0,0,0,1,0,0,0,0,9100", 48, "010000000200"},
      {"3,0,0,0,0,0,192.168.0.50,255.255.255.0,192.168.0.1,192.168.0.1,9100", 48, "192168000050"},
      {"1,0,A,B,C,2,secretkey,1,0,0,0,0,9100", 0, ""},  // a comma in the SSID shifts the fields
      {"7,0,0,0,0,1,0,0,0,0,9100", 0, ""},
  };
  for (const auto& c : cases) {
    SimPrinter p(s);
    const auto cmd = zev::comm::BuildNetSettingsCommand(c.text);
    ASSERT_TRUE(cmd);
    const std::string r = Feed(p, *cmd);
    ASSERT_EQ(r.size(), 64u) << c.text;
    std::string want(64, '\0');
    if (c.at) want.replace(c.at, 12, c.digits);
    EXPECT_EQ(r, want) << c.text;
    EXPECT_EQ(p.Received().back().name, "net-settings");
  }
}

TEST(SimNavigator, ResetFormsAreTakenWithoutReply) {
  for (auto cmd : {zev::comm::kNetResetWifi, zev::comm::kNetResetWired}) {
    SimPrinter p;
    size_t replies = 9;
    Feed(p, std::string(cmd), &replies);
    EXPECT_EQ(replies, 0u);
    ASSERT_EQ(p.Received().size(), 1u);
    EXPECT_EQ(p.Received()[0].name, "net-reset");
    EXPECT_EQ(p.Received()[0].bytes, cmd);
  }
}

TEST(SimNavigator, AddressDigits) {
  EXPECT_EQ(AddressDigits("192.168.1.10"), "192168001010");
  EXPECT_EQ(AddressDigits("0.0.0.0"), "000000000000");
  EXPECT_EQ(AddressDigits("256.1.1.1"), "");
  EXPECT_EQ(AddressDigits("1.2.3"), "");
  EXPECT_EQ(AddressDigits("1.2.3.4x"), "");
  EXPECT_EQ(AddressDigits(""), "");
  EXPECT_EQ(AddressDigits("01.2.3.4"), "001002003004");
  for (const char* bad : {"1.2.3.4444", "1..3.4", " 1.2.3.4", "+1.2.3.4", "-1.2.3.4", "1.2.3.4.",
                          "99999999999.1.1.1", "1.2.3.4 "})
    EXPECT_EQ(AddressDigits(bad), "") << bad;
}

}  // namespace
}  // namespace zevsim
