// Any byte string given to the .res reader and the string table builder: no read outside
// the buffer, no crash, and a table that builds answers every id consistently.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zev/resources/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const zev::resources::ResParseResult parsed = zev::resources::ParseRes(bytes);
  for (const auto& e : parsed.entries) {
    if (e.data.data() < data || e.data.data() + e.data.size() > data + size) __builtin_trap();
  }
  const auto table = zev::resources::StringTable::FromRes(bytes);
  if (table) {
    for (const auto& [id, text] : table->all()) {
      const auto loaded = table->Load(id, text.size() + 1);
      if (!loaded || *loaded != text || text.empty()) __builtin_trap();
    }
  }
  return 0;
}
