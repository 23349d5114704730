// The UTF-8 rules of the whole project (zev/platform/utf.h), in the forms this library uses.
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
// A wide POSIX path back to its bytes: U+DC80..U+DCFF stand for bytes that are not UTF-8.
// False for a code point that no byte sequence stands behind.
bool WideToPathBytes(const wchar_t* path, std::string& out);

}  // namespace grapheltor
