// The registry reads of the printer property page's installed-version lookup, one call per
// Windows call (RegOpenKeyExW under HKEY_LOCAL_MACHINE, RegEnumKeyExW, RegQueryValueExW,
// RegCloseKey). POSIX has no registry: every key is missing there.
#pragma once
#include <cstdint>
#include <string_view>

namespace zev::platform {

class Registry {
 public:
  using Handle = uintptr_t;  // 0: none
  enum class Access { Enumerate, Query };
  static constexpr uint32_t kRegDword = 4;
  static constexpr uint32_t kRegSz = 1;

  virtual ~Registry() = default;
  // RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ENUMERATE_SUB_KEYS or KEY_QUERY_VALUE).
  // 0 or the error.
  virtual long OpenKey(std::u16string_view path, Access access, Handle* key) = 0;
  // RegEnumKeyExW(key, index, name, &chars, ...): `*chars` holds the buffer size in
  // characters and receives the name's length. 0, ERROR_NO_MORE_ITEMS (259) or the error.
  virtual long EnumKey(Handle key, uint32_t index, char16_t* name, uint32_t* chars) = 0;
  // RegQueryValueExW(key, name, nullptr, &type, data, &bytes). 0 or the error.
  virtual long QueryValue(Handle key, std::u16string_view name, uint32_t* type, void* data,
                          uint32_t* bytes) = 0;
  virtual void CloseKey(Handle key) = 0;
};

Registry& NativeRegistry();

}  // namespace zev::platform
