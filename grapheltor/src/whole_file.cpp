#include "whole_file.h"

#include <atomic>
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace grapheltor {

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  // A name no other writer picks at the same time: this process's id and a counter.
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(::getpid());
#endif
  const std::string temp = path + "." + std::to_string(process) + "-" + std::to_string(++counter) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // The narrow names are in the code page the library opens files with; the C runtime's rename
  // does not replace an existing file on Windows, MoveFileExA does.
#ifdef _WIN32
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
#endif
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace grapheltor
