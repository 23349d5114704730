// The few operating-system services the library needs, one file per platform.
#pragma once
#include <cstddef>
#include <string>

namespace grapheltor::os {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

LocalTime Now();
bool Exists(const std::string& path);      // a file or a folder
bool IsFolder(const std::string& path);
bool MakeFolder(const std::string& path);  // one level
std::string ExecutableFolder();            // without a trailing separator
std::string SystemSettingsFolder();        // where numbered settings files live by default
void DebugOutput(const std::string& line);
// A wide path in the narrow form the file functions take; false when it does not fit
// `limit` bytes including the terminator or does not convert.
bool WidePathToNarrow(const wchar_t* path, std::string& out, std::size_t limit);
// UTF-8 text from the settings file in the host's narrow text; false for invalid UTF-8.
bool Utf8ToNarrow(const std::string& utf8, std::string& out);
// Length of the longest prefix of text[0..n) that does not end inside a multi-byte character of
// the host's narrow text.
std::size_t CompleteTextPrefix(const char* text, std::size_t n);

}  // namespace grapheltor::os
