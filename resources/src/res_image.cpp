/*
 * Wraps a .res image for lookups. Each factory runs Init, which parses the resource entries and
 * builds the string table from the same bytes, and returns an image only when both succeed.
 * Lookups go through Find, a linear scan by numeric type and id. Dialog and Menu pass the found
 * entry's data to the template parsers, while HasIcon and Bitmap read their small headers directly
 * through Le.
 */
#include "zev/resources/res_image.h"

namespace zev::resources {
namespace {

// Reads `bytes` bytes at `at` as a little-endian number, shifting in from the highest byte down,
// so {0x34, 0x12} gives 0x1234. It does no bounds check, so each caller checks the data size
// first.
uint32_t Le(std::span<const uint8_t> d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | d[at + static_cast<size_t>(i)];
  return v;
}

}  // namespace

std::shared_ptr<const ResImage> ResImage::FromBytes(std::vector<uint8_t> bytes, std::string* error) {
  auto image = std::make_shared<ResImage>();
  // The bytes are moved into owned_ before Init, so the span Init parses is storage the image
  // itself keeps alive.
  image->owned_ = std::move(bytes);
  if (!image->Init(image->owned_, error)) return nullptr;
  return image;
}

std::shared_ptr<const ResImage> ResImage::FromStatic(std::span<const uint8_t> bytes, std::string* error) {
  auto image = std::make_shared<ResImage>();
  if (!image->Init(bytes, error)) return nullptr;
  return image;
}

bool ResImage::Init(std::span<const uint8_t> bytes, std::string* error) {
  ResParseResult parsed = ParseRes(bytes);
  if (!parsed.ok()) {
    if (error) *error = parsed.error;
    return false;
  }
  // The string table is built with no language choice, so an image holding one string block in two
  // languages fails here even though ParseRes accepted it.
  auto table = StringTable::FromRes(bytes, std::nullopt, error);
  if (!table) return false;
  entries_ = std::move(parsed.entries);
  strings_ = std::move(*table);
  return true;
}

// Entries with a text type or a text name never match. Among duplicates the first in file order
// wins, whatever its language.
const ResEntry* ResImage::Find(uint16_t type, uint16_t id) const {
  for (const ResEntry& e : entries_) {
    const auto* t = std::get_if<uint16_t>(&e.type);
    const auto* n = std::get_if<uint16_t>(&e.name);
    if (t && n && *t == type && *n == id) return &e;
  }
  return nullptr;
}

std::optional<DialogTemplate> ResImage::Dialog(uint16_t id, std::string* error) const {
  const ResEntry* e = Find(kTypeDialog, id);
  if (!e) {
    if (error) *error = "no dialog " + std::to_string(id);
    return std::nullopt;
  }
  return ParseDialogTemplate(e->data, error);
}

std::optional<MenuTemplate> ResImage::Menu(uint16_t id, std::string* error) const {
  const ResEntry* e = Find(kTypeMenu, id);
  if (!e) {
    if (error) *error = "no menu " + std::to_string(id);
    return std::nullopt;
  }
  return ParseMenuTemplate(e->data, error);
}

bool ResImage::HasIcon(uint16_t id) const {
  // GRPICONDIR: reserved, type 1, count, then 14-byte entries ending in the image's number.
  const ResEntry* e = Find(kTypeGroupIcon, id);
  if (!e || e->data.size() < 6 || Le(e->data, 2, 2) != 1) return false;
  const size_t count = Le(e->data, 4, 2);
  // Each listed image must exist as its own icon entry. For count 2 the data needs 6 + 28 = 34
  // bytes, and the second image number sits at 6 + 14 + 12 = 32.
  if (count == 0 || e->data.size() < 6 + 14 * count) return false;
  for (size_t i = 0; i < count; ++i) {
    const auto image = static_cast<uint16_t>(Le(e->data, 6 + 14 * i + 12, 2));
    if (!Find(kTypeIcon, image)) return false;
  }
  return true;
}

std::optional<BitmapInfo> ResImage::Bitmap(uint16_t id) const {
  // A BITMAPINFOHEADER opens the data (the file header is not stored).
  const ResEntry* e = Find(kTypeBitmap, id);
  // The header's own size field must be at least 40. Width is read at offset 4, height at 8 and
  // the bit count at 14, all within the 40 bytes checked.
  if (!e || e->data.size() < 40 || Le(e->data, 0, 4) < 40) return std::nullopt;
  BitmapInfo info;
  info.width = static_cast<int32_t>(Le(e->data, 4, 4));
  info.height = static_cast<int32_t>(Le(e->data, 8, 4));
  info.bit_count = static_cast<uint16_t>(Le(e->data, 14, 2));
  return info;
}

}  // namespace zev::resources
