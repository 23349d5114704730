/*
 * Tests the trace module: nested folder creation, opening and closing the log, line prefixes and
 * formatting, cutting long lines, and byte dumps. The trace functions keep one module-wide state
 * (whether a log is open, and the remembered output folder), so each test calls Open on a fresh
 * temporary folder before checking anything. Lines are written between Open and Close and read
 * back from the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "test_util.h"
#include "trace.h"

using namespace grapheltor;
namespace fs = std::filesystem;

TEST(CreateFolders, MakesEveryMissingLevel) {
  gtest_util::TempDir dir;
  const std::string nested = dir / "a/b/c";
  EXPECT_TRUE(CreateFolders(nested));
  EXPECT_TRUE(fs::is_directory(nested));
  EXPECT_TRUE(CreateFolders(nested));  // already there
  gtest_util::WriteFile(dir / "file", "x");
  // A level below a regular file cannot be made, so this fails.
  EXPECT_FALSE(CreateFolders(dir / "file/sub"));
}

TEST(TraceLog, OpensInANewNestedFolderWithDatedNameAndPrefix) {
  gtest_util::TempDir dir;
  const std::string out = dir / "a/b";
  trace::Open(out, 1);
  ASSERT_TRUE(trace::IsOpen());
  trace::Line(gtest_util::HostNarrow("テキスト"));
  // "%-3d" pads 5 to "5  ", so the log must show "n=5  |" exactly.
  trace::Linef("n=%-3d|", 5);
  trace::Close();
  EXPECT_EQ(trace::OutputFolder(), out);
  const auto names = gtest_util::ListFolder(out);
  ASSERT_EQ(names.size(), 1u);
  // The log's name is eight digits and ".log".
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{8}\.log)"))) << names[0];
  const std::string text = gtest_util::LogText(out + "/" + names[0]);
  EXPECT_TRUE(std::regex_match(
      text, std::regex(R"(\[\d\d:\d\d:\d\d\.\d\d\d\]  テキスト\n\[\d\d:\d\d:\d\d\.\d\d\d\]  n=5  \|\n)")))
      << text;
  // Closed: nothing is written.
  trace::Line("lost");
  EXPECT_EQ(gtest_util::LogText(out + "/" + names[0]), text);
}

TEST(TraceLog, OnlyLogOutputOneOpensAndAnOpenLogStays) {
  gtest_util::TempDir first, second;
  // LogOutput 0 remembers the folder but opens no log.
  trace::Open(first.path(), 0);
  EXPECT_FALSE(trace::IsOpen());
  EXPECT_EQ(trace::OutputFolder(), first.path());
  trace::Open(first.path(), 1);
  // A log is already open, so this call is ignored and "x" goes to the first folder.
  trace::Open(second.path(), 1);
  trace::Line("x");
  trace::Close();
  EXPECT_EQ(trace::OutputFolder(), second.path());  // dumps would go here now
  EXPECT_EQ(gtest_util::ListFolder(first.path()).size(), 1u);
  EXPECT_TRUE(gtest_util::ListFolder(second.path()).empty());
}

TEST(TraceLog, UncreatableFolderKeepsTheRememberedOne) {
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 0);
  gtest_util::WriteFile(dir / "file", "x");
  // "file" is a regular file, so creating the folder fails and the remembered one stays.
  trace::Open(dir / "file/sub", 1);
  EXPECT_FALSE(trace::IsOpen());
  EXPECT_EQ(trace::OutputFolder(), dir.path());
}

TEST(TraceLog, LongFormattedTextIsCutAtACharacterBoundary) {
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 1);
  // "あ" takes 3 bytes in UTF-8 and 2 in the ANSI code page of Japanese Windows.
  const std::string a = gtest_util::HostNarrow("あ");
  std::string text;
  for (int i = 0; i < 600; ++i) text += a;
  trace::Linef("x%s", text.c_str());
  trace::Close();
  const auto lines = gtest_util::LogTexts(trace::LogFileName(dir.path()));
  ASSERT_EQ(lines.size(), 1u);
  // 1023 bytes fit: "x" and as many whole characters as fit in the other 1022 (340 or 511); a
  // character that would not fit whole is left out.
  std::string expected = "x";
  // UTF-8: 1022 / 3 = 340 characters, 1021 bytes in all, since a 341st would need 1024. Japanese
  // ANSI: 1022 / 2 = 511.
  for (std::size_t i = 0; i < 1022 / a.size(); ++i) expected += "あ";
  EXPECT_EQ(lines[0], expected);
}

TEST(TraceDumps, NamedByTimeAndName) {
  gtest_util::TempDir dir;
  trace::Open(dir.path(), 0);
  const char bytes[] = {1, 2, 0, 3};
  // Dumps are written to the remembered folder even though no log is open.
  trace::DumpBytes(bytes, sizeof bytes, gtest_util::HostNarrow("入力バイトデータ"));
  const auto names = gtest_util::ListFolder(dir.path());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{8}_\d\d-\d\d-\d\d-\d{3}_入力バイトデータ\.dat)")))
      << names[0];
  EXPECT_EQ(gtest_util::ReadFile(dir / names[0]), std::string(bytes, sizeof bytes));
}
