/*
 * Reads and writes INI-style profile files through the wide Win32 private-profile calls,
 * converting each UTF-16 argument to a std::wstring first. Reads report through their return
 * values. Only a failed WriteString stores an error code, which LastError returns until the next
 * failed write.
 */
#include <windows.h>

#include <string>

#include "zev/platform/profile.h"

namespace zev::platform {
namespace {

// Copies each UTF-16 unit into a wchar_t; both are 16 bits on Windows, so the text is unchanged.
std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

class Win32ProfileFiles final : public ProfileFiles {
 public:
  uint32_t GetInt(std::u16string_view section, std::u16string_view key, int32_t def,
                  std::u16string_view file) override {
    return GetPrivateProfileIntW(W(section).c_str(), W(key).c_str(), def, W(file).c_str());
  }
  uint32_t GetString(std::u16string_view section, std::u16string_view key,
                     std::u16string_view def, char16_t* buffer, uint32_t capacity,
                     std::u16string_view file) override {
    // Returns the number of characters copied, without the terminator; longer values are cut to
    // fit capacity.
    return GetPrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(def).c_str(),
                                    reinterpret_cast<wchar_t*>(buffer), capacity,
                                    W(file).c_str());
  }
  bool WriteString(std::u16string_view section, std::u16string_view key,
                   std::u16string_view value, std::u16string_view file) override {
    if (WritePrivateProfileStringW(W(section).c_str(), W(key).c_str(), W(value).c_str(),
                                   W(file).c_str()))
      return true;
    last_error_ = GetLastError();
    return false;
  }
  uint32_t LastError() override { return last_error_; }

 private:
  // Zero until a write fails; successful writes and any reads leave it as it was.
  uint32_t last_error_ = 0;
};

}  // namespace

ProfileFiles& NativeProfileFiles() {
  static Win32ProfileFiles files;
  return files;
}

}  // namespace zev::platform
