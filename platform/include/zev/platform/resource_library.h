// Resource-only libraries off Windows: a shared object that carries a compiled resource
// image (.res) as data under one symbol and no code. Opened with the system's loader from a
// full path, the same way a program loads its resource DLL on Windows.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zev::platform {

// The data symbols every resource object exports.
inline constexpr char kResourceImageSymbol[] = "zev_resource_image";
inline constexpr char kResourceImageSizeSymbol[] = "zev_resource_image_size";

// The resource image of the object at `path`; it stays loaded for the life of the process.
// nullopt (and `error` set) when it cannot be opened or carries no image; always on Windows,
// where resource libraries are DLLs that the window system reads itself.
std::optional<std::span<const uint8_t>> LoadResourceObject(std::u16string_view path,
                                                           std::string* error = nullptr);

}  // namespace zev::platform
