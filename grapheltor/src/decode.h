// Decoding pictures to one gray channel. Picture bytes come from users' files and from the
// print path, so only the formats users feed reach a decoder, each recognised by its signature:
// PNG, JPEG, BMP, TIFF, PNM (P1 to P6) and WebP (when OpenCV has it). Every other signature is
// refused before OpenCV chooses a decoder, so decoders that abort or run away on odd input
// (DICOM among them) are never reached. The size is read from the header first and pictures
// beyond kMaxImagePixels are refused without decoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>

namespace grapheltor {

inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{20000} * 20000;

enum class ImageFormat { kUnknown, kPng, kJpeg, kBmp, kTiff, kPnm, kWebp };

struct ImageHeader {
  ImageFormat format = ImageFormat::kUnknown;
  std::uint64_t width = 0, height = 0;
};

// Random access to the bytes of a picture.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads n bytes at offset; false when they are not all there.
  virtual bool Read(std::uint64_t offset, void* out, std::size_t n) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t n) : data_(data), n_(n) {}
  bool Read(std::uint64_t offset, void* out, std::size_t n) override;

 private:
  const std::uint8_t* data_;
  std::size_t n_;
};

// The accepted format and the size its header declares; kUnknown when the signature is not an
// accepted one or the header does not give a usable size.
ImageHeader ReadImageHeader(ByteSource& bytes);
// Whether the bytes may go to a decoder: an accepted format of at most kMaxImagePixels.
bool Decodable(ByteSource& bytes);

// Decode into `out` (emptied on failure). Results are statuses: success or
// GRAPHELTOR_STATUS_READIMAGE_ERROR.
int DecodeGrayFile(const std::string& path, cv::Mat& out);
int DecodeGrayBytes(const std::uint8_t* data, std::size_t length, cv::Mat& out);

}  // namespace grapheltor
