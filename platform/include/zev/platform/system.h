// Clock, sleep, environment and module path: the small OS services the core needs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The code page of single-byte text read into wide text.
enum class AnsiCodePage {
  System,  // the system's ANSI code page (CP_ACP)
  Thread,  // the calling thread's ANSI code page (CP_THREAD_ACP)
};

class System {
 public:
  virtual ~System() = default;
  virtual void Sleep(uint32_t ms) = 0;
  // Monotonic milliseconds; only differences are meaningful.
  virtual uint64_t TickMs() = 0;
  virtual LocalTime Now() = 0;
  virtual std::optional<std::u16string> GetEnv(std::u16string_view name) = 0;
  // Full path of the running process's executable.
  virtual std::u16string ModulePath() = 0;
  // Wide text to the single-byte text the printer and the scripts speak
  // (the ANSI code page on Windows, UTF-8 elsewhere). False when it cannot be converted.
  virtual bool WideToAnsi(std::u16string_view text, std::string& out) = 0;
  // Single-byte text to wide text through `page`, with precomposed characters on Windows;
  // elsewhere both pages are UTF-8, ill-formed bytes becoming U+FFFD. nullopt when the
  // system refuses the conversion.
  virtual std::optional<std::u16string> AnsiToWide(std::string_view text, AnsiCodePage page) = 0;
  // Appends bytes to a file, creating it when missing. 0, or the error number.
  virtual int AppendToFile(std::u16string_view path, std::string_view bytes) = 0;
  // The running process's id (for a program that announces itself to the script that
  // started it); 0 where there is none.
  virtual uint32_t ProcessId() { return 0; }
};

System& NativeSystem();

// The system's own words for an error number (errno here, GetLastError/WSAGetLastError
// values on Windows), for messages people read; "error N" when the system has none.
std::string SystemErrorText(int code);

}  // namespace zev::platform
