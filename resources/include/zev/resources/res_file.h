// Reader for compiled resource scripts (.res, as windres and rc write them): a flat list of
// entries, each a header (type, name, language) followed by its data, aligned to 4 bytes.
// Every offset and length is checked against the buffer; a damaged file is refused whole.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zev::resources {

inline constexpr uint16_t kTypeString = 6;  // RT_STRING

// A type or name: a number (the 0xFFFF form) or a text.
using ResId = std::variant<uint16_t, std::u16string>;

struct ResEntry {
  ResId type;
  ResId name;
  uint16_t language = 0;
  uint16_t memory_flags = 0;
  std::span<const uint8_t> data;  // points into the buffer given to Parse
};

struct ResParseResult {
  std::vector<ResEntry> entries;  // empty entry of the file's first header left out
  std::string error;              // empty on success
  bool ok() const { return error.empty(); }
};

// Parses a whole .res image. The buffer must outlive the returned entries.
ResParseResult ParseRes(std::span<const uint8_t> bytes);

}  // namespace zev::resources
