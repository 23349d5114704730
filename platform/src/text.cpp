/*
 * Converts between UTF-8 and UTF-16 through the lenient utf helpers, and formats bytes as
 * uppercase hex pairs for dumps.
 */
#include "zev/platform/text.h"

#include "zev/platform/utf.h"

namespace zev::platform {

std::u16string Utf8ToUtf16(std::string_view text) { return utf::DecodeLenient<char16_t>(text); }

std::string Utf16ToUtf8(std::u16string_view text) { return utf::EncodeLenient(text); }

std::string HexBytes(std::string_view bytes, size_t per_line) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Pairs are separated by spaces and a newline begins each group of per_line bytes:
    // "\x01\xAB\xFF" with per_line 2 gives "01 AB\nFF". A per_line of 0 keeps everything on one
    // line.
    if (i > 0) out += per_line != 0 && i % per_line == 0 ? '\n' : ' ';
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

}  // namespace zev::platform
