/*
 * Recognises picture formats by their signature and reads the width and height their headers
 * declare through ByteSource, a random-access reader over a file or a memory block, before any
 * bytes reach OpenCV. ReadImageHeader picks a parser from the first twelve bytes; each parser
 * gives an empty header on a short read or a zero size. Decodable then requires a known format and
 * a pixel count within kMaxImagePixels. DecodeGrayFile and DecodeGrayBytes decode only after that
 * check, and Decoded turns decoder exceptions and empty results into
 * GRAPHELTOR_STATUS_READIMAGE_ERROR.
 */
#include "decode.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <opencv2/imgcodecs.hpp>

#include "grapheltor.h"

namespace grapheltor {
namespace {

class FileSource : public ByteSource {
 public:
  // f_ stays null when the file cannot be opened; IsOpen reports it and Read then returns false.
  explicit FileSource(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
  ~FileSource() override {
    if (f_) std::fclose(f_);
  }
  bool IsOpen() const { return f_ != nullptr; }
  bool Read(std::uint64_t offset, void* out, std::size_t n) override {
    // fseek takes a long, so offsets beyond LONG_MAX are refused rather than wrapped.
    if (!f_ || offset > static_cast<std::uint64_t>(LONG_MAX)) return false;
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    // A short read counts as failure, as ByteSource requires.
    return std::fread(out, 1, n, f_) == n;
  }

 private:
  std::FILE* f_;
};

// Space, plus tab through carriage return (tab, LF, VT, FF, CR).
bool Space(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Example: bytes 0x01 0x02 give 0x0102, that is 258.
std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p + 2) << 16 | Le16(p); }
std::uint32_t Le24(const std::uint8_t* p) { return std::uint32_t{p[2]} << 16 | Le16(p); }

// A zero width or height yields kUnknown, so Decodable refuses it and never divides by a zero
// height.
ImageHeader Sized(ImageFormat f, std::uint64_t w, std::uint64_t h) {
  if (w == 0 || h == 0) return {};
  return {f, w, h};
}

ImageHeader Png(ByteSource& b) {
  std::uint8_t h[24];
  // PNG: an 8-byte signature, then the first chunk's 4-byte length, "IHDR" at 12, and the
  // big-endian width at 16 and height at 20.
  if (!b.Read(0, h, sizeof h) || std::memcmp(h + 12, "IHDR", 4) != 0) return {};
  return Sized(ImageFormat::kPng, Be32(h + 16), Be32(h + 20));
}

// The frame header (SOFn) gives the size; it comes after any number of other segments.
ImageHeader Jpeg(ByteSource& b) {
  // Starts past the 2-byte SOI marker. The segment cap bounds the walk on damaged data.
  std::uint64_t pos = 2;
  for (int segments = 0; segments < 65536; ++segments) {
    std::uint8_t m[2];
    if (!b.Read(pos, m, 2) || m[0] != 0xFF) return {};
    pos += 2;
    while (m[1] == 0xFF) {  // fill bytes
      if (!b.Read(pos, m + 1, 1)) return {};
      ++pos;
    }
    const std::uint8_t marker = m[1];
    // TEM, RSTn and SOI carry no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return {};  // image data before any frame header
    std::uint8_t len[2];
    // The length counts its own two bytes, so a value below 2 is invalid. Requiring at least 2
    // also makes every step forward move pos.
    if (!b.Read(pos, len, 2) || Be16(len) < 2) return {};
    // C0 to CF are frame headers, except C4 (DHT), C8 (JPG) and CC (DAC).
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      std::uint8_t f[7];
      // The frame header holds length (2), precision (1), height (2) at 3, and width (2) at 5.
      if (!b.Read(pos, f, sizeof f)) return {};
      return Sized(ImageFormat::kJpeg, Be16(f + 5), Be16(f + 3));
    }
    pos += Be16(len);
  }
  return {};
}

ImageHeader Bmp(ByteSource& b) {
  std::uint8_t h[26];
  // The 14-byte file header is followed by the DIB header, whose own size sits at 14.
  if (!b.Read(0, h, 18)) return {};
  // A DIB size of 12 marks the core header with 16-bit width and height.
  if (Le32(h + 14) == 12) {  // OS/2 core header: 16-bit sizes
    if (!b.Read(18, h + 18, 4)) return {};
    return Sized(ImageFormat::kBmp, Le16(h + 18), Le16(h + 20));
  }
  if (!b.Read(18, h + 18, 8)) return {};
  const auto w = static_cast<std::int32_t>(Le32(h + 18));
  const auto rows = static_cast<std::int32_t>(Le32(h + 22));  // negative: stored top-down
  if (w <= 0) return {};
  return Sized(ImageFormat::kBmp, static_cast<std::uint64_t>(w),
               static_cast<std::uint64_t>(rows < 0 ? -std::int64_t{rows} : std::int64_t{rows}));
}

// ImageWidth and ImageLength of the first image directory.
ImageHeader Tiff(ByteSource& b, bool little) {
  const auto u16 = [&](const std::uint8_t* p) { return little ? Le16(p) : Be16(p); };
  const auto u32 = [&](const std::uint8_t* p) { return little ? Le32(p) : Be32(p); };
  std::uint8_t h[8];
  if (!b.Read(0, h, sizeof h)) return {};
  // The offset of the first IFD sits at byte 4.
  const std::uint64_t ifd = u32(h + 4);
  std::uint8_t c[2];
  if (!b.Read(ifd, c, 2)) return {};
  std::uint64_t w = 0, rows = 0;
  for (std::uint32_t i = 0, n = u16(c); i < n; ++i) {
    std::uint8_t e[12];
    // Each directory entry is 12 bytes, following the 2-byte entry count.
    if (!b.Read(ifd + 2 + 12 * std::uint64_t{i}, e, sizeof e)) return {};
    const std::uint32_t tag = u16(e), type = u16(e + 2);
    if (tag != 256 && tag != 257) continue;
    // Type 3 is SHORT and type 4 is LONG. Any other type gives 0, which Sized refuses. A later
    // entry for the same tag overwrites an earlier one.
    const std::uint64_t v = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
    (tag == 256 ? w : rows) = v;
  }
  return Sized(ImageFormat::kTiff, w, rows);
}

// "P1" to "P6", then width and height as decimal numbers between white space and comments.
ImageHeader Pnm(ByteSource& b) {
  // Parsing starts past the "Pn" magic. The 65536-byte cap bounds the scan through white space and
  // comments.
  std::uint64_t pos = 2;
  std::uint64_t values[2];
  for (std::uint64_t& v : values) {
    std::uint8_t ch;
    for (;;) {
      if (pos > 65536 || !b.Read(pos, &ch, 1)) return {};
      if (ch == '#') {
        while (ch != '\n' && ch != '\r') {
          if (++pos > 65536 || !b.Read(pos, &ch, 1)) return {};
        }
      } else if (!Space(ch)) {
        break;
      }
      ++pos;
    }
    if (ch < '0' || ch > '9') return {};
    v = 0;
    while (ch >= '0' && ch <= '9') {
      v = v * 10 + (ch - '0');
      // Values are limited to 32 bits, so v * 10 cannot overflow.
      if (v > 0xFFFFFFFFu) return {};
      // A digit must be followed by another byte, so a file ending right after the height is
      // refused.
      if (!b.Read(++pos, &ch, 1)) return {};
    }
  }
  return Sized(ImageFormat::kPnm, values[0], values[1]);
}

ImageHeader Webp(ByteSource& b) {
  std::uint8_t h[30];
  if (!b.Read(0, h, sizeof h)) return {};
  if (std::memcmp(h + 12, "VP8 ", 4) == 0) {
    // Lossy VP8: the start code 9D 01 2A is at 23, and each 14-bit size has its two scale bits
    // masked off.
    if (h[23] != 0x9D || h[24] != 0x01 || h[25] != 0x2A) return {};
    return Sized(ImageFormat::kWebp, Le16(h + 26) & 0x3FFF, Le16(h + 28) & 0x3FFF);
  }
  if (std::memcmp(h + 12, "VP8L", 4) == 0) {
    if (h[20] != 0x2F) return {};
    const std::uint32_t bits = Le32(h + 21);
    // VP8L stores width−1 and height−1 in 14 bits each. Example: a low field of 99 gives a width
    // of 100.
    return Sized(ImageFormat::kWebp, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
  }
  if (std::memcmp(h + 12, "VP8X", 4) == 0)
    return Sized(ImageFormat::kWebp, std::uint64_t{Le24(h + 24)} + 1, std::uint64_t{Le24(h + 27)} + 1);
  return {};
}

template <class Decode>
int Decoded(cv::Mat& out, Decode&& decode) {
  try {
    out = decode();
  } catch (const cv::Exception&) {
    // The decoder refused the data (beyond its own limits, or damaged): a damaged picture.
    out.release();
  } catch (const std::bad_alloc&) {
    out.release();
  }
  // A decoder that returns no image without throwing is also an error.
  return out.empty() ? GRAPHELTOR_STATUS_READIMAGE_ERROR : GRAPHELTOR_STATUS_SUCCESS;
}

}  // namespace

bool MemorySource::Read(std::uint64_t offset, void* out, std::size_t n) {
  // Comparing n with n_ − offset only after checking offset <= n_ avoids overflow in offset + n.
  if (offset > n_ || n > n_ - offset) return false;
  std::memcpy(out, data_ + offset, n);
  return true;
}

bool Decodable(ByteSource& b) {
  const ImageHeader h = ReadImageHeader(b);
  // The division form avoids overflowing width × height. For a known format the height is
  // non-zero, and for kUnknown the && stops before dividing.
  return h.format != ImageFormat::kUnknown && h.width <= kMaxImagePixels / h.height;
}

ImageHeader ReadImageHeader(ByteSource& b) {
  std::uint8_t s[12] = {};
  // Fewer than three bytes cannot match any signature.
  if (!b.Read(0, s, 3)) return {};
  b.Read(0, s, sizeof s);  // shorter files keep zeros beyond their end
  if (std::memcmp(s, "\x89PNG\r\n\x1a\n", 8) == 0) return Png(b);
  if (s[0] == 0xFF && s[1] == 0xD8 && s[2] == 0xFF) return Jpeg(b);
  if (s[0] == 'B' && s[1] == 'M') return Bmp(b);
  if (std::memcmp(s, "II*\0", 4) == 0) return Tiff(b, true);
  if (std::memcmp(s, "MM\0*", 4) == 0) return Tiff(b, false);
  // PNM requires white space right after its magic.
  if (s[0] == 'P' && s[1] >= '1' && s[1] <= '6' && Space(s[2])) return Pnm(b);
  if (std::memcmp(s, "RIFF", 4) == 0 && std::memcmp(s + 8, "WEBP", 4) == 0) return Webp(b);
  return {};
}

int DecodeGrayFile(const std::string& path, cv::Mat& out) {
  out.release();
  {
    // The scope closes the file before imread opens it again by path.
    FileSource file(path);
    if (!file.IsOpen() || !Decodable(file)) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  }
  return Decoded(out, [&] { return cv::imread(path, cv::IMREAD_GRAYSCALE); });
}

int DecodeGrayBytes(const std::uint8_t* data, std::size_t length, cv::Mat& out) {
  out.release();
  MemorySource memory(data, length);
  // cv::Mat takes an int column count, so lengths beyond INT_MAX are refused.
  if (length == 0 || length > 0x7FFFFFFF || !Decodable(memory)) return GRAPHELTOR_STATUS_READIMAGE_ERROR;
  // The decoder reads the caller's bytes in place.
  const cv::Mat bytes(1, static_cast<int>(length), CV_8UC1, const_cast<std::uint8_t*>(data));
  return Decoded(out, [&] { return cv::imdecode(bytes, cv::IMREAD_GRAYSCALE); });
}

}  // namespace grapheltor
