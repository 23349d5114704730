// Any locale name, locale file and environment: the language id is always one of the few
// the programs know, and the LANG value read from a file is a piece of that file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zev/platform/language.h"

namespace {

bool KnownLangId(uint16_t id) {
  for (uint16_t known : {0x0000, 0x0411, 0x0804, 0x0404, 0x0C04, 0x1004, 0x1404, 0x0409})
    if (id == known) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zev::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const uint16_t id = LangIdFromLocaleName(text);
  if (!KnownLangId(id) || (id == 0) != text.empty()) __builtin_trap();
  const int ui = UiLanguageFromPrimary(static_cast<uint16_t>(id & 0x3FF));
  if (ui != kUiEnglish && ui != kUiJapanese && ui != kUiChinese) __builtin_trap();

  const std::string lang = LangFromLocaleFile(text);
  if (text.find(lang) == std::string_view::npos) __builtin_trap();
  if (!KnownLangId(LangIdFromLocaleName(lang))) __builtin_trap();

  // The three variables from the zero-separated pieces of the input; a missing piece is
  // an unset variable.
  std::optional<std::string> env[3];
  std::string_view rest = text;
  for (auto& v : env) {
    if (rest.empty()) break;
    const size_t z = rest.find('\0');
    v = std::string(rest.substr(0, z));
    rest = z == std::string_view::npos ? std::string_view{} : rest.substr(z + 1);
  }
  const std::string chosen = MessagesLocale([&](const char* name) -> std::optional<std::string> {
    const std::string_view n(name);
    return n == "LC_ALL" ? env[0] : n == "LC_MESSAGES" ? env[1] : env[2];
  });
  std::string first;
  for (const auto& v : env)
    if (v && !v->empty()) {
      first = *v;
      break;
    }
  if (chosen != first) __builtin_trap();
  return 0;
}
