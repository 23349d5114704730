/*
 * Checks the printer commands byte for byte: the fixed short requests, the print mode block built
 * from a level, and the network settings command with its three-digit length. Each expectation
 * compares hex text or sizes, so any change to a header byte or a length fails at once.
 */
#include "zev/comm/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "zev/platform/text.h"

namespace zev::comm {
namespace {

std::string Hex(std::string_view s) { return platform::HexBytes(s); }

TEST(Protocol, ShortCommandsByteForByte) {
  EXPECT_EQ(Hex(kStatusRequest), "54 52 49 50 20 1B 20 53 20 32 35 36");
  EXPECT_EQ(Hex(kErrorClear), "54 52 49 50 20 1B 20 0C");
  EXPECT_EQ(Hex(kWifiScanRequest), "54 52 49 50 20 1B 20 77 20 4C");
  EXPECT_EQ(kNetResetWifi.size(), 36u);
  EXPECT_EQ(kNetResetWired.size(), 36u);
  EXPECT_EQ(kNetResetWired.substr(15), "2,0,0,0,0,0,0,0,0,0,0");
}

TEST(Protocol, PrintModeBlock) {
  // Level 0x103 shows that only the low byte reaches byte 21. Level 0 leaves byte 21 zero, so past
  // the 13-byte header only bytes 13, 14 and 17 are non-zero.
  for (uint32_t level : {0u, 2u, 0x103u}) {
    const PrintModeBlock b = BuildPrintModeBlock(level);
    EXPECT_EQ(Hex(std::string_view(reinterpret_cast<const char*>(b.data()), 13)),
              "54 52 49 50 20 11 20 53 20 35 31 32 20");
    std::vector<size_t> nonzero;
    for (size_t i = 13; i < b.size(); ++i)
      if (b[i] != 0) nonzero.push_back(i);
    std::vector<size_t> want = {13, 14, 17};
    if ((level & 0xFF) != 0) want.push_back(21);
    EXPECT_EQ(nonzero, want) << level;
    EXPECT_EQ(b[21], level & 0xFF);
  }
}

TEST(Protocol, NetSettingsFraming) {
  // The header "TRIP ESC w S nnn " is 15 bytes, so 7 text bytes give 7 + 15 = 22.
  const auto cmd = BuildNetSettingsCommand("1,0,abc");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->size(), 22u);
  EXPECT_EQ(*cmd, std::string("TRIP \x1b w S 007 1,0,abc"));

  // 244 is the longest text accepted, giving 244 + 15 = 259 bytes. One byte more returns no
  // command at all.
  EXPECT_EQ(BuildNetSettingsCommand(std::string(244, 'x'))->size(), 259u);
  EXPECT_FALSE(BuildNetSettingsCommand(std::string(245, 'x')));  // refused, never cut
  // Empty text still gets the whole header, with length 000.
  EXPECT_EQ(*BuildNetSettingsCommand(""), std::string("TRIP \x1b w S 000 "));
}

}  // namespace
}  // namespace zev::comm
