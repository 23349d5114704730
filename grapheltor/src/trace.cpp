/*
 * Keeps one process-wide log file and output folder in a function-local State: Open sets them,
 * Line and Linef write, and Close or the State destructor closes the file. Line writes only while
 * a log is open, with a local-time prefix, and copies each line to os::DebugOutput. Dumps go to
 * the remembered folder through WriteWholeFile under time-stamped names.
 */
#include "trace.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <opencv2/imgcodecs.hpp>

#include "os.h"
#include "whole_file.h"

namespace grapheltor {

bool CreateFolders(const std::string& path) {
  const std::size_t n = path.size();
#ifdef _WIN32
  const std::size_t start = 3;  // after a drive prefix such as C:\ .
#else
  const std::size_t start = 1;  // after the root "/".
#endif
  // Each prefix ending at a separator past the root is created in turn: "/a/b/c" tries "/a", then
  // "/a/b", then the whole path; only the final existence decides the result.
  if (n >= start + 1) {
    for (std::size_t pos = path.find(os::kSeparator, start); pos != std::string::npos;
         pos = path.find(os::kSeparator, pos + 1)) {
      const std::string level = path.substr(0, pos);
      if (!os::Exists(level)) os::MakeFolder(level);
    }
  }
  if (os::Exists(path)) return true;
  // A MakeFolder failure still counts as success when the folder exists afterwards.
  return os::MakeFolder(path) || os::Exists(path);
}

namespace trace {
namespace {

struct State {
  std::FILE* log = nullptr;
  std::string folder;
  ~State() {
    // The library is being unloaded: the log must not stay open.
    if (log) std::fclose(log);
  }
};

State& Global() {
  static State state;
  return state;
}

std::string VFormat(const char* format, va_list args) {
  char buf[kTraceBufferSize];
  // vsnprintf returns the length the whole text needed, not what fit.
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return {};
  std::size_t len = static_cast<std::size_t>(n);
  // A cut text keeps at most kTraceBufferSize - 1 bytes, then shrinks to a character boundary.
  if (len >= sizeof buf) {
    // Cut: do not leave half a multi-byte character at the end.
    len = os::CompleteTextPrefix(buf, sizeof buf - 1);
  }
  return std::string(buf, len);
}

}  // namespace

std::string LogFileName(const std::string& folder) {
  const os::LocalTime t = os::Now();
  char buf[32];
  // One file per local day, named by year, month and day digits.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d.log", t.year, t.month, t.day);
  return folder + os::kSeparator + buf;
}

void Open(const std::string& outputDir, unsigned logOutput) {
  State& s = Global();
  // An unusable folder leaves the earlier folder and log unchanged.
  if (!os::Exists(outputDir) && !CreateFolders(outputDir)) return;
  s.folder = outputDir;
  // A log already open stays open even for another outputDir; only the dump folder moves.
  if (logOutput == 1 && !s.log) s.log = std::fopen(LogFileName(outputDir).c_str(), "a");
}

bool IsOpen() { return Global().log != nullptr; }

void Close() {
  State& s = Global();
  if (s.log) {
    std::fclose(s.log);
    s.log = nullptr;
  }
}

const std::string& OutputFolder() { return Global().folder; }

void Line(const std::string& text, bool flush) {
  State& s = Global();
  if (!s.log) return;
  const os::LocalTime t = os::Now();
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "[%02d:%02d:%02d.%03d] ", t.hour, t.minute, t.second,
                t.millisecond);
  // The prefix already ends in a space, so the text follows two spaces.
  const std::string full = std::string(prefix) + " " + text + "\n";
  std::fputs(full.c_str(), s.log);
  if (flush) std::fflush(s.log);
  os::DebugOutput(full);
}

void Linef(const char* format, ...) {
  // Checked first so nothing is formatted while no log is open.
  if (!IsOpen()) return;
  va_list args;
  va_start(args, format);
  const std::string text = VFormat(format, args);
  va_end(args);
  Line(text);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  return text;
}

namespace {
std::string DumpPath(const std::string& name, const char* ext) {
  const os::LocalTime t = os::Now();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d-%02d-%02d-%03d_", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return Global().folder + os::kSeparator + buf + name + ext;
}
}  // namespace

void DumpImage(const cv::Mat& image, const std::string& name) {
  // Without a usable output folder the dump would land in the file-system root: skip it.
  if (Global().folder.empty() || image.empty()) return;
  try {
    // The bytes imwrite would write, written whole or not at all.
    std::vector<std::uint8_t> png;
    // An encoding failure or an OpenCV exception ends the dump silently.
    if (cv::imencode(".png", image, png)) WriteWholeFile(DumpPath(name, ".png"), png.data(), png.size());
  } catch (...) {
  }
}

void DumpBytes(const char* data, std::size_t length, const std::string& name) {
  if (Global().folder.empty()) return;
  WriteWholeFile(DumpPath(name, ".dat"), data, length);
}

}  // namespace trace
}  // namespace grapheltor
