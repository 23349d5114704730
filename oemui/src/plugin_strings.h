// The plug-in's texts: Japanese, Simplified Chinese and English in its own string table,
// chosen by the user's UI language; strings for the core UI live in the OEM heap.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "oem_heap.h"
#include "zev/comm/diag.h"
#include "zev/resources/strings.h"

namespace zev::ui {
class Backend;
}

namespace zev::oemui {

// LoadStringW on the plug-in's own module.
class StringSource {
 public:
  virtual ~StringSource() = default;
  // Copies the text into `buffer` of `capacity` characters (cut, terminated); the
  // characters copied, 0 when the id has no text.
  virtual int Load(uint32_t id, char16_t* buffer, int capacity) const = 0;
  std::optional<std::u16string> Text(uint32_t id, int capacity = 260) const;
};

// Strings of a module through the window system (Windows: LoadStringW on the DLL's own
// resources).
class ModuleStringSource final : public StringSource {
 public:
  ModuleStringSource(ui::Backend& backend, uintptr_t module) : backend_(backend), module_(module) {}
  int Load(uint32_t id, char16_t* buffer, int capacity) const override;

 private:
  ui::Backend& backend_;
  uintptr_t module_;
};

// Strings of a compiled string table (the module's own table where the system loads none).
class TableStringSource final : public StringSource {
 public:
  explicit TableStringSource(const resources::StringTable& table) : table_(table) {}
  int Load(uint32_t id, char16_t* buffer, int capacity) const override;

 private:
  const resources::StringTable& table_;
};

// The id by the three-way test: 1 Japanese, 2 Chinese, anything else English.
inline uint32_t ByLanguage(int ui_language, uint32_t ja, uint32_t zh, uint32_t en) {
  return ui_language == 1 ? ja : ui_language == 2 ? zh : en;
}

// A string in the OEM heap (520 bytes, then shrunk to its length); null when the heap
// refuses or the id has no text.
char16_t* GetStringResource(const OemHeap& heap, void* heap_handle, const StringSource& strings,
                            comm::DiagLog& diag, uint32_t id);
// The id at position `ui_language` of a list ordered English, Japanese, Chinese (when the
// list has three), else or when that fails the first id.
char16_t* GetStringResourceIndexed(const OemHeap& heap, void* heap_handle,
                                   const StringSource& strings, comm::DiagLog& diag,
                                   int ui_language, std::initializer_list<uint32_t> ids);

}  // namespace zev::oemui
