// Scan rows, settings texts and reply addresses of the navigator's network commands.
#include "zev/comm/network_setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "zev/comm/protocol.h"
#include "zev/platform/text.h"

namespace zev::comm {
namespace {

std::u16string Wide(std::string_view s) { return platform::Utf8ToUtf16(s); }

void PutSlot(uint8_t* reply, int k, const char* head, size_t head_len, std::string_view ssid) {
  std::memcpy(reply + 40 * k, head, head_len);
  std::memcpy(reply + 40 * k + 8, ssid.data(), std::min<size_t>(ssid.size(), 32));
}

TEST(WifiRows, RowsInSlotOrderWithoutGaps) {
  uint8_t reply[200] = {};
  PutSlot(reply, 0, "3-622", 5, "ABC");
  PutSlot(reply, 1, "4-70\0", 5, "");               // no SSID: skipped
  PutSlot(reply, 2, "\0-701", 5, "Dark");           // level zero: skipped
  PutSlot(reply, 3, "2-5\0" "7", 5, "ABC");          // short signal, unknown kind, same SSID
  PutSlot(reply, 4, "1-801", 5, std::string(32, 'Z'));  // 32 bytes: no terminator in the slot
  const auto rows = WifiRows(reply, Wide);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, u"ABC (WPA/WPA2) Lv:3-62db");
  EXPECT_EQ(rows[0].kind, '2');
  EXPECT_EQ(rows[1].text, u"ABC Lv:2-5db");
  EXPECT_EQ(rows[1].record[0], '2');
  EXPECT_EQ(rows[2].text, std::u16string(32, u'Z') + u" (Open) Lv:1-80db");
  EXPECT_EQ(rows[2].ssid.size(), 32u);
}

TEST(WifiRows, SecuritySuffixes) {
  const struct {
    char kind;
    const char16_t* row;
  } cases[] = {{'1', u"N (Open) Lv:5-40db"}, {'2', u"N (WPA/WPA2) Lv:5-40db"},
               {'3', u"N (WEP) Lv:5-40db"},  {'4', u"N (Enterprise) Lv:5-40db"},
               {'5', u"N Lv:5-40db"},        {'\0', u"N Lv:5-40db"}};
  for (const auto& c : cases) {
    uint8_t reply[200] = {};
    const char head[5] = {'5', '-', '4', '0', c.kind};
    PutSlot(reply, 0, head, 5, "N");
    const auto rows = WifiRows(reply, Wide);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, c.row);
  }
  uint8_t none[200] = {};
  EXPECT_TRUE(WifiRows(none, Wide).empty());
}

TEST(NetworkSettingsText, TheNavigatorsForms) {
  NetworkSettings wifi;
  wifi.ssid = "ABC";
  wifi.kind = '2';
  wifi.key = "123456789";
  EXPECT_EQ(BuildNetworkSettingsText(wifi), "1,0,ABC,2,123456789,1,0,0,0,0,9100");
  EXPECT_EQ(BuildNetworkSettingsText(wifi).size(), 34u);
  EXPECT_EQ(BuildNetSettingsCommand(BuildNetworkSettingsText(wifi))->size(), 49u);

  NetworkSettings open = wifi;
  open.ssid = "Cafe";
  open.kind = '1';
  open.key = "ignored";
  EXPECT_EQ(BuildNetworkSettingsText(open), "1,0,Cafe,1,0,1,0,0,0,0,9100");

  NetworkSettings wired;
  wired.wifi = false;
  wired.ssid = "ignored";
  wired.key = "ignored";
  EXPECT_EQ(BuildNetworkSettingsText(wired), "3,0,0,0,0,1,0,0,0,0,9100");
  EXPECT_EQ(BuildNetSettingsCommand(BuildNetworkSettingsText(wired))->substr(11, 3), "024");

  wired.dhcp = false;
  wired.ip = "192.168.0.50";
  wired.netmask = "255.255.255.0";
  wired.gateway = "192.168.0.1";
  wired.dns = "192.168.0.1";
  EXPECT_EQ(BuildNetworkSettingsText(wired),
            "3,0,0,0,0,0,192.168.0.50,255.255.255.0,192.168.0.1,192.168.0.1,9100");
}

TEST(SettingsReplyAddress, ReadFromItsInterfacesOffset) {
  uint8_t reply[64] = {};
  std::memcpy(reply + 33, "192168001010", 12);
  EXPECT_EQ(AddressFromSettingsReply(reply, true), (std::array<int, 4>{192, 168, 1, 10}));
  EXPECT_FALSE(AddressFromSettingsReply(reply, false));  // wired reads byte 48 on

  uint8_t wired[64] = {};
  std::memcpy(wired + 48, "010000000200", 12);
  std::memcpy(wired + 60, "9999", 4);  // beyond the 12 digits: not part of the address
  EXPECT_EQ(AddressFromSettingsReply(wired, false), (std::array<int, 4>{10, 0, 0, 200}));

  const struct {
    const char* digits;
    std::optional<std::array<int, 4>> want;
  } cases[] = {
      {"000000000000", std::nullopt},
      {"", std::nullopt},
      {"192168", std::array<int, 4>{192, 168, 0, 0}},  // a shorter text gives empty pieces
      {"19x168001010", std::array<int, 4>{19, 168, 1, 10}},
      {"999168001010", std::nullopt},
  };
  for (const auto& c : cases) {
    uint8_t r[64] = {};
    std::memcpy(r + 33, c.digits, std::strlen(c.digits));
    EXPECT_EQ(AddressFromSettingsReply(r, true), c.want) << c.digits;
  }
}

}  // namespace
}  // namespace zev::comm
