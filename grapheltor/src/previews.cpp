// Preview operations of interactive converters.
#include <cstdlib>
#include <opencv2/core.hpp>

#include "converter.h"
#include "decode.h"
#include "grapheltor.h"

namespace grapheltor {

// The previous bitmap is dropped first, so on failure *bitmap stays null and nothing is held. On
// success the pointer stays owned here until the next call.
int LibOpenCVEx::SrcBitmap(void** bitmap) {
  *bitmap = nullptr;
  srcBitmap_.reset();
  if (source_.empty()) return GRAPHELTOR_STATUS_ERROR;
  srcBitmap_ = MakeBitmap(source_);
  if (!srcBitmap_) return GRAPHELTOR_STATUS_ERROR;
  *bitmap = srcBitmap_.get();
  return GRAPHELTOR_STATUS_SUCCESS;
}

int LibOpenCVEx::BinBitmap(int lower, int upper, void** bitmap) {
  *bitmap = nullptr;
  binBitmap_.reset();
  if (source_.empty()) return GRAPHELTOR_STATUS_ERROR;
  cv::Mat mask = RangeMask(source_, lower, upper);
  // The mask is inverted before it becomes a bitmap, so marked and unmarked pixels swap values.
  cv::bitwise_not(mask, mask);
  binBitmap_ = MakeBitmap(mask);
  if (!binBitmap_) return GRAPHELTOR_STATUS_ERROR;
  *bitmap = binBitmap_.get();
  return GRAPHELTOR_STATUS_SUCCESS;
}

int LibOpenCVEx::PixelHistogram(int** histogram, int* count) {
  histogram_.reset();
  *count = 0;
  *histogram = nullptr;
  if (source_.empty()) return GRAPHELTOR_STATUS_ERROR;
  // calloc starts every count at zero, with one count for each byte value of the 8-bit source.
  histogram_.reset(static_cast<std::int32_t*>(std::calloc(256, sizeof(std::int32_t))));
  if (!histogram_) return GRAPHELTOR_STATUS_ERROR;
  std::int32_t* h = histogram_.get();
  for (int y = 0; y < source_.rows; ++y) {
    const std::uint8_t* p = source_.ptr<std::uint8_t>(y);
    for (int x = 0; x < source_.cols; ++x) ++h[p[x]];
  }
  *count = 256;
  *histogram = h;
  return GRAPHELTOR_STATUS_SUCCESS;
}

int LibOpenCVEx::Label(const void* bitmapFile) {
  labelling_.release();
  // Only the headers' own size field tells how long the file is; a file too short to hold
  // them cannot be a bitmap and is not read further.
  if (!bitmapFile) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  const auto* p = static_cast<const std::uint8_t*>(bitmapFile);
  // The total file size, little-endian in bytes 2..5. 54 is the 14-byte file header plus the
  // 40-byte info header.
  const std::uint32_t size = std::uint32_t{p[2]} | std::uint32_t{p[3]} << 8 |
                             std::uint32_t{p[4]} << 16 | std::uint32_t{p[5]} << 24;
  if (size < 54) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  cv::Mat decoded;
  if (DecodeGrayBytes(p, size, decoded) != GRAPHELTOR_STATUS_SUCCESS) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  // The decoded picture is stored inverted. On any failure labelling_ stays empty after the
  // release above.
  cv::bitwise_not(decoded, labelling_);
  return GRAPHELTOR_STATUS_SUCCESS;
}

}  // namespace grapheltor
