/*
 * Implements the EventLog interface with the Win32 registry and event-log functions, carrying HKEY
 * and HANDLE values through the opaque Handle type. Registry keys are created under
 * HKEY_LOCAL_MACHINE, events go to a source handle from RegisterEventSource, and NativeEventLog
 * returns one shared instance.
 */
#include <windows.h>

#include <string>

#include "zev/platform/eventlog.h"

namespace zev::platform {
namespace {

// wchar_t is 16 bits on Windows, so each UTF-16 unit is copied across unchanged.
std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

class Win32EventLog final : public EventLog {
 public:
  Handle RegCreateKey(std::u16string_view subkey) override {
    HKEY key = nullptr;
    // Failure is reported as a zero handle.
    if (::RegCreateKeyW(HKEY_LOCAL_MACHINE, Wide(subkey).c_str(), &key) != ERROR_SUCCESS) return 0;
    return reinterpret_cast<Handle>(key);
  }
  bool RegSetExpandString(Handle key, std::u16string_view name, const char16_t* data,
                          size_t bytes) override {
    // Exactly bytes bytes are stored from data, so the count decides whether a terminating null is
    // included.
    return ::RegSetValueExW(reinterpret_cast<HKEY>(key), Wide(name).c_str(), 0, REG_EXPAND_SZ,
                            reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
  }
  bool RegSetDword(Handle key, std::u16string_view name, uint32_t value) override {
    const DWORD v = value;
    return ::RegSetValueExW(reinterpret_cast<HKEY>(key), Wide(name).c_str(), 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
  }
  void RegCloseKey(Handle key) override { ::RegCloseKey(reinterpret_cast<HKEY>(key)); }

  Handle RegisterEventSource(std::u16string_view source) override {
    return reinterpret_cast<Handle>(::RegisterEventSourceW(nullptr, Wide(source).c_str()));
  }
  bool ReportEvent(Handle source, uint16_t type, uint16_t category, uint32_t id,
                   std::u16string_view text, const void* data, size_t data_size) override {
    const std::wstring s = Wide(text);
    // Each event carries one insertion string plus data_size bytes of raw data.
    LPCWSTR strings[1] = {s.c_str()};
    return ::ReportEventW(reinterpret_cast<HANDLE>(source), type, category, id, nullptr, 1,
                          static_cast<DWORD>(data_size), strings, const_cast<void*>(data)) != 0;
  }
  void DeregisterEventSource(Handle source) override {
    ::DeregisterEventSource(reinterpret_cast<HANDLE>(source));
  }
};

}  // namespace

EventLog& NativeEventLog() {
  static Win32EventLog instance;
  return instance;
}

}  // namespace zev::platform
