// The process-wide trace log and the debug image dumps. One log is open at a time for all
// converters of a process; the output folder is that of the last converter whose folder was
// usable. Nothing here is locked: callers serialise calls (see grapheltor.h).
#pragma once
#include <cstddef>
#include <string>

namespace cv {
class Mat;
}

namespace grapheltor {

// Formatted traces are built in a buffer of this many bytes, terminator included.
inline constexpr std::size_t kTraceBufferSize = 1024;

// Creates every missing level of `path`; true when the whole path exists afterwards.
bool CreateFolders(const std::string& path);

namespace trace {

// Remembers outputDir as the output folder (creating it when needed) and, when logOutput is 1,
// opens the dated log there unless a log is already open.
void Open(const std::string& outputDir, unsigned logOutput);
bool IsOpen();
void Close();
const std::string& OutputFolder();
// Path of the log file that Open would use in `folder` today.
std::string LogFileName(const std::string& folder);

// Appends one time-stamped line; `flush` pushes it to disk at once.
void Line(const std::string& text, bool flush = false);
// printf-style line, cut (at a character boundary) to the formatting buffer.
void Linef(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Debug dumps into the output folder, named by local time and `name`. Failures are ignored.
void DumpImage(const cv::Mat& image, const std::string& name);
void DumpBytes(const char* data, std::size_t length, const std::string& name);

}  // namespace trace
}  // namespace grapheltor
