// Any five adjustment values on any raster size: the adjustment must end, in both the
// step-by-step and the row-map form, with the same result.
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>

#include "adjust.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grapheltor;
  if (size < 2 + 5 * 4) return 0;
  const int cols = 1 + data[0] % 200, rows = 1 + data[1] % 200;
  std::int32_t v[5];
  std::memcpy(v, data + 2, sizeof v);
  const AdjustmentParameters a{v[0], v[1], v[2], v[3], v[4]};
  cv::Mat r(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) r.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(x * 7 + y * 13);
  cv::Mat ref = r.clone();
  AdjustRasterReference(ref, a, false, false);
  const AdjustmentMap map(cols, rows, a, false);
  cv::Mat fast(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) map.Row(r, y, fast.ptr<std::uint8_t>(y));
  if (ref.size() != fast.size() || cv::countNonZero(ref != fast) != 0) __builtin_trap();
  return 0;
}
