#include "test_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace gtest_util {

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "grapheltor-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (!made) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void InstallSettings(const std::string& dir, int no, const std::string& xml) {
  fs::create_directories(dir + "/System32");
  setenv("SystemRoot", dir.c_str(), 1);
  WriteFile(dir + "/System32/Grapheltor" + std::to_string(no) + ".xml", xml);
}

namespace {
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

Bmp ParseBmp(const void* data) {
  Bmp bmp;
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (!p || p[0] != 'B' || p[1] != 'M') return bmp;
  const std::uint32_t w = Get32(p + 18), h = Get32(p + 22);
  const std::uint32_t stride = (w + 3) & ~3u;
  if (Get32(p + 2) != 1078 + stride * h || Get16(p + 6) || Get16(p + 8) || Get32(p + 10) != 1078 ||
      Get32(p + 14) != 40 || Get16(p + 26) != 1 || Get16(p + 28) != 8)
    return bmp;
  for (int off = 30; off < 54; off += 4)
    if (Get32(p + off) != 0) return bmp;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* e = p + 54 + 4 * i;
    if (e[0] != i || e[1] != i || e[2] != i || e[3] != 0) return bmp;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = p + 1078 + static_cast<std::size_t>(h - 1 - y) * stride;
    std::memcpy(&pixels[y * w], row, w);
    for (std::uint32_t x = w; x < stride; ++x)
      if (row[x] != 0) return bmp;  // padding must be zero
  }
  bmp.width = static_cast<int>(w);
  bmp.height = static_cast<int>(h);
  bmp.totalSize = Get32(p + 2);
  bmp.pixels = std::move(pixels);
  return bmp;
}

std::vector<std::string> LogTexts(const std::string& logFile) {
  static const std::regex prefix(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\]  )");
  std::vector<std::string> out;
  std::istringstream in(ReadFile(logFile));
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    out.push_back(std::regex_search(line, m, prefix) ? m.suffix().str() : line);
  }
  return out;
}

}  // namespace gtest_util
