// Helpers shared by the Grapheltor tests: temporary folders, files, settings documents and a
// small reader for the BMP files the library hands out.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gtest_util {

// Test paths are narrow text in UTF-8; what the tests hand to the library is plain ASCII, so it
// reads the same in the host's narrow code page. Folders are joined with the host's separator.
#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // name may use "/" between levels.
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
// Entry names in UTF-8, sorted.
std::vector<std::string> ListFolder(const std::string& path);

void SetEnv(const char* name, const char* value);
void UnsetEnv(const char* name);

// UTF-8 text in the form the library keeps narrow text: unchanged on POSIX, the ANSI code page
// on Windows.
std::string HostNarrow(const std::string& utf8);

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

// A whole trace log as UTF-8 text with LF line ends (the Windows log is in the ANSI code page with
// CR LF line ends).
std::string LogText(const std::string& logFile);
// How far the resident memory of this process rose above its level before f while f ran, in
// megabytes (10^6 bytes); negative where the system cannot reset its peak mark.
double PeakGrowthMB(const std::function<void()>& f);

// Lines of a trace log (read from the host's narrow text into UTF-8, line ends without a CR) with
// their "[hh:mm:ss.mmm]  " prefixes removed; lines that do not carry a well-formed prefix are kept
// whole, so they fail comparisons.
std::vector<std::string> LogTexts(const std::string& logFile);

}  // namespace gtest_util
