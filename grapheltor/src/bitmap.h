// BitmapBuffer: a complete 8-bit gray BMP file in one block from the general heap.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace cv {
class Mat;
}

namespace grapheltor {

inline constexpr std::uint32_t kBmpHeaderSize = 1078;  // file + info header + 256-entry palette

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using BitmapPtr = std::unique_ptr<std::uint8_t, FreeDeleter>;

inline std::size_t BmpStride(int width) { return (static_cast<std::size_t>(width) + 3) & ~std::size_t{3}; }

// Allocates the file for a width x height image with headers and palette written and the
// padding bytes zeroed; null when the size does not fit the 32-bit size field or memory ran out.
// A file of the same size given as `reuse` is taken instead of a new block (the bytes of a
// fresh block cost a page fault each on first touch); any other is freed.
BitmapPtr AllocateBitmap(int width, int height, BitmapPtr reuse = nullptr);
// The BMP file of an 8-bit single-channel image; null on failure.
BitmapPtr MakeBitmap(const cv::Mat& image, BitmapPtr reuse = nullptr);

}  // namespace grapheltor
