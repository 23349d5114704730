// Helpers shared by the Grapheltor tests: temporary folders, files, settings documents and a
// small reader for the BMP files the library hands out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gtest_util {

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
std::vector<std::string> ListFolder(const std::string& path);

// Points SystemRoot at dir and writes dir/System32/Grapheltor<no>.xml.
void InstallSettings(const std::string& dir, int no, const std::string& xml);

// A decoded BitmapBuffer: header fields checked, rows top-down without padding.
struct Bmp {
  int width = 0;
  int height = 0;
  std::uint32_t totalSize = 0;
  std::vector<std::uint8_t> pixels;  // row-major, top row first
  std::uint8_t at(int row, int col) const { return pixels[static_cast<std::size_t>(row) * width + col]; }
};
// Parses a BitmapBuffer; an empty Bmp (width 0) when a header field is not as documented.
Bmp ParseBmp(const void* data);

// Lines of a trace log with their "[hh:mm:ss.mmm]  " prefixes removed; lines that do not
// carry a well-formed prefix are kept whole, so they fail comparisons.
std::vector<std::string> LogTexts(const std::string& logFile);

}  // namespace gtest_util
