// The resources of one module (a program's own, or a resource library), read from its
// compiled .res image: strings, dialog and menu templates, icons and bitmaps by number.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zev/resources/res_file.h"
#include "zev/resources/strings.h"
#include "zev/resources/templates.h"

namespace zev::resources {

struct BitmapInfo {
  int32_t width = 0;
  int32_t height = 0;  // negative for a top-down bitmap
  uint16_t bit_count = 0;
};

// Off Windows, what the module handle of a library with resources of its own points to (a
// plug-in whose pages another program's sheet builds from the library's templates), as a
// Windows module handle leads to the module's resource section.
struct ModuleImage {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  std::span<const uint8_t> span() const { return {bytes, size}; }
};

class ResImage {
 public:
  // Parses a copy of `bytes`; null with `error` set when the image or its string table is
  // damaged.
  static std::shared_ptr<const ResImage> FromBytes(std::vector<uint8_t> bytes,
                                                   std::string* error = nullptr);
  // Parses bytes that outlive the result (data compiled into the program).
  static std::shared_ptr<const ResImage> FromStatic(std::span<const uint8_t> bytes,
                                                    std::string* error = nullptr);

  // The entry of type/number; a module carries one language, the first match is taken.
  const ResEntry* Find(uint16_t type, uint16_t id) const;
  std::optional<std::u16string> LoadString(uint32_t id, size_t capacity = kStringBufferChars) const {
    return strings_.Load(id, capacity);
  }
  std::optional<DialogTemplate> Dialog(uint16_t id, std::string* error = nullptr) const;
  std::optional<MenuTemplate> Menu(uint16_t id, std::string* error = nullptr) const;
  // A group icon whose every image is present.
  bool HasIcon(uint16_t id) const;
  std::optional<BitmapInfo> Bitmap(uint16_t id) const;

  const StringTable& strings() const { return strings_; }
  const std::vector<ResEntry>& entries() const { return entries_; }

 private:
  bool Init(std::span<const uint8_t> bytes, std::string* error);

  std::vector<uint8_t> owned_;
  std::vector<ResEntry> entries_;
  StringTable strings_;
};

}  // namespace zev::resources
