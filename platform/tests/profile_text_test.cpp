// The profile-file syntax of the POSIX backend: lookup rules, rewriting, encodings.
#include "zev/platform/profile_text.h"

#include <gtest/gtest.h>

#include "zev/platform/profile.h"

namespace zev::platform {
namespace {

// Parses CRLF text with a comment, a padded key and value, quoted values, an empty value, a line
// without '=', a second section that differs only in case, and a section name padded inside its
// brackets.
TEST(ProfileText, LookupRules) {
  const ProfileText t = ProfileText::Parse(
      "; comment\r\n[Setting]\r\n  PaperNo = 3 \r\nName=\"quoted text\"\r\nEmpty=\r\nNoEquals\r\n"
      "[SETTING]\r\nPaperNo=9\r\n[ Other ]\r\nPaperNo=5\r\nName='x'\r\n");
  const struct {
    const char16_t* section;
    const char16_t* key;
    // nullopt means absent, which is distinct from an empty value.
    std::optional<std::u16string> value;
  } cases[] = {
      {u"Setting", u"PaperNo", u"3"},        // blanks around name and value dropped
      {u"setting", u"paperno", u"3"},        // case ignored; the first section wins
      {u"Setting", u"Name", u"quoted text"},  // one pair of quotes dropped
      {u"Setting", u"Empty", u""},            // present, empty
      {u"Setting", u"Missing", std::nullopt},
      {u"Other", u"PaperNo", u"5"},
      {u"Other", u"Name", u"x"},
      {u"None", u"PaperNo", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(t.Get(c.section, c.key), c.value);
}

// Values are read like a C integer prefix: a sign, leading blanks and 0x are accepted, reading
// stops at the first non-digit and no digits give 0; a negative value wraps, so -3 becomes
// 0xFFFFFFFD.
TEST(ProfileText, IntegerReading) {
  const struct {
    const char16_t* text;
    uint32_t value;
  } cases[] = {{u"42", 42}, {u"-3", 0xFFFFFFFDu}, {u"+7", 7}, {u"12.75", 12}, {u"0x1F", 31},
               {u"abc", 0}, {u"", 0}, {u" 5", 5}, {u"9abc", 9}};
  for (const auto& c : cases) EXPECT_EQ(ProfileText::IntValue(c.text), c.value);
}

// Section and key names match without case and a value is replaced in place; a new key goes after
// the section's last key, before the blank line, and a missing section is appended at the end,
// with comments and the file's own section spelling kept.
TEST(ProfileText, SetReplacesAddsAndAppendsKeepingTheRest) {
  ProfileText t = ProfileText::Parse("; keep me\n[Setting]\nPaperNo=1\n\n[Paper-000]\nDiffSpeed=3\n");
  t.Set(u"setting", u"PaperNo", u"2");
  t.Set(u"Setting", u"VoiceGuidance", u"1");
  t.Set(u"Paper-001", u"DiffSpeed", u"6");
  EXPECT_EQ(t.Serialize(),
            "; keep me\n[Setting]\nPaperNo=2\nVoiceGuidance=1\n\n[Paper-000]\nDiffSpeed=3\n"
            "[Paper-001]\nDiffSpeed=6\n");
}

TEST(ProfileText, KeepsTheFilesEncodingAndLineEnds) {
  // UTF-16 little-endian text with its byte-order mark; the length 22 is passed explicitly because
  // the bytes contain zeros.
  const std::string utf16 = std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x28\x75\r\0\n\0", 22);
  ProfileText t = ProfileText::Parse(utf16);
  EXPECT_EQ(t.Get(u"A", u"k"), u"用");
  t.Set(u"A", u"k", u"x");
  // Serialize writes back in the same encoding, with the byte-order mark and the CRLF line ends.
  EXPECT_EQ(t.Serialize(), std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0x\0\r\0\n\0", 22));
  // A UTF-8 byte-order mark is kept as well.
  ProfileText u = ProfileText::Parse("\xEF\xBB\xBF[A]\nk=標準\n");
  EXPECT_EQ(u.Get(u"A", u"k"), u"標準");
  EXPECT_EQ(u.Serialize(), "\xEF\xBB\xBF[A]\nk=標準\n");
  // Empty input serializes to nothing, with no mark added.
  EXPECT_EQ(ProfileText::Parse("").Serialize(), "");
}

}  // namespace
}  // namespace zev::platform

#include <filesystem>
#include <random>

#include "zev/platform/text.h"

namespace zev::platform {
namespace {

// Goes through the native backend on a real file in a fresh temporary folder.
TEST(NativeProfileFiles, WritesReadBackAndAMissingFolderFails) {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("zev-profile-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  const std::u16string file = Utf8ToUtf16((dir / "a.ini").string());
  ProfileFiles& p = NativeProfileFiles();
  ASSERT_TRUE(p.WriteString(u"S", u"K", u"-2.5", file));
  ASSERT_TRUE(p.WriteString(u"S", u"K2", u"7", file));
  char16_t buf[8];
  // Section and key names match without case, and the count returned excludes the terminator.
  EXPECT_EQ(p.GetString(u"s", u"k", u"0", buf, 8, file), 4u);
  EXPECT_EQ(std::u16string(buf), u"-2.5");
  // A buffer of 3 units holds two characters and the terminator, so the value is cut to 2.
  EXPECT_EQ(p.GetString(u"S", u"K", u"0", buf, 3, file), 2u);  // cut to the buffer
  EXPECT_EQ(std::u16string(buf), u"-2");
  EXPECT_EQ(p.GetInt(u"S", u"K2", 3, file), 7u);
  // A missing key gives back the default 3.
  EXPECT_EQ(p.GetInt(u"S", u"none", 3, file), 3u);
  // Only the file itself is there: no temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  const std::u16string missing = Utf8ToUtf16((dir / "no" / "a.ini").string());
  // Writing into a folder that does not exist fails, and LastError gives the code.
  EXPECT_FALSE(p.WriteString(u"S", u"K", u"1", missing));
  EXPECT_EQ(p.LastError(), 3u);  // ERROR_PATH_NOT_FOUND
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zev::platform
