/*
 * Walks a .res image one entry at a time. Each pass reads the two size words with a Cursor bounded
 * by the buffer and checks them, then reads the rest of the header with a second Cursor bounded by
 * that header's end. The first entry must be the empty marker, which is dropped. Any failure
 * clears the entries and reports the offset of the entry being read.
 */
#include "zev/resources/res_file.h"

namespace zev::resources {
namespace {

// Reads little-endian values over bytes[pos, end), checking the room left first so end_ - pos_
// never wraps. U16, U32 and Align leave the position unchanged when they fail; Id may stop partway
// through.
class Cursor {
 public:
  Cursor(std::span<const uint8_t> bytes, size_t pos, size_t end) : b_(bytes), pos_(pos), end_(end) {}
  bool U16(uint16_t& v) {
    if (end_ - pos_ < 2) return false;
    v = static_cast<uint16_t>(b_[pos_] | (b_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    // Checking all four bytes up front guarantees both U16 calls succeed, so no value is ever
    // half-read.
    if (end_ - pos_ < 4) return false;
    U16(lo);
    U16(hi);
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  // A type or name field: 0xFFFF then a number, or a zero-terminated text.
  bool Id(ResId& id) {
    uint16_t first = 0;
    if (!U16(first)) return false;
    if (first == 0xFFFF) {
      uint16_t n = 0;
      if (!U16(n)) return false;
      id = n;
      return true;
    }
    std::u16string text;
    // For example, the units 'A', 'B', 0 give "AB". A text with no terminator before end_ fails
    // rather than being cut short.
    for (uint16_t c = first; c != 0;) {
      text.push_back(static_cast<char16_t>(c));
      if (!U16(c)) return false;
    }
    id = std::move(text);
    return true;
  }
  // Aligns to 4 bytes counted from `base`.
  bool Align(size_t base) {
    // For example, an offset of 13 from base gives a pad of 3 (reaching 16), and an offset of 12
    // gives 0.
    const size_t pad = (4 - (pos_ - base) % 4) % 4;
    if (end_ - pos_ < pad) return false;
    pos_ += pad;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> b_;
  size_t pos_, end_;
};

}  // namespace

ResParseResult ParseRes(std::span<const uint8_t> bytes) {
  ResParseResult result;
  size_t pos = 0;
  bool first = true;
  auto fail = [&](const std::string& why) {
    result.entries.clear();
    result.error = why + " at offset " + std::to_string(pos);
    return result;
  };
  while (pos < bytes.size()) {
    Cursor head(bytes, pos, bytes.size());
    uint32_t data_size = 0, header_size = 0;
    if (!head.U32(data_size) || !head.U32(header_size)) return fail("truncated entry header");
    // The fixed part alone is 8 + 2 * 4 (shortest type and name) + 16 bytes.
    if (header_size < 32 || header_size % 4 != 0 || header_size > bytes.size() - pos)
      return fail("bad header size");
    // header_size has already been checked to fit, so this subtraction cannot wrap.
    if (data_size > bytes.size() - pos - header_size) return fail("data runs past the end");
    const size_t header_end = pos + header_size;
    // Starts past the two size words and may not read beyond this entry's header.
    Cursor h(bytes, pos + 8, header_end);
    ResEntry e;
    uint32_t data_version = 0, version = 0, characteristics = 0;
    if (!h.Id(e.type) || !h.Id(e.name) || !h.Align(pos) || !h.U32(data_version) ||
        !h.U16(e.memory_flags) || !h.U16(e.language) || !h.U32(version) || !h.U32(characteristics))
      return fail("malformed entry header");
    const size_t data_begin = header_end;
    e.data = bytes.subspan(data_begin, data_size);
    // Only a first entry with no data and numeric type 0 counts as the marker.
    const bool empty_marker = first && data_size == 0 && std::holds_alternative<uint16_t>(e.type) &&
                              std::get<uint16_t>(e.type) == 0;
    if (first && !empty_marker) return fail("missing leading empty entry");
    if (!empty_marker) result.entries.push_back(std::move(e));
    first = false;
    // The next entry starts at the next 4-byte boundary after the data (the last one may
    // end the file without padding).
    size_t next = data_begin + data_size;
    const size_t pad = (4 - next % 4) % 4;
    // Padding that would run past the end jumps to the end, which ends the loop. For example, with
    // next 45 and a size of 46, the pad of 3 exceeds the 1 byte left, so pos becomes 46.
    next = (bytes.size() - next < pad) ? bytes.size() : next + pad;
    pos = next;
  }
  // Reached only for an empty buffer, where the loop never ran.
  if (first) return fail("empty file");
  return result;
}

}  // namespace zev::resources
