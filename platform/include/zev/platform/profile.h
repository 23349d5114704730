// Windows profile files ("[section]" / "key=value" text files), one call per Windows call.
// Windows: GetPrivateProfileIntW, GetPrivateProfileStringW, WritePrivateProfileStringW.
// POSIX: our own reader and writer with the same syntax and lookup rules (profile_text.h);
// every write replaces the file atomically, so a crash never leaves half a file behind.
#pragma once
#include <cstdint>
#include <string_view>

namespace zev::platform {

class ProfileFiles {
 public:
  virtual ~ProfileFiles() = default;
  // The key's value read as an integer; `def` when the file, section or key is missing.
  virtual uint32_t GetInt(std::u16string_view section, std::u16string_view key, int32_t def,
                          std::u16string_view file) = 0;
  // Copies the key's value (or `def` when it is missing) into `buffer` of `capacity`
  // characters, cut to capacity - 1 and terminated; returns the characters copied.
  virtual uint32_t GetString(std::u16string_view section, std::u16string_view key,
                             std::u16string_view def, char16_t* buffer, uint32_t capacity,
                             std::u16string_view file) = 0;
  // Sets the key's value, creating the file, section or key as needed (not the folder).
  // False with LastError() set on failure.
  virtual bool WriteString(std::u16string_view section, std::u16string_view key,
                           std::u16string_view value, std::u16string_view file) = 0;
  // The Windows error number of the last failed call (GetLastError).
  virtual uint32_t LastError() = 0;
};

ProfileFiles& NativeProfileFiles();

}  // namespace zev::platform
