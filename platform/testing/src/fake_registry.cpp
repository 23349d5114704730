/*
 * Keys are full paths in a map, and EnumKey walks a separate list kept in first-naming order.
 * Handles are one-based positions in a list that only grows, so each open yields a new handle and
 * a closed one still resolves.
 */
#include "zev/platform/testing/fake_registry.h"

#include <cstring>

namespace zev::platform::testing {

void FakeRegistry::AddKey(const std::u16string& key) {
  if (keys_.count(key)) return;
  keys_[key];
  order_.push_back(key);
  // Parents exist too, as in a real registry.
  const size_t sep = key.rfind(u'\\');
  // Parents are appended after the child, so A\B adds A\B and then A; the early return above ends
  // the climb at a key already present.
  if (sep != std::u16string::npos) AddKey(key.substr(0, sep));
}

void FakeRegistry::SetDword(const std::u16string& key, const std::u16string& name, uint32_t v) {
  AddKey(key);
  keys_[key][name] = Value{kRegDword, v, {}};
}

void FakeRegistry::SetString(const std::u16string& key, const std::u16string& name,
                             const std::u16string& v) {
  AddKey(key);
  // The terminator is stored too, so "abc" occupies 4 chars and QueryValue reports 8 bytes.
  keys_[key][name] = Value{kRegSz, 0, v + u'\0'};
}

long FakeRegistry::OpenKey(std::u16string_view path, Access, Handle* key) {
  *key = 0;
  const std::u16string p(path);
  if (!keys_.count(p)) return 2;
  handles_.push_back(p);
  *key = handles_.size();
  ++open_keys;
  opened.push_back(p);
  return 0;
}

long FakeRegistry::EnumKey(Handle key, uint32_t index, char16_t* name, uint32_t* chars) {
  if (key == 0 || key > handles_.size()) return 6;  // ERROR_INVALID_HANDLE
  const std::u16string& parent = handles_[key - 1];
  uint32_t i = 0;
  for (const auto& k : order_) {
    // Keeps only direct children: under A, A\B passes while A\B\C and AB are skipped.
    if (k.size() <= parent.size() + 1 || k.compare(0, parent.size(), parent) != 0 ||
        k[parent.size()] != u'\\' || k.find(u'\\', parent.size() + 1) != std::u16string::npos)
      continue;
    if (i++ != index) continue;
    const std::u16string child = k.substr(parent.size() + 1);
    // chars must leave room for the terminator, and on success it is set to the length without it,
    // so "Zev" needs 4 and returns 3.
    if (child.size() + 1 > *chars) return 234;  // ERROR_MORE_DATA
    std::memcpy(name, child.c_str(), (child.size() + 1) * sizeof(char16_t));
    *chars = static_cast<uint32_t>(child.size());
    return 0;
  }
  return 259;  // ERROR_NO_MORE_ITEMS
}

long FakeRegistry::QueryValue(Handle key, std::u16string_view name, uint32_t* type, void* data,
                              uint32_t* bytes) {
  if (key == 0 || key > handles_.size()) return 6;
  const auto& values = keys_[handles_[key - 1]];
  const auto it = values.find(std::u16string(name));
  if (it == values.end()) return 2;
  const Value& v = it->second;
  if (type) *type = v.type;
  const void* src = v.type == kRegDword ? static_cast<const void*>(&v.dword) : v.text.data();
  const uint32_t size = v.type == kRegDword ? 4 : static_cast<uint32_t>(v.text.size() * 2);
  // Without bytes only the type is returned; with null data the call just reports the size.
  if (!bytes) return 0;
  if (data && *bytes < size) {
    *bytes = size;
    return 234;
  }
  if (data) std::memcpy(data, src, size);
  *bytes = size;
  return 0;
}

void FakeRegistry::CloseKey(Handle key) {
  // Handles stay in the list, so closing the same handle twice lowers open_keys twice.
  if (key != 0 && key <= handles_.size()) --open_keys;
}

}  // namespace zev::platform::testing
