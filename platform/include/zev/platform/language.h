// The user's UI language and the system's single-byte ("ANSI") text, as the programs read
// them. A language is a Windows language id: primary language in the low 10 bits, region
// above. POSIX has no such ids; its locale names are mapped onto them here, so the one rule
// that turns an id into a choice is shared by both targets.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zev::platform {

inline constexpr uint16_t kPrimaryJapanese = 0x11;
inline constexpr uint16_t kPrimaryChinese = 0x04;
inline constexpr uint16_t kPrimaryEnglish = 0x09;
inline constexpr uint16_t kLangEnglishUS = 0x0409;

// The plug-in's language index.
enum UiLanguageIndex : int { kUiEnglish = 0, kUiJapanese = 1, kUiChinese = 2 };

class LanguageSource {
 public:
  virtual ~LanguageSource() = default;
  // GetUserDefaultUILanguage: 0 when the user has none of their own.
  virtual uint16_t UserDefaultUILanguage() = 0;
  // GetSystemDefaultLangID.
  virtual uint16_t SystemDefaultLangID() = 0;
};

LanguageSource& NativeLanguageSource();

// The user's UI language, else the system's default; its primary language (low 10 bits).
inline uint16_t PrimaryUiLanguage(LanguageSource& source) {
  uint16_t id = source.UserDefaultUILanguage();
  if (id == 0) id = source.SystemDefaultLangID();
  return static_cast<uint16_t>(id & 0x3FF);
}

// 0x11 gives Japanese, 0x04 (Chinese of any region) gives Chinese, anything else English.
inline int UiLanguageFromPrimary(uint16_t primary) {
  if (primary == kPrimaryJapanese) return kUiJapanese;
  if (primary == kPrimaryChinese) return kUiChinese;
  return kUiEnglish;
}

inline int UiLanguage(LanguageSource& source) {
  return UiLanguageFromPrimary(PrimaryUiLanguage(source));
}

// POSIX locale name ("ja_JP.UTF-8", "zh_TW", "de_DE@euro", "C") to a language id:
// Japanese 0x0411; Chinese 0x0804 (mainland, and no region), 0x0404 (TW), 0x0C04 (HK),
// 0x1004 (SG), 0x1404 (MO); everything else English 0x0409. An empty name gives 0
// (no language chosen).
inline uint16_t LangIdFromLocaleName(std::string_view locale) {
  if (locale.empty()) return 0;
  // language[_territory][.codeset][@modifier]
  const size_t end = locale.find_first_of(".@");
  const std::string_view name = locale.substr(0, end);
  const size_t sep = name.find_first_of("_-");
  const std::string_view lang = name.substr(0, sep);
  const std::string_view region = sep == std::string_view::npos ? "" : name.substr(sep + 1);
  if (lang == "ja") return 0x0411;
  if (lang == "zh") {
    if (region == "TW") return 0x0404;
    if (region == "HK") return 0x0C04;
    if (region == "SG") return 0x1004;
    if (region == "MO") return 0x1404;
    return 0x0804;
  }
  return kLangEnglishUS;
}

// The locale that governs messages: the first non-empty of LC_ALL, LC_MESSAGES, LANG
// (the C library's order). `getenv` answers nullopt for an unset variable.
template <class GetEnv>
std::string MessagesLocale(GetEnv&& getenv) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> v = getenv(name);
    if (v && !v->empty()) return *v;
  }
  return {};
}

// The LANG= value of a system locale file (/etc/default/locale, /etc/locale.conf): lines
// of NAME=value, value optionally quoted, '#' comments. Empty when LANG is not set.
inline std::string LangFromLocaleFile(std::string_view contents) {
  std::string lang;
  while (!contents.empty()) {
    const size_t nl = contents.find('\n');
    std::string_view line = contents.substr(0, nl);
    contents = nl == std::string_view::npos ? std::string_view{} : contents.substr(nl + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line.substr(0, 5) != "LANG=") continue;
    std::string_view v = line.substr(5);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    lang = std::string(v);  // the last assignment wins, as in a shell
  }
  return lang;
}

// Single-byte text of the system's ANSI code page as wide text: Windows converts from the
// ANSI code page with precomposed characters; POSIX reads UTF-8, turning ill-formed bytes
// into U+FFFD. nullopt when the system refuses the conversion.
std::optional<std::u16string> AnsiToWide(std::string_view text);

// Every string of a resource library, read through the system's own resource loader
// (Windows: the library mapped as data, each id 0..65535 through LoadStringW); nullopt when
// the library cannot be opened or the system has no such loader. Used to check that our
// .res reader agrees with the system.
std::optional<std::map<uint16_t, std::u16string>> SystemLoadLibraryStrings(
    std::u16string_view library_path);

}  // namespace zev::platform
