// The event log and the registry calls that register an event source,
// one call per Windows call so that the sequence itself stays in portable code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zev::platform {

class EventLog {
 public:
  using Handle = uintptr_t;  // 0 means the call failed
  static constexpr uint16_t kInformationType = 4;

  virtual ~EventLog() = default;
  // RegCreateKeyW under HKEY_LOCAL_MACHINE.
  virtual Handle RegCreateKey(std::u16string_view subkey) = 0;
  // RegSetValueExW with REG_EXPAND_SZ; `bytes` counts the terminating zero.
  virtual bool RegSetExpandString(Handle key, std::u16string_view name, const char16_t* data,
                                  size_t bytes) = 0;
  virtual bool RegSetDword(Handle key, std::u16string_view name, uint32_t value) = 0;
  virtual void RegCloseKey(Handle key) = 0;
  // RegisterEventSourceW on the local computer.
  virtual Handle RegisterEventSource(std::u16string_view source) = 0;
  // ReportEventW with one insertion string and optional raw data.
  virtual bool ReportEvent(Handle source, uint16_t type, uint16_t category, uint32_t id,
                           std::u16string_view text, const void* data, size_t data_size) = 0;
  virtual void DeregisterEventSource(Handle source) = 0;
};

EventLog& NativeEventLog();

}  // namespace zev::platform
