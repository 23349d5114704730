// POSIX services: UTF-8 is the narrow text, settings live under $SystemRoot/System32 or
// /etc/grapheltor, and the debugger channel has no counterpart (its copies are dropped).
#ifndef _WIN32
#include <limits.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cwchar>

#include "os.h"
#include "utf8.h"

namespace grapheltor::os {

// Local calendar fields from the wall clock. localtime_r counts years from 1900 and months from 0,
// hence the +1900 and +1. Microseconds are cut to milliseconds, so 999999 µs gives 999.
LocalTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
          t.tm_min,         t.tm_sec,     static_cast<int>(tv.tv_usec / 1000)};
}

bool Exists(const std::string& path) {
  struct stat st{};
  // An empty path is false without a call. Any failing stat, whether the file is missing or a
  // parent is unreadable, also reads as false.
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Fails when the folder already exists or its parent does not. The process umask narrows the 0777
// mode.
bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so one byte is kept spare. A failed read falls back to ".".
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<std::size_t>(n));
  const auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program directly under the root, such as "/prog", gives "/" rather than an empty string.
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string SystemSettingsFolder() {
  const char* root = std::getenv("SystemRoot");
  if (root && *root) return std::string(root) + "/System32";
  return "/etc/grapheltor";
}

void DebugOutput(const std::string&) {}

bool WidePathToNarrow(const wchar_t* path, std::string& out, std::size_t limit) {
  // limit counts the terminator, hence the +1.
  return WideToPathBytes(path, out) && out.size() + 1 <= limit;
}

bool Utf8ToNarrow(const std::string& utf8, std::string& out) {
  if (!IsValidUtf8(utf8)) return false;
  // The narrow text here is UTF-8, so validated input is copied unchanged.
  out = utf8;
  return true;
}

std::size_t CompleteTextPrefix(const char* text, std::size_t n) { return CompleteUtf8Prefix(text, n); }

}  // namespace grapheltor::os
#endif
