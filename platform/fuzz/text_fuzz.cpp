// Any bytes as UTF-8 and any 16-bit units as UTF-16: the conversions never read past their
// input, never grow it beyond the encodings' ratios, and settle after one round (what one
// conversion produced converts back and forth unchanged).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "zev/platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // UTF-8 in: at most one UTF-16 unit per byte; a second round trip changes nothing.
  const std::u16string wide = zev::platform::Utf8ToUtf16(bytes);
  if (wide.size() > size) __builtin_trap();
  const std::string utf8 = zev::platform::Utf16ToUtf8(wide);
  if (zev::platform::Utf8ToUtf16(utf8) != wide) __builtin_trap();
  // Well-formed input comes back byte for byte.
  if (wide.find(u'\uFFFD') == std::u16string::npos && utf8 != bytes) __builtin_trap();

  // UTF-16 in: at most three bytes per unit; lone surrogates become U+FFFD once, and the
  // result is well-formed UTF-8 that survives a round trip.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string out = zev::platform::Utf16ToUtf8(units);
  if (out.size() > 3 * units.size()) __builtin_trap();
  const std::u16string back = zev::platform::Utf8ToUtf16(out);
  if (zev::platform::Utf16ToUtf8(back) != out) __builtin_trap();

  // A fixed field is read up to its first zero or its capacity, never further.
  const size_t capacity = size ? data[0] % (units.size() + 1) : 0;
  const std::u16string_view field = zev::platform::FieldText(units.data(), capacity);
  if (field.size() > capacity || field.find(u'\0') != std::u16string_view::npos) __builtin_trap();
  return 0;
}
