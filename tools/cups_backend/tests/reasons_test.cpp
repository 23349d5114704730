// The one table from the printer's error bits to the queue's reasons and texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "reasons.h"

namespace zev::backend {
namespace {

// Error e sets bit e % 8 of byte 161 + e / 8: 16 is bit 0 of byte 163, 32 is bit 0 of byte 165.
comm::StatusBlock Block(uint8_t state_flags, std::initializer_list<int> errors) {
  comm::StatusBlock b{};
  // Byte 0 clear makes the block invalid, as the "no status" case below relies on.
  b[0] = 'K';
  b[160] = state_flags;
  for (int e : errors) b[161 + e / 8] = static_cast<uint8_t>(b[161 + e / 8] | (1 << (e % 8)));
  return b;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  // The size check comes first, so substr never starts past the end.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

TEST(ReasonTable, CoversExactlyTheErrorsThatHaveAMessage) {
  for (int e = 0; e < 40; ++e) {
    SCOPED_TRACE("error " + std::to_string(e));
    // An error counts as having a message when it has an English or a Japanese text.
    const bool has_text = ErrorText(e, 0).has_value() || ErrorText(e, 1).has_value();
    EXPECT_EQ(FindReason(e) != nullptr, has_text);
    if (!FindReason(e)) continue;
    // Each row must have a text in all three languages, or StateMessage would leave it out.
    for (int language : {0, 1, 2}) EXPECT_TRUE(ErrorText(e, language)) << "language " << language;
  }
}

TEST(ReasonTable, KeywordsCarryTheSeverityOfWhatTheErrorDoes) {
  for (const ReasonRow& r : kReasonTable) {
    SCOPED_TRACE("error " + std::to_string(r.error));
    const std::string_view suffix = r.stops ? "-error" : "-warning";
    EXPECT_TRUE(EndsWith(r.keyword, suffix)) << r.keyword;
    EXPECT_TRUE(EndsWith(r.own, suffix)) << r.own;
    // 15 characters, the length of "com.korvadelin-".
    EXPECT_EQ(r.own.substr(0, 15), "com.korvadelin-");
    for (char c : r.own) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.');
  }
  EXPECT_EQ(FindReason(16)->keyword, "media-empty-error");
  EXPECT_EQ(FindReason(19)->keyword, "media-jam-error");
  EXPECT_EQ(FindReason(20)->keyword, "media-jam-error");
}

// The README's table of reasons is this table, row for row, with the English texts.
TEST(ReasonTable, TheReadmeListsItAsItIs) {
  std::ifstream in(ZEV_README);
  ASSERT_TRUE(in) << ZEV_README;
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("| ", 0) == 0 && line.find("`com.korvadelin-") != std::string::npos) rows.push_back(line);
  std::vector<std::string> want;
  for (const ReasonRow& r : kReasonTable) {
    std::ostringstream row;
    // Error 16 gives "| 16 (163.0) | Paper is not loaded. | `media-empty-error` |
    // `com.korvadelin-paper-not-loaded-error` | waits |".
    row << "| " << r.error << " (" << 161 + r.error / 8 << "." << r.error % 8 << ") | "
        << ErrorText(r.error, 0).value_or("?") << " | `" << r.keyword << "` | `" << r.own << "` | "
        << (r.stops ? "waits" : "is sent") << " |";
    want.push_back(row.str());
  }
  // Row order counts as well as content.
  EXPECT_EQ(rows, want);
}

TEST(ReadCondition, ErrorBitsCountOnlyInAnErrorState) {
  struct Case {
    const char* name;
    comm::StatusBlock block;
    std::set<std::string> reasons;
    bool stops;
  } cases[] = {
      {"paper out", Block(0x01, {16}),
       {"media-empty-error", "com.korvadelin-paper-not-loaded-error"}, true},
      {"state byte without an error bit in its mask", Block(0x02, {16}), {}, false},
      {"error bits with the state byte clear", Block(0x00, {16, 19}), {}, false},
      {"no status (byte 0 clear)", [] { auto b = Block(0x01, {16}); b[0] = 0; return b; }(), {}, false},
      {"two jam bits are one jam", Block(0x80, {19, 20}),
       {"media-jam-error", "com.korvadelin-paper-jam-error"}, true},
      {"a part at the end of its life does not stop printing", Block(0x01, {32}),
       {"subunit-life-over-warning", "com.korvadelin-roller-life-over-warning"}, false},
      {"bits without a message set nothing", Block(0x01, {4, 22, 39}), {}, false},
      {"the output tray", Block(0x01, {23}),
       {"output-tray-missing-error", "com.korvadelin-output-tray-open-error"}, true},
      {"an unmatched error is other-error", Block(0x01, {12, 36}),
       {"other-error", "com.korvadelin-panel-temperature-error", "subunit-life-over-warning",
        "com.korvadelin-print-head-life-over-warning"}, true},
  };
  // Only reasons and stops are compared; the errors list is not checked here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Condition got = ReadCondition(c.block);
    EXPECT_EQ(got.reasons, c.reasons);
    EXPECT_EQ(got.stops, c.stops);
  }
}

TEST(StateMessage, TheNotifierTextsInTheServersLanguage) {
  EXPECT_EQ(StateMessage({16}, 0), "Paper is not loaded.");
  EXPECT_EQ(StateMessage({16}, 1), "用紙がセットされていません。");
  EXPECT_EQ(StateMessage({16}, 2), "无纸");
  // The notifier's own jam text (the plug-in's differs in Japanese), once for both jam bits.
  EXPECT_EQ(StateMessage({19, 20}, 1), "紙詰まりを検知しました。");
  EXPECT_EQ(StateMessage({16, 19}, 0), "Paper is not loaded. A paper jam was detected.");
  // The notifier has no text for the output tray; the plug-in's is used.
  EXPECT_EQ(StateMessage({23}, 0), "Close output tray");
  EXPECT_EQ(StateMessage({23}, 1), "排紙トレイクローズ");
  EXPECT_EQ(StateMessage({}, 0), "");
}

TEST(TextLanguage, TagsAndLocaleNames) {
  struct Case {
    const char* language;
    int want;
  } cases[] = {{"ja", 1}, {"ja_JP.UTF-8", 1}, {"zh-cn", 2}, {"zh_TW.UTF-8", 2}, {"zh", 2},
               {"en", 0}, {"en-us", 0}, {"de_DE@euro", 0}, {"C", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(TextLanguage(c.language), c.want) << c.language;
}

TEST(StateLines, RemovalsThenAdditionsAndNothingWhenEqual) {
  struct Case {
    std::set<std::string> shown, wanted;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, {}, {}},
      {{"a"}, {"a"}, {}},
      {{}, {"media-empty-error", "com.korvadelin-paper-not-loaded-error"},
       {"STATE: +com.korvadelin-paper-not-loaded-error media-empty-error"}},
      {{"media-empty-error", "com.korvadelin-paper-not-loaded-error"}, {},
       {"STATE: -com.korvadelin-paper-not-loaded-error media-empty-error"}},
      {{"a", "b"}, {"b", "c"}, {"STATE: -a", "STATE: +c"}},
  };
  // Each expected list follows set order: removals before additions.
  for (const Case& c : cases) EXPECT_EQ(StateLines(c.shown, c.wanted), c.lines);
}

TEST(OwnReasonsShown, OnlyTheTablesReasons) {
  EXPECT_EQ(OwnReasonsShown("none"), std::set<std::string>{});
  EXPECT_EQ(OwnReasonsShown(""), std::set<std::string>{});
  EXPECT_EQ(OwnReasonsShown("paused,media-empty-error,com.korvadelin-paper-not-loaded-error,cups-x"),
            (std::set<std::string>{"media-empty-error", "com.korvadelin-paper-not-loaded-error"}));
  // Words are compared whole, so the near miss "media-empty-errorx" is not kept.
  EXPECT_EQ(OwnReasonsShown("media-empty-errorx,other-error"), std::set<std::string>{"other-error"});
}

}  // namespace
}  // namespace zev::backend
