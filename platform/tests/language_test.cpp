/*
 * Tests how the UI language is chosen: UiLanguage maps the primary language of the user's id onto
 * Japanese, Chinese or English, reading the system default only when the user id is 0.
 * FakeLanguageSource scripts both ids and counts system reads. On POSIX, locale names taken from
 * LC_ALL, LC_MESSAGES and LANG become language ids. The last tests check the ANSI-to-UTF-16
 * conversions, and under Windows also the thread's code page.
 */
#include "zev/platform/language.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <map>

#include "zev/platform/system.h"
#include "zev/platform/testing/language_fake.h"

namespace zev::platform {
namespace {

using testing::FakeLanguageSource;

// Only the primary language, the low bits of the id, counts: 0x0811 shares 0x11 with 0x0411, so it
// is Japanese, and every Chinese region shares 0x04.
TEST(UiLanguage, PrimaryLanguageDecidesWhateverTheRegion) {
  struct Case {
    uint16_t user;
    int expected;
  } cases[] = {
      {0x0411, kUiJapanese},  // Japanese
      {0x0804, kUiChinese},   // Chinese, PRC
      {0x0404, kUiChinese},   // Chinese, Taiwan
      {0x0C04, kUiChinese},   // Chinese, Hong Kong
      {0x1004, kUiChinese},   // Chinese, Singapore
      {0x0412, kUiEnglish},   // Korean
      {0x0407, kUiEnglish},   // German
      {0x0409, kUiEnglish},   // English
      {0x0811, kUiJapanese},  // an unknown region of Japanese still is Japanese
  };
  for (const auto& c : cases) {
    // The system id is Chinese, so a stray read of it would also turn the non-Chinese cases into
    // kUiChinese.
    FakeLanguageSource src(c.user, 0x0804);
    EXPECT_EQ(UiLanguage(src), c.expected) << std::hex << c.user;
    EXPECT_EQ(src.system_reads, 0) << "a user language of its own must not consult the system";
  }
}

TEST(UiLanguage, NoUserLanguageFallsBackToTheSystemDefault) {
  FakeLanguageSource chinese_system(0, 0x0804);
  EXPECT_EQ(UiLanguage(chinese_system), kUiChinese);
  // The fallback reads the system id exactly once.
  EXPECT_EQ(chinese_system.system_reads, 1);
  FakeLanguageSource german_system(0, 0x0407);
  // The primary language of 0x0407 is 0x07, which has no UI of its own, so the result is English.
  EXPECT_EQ(PrimaryUiLanguage(german_system), 0x07);
  EXPECT_EQ(UiLanguage(german_system), kUiEnglish);
  FakeLanguageSource nothing(0, 0);
  EXPECT_EQ(UiLanguage(nothing), kUiEnglish);
}

TEST(UiLanguage, LocaleNamesMapOntoLanguageIds) {
  // Only the language and region before any '.' codeset or '@' modifier count; Korean and German
  // map to English's 0x0409, "jam" must not match as a prefix of "ja", and an empty name gives 0.
  const std::map<std::string, uint16_t> cases = {
      {"ja_JP.UTF-8", 0x0411}, {"ja", 0x0411},          {"ja_JP.eucJP@x", 0x0411},
      {"zh_CN.UTF-8", 0x0804}, {"zh", 0x0804},          {"zh_TW.Big5", 0x0404},
      {"zh_HK.UTF-8", 0x0C04}, {"zh_SG", 0x1004},       {"zh_MO", 0x1404},
      {"ko_KR.UTF-8", 0x0409}, {"de_DE@euro", 0x0409},  {"C", 0x0409},
      {"POSIX", 0x0409},       {"C.UTF-8", 0x0409},     {"jam_JM", 0x0409},  // not Japanese
      {"", 0},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(LangIdFromLocaleName(name), id) << name;
}

TEST(UiLanguage, MessagesLocaleTakesTheFirstNonEmptyInLibcOrder) {
  using Env = std::map<std::string, std::string>;
  // Feeds MessagesLocale a lookup over the map that returns nullopt for absent names, so unset and
  // empty can be told apart.
  auto pick = [](const Env& env) {
    return MessagesLocale([&](const char* n) -> std::optional<std::string> {
      auto it = env.find(n);
      if (it == env.end()) return std::nullopt;
      return it->second;
    });
  };
  EXPECT_EQ(pick({{"LC_ALL", "ja_JP"}, {"LC_MESSAGES", "zh_CN"}, {"LANG", "de_DE"}}), "ja_JP");
  // An empty LC_ALL is skipped like an unset one.
  EXPECT_EQ(pick({{"LC_ALL", ""}, {"LC_MESSAGES", "zh_CN"}, {"LANG", "de_DE"}}), "zh_CN");
  EXPECT_EQ(pick({{"LC_MESSAGES", ""}, {"LANG", "de_DE"}}), "de_DE");
  // Nothing set gives the empty string.
  EXPECT_EQ(pick({}), "");
}

// Quotes and surrounding blanks are stripped, CRLF line ends are accepted and the last LANG= wins;
// neither LANGUAGE= nor a commented-out line counts.
TEST(UiLanguage, SystemLocaleFileGivesTheLastLangAssignment) {
  EXPECT_EQ(LangFromLocaleFile("# comment\nLANG=zh_CN.UTF-8\n"), "zh_CN.UTF-8");
  EXPECT_EQ(LangFromLocaleFile("LANG=\"ja_JP.UTF-8\"\r\nLC_TIME=C\n"), "ja_JP.UTF-8");
  EXPECT_EQ(LangFromLocaleFile("  LANG='de_DE'  \nLANG=en_GB"), "en_GB");
  EXPECT_EQ(LangFromLocaleFile("LANGUAGE=ja\n#LANG=ja_JP\n"), "");
  EXPECT_EQ(LangFromLocaleFile(""), "");
}

#ifndef _WIN32
// The POSIX backend reads the process environment as the C library would.
class PosixEnvironment : public ::testing::Test {
 protected:
  // Saves and clears the three variables, so each test starts with none set and the runner's own
  // locale cannot leak in.
  void SetUp() override {
    for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(n);
      if (v) saved_[n] = v;
      unsetenv(n);
    }
  }
  // Restores exactly the variables that were set before and leaves the others unset.
  void TearDown() override {
    for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      unsetenv(n);
      auto it = saved_.find(n);
      if (it != saved_.end()) setenv(n, it->second.c_str(), 1);
    }
  }
  std::map<std::string, std::string> saved_;
};

TEST_F(PosixEnvironment, UserLanguageFollowsLcAllThenLcMessagesThenLang) {
  LanguageSource& native = NativeLanguageSource();
  // Each later step sets a variable of higher priority, and the expected language follows it.
  setenv("LANG", "zh_TW.UTF-8", 1);
  EXPECT_EQ(native.UserDefaultUILanguage(), 0x0404);
  EXPECT_EQ(UiLanguage(native), kUiChinese);
  setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
  EXPECT_EQ(UiLanguage(native), kUiJapanese);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(UiLanguage(native), kUiEnglish);
  setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(UiLanguage(native), kUiJapanese);
}

TEST_F(PosixEnvironment, NoLocaleVariablesMeanNoUserLanguage) {
  EXPECT_EQ(NativeLanguageSource().UserDefaultUILanguage(), 0);
  EXPECT_NE(NativeLanguageSource().SystemDefaultLangID(), 0);
}
#endif

// Plain ASCII is the same in every code page, so this holds whatever the system and thread code
// pages are.
TEST(AnsiText, AsciiRoundTripsAndEmptyIsEmpty) {
  EXPECT_EQ(AnsiToWide("KD-80 v1.02"), std::u16string(u"KD-80 v1.02"));
  EXPECT_EQ(AnsiToWide(""), std::u16string());
  for (AnsiCodePage page : {AnsiCodePage::System, AnsiCodePage::Thread}) {
    EXPECT_EQ(NativeSystem().AnsiToWide("KD-80 v1.02", page), std::u16string(u"KD-80 v1.02"));
    EXPECT_EQ(NativeSystem().AnsiToWide("", page), std::u16string());
  }
}

#ifdef _WIN32
// The thread's code page is that of the thread's locale, which can differ from the system's.
TEST(AnsiText, ThreadCodePageFollowsTheThreadLocale) {
  if (::GetACP() == 932) GTEST_SKIP() << "the system's code page is Japanese already";
  // The thread locale is saved and restored before any expectation runs, so a failing check does
  // not leave the thread Japanese.
  const LCID before = ::GetThreadLocale();
  const LCID japanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);
  ASSERT_TRUE(::SetThreadLocale(japanese));
  const std::string shift_jis = "\x83\x65\x83\x58\x83\x67";  // "テスト" in code page 932
  const auto thread = NativeSystem().AnsiToWide(shift_jis, AnsiCodePage::Thread);
  const auto system = NativeSystem().AnsiToWide(shift_jis, AnsiCodePage::System);
  const auto free_function = AnsiToWide(shift_jis);
  ::SetThreadLocale(before);
  EXPECT_EQ(thread, std::u16string(u"テスト"));
  EXPECT_NE(system, std::u16string(u"テスト"));
  EXPECT_EQ(free_function, system) << "the plain conversion keeps the system's code page";
}
#endif

}  // namespace
}  // namespace zev::platform
