/*
 * Builds a map from 16-bit string id to text out of the string blocks of a .res image, optionally
 * keeping only one language. It serves lookups cut to a caller's buffer size. FromRes refuses the
 * whole table on any damaged block rather than keeping part of it.
 */
#include <set>

#include "zev/resources/strings.h"

namespace zev::resources {

std::optional<StringTable> StringTable::FromRes(std::span<const uint8_t> res_bytes,
                                                std::optional<uint16_t> language,
                                                std::string* error) {
  auto refuse = [&](std::string why) -> std::optional<StringTable> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const ResParseResult parsed = ParseRes(res_bytes);
  if (!parsed.ok()) return refuse(parsed.error);

  StringTable table;
  std::set<uint16_t> blocks_seen;
  for (const ResEntry& e : parsed.entries) {
    const auto* type = std::get_if<uint16_t>(&e.type);
    if (!type || *type != kTypeString) continue;
    if (language && e.language != *language) continue;
    const auto* block = std::get_if<uint16_t>(&e.name);
    // A string block is named by its number, 1 + id / 16; ids 0..65535 give 1..4096.
    if (!block || *block == 0 || *block > 4096) return refuse("string block with a bad name");
    // A block number seen twice among the kept entries is refused. With no language chosen, two
    // languages of one block therefore fail instead of one being picked.
    if (!blocks_seen.insert(*block).second)
      return refuse("string block " + std::to_string(*block) + " appears in more than one language");
    // Sixteen counted texts; a block may end early when its last entries are empty.
    size_t pos = 0;
    for (uint32_t i = 0; i < 16; ++i) {
      if (pos == e.data.size()) break;
      if (e.data.size() - pos < 2) return refuse("truncated string block");
      const size_t len = e.data[pos] | (e.data[pos + 1] << 8);
      pos += 2;
      // The room left is compared in characters, so a large count cannot overflow a byte product.
      // A count of 200 in a 34-byte block leaves 16 characters of room and is refused.
      if ((e.data.size() - pos) / 2 < len) return refuse("string runs past its block");
      std::u16string text(len, u'\0');
      for (size_t k = 0; k < len; ++k, pos += 2)
        text[k] = static_cast<char16_t>(e.data[pos] | (e.data[pos + 1] << 8));
      // Block 14, position 15 gives (14 - 1) * 16 + 15 = 223. Empty texts are not stored, so they
      // can never be loaded.
      if (!text.empty()) table.strings_[static_cast<uint16_t>((*block - 1) * 16 + i)] = std::move(text);
    }
  }
  return table;
}

std::optional<std::u16string> StringTable::Load(uint32_t id, size_t capacity) const {
  if (id > 0xFFFF || capacity < 2) return std::nullopt;
  const auto it = strings_.find(static_cast<uint16_t>(id));
  if (it == strings_.end()) return std::nullopt;
  // capacity counts the terminator: 4 keeps three characters, and below 2 nothing is returned.
  return it->second.substr(0, capacity - 1);
}

}  // namespace zev::resources
