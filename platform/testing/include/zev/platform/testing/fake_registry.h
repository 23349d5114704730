// A registry held in memory for tests: keys under HKEY_LOCAL_MACHINE with DWORD and string
// values; opens, enumerations and closes are counted.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zev/platform/registry.h"

namespace zev::platform::testing {

class FakeRegistry final : public Registry {
 public:
  struct Value {
    uint32_t type = kRegSz;
    uint32_t dword = 0;
    std::u16string text;  // stored with its terminator
  };

  long OpenKey(std::u16string_view path, Access access, Handle* key) override;
  long EnumKey(Handle key, uint32_t index, char16_t* name, uint32_t* chars) override;
  long QueryValue(Handle key, std::u16string_view name, uint32_t* type, void* data,
                  uint32_t* bytes) override;
  void CloseKey(Handle key) override;

  void SetDword(const std::u16string& key, const std::u16string& name, uint32_t v);
  void SetString(const std::u16string& key, const std::u16string& name, const std::u16string& v);
  // Subkeys are listed in the order they were first named.
  void AddKey(const std::u16string& key);

  int open_keys = 0;  // opened and not yet closed
  std::vector<std::u16string> opened;

 private:
  std::map<std::u16string, std::map<std::u16string, Value>> keys_;
  std::vector<std::u16string> order_;
  std::vector<std::u16string> handles_;  // handle - 1 -> path
};

}  // namespace zev::platform::testing
