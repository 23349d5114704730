// UTF-8 decoding and encoding in one place. Header-only, so the standalone image library
// follows the very same rules without linking the platform library.
//
// Well-formed means: no overlong forms, no surrogates, nothing beyond U+10FFFF, no sequence
// cut short. Path conversions keep every byte: a byte that is not part of well-formed UTF-8
// travels as U+DC80..U+DCFF (a lone low surrogate) and comes back as the same byte, so a
// legal POSIX file name survives the trip through a wide-character interface.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zev::platform::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Length (1..4) of the well-formed sequence at s[i..n) with its code point, or 0.
inline std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, cp = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, cp = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, cp = b0 & 0x07, min = 0x10000;
  else return 0;
  if (len > s.size() - i) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

inline bool IsScalar(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// Appends a Unicode scalar value; false (nothing appended) for anything else.
inline bool AppendUtf8(char32_t cp, std::string& out) {
  if (!IsScalar(cp)) return false;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

// Appends a code point to UTF-16 (surrogate pairs above U+FFFF) or UTF-32 text.
template <class Char>
void AppendUnit(char32_t cp, std::basic_string<Char>& out) {
  if constexpr (sizeof(Char) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<Char>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<Char>(0xDC00 + (cp & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<Char>(cp));
}

// The code point at text[i] of UTF-16 or UTF-32 text and the units it takes; a lone
// surrogate comes back as itself.
template <class Char>
std::size_t NextUnit(std::basic_string_view<Char> text, std::size_t i, char32_t& cp) {
  cp = static_cast<char32_t>(text[i]);
  if constexpr (sizeof(Char) == 2) {
    cp &= 0xFFFF;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      const char32_t low = static_cast<char32_t>(text[i + 1]) & 0xFFFF;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        return 2;
      }
    }
  }
  return 1;
}

// UTF-8 to UTF-16 or UTF-32; `stand_in(byte)` gives the code point for a byte that is not
// part of a well-formed sequence.
template <class Char, class StandIn>
std::basic_string<Char> Decode(std::string_view text, StandIn stand_in) {
  std::basic_string<Char> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t len = DecodeUtf8(text, i, cp);
    AppendUnit(len ? cp : stand_in(static_cast<unsigned char>(text[i])), out);
    i += len ? len : 1;
  }
  return out;
}

// Display text: every ill-formed byte becomes U+FFFD.
template <class Char>
std::basic_string<Char> DecodeLenient(std::string_view text) {
  return Decode<Char>(text, [](unsigned char) { return kReplacement; });
}

// Display text: every lone surrogate becomes U+FFFD.
template <class Char>
std::string EncodeLenient(std::basic_string_view<Char> text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    i += NextUnit(text, i, cp);
    if (!AppendUtf8(cp, out)) AppendUtf8(kReplacement, out);
  }
  return out;
}

// A path's bytes to wide text, every byte kept (see above).
template <class Char>
std::basic_string<Char> PathToWide(std::string_view bytes) {
  return Decode<Char>(bytes, [](unsigned char b) { return static_cast<char32_t>(0xDC00 + b); });
}

// Back to the path's bytes; false for a surrogate that no byte stands behind.
template <class Char>
bool WideToPath(std::basic_string_view<Char> wide, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < wide.size();) {
    char32_t cp;
    i += NextUnit(wide, i, cp);
    if (cp >= 0xDC80 && cp <= 0xDCFF) {
      out += static_cast<char>(cp - 0xDC00);
    } else if (!AppendUtf8(cp, out)) {
      return false;
    }
  }
  return true;
}

}  // namespace zev::platform::utf
