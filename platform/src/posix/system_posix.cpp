/*
 * Implements the System interface for POSIX: sleeping, monotonic and local wall-clock time,
 * environment lookup, the path of the running program, appending to files and the process id.
 * Every text crossing the interface is UTF-16 and goes through UTF-8 on the system side, so the
 * "ANSI" conversions are UTF-8 conversions. SystemErrorText turns an errno value into a message.
 */
#include <limits.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zev/platform/system.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

class PosixSystem final : public System {
 public:
  void Sleep(uint32_t ms) override {
    // The delay is split into seconds and nanoseconds, so 2500 ms becomes {2, 500000000}.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // After an interruption nanosleep writes the time still remaining back into ts, so the loop
    // sleeps only for what is left.
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  uint64_t TickMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // CLOCK_MONOTONIC is unaffected by wall-clock changes, so differences between ticks measure
    // elapsed milliseconds.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  }
  LocalTime Now() override {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    localtime_r(&tv.tv_sec, &t);
    // tm counts years from 1900 and months from 0; milliseconds come from the microseconds
    // gettimeofday returned.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            static_cast<int>(tv.tv_usec / 1000)};
  }
  std::optional<std::u16string> GetEnv(std::u16string_view name) override {
    const char* v = std::getenv(Utf16ToUtf8(name).c_str());
    // An unset variable gives nullopt, while a variable set to an empty value gives an empty
    // string.
    if (!v) return std::nullopt;
    return Utf8ToUtf16(v);
  }
  std::u16string ModulePath() override {
    char buf[PATH_MAX];
    // readlink writes no terminating null, so only its returned length is used.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return Utf8ToUtf16(std::string_view(buf, static_cast<size_t>(n)));
  }
  // The conversion is UTF-8 both ways and always reports success; the code page argument is
  // ignored.
  bool WideToAnsi(std::u16string_view text, std::string& out) override {
    out = Utf16ToUtf8(text);
    return true;
  }
  std::optional<std::u16string> AnsiToWide(std::string_view text, AnsiCodePage) override {
    return Utf8ToUtf16(text);
  }
  int AppendToFile(std::u16string_view path, std::string_view bytes) override {
    FILE* f = std::fopen(Utf16ToUtf8(path).c_str(), "ab");
    if (!f) return errno;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int closed = std::fclose(f);
    // Returns 0 on success, errno when the open or close fails, and EIO for a short write; the
    // file is closed in every case once opened.
    return !ok ? EIO : (closed != 0 ? errno : 0);
  }
  uint32_t ProcessId() override { return static_cast<uint32_t>(::getpid()); }
};

}  // namespace

System& NativeSystem() {
  static PosixSystem instance;
  return instance;
}

std::string SystemErrorText(int code) {
  char buf[256];
  // The GNU strerror_r may hand back a static text instead of filling the buffer.
  const char* text = strerror_r(code, buf, sizeof buf);
  // An empty or null text turns into a generic message, for example "error 5".
  return text && *text ? std::string(text) : "error " + std::to_string(code);
}

}  // namespace zev::platform
