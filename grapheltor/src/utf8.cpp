/*
 * Wraps the project's zev UTF helpers: validation fails at the first undecodable sequence, and the
 * prefix trim drops only a sequence cut by the buffer's end.
 */
#include "utf8.h"

#include "zev/platform/utf.h"

namespace grapheltor {

namespace utf = zev::platform::utf;

bool AppendUtf8(char32_t cp, std::string& out) { return utf::AppendUtf8(cp, out); }

bool IsValidUtf8(const std::string& text) {
  char32_t cp;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf::DecodeUtf8(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::size_t CompleteUtf8Prefix(const char* text, std::size_t n) {
  const std::string_view s(text, n);
  std::size_t i = 0;
  char32_t cp;
  while (i < n) {
    const std::size_t len = utf::DecodeUtf8(s, i, cp);
    if (len == 0) {
      // A sequence cut by the end of the buffer ends the text; other bytes pass unchanged.
      if (static_cast<unsigned char>(s[i]) >= 0xC0 && n - i < 4) break;
      ++i;
      continue;
    }
    i += len;
  }
  return i;
}

bool WideToPathBytes(const wchar_t* path, std::string& out) {
  return utf::WideToPath(std::wstring_view(path), out);
}

}  // namespace grapheltor
