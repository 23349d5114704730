// Any bytes as a picture (ReadImageBytes) and as a bitmap file handed to Labeling (its size
// field set to the bytes' real length, as the interface requires of callers).
#include <cstdint>
#include <cstring>
#include <vector>

#include "grapheltor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  void* h = nullptr;
  OpenConverterUI(&h);
  if (ReadImageBytes(h, reinterpret_cast<const char*>(data), static_cast<int>(size)) == 0) {
    void* bmp = nullptr;
    GetSrcBitmap(h, &bmp);
    GetBinBitmap(h, 10, 200, &bmp);
  }
  std::vector<std::uint8_t> file(data, data + size);
  if (file.size() >= 6) {
    const auto n = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<std::uint8_t>(n >> (8 * i));
    Labeling(h, file.data());
  }
  CloseConverter(&h);
  return 0;
}
