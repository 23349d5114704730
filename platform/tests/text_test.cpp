#include "zev/platform/text.h"

#include <gtest/gtest.h>

namespace zev {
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

TEST(Text, FieldTextStopsAtZeroOrCapacity) {
  const char16_t full[3] = {u'a', u'b', u'c'};
  EXPECT_EQ(FieldText(full, 3), u"abc");
  const char16_t zero[4] = {u'a', 0, u'c', u'd'};
  EXPECT_EQ(FieldText(zero, 4), u"a");
}

}  // namespace
}  // namespace zev
