#include "whole_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace grapheltor {

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  // A name no other writer picks at the same time: the clock's ticks and a counter.
  static unsigned counter = 0;
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string temp = path + "." + std::to_string(ticks) + "-" + std::to_string(++counter) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

}  // namespace grapheltor
