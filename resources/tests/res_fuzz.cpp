// Any byte string given to the .res reader, the string table builder and the template
// readers: no read outside the buffer, no crash, and a table that builds answers every id
// consistently.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zev/resources/res_image.h"
#include "zev/resources/strings.h"
#include "zev/resources/templates.h"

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
  // The same bytes read as a single template of either kind, and as a whole module.
  (void)zev::resources::ParseDialogTemplate(bytes);
  (void)zev::resources::ParseMenuTemplate(bytes);
  if (const auto image = zev::resources::ResImage::FromStatic(bytes)) {
    for (const auto& e : image->entries()) {
      const auto* type = std::get_if<uint16_t>(&e.type);
      const auto* name = std::get_if<uint16_t>(&e.name);
      if (!type || !name) continue;
      (void)image->Dialog(*name);
      (void)image->Menu(*name);
      (void)image->HasIcon(*name);
      (void)image->Bitmap(*name);
    }
  }
  return 0;
}
