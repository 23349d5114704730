// POSIX has no event log or registry: events go to syslog under the source name,
// with the event id in front of the text. Source registration has nothing to write.
#include <syslog.h>

#include <cstdio>
#include <string>

#include "zev/platform/eventlog.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

class PosixEventLog final : public EventLog {
 public:
  Handle RegCreateKey(std::u16string_view) override { return 1; }
  bool RegSetExpandString(Handle, std::u16string_view, const char16_t*, size_t) override {
    return true;
  }
  bool RegSetDword(Handle, std::u16string_view, uint32_t) override { return true; }
  void RegCloseKey(Handle) override {}

  Handle RegisterEventSource(std::u16string_view source) override {
    ident_ = Utf16ToUtf8(source);  // openlog keeps the pointer, so it must outlive the call
    openlog(ident_.c_str(), LOG_PID, LOG_USER);
    return 1;
  }
  bool ReportEvent(Handle, uint16_t, uint16_t, uint32_t id, std::u16string_view text, const void*,
                   size_t) override {
    syslog(LOG_INFO, "[0x%08X] %s", id, Utf16ToUtf8(text).c_str());
    return true;
  }
  void DeregisterEventSource(Handle) override { closelog(); }

 private:
  std::string ident_;
};

}  // namespace

EventLog& NativeEventLog() {
  static PosixEventLog instance;
  return instance;
}

}  // namespace zev::platform
