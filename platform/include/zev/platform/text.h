// Conversions between the system's two text forms: wide text (UTF-16) and bytes (UTF-8).
#pragma once
#include <string>
#include <string_view>

namespace zev {

// Ill-formed input is replaced by U+FFFD, never dropped silently or read past.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Length of a zero-terminated wide text inside a fixed field, never past the field.
inline std::u16string_view FieldText(const char16_t* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return {field, n};
}

}  // namespace zev
