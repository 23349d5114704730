/*
 * Checks how status blocks are decoded. Byte 0 decides validity, and error bits are numbered byte
 * by byte from kErrorFlagsOffset, low bit first. Each error maps to a message id per column, and
 * revision fields are read from fixed offsets into padded text. Loader and Lines stand in for the
 * string table and the shown list, and record which ids were loaded and how often the list was
 * cleared. The plug-in error list remembers handled bits across updates and only appends, while
 * the notifier list is rebuilt from each block.
 */
#include "zev/comm/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace zev::comm {
namespace {

// The model text starts at byte 0, so the block is valid. Error e sets bit e % 8 of byte
// kErrorFlagsOffset + e / 8; for example, error 19 sets bit 3 of the third error byte.
StatusBlock BlockWith(std::initializer_list<int> errors, const char* model = "KorvaDelin KD-80") {
  StatusBlock b{};
  std::memcpy(b.data(), model, std::strlen(model));
  for (int e : errors) b[kErrorFlagsOffset + e / 8] |= static_cast<uint8_t>(1u << (e % 8));
  return b;
}

void Put(StatusBlock& b, size_t offset, std::string_view bytes) {
  std::memcpy(b.data() + offset, bytes.data(), bytes.size());
}

// A string table where every id holds "<id>", except those given.
struct Loader {
  // Ids found here return their text. Ids in missing fail to load, and every id asked for is
  // recorded in order.
  std::map<uint32_t, std::u16string> texts;
  std::vector<uint32_t> missing;
  std::vector<uint32_t> asked;
  // The lambda captures this, so the Loader must outlive it. An id with no entry returns its
  // decimal digits: id 309 gives "309".
  StringLoader fn() {
    return [this](uint32_t id) -> std::optional<std::u16string> {
      asked.push_back(id);
      for (uint32_t m : missing)
        if (m == id) return std::nullopt;
      auto it = texts.find(id);
      if (it != texts.end()) return it->second;
      std::u16string s;
      for (char c : std::to_string(id)) s += static_cast<char16_t>(c);
      return s;
    };
  }
};

struct Lines : TextList {
  std::vector<std::u16string> lines;
  // Counting Clear calls lets a test tell a rebuilt list from one that was only appended to.
  int clears = 0;
  void Clear() override {
    ++clears;
    lines.clear();
  }
  void Append(const std::u16string& l) override { lines.push_back(l); }
};

AnsiDecoder Ascii() {
  // Widens each byte to one char16_t and never fails.
  return [](std::string_view s) -> std::optional<std::u16string> { return std::u16string(s.begin(), s.end()); };
}

TEST(Status, ValidityIsByteZeroAlone) {
  StatusBlock b{};
  EXPECT_FALSE(IsStatusValid(b));
  b.fill(0xFF);
  b[0] = 0;
  EXPECT_FALSE(IsStatusValid(b)) << "a full block with byte 0 clear carries no status";
  b[0] = 'K';
  EXPECT_TRUE(IsStatusValid(b));
}

// Errors 0 to 7 sit in byte 161 and errors 32 to 39 in byte 165. Byte 160 holds the state flags
// and byte 166 lies past the error bytes.
TEST(Status, ErrorNumbersFollowByteThenBitOrder) {
  StatusBlock b = BlockWith({});
  b[161] = 0x81;  // errors 0 and 7
  b[163] = 0x09;  // errors 16 and 19
  b[165] = 0x80;  // error 39
  b[160] = 0xFF;  // state flags are not errors
  b[166] = 0xFF;  // past the error bytes
  EXPECT_EQ(ActiveErrors(b), (std::vector<int>{0, 7, 16, 19, 39}));
  EXPECT_EQ(StateFlags(b), 0xFF);
}

TEST(Status, MessageIdsPerColumn) {
  struct Case {
    int error;
    MessageColumn column;
    std::optional<uint16_t> id;
  } cases[] = {
      {0, MessageColumn::Japanese, 200},  {0, MessageColumn::Chinese, 208},
      {0, MessageColumn::English, 209},   {5, MessageColumn::Chinese, 251},
      {5, MessageColumn::English, 250},   {7, MessageColumn::English, 255},
      {16, MessageColumn::Japanese, 220}, {16, MessageColumn::Chinese, 272},
      {16, MessageColumn::English, 273},  {22, MessageColumn::Japanese, 226},
      {22, MessageColumn::Chinese, std::nullopt}, {22, MessageColumn::English, std::nullopt},
      {30, MessageColumn::Chinese, 320},  {31, MessageColumn::English, 323},
      {39, MessageColumn::Chinese, 338},  {39, MessageColumn::English, 339},
      {39, MessageColumn::Notifier, 247}, {23, MessageColumn::Notifier, 227},
      {40, MessageColumn::Japanese, std::nullopt}, {-1, MessageColumn::Notifier, std::nullopt},
  };
  // Error 22 has only a Japanese id, and errors below 0 or above 39 have no id in any column.
  for (const auto& c : cases) EXPECT_EQ(MessageId(c.error, c.column), c.id) << c.error;
  // PluginColumn maps 1 to Japanese, 2 to Chinese and every other value to English.
  EXPECT_EQ(PluginColumn(1), MessageColumn::Japanese);
  EXPECT_EQ(PluginColumn(2), MessageColumn::Chinese);
  EXPECT_EQ(PluginColumn(0), MessageColumn::English);
  EXPECT_EQ(PluginColumn(7), MessageColumn::English);
}

TEST(Status, EveryColumnHasDistinctIdsThatNeverMeetTheOtherColumns) {
  std::map<uint16_t, int> seen;
  for (auto col : {MessageColumn::Japanese, MessageColumn::Chinese, MessageColumn::English})
    for (int e = 0; e < kErrorCount; ++e)
      if (auto id = MessageId(e, col)) {
        EXPECT_EQ(seen[*id]++, 0) << "id " << *id << " used twice";
      }
  // 40 Japanese ids plus 39 each for Chinese and English, each seen once, so no id is shared
  // between errors or columns.
  EXPECT_EQ(seen.size(), 40u + 39u + 39u);
}

TEST(Status, MessageFilterHidesDashAndFailedLoads) {
  // Only a failed load and a lone dash are hidden; "--" and " -" are shown.
  EXPECT_FALSE(IsShownMessage(std::nullopt));
  EXPECT_FALSE(IsShownMessage(u"-"));
  EXPECT_TRUE(IsShownMessage(u"--"));
  EXPECT_TRUE(IsShownMessage(u" -"));
  EXPECT_TRUE(IsShownMessage(u"無紙"));
}

TEST(Status, RevisionValuesPadCutAndStopAtZero) {
  StatusBlock b{};
  // Model is 32 wide from byte 0, serial 16 wide from 32, and the date reads year, month and day
  // from 64, 68 and 70. Firmware is 8 wide from 88, and the MACs are 17 wide from 96 and 120. A
  // zero byte ends a field, and the rest is padded with spaces.
  b.fill('#');  // every byte outside the fields must stay unread
  Put(b, 0, std::string("KD-80\0XYZ", 9));
  Put(b, 32, "SN0123456789ABCDEF");  // 18 characters into a 16-wide field
  Put(b, 64, "2024");
  Put(b, 68, std::string("6\0", 2));  // one-digit month then a zero byte
  Put(b, 70, "15");
  Put(b, 88, "V1.02.03");  // exactly eight characters, no terminator
  Put(b, 96, "AA:BB:CC:DD:EE:FF");
  Put(b, 120, std::string("\0" "1:22:33:44:55:66", 17));
  EXPECT_EQ(RevisionValue(b, RevisionField::Model), "KD-80" + std::string(27, ' '));
  EXPECT_EQ(RevisionValue(b, RevisionField::Serial), "SN0123456789ABCD");
  // The month field is two wide: "6" stops at its zero byte and pads to "6 ", between the slashes.
  EXPECT_EQ(RevisionValue(b, RevisionField::ManufactureDate), "2024/6 /15");
  EXPECT_EQ(RevisionValue(b, RevisionField::Firmware), "V1.02.03");
  EXPECT_EQ(RevisionValue(b, RevisionField::WifiMac), "AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(RevisionValue(b, RevisionField::WiredMac), std::string(17, ' '))
      << "a field that starts with a zero shows as blanks";
}

TEST(Status, RevisionValuesOfAnAllZeroOrAllFullBlock) {
  StatusBlock zero{};
  // Zero fields become blanks while the slashes stay. A block of '9' fills every field to its full
  // width.
  EXPECT_EQ(RevisionValue(zero, RevisionField::ManufactureDate), "    /  /  ");
  StatusBlock full;
  full.fill('9');
  EXPECT_EQ(RevisionValue(full, RevisionField::Model), std::string(32, '9'));
  EXPECT_EQ(RevisionValue(full, RevisionField::ManufactureDate), "9999/99/99");
  EXPECT_EQ(RevisionValue(full, RevisionField::WiredMac), std::string(17, '9'));
}

TEST(Status, RevisionLinesOfBothReaders) {
  // The plug-in joins label and value with the full-width colon U+FF1A. The notifier puts the
  // label in brackets and adds one space.
  EXPECT_EQ(PluginRevisionLine(u"型番", u"KD-80   "), u"型番\uFF1AKD-80   ");
  EXPECT_EQ(NotifierRevisionLine(u"型番", u"KD-80   "), u"[型番] KD-80   ");
  // Percent signs in either part are text, not directives.
  EXPECT_EQ(PluginRevisionLine(u"%s", u"100%"), u"%s\uFF1A100%");
}

TEST(Status, PluginRevisionListUsesItsColumnAndNeedsLabel305ForMacs) {
  StatusBlock b = BlockWith({}, "KD");
  Loader l;
  Lines list;
  list.lines = {u"old"};
  // The old line is dropped. In English the six labels seen run from 309 to 319, and each line is
  // the label, colon and padded value.
  BuildRevisionList(b, MessageColumn::English, l.fn(), Ascii(), list);
  ASSERT_EQ(list.lines.size(), 6u);
  EXPECT_EQ(list.lines[0], u"309\uFF1AKD" + std::u16string(30, u' '));
  EXPECT_EQ(list.lines[1].substr(0, 4), u"311\uFF1A");
  EXPECT_EQ(list.lines[2], u"313\uFF1A    /  /  ");
  EXPECT_EQ(list.lines[5].substr(0, 4), u"319\uFF1A");

  // For the plug-in columns, label 305 gates both MAC lines: without it the Chinese list stops at
  // four lines.
  l.missing = {305};
  BuildRevisionList(b, MessageColumn::Chinese, l.fn(), Ascii(), list);
  ASSERT_EQ(list.lines.size(), 4u) << "no MAC lines without label 305";
  EXPECT_EQ(list.lines[3].substr(0, 4), u"314\uFF1A");

  l.missing = {301};  // a label that does not load skips its line only
  BuildRevisionList(b, MessageColumn::Japanese, l.fn(), Ascii(), list);
  ASSERT_EQ(list.lines.size(), 5u);
  EXPECT_EQ(list.lines[1].substr(0, 4), u"302\uFF1A");
}

TEST(Status, NotifierRevisionListIgnores305AndKeepsLinesWhoseValueFailsToConvert) {
  StatusBlock b = BlockWith({}, "KD");
  Loader l;
  l.missing = {305};
  Lines list;
  const AnsiDecoder failing = [](std::string_view) { return std::optional<std::u16string>(); };
  // The notifier keeps six lines even though 305 fails, and it keeps them when the decoder fails.
  // The English plug-in list ends up empty instead.
  BuildRevisionList(b, MessageColumn::Notifier, l.fn(), Ascii(), list);
  ASSERT_EQ(list.lines.size(), 6u);
  EXPECT_EQ(list.lines[0], u"[300] KD" + std::u16string(30, u' '));
  EXPECT_EQ(list.lines[5].substr(0, 6), u"[307] ");
  BuildRevisionList(b, MessageColumn::Notifier, l.fn(), failing, list);
  EXPECT_EQ(list.lines.size(), 6u);
  BuildRevisionList(b, MessageColumn::English, l.fn(), failing, list);
  EXPECT_TRUE(list.lines.empty()) << "the plug-in skips values that do not convert";
}

TEST(Status, InvalidBlockLeavesEveryListAsItIs) {
  StatusBlock b = BlockWith({16, 19});
  // Clearing byte 0 makes the block invalid. The list is neither cleared nor appended, no plug-in
  // bit is marked, and no messages are produced.
  b[0] = 0;
  Loader l;
  Lines list;
  list.lines = {u"kept"};
  BuildRevisionList(b, MessageColumn::Notifier, l.fn(), Ascii(), list);
  RebuildNotifierErrorList(b, l.fn(), list);
  PluginErrorList plugin;
  plugin.Update(b, MessageColumn::Japanese, l.fn(), list);
  EXPECT_EQ(list.lines, std::vector<std::u16string>{u"kept"});
  EXPECT_EQ(list.clears, 0);
  EXPECT_FALSE(plugin.shown(16)) << "bits of an invalid block are not handled";
  EXPECT_TRUE(ShownMessages(b, MessageColumn::Japanese, l.fn()).empty());
}

TEST(Status, PluginErrorListAppendsOnceAndMarksEveryHandledBit) {
  Loader l;
  // Japanese ids 220 to 223 belong to errors 16 to 19. 222 is a dash and 223 fails to load, so
  // only two lines are added, yet all four bits are logged as byte 2, bits 0 to 3.
  l.texts = {{220, u"paper"}, {221, u"double"}, {222, u"-"}};
  l.missing = {223};
  Lines list;
  std::vector<std::pair<int, int>> logged;
  PluginErrorList errors;
  const auto log = [&](int byte, int bit) { logged.emplace_back(byte, bit); };

  errors.Update(BlockWith({16, 17, 18, 19}), MessageColumn::Japanese, l.fn(), list, log);
  EXPECT_EQ(list.lines, (std::vector<std::u16string>{u"paper", u"double"}));
  EXPECT_EQ(logged, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}, {2, 3}}));
  for (int e : {16, 17, 18, 19}) EXPECT_TRUE(errors.shown(e)) << e << " counts as handled";

  // Error 16 clears, 17 stays, 20 is new: only the new line is added, nothing is removed.
  logged.clear();
  // Clearing asked shows that error 17, already handled, is not loaded again; only error 20's id
  // 224 is.
  l.asked.clear();
  errors.Update(BlockWith({17, 20}), MessageColumn::Japanese, l.fn(), list, log);
  EXPECT_EQ(list.lines, (std::vector<std::u16string>{u"paper", u"double", u"224"}));
  EXPECT_EQ(logged, (std::vector<std::pair<int, int>>{{2, 4}}));
  EXPECT_EQ(l.asked, std::vector<uint32_t>{224});
  EXPECT_EQ(list.clears, 0);

  // After a reset a bit still set is handled anew.
  errors.Reset();
  errors.Update(BlockWith({17}), MessageColumn::Japanese, l.fn(), list, log);
  EXPECT_EQ(list.lines.back(), u"double");
  EXPECT_EQ(list.lines.size(), 4u);
}

