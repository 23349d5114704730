/*
 * Opens, enumerates and queries keys under HKEY_LOCAL_MACHINE and returns the raw Win32 status
 * codes. A key from OpenKey is used by EnumKey or QueryValue and released with CloseKey.
 * NativeRegistry shares one static instance.
 */
#include <windows.h>

#include <string>

#include "zev/platform/registry.h"

namespace zev::platform {
namespace {

std::wstring W(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

class Win32Registry final : public Registry {
 public:
  long OpenKey(std::u16string_view path, Access access, Handle* key) override {
    HKEY h = nullptr;
    // Enumerate asks only for subkey enumeration and every other value only for value queries, so
    // a key must be opened with the access its next call needs.
    const REGSAM sam = access == Access::Enumerate ? KEY_ENUMERATE_SUB_KEYS : KEY_QUERY_VALUE;
    // Paths are always relative to HKEY_LOCAL_MACHINE; on failure *key is set to 0 and the error
    // code returned.
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, W(path).c_str(), 0, sam, &h);
    *key = rc == ERROR_SUCCESS ? reinterpret_cast<Handle>(h) : 0;
    return rc;
  }
  long EnumKey(Handle key, uint32_t index, char16_t* name, uint32_t* chars) override {
    // chars carries the buffer size in characters and comes back as the name's length, terminator
    // not counted.
    DWORD n = *chars;
    const LONG rc = RegEnumKeyExW(reinterpret_cast<HKEY>(key), index,
                                  reinterpret_cast<wchar_t*>(name), &n, nullptr, nullptr,
                                  nullptr, nullptr);
    *chars = n;
    return rc;
  }
  long QueryValue(Handle key, std::u16string_view name, uint32_t* type, void* data,
                  uint32_t* bytes) override {
    // When bytes is null no size is passed, so only the type and the status come back.
    DWORD t = 0, b = bytes ? *bytes : 0;
    const LONG rc = RegQueryValueExW(reinterpret_cast<HKEY>(key), W(name).c_str(), nullptr, &t,
                                     static_cast<BYTE*>(data), bytes ? &b : nullptr);
    if (type) *type = t;
    if (bytes) *bytes = b;
    return rc;
  }
  void CloseKey(Handle key) override { RegCloseKey(reinterpret_cast<HKEY>(key)); }
};

}  // namespace

Registry& NativeRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace zev::platform
