// Small UTF-8 helpers shared by the platform files and the trace formatter.
#pragma once
#include <cstddef>
#include <string>

namespace grapheltor {

// Encodes one code point; false for surrogates and values beyond U+10FFFF.
bool AppendUtf8(char32_t cp, std::string& out);
// Strict UTF-8 (no overlongs, no surrogates, nothing beyond U+10FFFF).
bool IsValidUtf8(const std::string& text);
// Length of the longest prefix of text[0..n) that does not end inside a multi-byte sequence.
std::size_t CompleteUtf8Prefix(const char* text, std::size_t n);

}  // namespace grapheltor