TEST(Status, PluginBitWithoutIdInItsColumnIsHandledWithoutLoading) {
  Loader l;
  Lines list;
  PluginErrorList errors;
  int logged = 0;
  // English has no id for error 22. The bit is logged and marked shown, but nothing is loaded or
  // appended.
  errors.Update(BlockWith({22}), MessageColumn::English, l.fn(), list, [&](int, int) { ++logged; });
  EXPECT_TRUE(list.lines.empty());
  EXPECT_TRUE(l.asked.empty());
  EXPECT_EQ(logged, 1);
  EXPECT_TRUE(errors.shown(22));
}

TEST(Status, NotifierErrorListIsRebuiltFromTheCurrentBlock) {
  Loader l;
  l.texts = {{220, u"paper"}, {223, u"jam"}, {202, u"-"}};
  Lines list;
  // Notifier ids here: error 2 gives 202, a dash and so hidden; 16 gives 220 and 19 gives 223.
  // Each call replaces the whole list with the current block's messages.
  RebuildNotifierErrorList(BlockWith({2, 16, 19}), l.fn(), list);
  EXPECT_EQ(list.lines, (std::vector<std::u16string>{u"paper", u"jam"}));
  RebuildNotifierErrorList(BlockWith({19}), l.fn(), list);
  EXPECT_EQ(list.lines, std::vector<std::u16string>{u"jam"});
  RebuildNotifierErrorList(BlockWith({}), l.fn(), list);
  EXPECT_TRUE(list.lines.empty()) << "a valid block without errors empties the list";
}

TEST(Status, TwoJamBitsGiveTwoIdenticalLines) {
  Loader l;
  l.texts = {{223, u"jam"}, {224, u"jam"}};
  // Equal texts from different bits are not merged.
  EXPECT_EQ(ShownMessages(BlockWith({19, 20}), MessageColumn::Notifier, l.fn()),
            (std::vector<std::u16string>{u"jam", u"jam"}));
}

}  // namespace
}  // namespace zev::comm
