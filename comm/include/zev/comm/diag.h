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

enum DiagId : uint32_t {
  DIAG_ENTRY = 0x40000064,
  DIAG_LEAVE = 0x4000006E,
  DIAG_ERROR_LEAVE = 0x4000006F,
  DIAG_DATA = 0x40000078,
  DIAG_DEVMODE = 0x40000079,
  DIAG_GETINFO = 0x40000096,
  DIAG_UI_ENTRY = 0x400000C8,
  DIAG_UI_MESSAGE = 0x400000C9,  // 0x400000C9..0x400000CF, see DiagUiMessage
  DIAG_ITEM_LABEL = 0x400000D0,
  DIAG_UI_LEAVE = 0x400000D2,
  DIAG_CONFIG = 0x400000DC,
  DIAG_CALLBACK = 0x400000E6,  // and 0x400000E7
  DIAG_ERROR = 0x400000F0,
  DIAG_DETAIL = 0x400000FA,
  DIAG_PORT_FILE = 0x400000FB,
  DIAG_PORT_COM = 0x400000FC,
  DIAG_PORT_LPT = 0x400000FD,
  DIAG_PORT_LAN = 0x400000FE,
  DIAG_PRINTER = 0x40000100,
  DIAG_EXCEPTION = 0x400003E7,
};

// The seven UI message ids: 201 "WM_INITDIALOG." ... 207 "WM_NOTIFY.".
constexpr uint32_t DiagUiMessage(int code) { return 0x40000000u + static_cast<uint32_t>(code); }
inline constexpr uint32_t DIAG_CALLBACK_2 = 0x400000E7;

// The name of an id ("DIAG_ENTRY"), or nullptr for an id outside the table.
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
