// ReadImageDC: what a device context shows, copied into a 32-bit DIB section and handed to
// ReadImageBytes as an uncompressed BMP file in memory.
#ifdef _WIN32
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "grapheltor.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The GDI objects of one capture, released in the order GDI needs: the section is selected out of
// the memory context before either is deleted, so neither stays behind.
struct Capture {
  HDC memory = nullptr;
  HBITMAP section = nullptr;
  HGDIOBJ previous = nullptr;
  ~Capture() {
    if (memory && previous) SelectObject(memory, previous);
    if (section) DeleteObject(section);
    if (memory) DeleteDC(memory);
  }
};

// Copies width x height pixels from (0, 0) of dc behind the headers of file; false when GDI
// refuses any step.
bool CopyPixels(HDC dc, int width, int height, std::vector<std::uint8_t>& file) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = kInfoHeaderSize;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // positive: rows bottom-up, as the BMP file stores them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;

  Capture c;
  c.memory = CreateCompatibleDC(dc);
  if (!c.memory) return false;
  void* bits = nullptr;
  c.section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!c.section || !bits) return false;
  c.previous = SelectObject(c.memory, c.section);
  if (!c.previous || c.previous == HGDI_ERROR) {
    c.previous = nullptr;
    return false;
  }
  // A copy that GDI refused would be an all-black picture reported as a success.
  if (!BitBlt(c.memory, 0, 0, width, height, dc, 0, 0, SRCCOPY)) return false;
  GdiFlush();
  std::memcpy(file.data() + kHeadersSize, bits, file.size() - kHeadersSize);
  return true;
}

}  // namespace

extern "C" GRAPHELTOR_API int GRAPHELTOR_CALL ReadImageDC(void* handle, HDC dc, int width,
                                                          int height) {
  if (!handle) return GRAPHELTOR_STATUS_INVALID_HANDLE_VALUE;
  // The whole file must fit the int length that ReadImageBytes takes.
  const long long pixels = static_cast<long long>(width) * height * 4;
  if (width <= 0 || height <= 0 || pixels > INT_MAX - static_cast<long long>(kHeadersSize))
    return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  try {
    std::vector<std::uint8_t> file(kHeadersSize + static_cast<std::size_t>(pixels), 0);
    std::uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<std::uint32_t>(file.size()));
    Put32(p + 10, kHeadersSize);
    Put32(p + 14, kInfoHeaderSize);
    Put32(p + 18, static_cast<std::uint32_t>(width));
    Put32(p + 22, static_cast<std::uint32_t>(height));
    Put16(p + 26, 1);
    Put16(p + 28, 32);
    if (!CopyPixels(dc, width, height, file)) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
    return ReadImageBytes(handle, reinterpret_cast<const char*>(file.data()),
                          static_cast<int>(file.size()));
  } catch (const std::bad_alloc&) {
    return GRAPHELTOR_STATUS_ERROR;
  }
}

#endif
