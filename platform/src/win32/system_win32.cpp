/*
 * Implements System with Win32 calls for sleeping, tick counts, local time, environment lookup,
 * the executable path, ANSI code page conversion, appending to a file and the process id.
 * SystemErrorText turns a Win32 error code into a UTF-8 message. NativeSystem returns one static
 * instance.
 */
#include <windows.h>

#include "zev/platform/system.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

// Reinterprets the UTF-16 text as wchar_t in place; the string must outlive every use of the
// pointer.
const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

class Win32System final : public System {
 public:
  void Sleep(uint32_t ms) override { ::Sleep(ms); }
  // Milliseconds since boot, in 64 bits so the count does not wrap after about 49.7 days the way
  // GetTickCount does.
  uint64_t TickMs() override { return ::GetTickCount64(); }
  LocalTime Now() override {
    SYSTEMTIME st{};
    ::GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  }
  std::optional<std::u16string> GetEnv(std::u16string_view name) override {
    const std::u16string n(name);
    const DWORD need = ::GetEnvironmentVariableW(W(n), nullptr, 0);
    // need counts the terminator; a zero result, whether from a missing variable or a failed call,
    // gives no value.
    if (need == 0) return std::nullopt;
    std::u16string value(need, u'\0');
    const DWORD got = ::GetEnvironmentVariableW(W(n), reinterpret_cast<wchar_t*>(value.data()), need);
    // When the value fits, got is its length without the terminator; a value that grew between the
    // calls comes back empty.
    value.resize(got < need ? got : 0);
    return value;
  }
  std::u16string ModulePath() override {
    wchar_t buf[MAX_PATH] = {};
    // A path longer than MAX_PATH comes back cut to the buffer.
    const DWORD n = ::GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
  }
  bool WideToAnsi(std::u16string_view text, std::string& out) override {
    if (text.empty()) {
      out.clear();
      return true;
    }
    const auto* src = reinterpret_cast<const wchar_t*>(text.data());
    const int len = static_cast<int>(text.size());
    // The first call measures and the second converts; both pass len explicitly, so no terminator
    // is counted or written.
    const int need = ::WideCharToMultiByte(CP_ACP, 0, src, len, nullptr, 0, nullptr, nullptr);
    if (need <= 0) return false;
    out.assign(static_cast<size_t>(need), '\0');
    return ::WideCharToMultiByte(CP_ACP, 0, src, len, out.data(), need, nullptr, nullptr) == need;
  }
  std::optional<std::u16string> AnsiToWide(std::string_view text, AnsiCodePage page) override {
    if (text.empty()) return std::u16string();
    // Thread uses the calling thread's ANSI code page, anything else the system's.
    const UINT cp = page == AnsiCodePage::Thread ? CP_THREAD_ACP : CP_ACP;
    const int len = static_cast<int>(text.size());
    const int need = ::MultiByteToWideChar(cp, MB_PRECOMPOSED, text.data(), len, nullptr, 0);
    if (need <= 0) return std::nullopt;
    std::u16string out(static_cast<size_t>(need), u'\0');
    if (::MultiByteToWideChar(cp, MB_PRECOMPOSED, text.data(), len,
                              reinterpret_cast<wchar_t*>(out.data()), need) != need)
      return std::nullopt;
    return out;
  }
  int AppendToFile(std::u16string_view path, std::string_view bytes) override {
    const std::u16string p(path);
    // FILE_APPEND_DATA makes the write land at the current end, and OPEN_ALWAYS creates a missing
    // file. The result is 0 on success or the Win32 error code.
    HANDLE h = ::CreateFileW(W(p), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    DWORD written = 0;
    const BOOL ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    const DWORD err = ok ? 0 : ::GetLastError();
    ::CloseHandle(h);
    return static_cast<int>(err);
  }
  uint32_t ProcessId() override { return ::GetCurrentProcessId(); }
};

}  // namespace

System& NativeSystem() {
  static Win32System instance;
  return instance;
}

std::string SystemErrorText(int code) {
  wchar_t* text = nullptr;
  // FormatMessageW allocates the text itself, so it is freed with LocalFree once it has been
  // copied.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string wide;
  if (n > 0 && text) wide.assign(reinterpret_cast<const char16_t*>(text), n);
  if (text) ::LocalFree(text);
  // Trailing line breaks, spaces and dots are stripped, so "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ' ||
                           wide.back() == u'.'))
    wide.pop_back();
  // When no message exists, the text falls back to the number, as in "error 1234".
  return wide.empty() ? "error " + std::to_string(code) : Utf16ToUtf8(wide);
}

}  // namespace zev::platform
