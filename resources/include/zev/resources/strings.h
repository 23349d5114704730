// String tables: the user-visible texts of one module, addressed by number.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "zev/resources/res_file.h"

namespace zev::resources {

// The wide-character buffer most callers load into (terminator included).
inline constexpr size_t kStringBufferChars = 260;

class StringTable {
 public:
  // Collects every string of the RT_STRING blocks. With `language` only blocks of that
  // language are taken; without it, one block number in two languages is refused (a lookup
  // must never pick one language silently). nullopt and `error` set on refusal.
  static std::optional<StringTable> FromRes(std::span<const uint8_t> res_bytes,
                                            std::optional<uint16_t> language = std::nullopt,
                                            std::string* error = nullptr);

  // The text of `id` cut to capacity - 1 characters, as a load into a buffer of `capacity`
  // characters gives it; nullopt when the table lacks the id or its text is empty (there
  // is nothing to load then), or capacity is below 2.
  std::optional<std::u16string> Load(uint32_t id, size_t capacity = kStringBufferChars) const;

  // Every id with a non-empty text.
  const std::map<uint16_t, std::u16string>& all() const { return strings_; }

 private:
  std::map<uint16_t, std::u16string> strings_;
};

// The string tables compiled into the program from the resource scripts.
enum class Module {
  Zev80ui,    // the driver plug-in's trilingual table
  Notify,     // ZEVNotify's own (Japanese) resources
  NotifyCn,   // ZEVNotify_CN
  NotifyEn,   // ZEVNotify_EN
  Navi,       // ZEVNavi's own (Japanese) resources
  NaviCn,     // ZEVNavi_CN
  NaviEn,     // ZEVNavi_EN
};

// Parsed once on first use; the compiled tables are checked by the build's tests, so a
// table that fails to parse here is a build fault and yields an empty table.
const StringTable& BuiltinStrings(Module module);
// The compiled .res image of a module (for tests and for tools that dump resources).
std::span<const uint8_t> BuiltinRes(Module module);
const char* ModuleName(Module module);

}  // namespace zev::resources
