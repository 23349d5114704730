// Any five adjustment values on any raster: the adjustment must end, step by step, as a row
// map over the whole raster, and streamed row by row through its window, with one result.
// Input: columns, rows (one byte each), five 32-bit values, then optionally a picture of an
// accepted format (up to 200 x 200) that replaces the generated raster.
#include <cstdint>
#include <cstring>
#include <opencv2/core.hpp>

#include "adjust.h"
#include "decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grapheltor;
  if (size < 2 + 5 * 4) return 0;
  int cols = 1 + data[0] % 200, rows = 1 + data[1] % 200;
  std::int32_t v[5];
  std::memcpy(v, data + 2, sizeof v);
  const AdjustmentParameters a{v[0], v[1], v[2], v[3], v[4]};
  cv::Mat r;
  const std::uint8_t* picture = data + 22;
  const std::size_t pictureSize = size - 22;
  MemorySource header(picture, pictureSize);
  const ImageHeader h = ReadImageHeader(header);
  if (h.format != ImageFormat::kUnknown && h.width <= 200 && h.height <= 200) {
    DecodeGrayBytes(picture, pictureSize, r);
    if (!r.empty()) {
      cols = r.cols;
      rows = r.rows;
    }
  }
  if (r.empty()) {
    r.create(rows, cols, CV_8UC1);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) r.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(x * 7 + y * 13);
  }
  cv::Mat ref = r.clone();
  AdjustRasterReference(ref, a, false, false);
  const AdjustmentMap map(cols, rows, a, false);
  cv::Mat whole(rows, cols, CV_8UC1), streamed(rows, cols, CV_8UC1);
  for (int y = 0; y < rows; ++y) map.Row(r, y, whole.ptr<std::uint8_t>(y));
  StreamedAdjustment stream(map, cols, rows, [&](int y) { return streamed.ptr<std::uint8_t>(y); });
  for (int y = 0; y < rows; ++y) std::memcpy(stream.Produce(y), r.ptr<std::uint8_t>(y), static_cast<std::size_t>(cols));
  stream.Finish();
  if (ref.size() != whole.size() || cv::countNonZero(ref != whole) != 0) __builtin_trap();
  if (cv::countNonZero(whole != streamed) != 0) __builtin_trap();
  return 0;
}
