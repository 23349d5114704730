/*
 * Supplies the shared helpers of the test programs: temporary folders removed on destruction, file
 * and folder access by UTF-8 path, and environment changes. It also installs a numbered settings
 * file, probes peak memory through /proc, reads 8-bit grayscale BMP buffers strictly and reads
 * trace logs without time stamps. On Windows, paths and log text pass through UTF-16 so UTF-8 test
 * strings meet the system code page; elsewhere they pass unchanged.
 */
#include "test_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace gtest_util {
namespace {

#ifdef _WIN32
// Two calls: the first, with no buffer, returns the needed length and the second fills a string of
// that size; empty text gives an empty result.
std::wstring Wide(const std::string& text, UINT codePage) {
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const std::wstring& text, UINT codePage) {
  const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}
#endif

// A filesystem path from a UTF-8 test path.
fs::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  // Goes through UTF-16 so non-ASCII test paths are not read in the ANSI code page.
  return fs::path(Wide(utf8, CP_UTF8));
#else
  return fs::path(utf8);
#endif
}

std::string Utf8Of(const fs::path& p) {
#ifdef _WIN32
  return Narrow(p.wstring(), CP_UTF8);
#else
  return p.string();
#endif
}

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
  static unsigned counter = 0;
  const std::string base = Utf8Of(fs::temp_directory_path());
  // Retries with the next counter while the name exists; any other failure aborts, since no test
  // can run without the folder.
  for (;;) {
    path_ = base + (base.back() == kSep ? "" : std::string(1, kSep)) + "grapheltor-test-" +
            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    if (CreateDirectoryW(PathOf(path_).c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
  }
#else
  // mkdtemp replaces the six X characters in place and creates the folder.
  std::string tmpl = (fs::temp_directory_path() / "grapheltor-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (!made) std::abort();
  path_ = made;
#endif
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of a destructor.
  std::error_code ec;
  fs::remove_all(PathOf(path_), ec);
}

std::string TempDir::operator/(const std::string& name) const {
  std::string joined = path_ + kSep + name;
  // Slashes in name become the platform separator, so callers can write nested names with '/'.
  for (char& c : joined)
    if (c == '/') c = kSep;
  return joined;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(PathOf(path), std::ios::binary);
  out << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  // A missing folder yields an empty list instead of an exception, and sorting makes the order
  // stable.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PathOf(path), ec)) names.push_back(Utf8Of(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

void UnsetEnv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable
#else
  unsetenv(name);
#endif
}

std::string HostNarrow(const std::string& utf8) {
#ifdef _WIN32
  return Narrow(Wide(utf8, CP_UTF8), CP_ACP);
#else
  return utf8;
#endif
}

void InstallSettings(const std::string& dir, int no, const std::string& xml) {
  // Builds the layout SettingsPath derives from SystemRoot: the file lands in
  // dir/System32/GrapheltorN.xml.
  const std::string system32 = dir + kSep + "System32";
  fs::create_directories(PathOf(system32));
  SetEnv("SystemRoot", dir.c_str());
  WriteFile(system32 + kSep + "Grapheltor" + std::to_string(no) + ".xml", xml);
}

namespace {
// A "Vm...:" line of /proc/self/status in kilobytes; -1 when missing.
long StatusKB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // atol skips the spaces after the key and stops at the kB unit.
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}
}  // namespace

double PeakGrowthMB(const std::function<void()>& f) {
  // Writing 5 to clear_refs resets the peak resident size to the current one.
  std::ofstream reset("/proc/self/clear_refs");
  reset << "5";
  reset.close();
  const long before = StatusKB("VmRSS:");
  const long hwmBefore = StatusKB("VmHWM:");
  f();
  const long peak = StatusKB("VmHWM:");
  // Returns -1 when the reset could not be written, a field is missing, or the peak still lies
  // over 1 MB above the current size, meaning the reset did not take. Growth in kB becomes decimal
  // megabytes, so 2048 kB gives about 2.1.
  if (!reset || before < 0 || peak < 0 || hwmBefore > before + 1024) return -1;
  return static_cast<double>(peak - before) * 1024.0 / 1e6;
}

namespace {
// Little-endian reads, the byte order of BMP fields.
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
  // Rows are padded to a multiple of four bytes, so a width of 30 gives a stride of 32.
  const std::uint32_t stride = (w + 3) & ~3u;
  // Accepts only one layout: a 14-byte file header, a 40-byte info header and a 256-entry palette,
  // 1078 bytes before the pixels. The total must equal that plus stride times height (2038 for 30
  // by 30), with zero reserved fields, one plane and 8 bits per pixel; any mismatch returns an
  // empty Bmp.
  if (Get32(p + 2) != 1078 + stride * h || Get16(p + 6) || Get16(p + 8) || Get32(p + 10) != 1078 ||
      Get32(p + 14) != 40 || Get16(p + 26) != 1 || Get16(p + 28) != 8)
    return bmp;
  // Compression, image size, resolution and palette counts must all be zero.
  for (int off = 30; off < 54; off += 4)
    if (Get32(p + off) != 0) return bmp;
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* e = p + 54 + 4 * i;
    // Each palette entry must be the gray i, i, i with a zero fourth byte, so every pixel byte is
    // its own gray level.
    if (e[0] != i || e[1] != i || e[2] != i || e[3] != 0) return bmp;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    // Rows are stored bottom-up, so output row y comes from stored row h - 1 - y.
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

std::string LogText(const std::string& logFile) {
  std::string text = ReadFile(logFile);
#ifdef _WIN32
  // The log is read in the ANSI code page and turned into UTF-8 with LF line ends, matching the
  // UTF-8 literals in the tests.
  text = Narrow(Wide(text, CP_ACP), CP_UTF8);
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  text = lf;
#endif
  return text;
}

std::vector<std::string> LogTexts(const std::string& logFile) {
  // Matches a leading bracketed time with milliseconds followed by two spaces; lines without it
  // are kept whole.
  static const std::regex prefix(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\]  )");
  std::vector<std::string> out;
  std::istringstream in(LogText(logFile));
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    out.push_back(std::regex_search(line, m, prefix) ? m.suffix().str() : line);
  }
  return out;
}

}  // namespace gtest_util
