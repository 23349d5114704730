// Conversions between the system's two text forms: wide text (UTF-16) and bytes (UTF-8).
#pragma once
#include <string>
#include <string_view>

namespace zev::platform {

// Ill-formed input is replaced by U+FFFD, never dropped silently or read past.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// "54 52 49 50": two upper-case hex digits per byte, separated by blanks; with `per_line`,
// a line break instead of the blank after every `per_line` bytes. No trailing separator.
std::string HexBytes(std::string_view bytes, size_t per_line = 0);

// Length of a zero-terminated wide text inside a fixed field, never past the field.
inline std::u16string_view FieldText(const char16_t* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return {field, n};
}

}  // namespace zev::platform
