#include "zev/comm/format.h"

#include <gtest/gtest.h>

namespace zev::comm {
namespace {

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

TEST(Format, NeverExceedsCapacity) {
  const std::u16string big(5000, u'x');
  const std::u16string out = FormatW(u"%s%s", {big, big});
  EXPECT_EQ(out.size(), kWsprintfCapacity - 1);
  EXPECT_EQ(FormatW(u"abcdef", {}, 4), u"abc");
  EXPECT_EQ(FormatW(u"%10d", {1}, 5), u"    ");
  EXPECT_EQ(FormatW(u"abc", {}, 0), u"");
}

}  // namespace
}  // namespace zev::comm
