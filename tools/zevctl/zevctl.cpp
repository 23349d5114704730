#include "zevctl.h"

#include <iostream>

#include "zev/platform/utf.h"

namespace zevctl {

int Fail(const std::string& message) {
  std::cerr << "zevctl: " << TerminalText(message) << "\n";
  return kExitFailed;
}

int UsageError(const std::string& message) {
  std::cerr << "zevctl: " << TerminalText(message) << "\n";
  return kExitUsage;
}

std::string TerminalText(std::string_view utf8) {
  namespace utf = zev::platform::utf;
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const size_t len = utf::DecodeUtf8(utf8, i, cp);
    if (len == 0) {  // not text at all
      out += '?';
      ++i;
      continue;
    }
    // C0 controls, DEL and the C1 controls (U+0080..U+009F, which some terminals obey too).
    const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
    if (control) out += '?';
    else out.append(utf8.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace zevctl
