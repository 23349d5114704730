// Files written whole or not at all: a write cut short (disk full, a file-size limit) must
// neither leave a truncated file nor destroy the good one that was there.
#pragma once
#include <cstddef>
#include <string>

namespace grapheltor {

// Writes `size` bytes to a temporary file in the same folder as `path`, then renames it over
// `path`. On any failure the temporary file is removed, `path` is as it was, and the result is
// false.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace grapheltor
