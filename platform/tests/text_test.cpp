#include "zev/platform/text.h"

#include <gtest/gtest.h>

#include "zev/platform/utf.h"

namespace zev::platform {
namespace {

TEST(Text, RoundTripsJapaneseAndSupplementary) {
  const std::string utf8 = "用紙切れ \xF0\x9F\x96\xA8 KorvaDelin";
  const std::u16string wide = Utf8ToUtf16(utf8);
  EXPECT_EQ(wide.substr(0, 4), u"用紙切れ");
  EXPECT_EQ(wide[5], 0xD83D);  // surrogate pair for U+1F5A8
  EXPECT_EQ(Utf16ToUtf8(wide), utf8);
}

TEST(Text, MalformedInputBecomesReplacementWithoutOverread) {
  struct Case {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\xE3\x81", u"\uFFFD\uFFFD"},  // truncated at the end
      {"a\x80z", u"a\uFFFDz"},        // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, ValidityIsOneRule) {
  struct Case {
    std::string in;
    bool well_formed;
  } cases[] = {
      {"", true},
      {"KorvaDelin 用紙", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xE0\x9F\xBF", false},       // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
      {"\xED\xBF\xBF", false},       // surrogate
      {"\xFF", false},
      {"\xC3", false},  // cut short
  };
  for (const auto& c : cases) {
    bool ok = true;
    char32_t cp;
    for (size_t i = 0; i < c.in.size() && ok;) {
      const size_t len = utf::DecodeUtf8(c.in, i, cp);
      ok = len != 0;
      i += len;
    }
    EXPECT_EQ(ok, c.well_formed) << c.in;
    // Display text replaces exactly what the rule refuses.
    EXPECT_EQ(Utf8ToUtf16(c.in).find(u'\uFFFD') == std::u16string::npos, c.well_formed) << c.in;
  }
}

// A POSIX file name is bytes: every one of them survives the way through a wide path, which
// is how `zevctl convert --a4` hands a name to the image library.
TEST(Text, PathsKeepEveryByte) {
  const std::string names[] = {"plain.png", "用紙.png", "bad\xFF.png", "\xC3.png", "\xED\xA0\x80",
                               "\xF4\x90\x80\x80", std::string("a\x80\xFFz")};
  for (const std::string& name : names) {
    const std::wstring wide = utf::PathToWide<wchar_t>(name);
    std::string back;
    ASSERT_TRUE(utf::WideToPath(std::wstring_view(wide), back)) << name;
    EXPECT_EQ(back, name);
    const std::u16string wide16 = utf::PathToWide<char16_t>(name);
    ASSERT_TRUE(utf::WideToPath(std::u16string_view(wide16), back)) << name;
    EXPECT_EQ(back, name);
  }
  EXPECT_EQ(utf::PathToWide<char16_t>("\xFF"), std::u16string(1, char16_t(0xDCFF)));
  std::string out;
  // A surrogate no byte stands behind has no path.
  EXPECT_FALSE(utf::WideToPath(std::u16string_view(u"\xD800x", 2), out));
}

TEST(Text, HexBytes) {
  EXPECT_EQ(HexBytes(""), "");
  EXPECT_EQ(HexBytes("TRIP \x1b\xff"), "54 52 49 50 20 1B FF");
  EXPECT_EQ(HexBytes(std::string(18, '\x0a'), 16),
            "0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A 0A\n0A 0A");
  EXPECT_EQ(HexBytes(std::string(16, '\x01'), 16).find('\n'), std::string::npos);
}

TEST(Text, FieldTextStopsAtZeroOrCapacity) {
  const char16_t full[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(FieldText(full, 3), u"abc");
  const char16_t zero[4] = {u'a', 0, u'c', u'd'};
  EXPECT_EQ(FieldText(zero, 4), u"a");
}

}  // namespace
}  // namespace zev::platform
