/*
 * Supplies Windows language information: the user and system language ids, ANSI-to-UTF-16
 * conversion through NativeSystem using the system code page, and the full string table of a
 * library file. The LanguageSource is one shared instance.
 */
#include <windows.h>

#include "zev/platform/language.h"
#include "zev/platform/system.h"

namespace zev::platform {
namespace {

class Win32LanguageSource final : public LanguageSource {
 public:
  uint16_t UserDefaultUILanguage() override { return ::GetUserDefaultUILanguage(); }
  uint16_t SystemDefaultLangID() override { return ::GetSystemDefaultLangID(); }
};

}  // namespace

LanguageSource& NativeLanguageSource() {
  static Win32LanguageSource instance;
  return instance;
}

std::optional<std::u16string> AnsiToWide(std::string_view text) {
  return NativeSystem().AnsiToWide(text, AnsiCodePage::System);
}

std::optional<std::map<uint16_t, std::u16string>> SystemLoadLibraryStrings(
    std::u16string_view library_path) {
  const std::u16string path(library_path);
  HMODULE lib = ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
  if (!lib) return std::nullopt;
  std::map<uint16_t, std::u16string> strings;
  // Every possible 16-bit id is tried, and ids without a string return 0 and are skipped, so the
  // map holds only the strings the file has.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    // A zero-sized buffer makes LoadStringW hand out the text in place, uncut.
    const wchar_t* text = nullptr;
    const int n = ::LoadStringW(lib, id, reinterpret_cast<wchar_t*>(&text), 0);
    if (n > 0 && text)
      strings[static_cast<uint16_t>(id)] =
          std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(n));
  }
  ::FreeLibrary(lib);
  // A library with no strings gives an empty map; nullopt means only that the file could not be
  // loaded.
  return strings;
}

}  // namespace zev::platform
