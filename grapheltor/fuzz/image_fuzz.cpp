// Any bytes as a picture (ReadImageBytes) and as a bitmap file handed to Labeling (its size
// field set to the bytes' real length, as the interface requires of callers). Every picture is
// planned for A4; small ones of extreme shape (1 x 4096 ...) are brought there.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "converter.h"
#include "grapheltor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  void* h = nullptr;
  OpenConverterUI(&h);
  if (ReadImageBytes(h, reinterpret_cast<const char*>(data), static_cast<int>(size)) == 0) {
    void* bmp = nullptr;
    GetSrcBitmap(h, &bmp);
    GetBinBitmap(h, 10, 200, &bmp);
    using namespace grapheltor;
    const cv::Mat& source = static_cast<LibOpenCV*>(h)->source_;
    A4Plan plan;
    if (!PlanA4(source.cols, source.rows, plan)) __builtin_trap();
    if (source.total() <= 4096 && plan.used < std::max(source.cols, source.rows)) {
      const cv::Mat page = FitToA4(source);
      if (page.size() != (plan.portrait ? cv::Size(kA4Short, kA4Long) : cv::Size(kA4Long, kA4Short)))
        __builtin_trap();
    }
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
