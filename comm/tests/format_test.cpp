/*
 * Tests FormatW and FormatA, which format into a string of bounded capacity using a wsprintf-style
 * subset of conversions. A table of cases covers flags, width, precision, argument types and
 * missing arguments, and the other cases cover truncation at the capacity. Widths and precisions
 * far too large to show are expected to be cut to whatever room the capacity leaves.
 */
#include "zev/comm/format.h"

#include <gtest/gtest.h>

#include "zev/platform/text.h"

namespace zev::comm {
namespace {

// Arguments are read as 32 bits (%u of -1 is 4294967295). A narrow %s stops at an embedded NUL, %c
// takes an int or the first character of a string, an unknown conversion prints its letter, and
// %.0d of 0 prints nothing.
TEST(Format, WsprintfSubset) {
  struct Case {
    std::u16string fmt;
    std::initializer_list<FormatArg> args;
    std::u16string want;
  };
  const std::u16string name = u"KorvaDelin";
  const Case cases[] = {
      {u"COM[%d] Port:%s  Name:%s", {1, u"COM3:", name}, u"COM[1] Port:COM3:  Name:KorvaDelin"},
      {u"%03d|%-5d|%5d|%x|%X|%#x", {7, 42, -3, 255, 255, 16}, u"007|42   |   -3|ff|FF|0x10"},
      {u"%u %d", {-1, 4294967295u}, u"4294967295 -1"},
      {u"%-4.4s/%-2.2s|", {std::string_view("2024"), std::string_view("3\0x", 3)}, u"2024/3 |"},
      {u"[%5.2s]", {u"abc"}, u"[   ab]"},
      {u"%c%c", {0x41, u"Bx"}, u"AB"},
      {u"100%% %q", {}, u"100% q"},
      {u"%d and %s", {5}, u"5 and "},  // a missing argument prints nothing
      {u"%.0d|%.3d", {0, 7}, u"|007"},
      {u"%I64d", {1099511627776LL}, u"1099511627776"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatW(c.fmt, c.args), c.want);
}

TEST(Format, NarrowAndWideMix) {
  EXPECT_EQ(FormatA("%s=%S", {"a", u"用紙"}), "a=用紙");
  EXPECT_EQ(FormatW(u"%s", {"紙"}), u"紙");
}

// The capacity includes room for a terminator, so at most capacity - 1 characters are produced.
// For example, %10d with capacity 5 gives four spaces and the digit never fits.
TEST(Format, NeverExceedsCapacity) {
  const std::u16string big(5000, u'x');
  const std::u16string out = FormatW(u"%s%s", {big, big});
  EXPECT_EQ(out.size(), kWsprintfCapacity - 1);
  EXPECT_EQ(FormatW(u"abcdef", {}, 4), u"abc");
  EXPECT_EQ(FormatW(u"%10d", {1}, 5), u"    ");
  EXPECT_EQ(FormatW(u"abc", {}, 0), u"");
}

TEST(Format, HugeWidthAndPrecisionAreBoundedByTheCapacity) {
  // Numbers far past the capacity (even past 64 bits) read as "as much as fits", and cost no
  // more than the capacity: a field never does work for characters that cannot show.
  struct Case {
    std::u16string fmt;
    std::initializer_list<FormatArg> args;
    size_t capacity;
    std::u16string want;
  };
  // With capacity 8, 7 characters fit: the left-aligned case gives "7" plus six spaces, and the
  // closing "|" is cut. With capacity 5, %.355555d shows only four zeros.
  const Case cases[] = {
      {u"%.355555d", {7}, kWsprintfCapacity, std::u16string(kWsprintfCapacity - 1, u'0')},
      {u"%.355555d", {7}, 5, u"0000"},
      {u"%99999999999999999999999d|", {7}, 8, u"       "},
      {u"%-99999999999999999999999d|", {7}, 8, u"7      "},
      {u"%.99999999999999999999s|", {u"abc"}, 16, u"abc|"},
      {u"%0184467440737095516170x", {255}, 6, u"0000f"},  // 10 * 2^64 + 10
      {u"%.18446744073709551617u", {1}, 8, u"0000000"},  // 2^64 + 1: no wrap to 1
  };
  for (const auto& c : cases) EXPECT_EQ(FormatW(c.fmt, c.args, c.capacity), c.want) << platform::Utf16ToUtf8(c.fmt);
  // FormatA follows the same capacity rule: 4 leaves three characters.
  EXPECT_EQ(FormatA("%.355555d", {7}, 4), "000");
}

}  // namespace
}  // namespace zev::comm
