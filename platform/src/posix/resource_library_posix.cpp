#include <dlfcn.h>

#include "zev/platform/resource_library.h"
#include "zev/platform/text.h"

namespace zev::platform {

std::optional<std::span<const uint8_t>> LoadResourceObject(std::u16string_view path, std::string* error) {
  const std::string file = Utf16ToUtf8(path);
  // RTLD_LOCAL: the objects all export the same symbol names, and each is asked by handle.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    if (error) *error = dlerror();
    return std::nullopt;
  }
  const auto* image = static_cast<const uint8_t*>(dlsym(handle, kResourceImageSymbol));
  const auto* size = static_cast<const size_t*>(dlsym(handle, kResourceImageSizeSymbol));
  if (!image || !size) {
    if (error) *error = file + " carries no resource image";
    dlclose(handle);
    return std::nullopt;
  }
  return std::span<const uint8_t>(image, *size);
}

}  // namespace zev::platform
