/*
 * Builds a complete 8-bit gray BMP file in one malloc'd block. AllocateBitmap writes the 1078-byte
 * header (file header, 40-byte info header, 256-entry palette) and zeroes each row's padding, or
 * returns a `reuse` block whose recorded width, height and size match. MakeBitmap then fills the
 * pixel rows from a single-channel matrix. Header fields are written little-endian by the two
 * helpers.
 */
#include "bitmap.h"

#include <cstring>
#include <opencv2/core.hpp>

namespace grapheltor {
namespace {
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

BitmapPtr AllocateBitmap(int width, int height, BitmapPtr reuse) {
  if (width <= 0 || height <= 0) return nullptr;
  const std::uint64_t stride = BmpStride(width);
  const std::uint64_t total = kBmpHeaderSize + stride * static_cast<std::uint64_t>(height);
  // The BMP size field at offset 2 is 32 bits, so larger files are refused rather than truncated.
  if (total > 0xFFFFFFFFu) return nullptr;
  if (reuse) {
    // The same dimensions give the same headers, palette and zero padding.
    const std::uint8_t* p = reuse.get();
    const auto get32 = [p](int at) {
      return std::uint32_t{p[at]} | std::uint32_t{p[at + 1]} << 8 | std::uint32_t{p[at + 2]} << 16 |
             std::uint32_t{p[at + 3]} << 24;
    };
    // Offsets 18, 22 and 2 hold width, height and file size; when all three match, the headers,
    // palette and padding already written are the same and can stay.
    if (get32(18) == static_cast<std::uint32_t>(width) && get32(22) == static_cast<std::uint32_t>(height) &&
        get32(2) == total)
      return reuse;
    reuse.reset();
  }
  BitmapPtr bmp(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(total))));
  if (!bmp) return nullptr;
  std::uint8_t* p = bmp.get();
  std::memset(p, 0, kBmpHeaderSize);
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<std::uint32_t>(total));
  Put32(p + 10, kBmpHeaderSize);
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<std::uint32_t>(width));
  Put32(p + 22, static_cast<std::uint32_t>(height));
  Put16(p + 26, 1);
  Put16(p + 28, 8);
  // Entry i is the gray (i, i, i), so a pixel byte is its own gray level.
  for (int i = 0; i < 256; ++i) {
    std::uint8_t* e = p + 54 + 4 * i;
    e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
    e[3] = 0;
  }
  // For width 5 the stride is 8, so three padding bytes per row are zeroed.
  if (stride != static_cast<std::uint64_t>(width)) {
    for (int y = 0; y < height; ++y)
      std::memset(p + kBmpHeaderSize + y * stride + width, 0, stride - width);
  }
  return bmp;
}

BitmapPtr MakeBitmap(const cv::Mat& image, BitmapPtr reuse) {
  if (image.empty() || image.type() != CV_8UC1) return nullptr;
  BitmapPtr bmp = AllocateBitmap(image.cols, image.rows, std::move(reuse));
  if (!bmp) return nullptr;
  const std::size_t stride = BmpStride(image.cols);
  std::uint8_t* pixels = bmp.get() + kBmpHeaderSize;
  // BMP stores rows bottom-up: image row 0 goes to the last file row.
  for (int y = 0; y < image.rows; ++y)
    std::memcpy(pixels + static_cast<std::size_t>(image.rows - 1 - y) * stride, image.ptr(y),
                static_cast<std::size_t>(image.cols));
  return bmp;
}

}  // namespace grapheltor
