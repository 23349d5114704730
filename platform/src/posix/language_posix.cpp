#include <cstdlib>
#include <fstream>
#include <sstream>

#include "zev/platform/language.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

std::optional<std::string> Env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The user's language is the locale that governs messages; the system's default comes
// from the distribution's locale file, English when it names none.
class PosixLanguageSource final : public LanguageSource {
 public:
  uint16_t UserDefaultUILanguage() override { return LangIdFromLocaleName(MessagesLocale(Env)); }
  uint16_t SystemDefaultLangID() override {
    for (const char* path : {"/etc/default/locale", "/etc/locale.conf"}) {
      const std::string lang = LangFromLocaleFile(ReadFile(path));
      if (!lang.empty()) return LangIdFromLocaleName(lang);
    }
    return kLangEnglishUS;
  }
};

}  // namespace

LanguageSource& NativeLanguageSource() {
  static PosixLanguageSource instance;
  return instance;
}

std::optional<std::u16string> AnsiToWide(std::string_view text) { return Utf8ToUtf16(text); }

std::optional<std::map<uint16_t, std::u16string>> SystemLoadLibraryStrings(std::u16string_view) {
  return std::nullopt;
}

}  // namespace zev::platform
