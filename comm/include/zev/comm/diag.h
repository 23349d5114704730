// Diagnostic events: every operation of the three Windows deliverables traces itself to the
// event log under its own source; the first message of a process registers that source.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "zev/comm/format.h"
#include "zev/platform/eventlog.h"
#include "zev/platform/system.h"

namespace zev::comm {

// The diagnostic ids: name, first and last event code (the id is 0x40000000 + code, the two
// top bits marking informational severity). The enum and the names both come from this list.
#define ZEV_DIAG_IDS(X)             \
  X(DIAG_ENTRY, 100, 100)           \
  X(DIAG_LEAVE, 110, 110)           \
  X(DIAG_ERROR_LEAVE, 111, 111)     \
  X(DIAG_DATA, 120, 120)            \
  X(DIAG_DEVMODE, 121, 121)         \
  X(DIAG_GETINFO, 150, 150)         \
  X(DIAG_UI_ENTRY, 200, 200)        \
  X(DIAG_UI_MESSAGE, 201, 207)      \
  X(DIAG_ITEM_LABEL, 208, 208)      \
  X(DIAG_UI_LEAVE, 210, 210)        \
  X(DIAG_CONFIG, 220, 220)          \
  X(DIAG_CALLBACK, 230, 231)        \
  X(DIAG_ERROR, 240, 240)           \
  X(DIAG_DETAIL, 250, 250)          \
  X(DIAG_PORT_FILE, 251, 251)       \
  X(DIAG_PORT_COM, 252, 252)        \
  X(DIAG_PORT_LPT, 253, 253)        \
  X(DIAG_PORT_LAN, 254, 254)        \
  X(DIAG_PRINTER, 256, 256)         \
  X(DIAG_EXCEPTION, 999, 999)

inline constexpr uint32_t kDiagSeverityInformational = 0x40000000;

enum DiagId : uint32_t {
#define ZEV_DIAG_ENUM(name, first, last) name = kDiagSeverityInformational + (first),
  ZEV_DIAG_IDS(ZEV_DIAG_ENUM)
#undef ZEV_DIAG_ENUM
};

// The seven UI message ids: 201 "WM_INITDIALOG." ... 207 "WM_NOTIFY.".
constexpr uint32_t DiagUiMessage(int code) {
  return kDiagSeverityInformational + static_cast<uint32_t>(code);
}
inline constexpr uint32_t DIAG_CALLBACK_2 = DIAG_CALLBACK + 1;

// The name of an id ("DIAG_ENTRY"), or nullptr for an id outside the list.
const char* DiagIdName(uint32_t id);

// Event sources of the deliverables.
inline constexpr char16_t kSourceZev80ui[] = u"zazideva";
inline constexpr char16_t kSourceNotify[] = u"zadavovavudu";
inline constexpr char16_t kSourceNavi[] = u"ruroruviro";

class DiagLog {
 public:
  DiagLog(std::u16string source, platform::EventLog& log, platform::System& system);

  // Reports one informational event; `data` (zev80ui only) is attached as raw bytes.
  void WriteDiagEvent(uint32_t id, std::u16string_view text, const std::string* data = nullptr);
  // Formats with the wsprintfW rules into the shared 1024-character buffer, then reports.
  void WriteDiagEventF(uint32_t id, std::u16string_view fmt, std::initializer_list<FormatArg> args);

  void RegisterDiagSource();
  // Appends "MM/DD hh:mm:ss [code] text" to the module's file sink; 0 or the open error.
  int WriteDiagFile(int code, std::u16string_view text);
  void ReportDiagException(std::u16string_view file_name, int line);

  bool diag_source_registered() const { return diag_source_registered_; }
  const std::u16string& source() const { return source_; }
  const std::u16string& format_buffer() const { return buffer_; }

  // Where WriteDiagFile appends ("c:\ZazideVaw.log" on Windows, "/ZazideVaw.log" elsewhere).
  std::u16string diag_file_path;
  // Optional copy of every event, for command-line tools that show the trace.
  std::function<void(uint32_t id, std::u16string_view text)> mirror;

 private:
  void RegisterOnce();

  std::u16string source_;
  platform::EventLog& log_;
  platform::System& system_;
  bool diag_source_registered_ = true;  // set at load, cleared by the first message
  std::u16string buffer_;
};

}  // namespace zev::comm
