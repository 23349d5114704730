#include <gtest/gtest.h>

#include "zevctl.h"

namespace zevctl {
namespace {

TEST(TerminalText, ControlCharactersBecomeQuestionMarks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ABC (WPA/WPA2) Lv:3-62db", "ABC (WPA/WPA2) Lv:3-62db"},
      {"用紙 KorvaDelin", "用紙 KorvaDelin"},
      {"\x1b]0;owned\x07", "?]0;owned?"},           // retitles the terminal
      {"\x1b[2J\x1b[H", "?[2J?[H"},                 // clears it
      {"a\rb\nc\td", "a?b?c?d"},
      {"x\x7fy", "x?y"},
      {"\xc2\x9b" "31m", "?31m"},                   // C1 CSI, obeyed by some terminals
      {"\xff\xfe", "??"},                           // not text at all
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},             // printable beyond ASCII stays
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zevctl
