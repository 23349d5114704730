/*
 * Resource objects are never loaded on Windows: the call returns no value and, if asked, an error
 * text.
 */
#include "zev/platform/resource_library.h"

namespace zev::platform {

std::optional<std::span<const uint8_t>> LoadResourceObject(std::u16string_view, std::string* error) {
  if (error) *error = "resource libraries are DLLs here; the window system loads them";
  return std::nullopt;
}

}  // namespace zev::platform
