/*
 * Tests ParseRes and StringTable::FromRes against .res images built by hand with ResWriter.
 * ResWriter starts every image with the required empty entry and records where each entry's data
 * ends. The tests cover numeric and named entries, every possible truncation, damaged header
 * fields, string-id arithmetic, buffer cutting on Load, and short or damaged blocks. They also
 * check that two languages of one block need an explicit language choice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zev/resources/res_file.h"
#include "zev/resources/strings.h"

namespace zev::resources {
namespace {

// Builds .res images by hand, byte for byte, to test the reader apart from windres.
struct ResWriter {
  std::vector<uint8_t> bytes;
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Pad() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  // Writes one entry: data size, header size, the numeric type, then a numeric or text name,
  // padding, the remaining header fields, and the data.
  void Entry(uint16_t type, std::u16string name_text, uint16_t name_id, uint16_t lang,
             const std::vector<uint8_t>& data) {
    const size_t start = bytes.size();
    U32(static_cast<uint32_t>(data.size()));
    // The header size is known only once the name is written, so it is patched in after the header
    // ends.
    U32(0);  // header size, patched below
    U16(0xFFFF);
    U16(type);
    if (name_text.empty()) {
      U16(0xFFFF);
      U16(name_id);
    } else {
      for (char16_t c : name_text) U16(c);
      U16(0);
    }
    Pad();
    U32(0);
    // Memory flags and language follow the data-version field; the version and characteristics
    // fields stay zero.
    U16(0x1030);
    U16(lang);
    U32(0);
    U32(0);
    const uint32_t header = static_cast<uint32_t>(bytes.size() - start);
    for (int i = 0; i < 4; ++i) bytes[start + 4 + i] = static_cast<uint8_t>(header >> (8 * i));
    bytes.insert(bytes.end(), data.begin(), data.end());
    // Records the end of the data before its padding, which the truncation test uses to know which
    // cuts may parse.
    data_ends.push_back(bytes.size());
    Pad();
  }
  std::vector<size_t> data_ends;  // where each entry's data ends, before its padding
  // The leading entry has type 0, name 0 and no data: a 32-byte header that ParseRes requires at
  // the start.
  ResWriter() { Entry(0, u"", 0, 0, {}); }
};

// A string block: texts for the first entries, the rest empty.
std::vector<uint8_t> Block(std::vector<std::u16string> texts, bool full = true) {
  std::vector<uint8_t> d;
  auto u16 = [&](uint16_t v) {
    d.push_back(static_cast<uint8_t>(v));
    d.push_back(static_cast<uint8_t>(v >> 8));
  };
  // A full block lists all sixteen counts. With full false it stops after the given texts.
  if (full) texts.resize(16);
  for (const auto& t : texts) {
    u16(static_cast<uint16_t>(t.size()));
    for (char16_t c : t) u16(c);
  }
  return d;
}

TEST(ResFile, ReadsNumericAndNamedEntries) {
  ResWriter w;
  w.Entry(kTypeString, u"", 14, 0x0411, Block({u"", u"two"}));
  w.Entry(10, u"CONFIG", 0, 0x0409, {1, 2, 3});
  const ResParseResult r = ParseRes(w.bytes);
  ASSERT_TRUE(r.ok()) << r.error;
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(std::get<uint16_t>(r.entries[0].name), 14);
  EXPECT_EQ(r.entries[0].language, 0x0411);
  EXPECT_EQ(std::get<std::u16string>(r.entries[1].name), u"CONFIG");
  EXPECT_EQ(r.entries[1].data.size(), 3u);
  EXPECT_EQ(r.entries[1].data[2], 3);
}

TEST(ResFile, EveryTruncationIsRefusedNotOverread) {
  ResWriter w;
  w.Entry(kTypeString, u"", 1, 0x0411, Block({u"a", u"bc"}));
  w.Entry(10, u"NAME", 0, 0, {9, 9, 9, 9, 9});
  // A cut between two entries (padding may be missing) parses; any cut into an entry fails.
  for (size_t n = 0; n < w.bytes.size(); ++n) {
    std::vector<uint8_t> cut(w.bytes.begin(), w.bytes.begin() + static_cast<long>(n));
    bool whole_entries = false;
    // The string entry's header runs from 32 to 64, and its 38 bytes of data end at 102, padded to
    // 104, so cuts at 102, 103 and 104 parse. A cut at 0 lies below the first end, 32, and fails.
    for (size_t end : w.data_ends) whole_entries |= n >= end && n <= (end + 3) / 4 * 4;
    EXPECT_EQ(ParseRes(cut).ok(), whole_entries) << "cut at " << n;
  }
}

TEST(ResFile, DamagedHeadersAreRefused) {
  ResWriter w;
  w.Entry(kTypeString, u"", 1, 0, Block({u"x"}));
  auto with = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = w.bytes;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return ParseRes(b);
  };
  // The second entry starts at 32, after the 32-byte leading entry, so its data size sits at 32
  // and its header size at 36.
  EXPECT_FALSE(with(32, 0xFFFFFFF0).ok()) << "data size past the end";
  EXPECT_FALSE(with(36, 0xFFFFFFF0).ok()) << "header size past the end";
  EXPECT_FALSE(with(36, 8).ok()) << "header too small for its own fields";
  EXPECT_FALSE(with(36, 33).ok()) << "header size not aligned";
  // A name text that never ends inside its header.
  ResWriter named;
  named.Entry(10, u"ABCDEFGH", 0, 0, {});
  std::vector<uint8_t> b = named.bytes;
  // The name starts at 44, after the two size words and the type. Setting every even byte to 'Z'
  // from there turns each UTF-16 unit, terminator included, into a nonzero character.
  for (size_t i = 44; i < b.size(); i += 2) b[i] = 'Z';
  EXPECT_FALSE(ParseRes(b).ok());
  EXPECT_FALSE(ParseRes({}).ok()) << "an empty file is no resource file";
  // Dropping the first 32 bytes leaves the string entry first, which ParseRes refuses.
  std::vector<uint8_t> no_marker(w.bytes.begin() + 32, w.bytes.end());
  EXPECT_FALSE(ParseRes(no_marker).ok()) << "the leading empty entry is required";
}

TEST(StringTable, IdsComeFromBlockNumberAndPosition) {
  ResWriter w;
  w.Entry(kTypeString, u"", 1, 0x0411, Block({u"", u"one", u"", u"three"}));
  // Block 14 holds ids 208 to 223, and block 4096 ends at id 65535.
  w.Entry(kTypeString, u"", 14, 0x0411, Block({u"208", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"223"}));
  w.Entry(kTypeString, u"", 4096, 0x0411, Block({u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"last"}));
  auto t = StringTable::FromRes(w.bytes);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Load(1), u"one");
  EXPECT_EQ(t->Load(3), u"three");
  EXPECT_EQ(t->Load(208), u"208");
  EXPECT_EQ(t->Load(223), u"223");
  EXPECT_EQ(t->Load(65535), u"last");
  EXPECT_EQ(t->all().size(), 5u);
  // Id 0 lies in block 1, but its text is empty, so it was never stored.
  EXPECT_FALSE(t->Load(0)) << "an empty text cannot be loaded";
  EXPECT_FALSE(t->Load(2));
  EXPECT_FALSE(t->Load(16)) << "an id the table lacks is not found";
  EXPECT_FALSE(t->Load(65536 + 1)) << "ids are 16-bit; no wrap-around to id 1";
}

TEST(StringTable, LoadCutsToTheBufferLikeTheSystemLoader) {
  ResWriter w;
  w.Entry(kTypeString, u"", 1, 0, Block({u"", u"abcdef"}));
  auto t = StringTable::FromRes(w.bytes);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Load(1, 4), u"abc");
  EXPECT_EQ(t->Load(1, 7), u"abcdef");
  EXPECT_EQ(t->Load(1, 2), u"a");
  EXPECT_FALSE(t->Load(1, 1)) << "room for the terminator only";
  EXPECT_FALSE(t->Load(1, 0));
}

TEST(StringTable, ShortBlocksAndDamagedCounts) {
  ResWriter shortened;
  shortened.Entry(kTypeString, u"", 1, 0, Block({u"a", u"b"}, false));
  auto t = StringTable::FromRes(shortened.bytes);
  ASSERT_TRUE(t) << "a block may end after its last text";
  EXPECT_EQ(t->Load(1), u"b");

  std::vector<uint8_t> bad = Block({u"a"});
  // Block({u"a"}) is 34 bytes, so after this count 32 bytes, or 16 characters, remain.
  bad[0] = 200;  // the first text claims more characters than the block holds
  ResWriter w;
  w.Entry(kTypeString, u"", 1, 0, bad);
  std::string why;
  EXPECT_FALSE(StringTable::FromRes(w.bytes, std::nullopt, &why));
  EXPECT_FALSE(why.empty());

  ResWriter odd;
  // After the text 'a' only one byte is left, fewer than a count needs, so the block is truncated.
  odd.Entry(kTypeString, u"", 1, 0, {1, 0, 'a', 0, 7});  // one stray byte after a text
  EXPECT_FALSE(StringTable::FromRes(odd.bytes));

  ResWriter zero_block;
  zero_block.Entry(kTypeString, u"", 0, 0, Block({u"a"}));
  EXPECT_FALSE(StringTable::FromRes(zero_block.bytes)) << "block 0 does not exist";
}

TEST(StringTable, TwoLanguagesOfOneBlockNeedAChoice) {
  ResWriter w;
  w.Entry(kTypeString, u"", 1, 0x0411, Block({u"", u"日本語"}));
  w.Entry(kTypeString, u"", 1, 0x0804, Block({u"", u"中文"}));
  // Without a language the repeated block is refused. With one, only entries of that language are
  // read.
  EXPECT_FALSE(StringTable::FromRes(w.bytes)) << "never pick one language silently";
  auto zh = StringTable::FromRes(w.bytes, 0x0804);
  ASSERT_TRUE(zh);
  EXPECT_EQ(zh->Load(1), u"中文");
  auto en = StringTable::FromRes(w.bytes, 0x0409);
  ASSERT_TRUE(en);
  EXPECT_FALSE(en->Load(1)) << "a language without the block has no text for it";
}

}  // namespace
}  // namespace zev::resources
