/*
 * Maps diagnostic ids to their names and writes diagnostics both to the event log and to a
 * UTF-16LE text file. Every event first goes to the optional `mirror` callback, then registers the
 * event source's registry key if the registration flag is still set, and then opens, reports
 * through and closes its own event-source handle. Formatted events and exception reports are built
 * in the shared `buffer_`, capped at kWsprintfCapacity. The file writer stamps each line with the
 * local time and a three-digit code.
 */
#include "zev/comm/diag.h"

#include <utility>

namespace zev::comm {

// The table is built from the ZEV_DIAG_IDS list, with each range shifted by
// kDiagSeverityInformational. The first range that holds `id`, bounds included, gives the name; an
// id outside every range gives nullptr.
const char* DiagIdName(uint32_t id) {
  struct Entry {
    const char* name;
    uint32_t first, last;
  };
  static constexpr Entry kIds[] = {
#define ZEV_DIAG_ENTRY(name, first, last) \
  {#name, kDiagSeverityInformational + (first), kDiagSeverityInformational + (last)},
      ZEV_DIAG_IDS(ZEV_DIAG_ENTRY)
#undef ZEV_DIAG_ENTRY
  };
  for (const Entry& e : kIds) {
    if (id >= e.first && id <= e.last) return e.name;
  }
  return nullptr;
}

DiagLog::DiagLog(std::u16string source, platform::EventLog& log, platform::System& system)
    : diag_file_path(
#ifdef _WIN32
          u"c:\\ZazideVaw.log"
#else
          u"/ZazideVaw.log"
#endif
          ),
      source_(std::move(source)),
      log_(log),
      system_(system) {
}

// Registration runs only while the flag is set. Because the flag is cleared before the attempt, a
// registration that fails leaves it false as well.
void DiagLog::RegisterOnce() {
  if (diag_source_registered_) {
    diag_source_registered_ = false;  // cleared first: a failed registration is never retried
    RegisterDiagSource();
  }
}

void DiagLog::WriteDiagEvent(uint32_t id, std::u16string_view text, const std::string* data) {
  if (mirror) mirror(id, text);
  RegisterOnce();
  const auto handle = log_.RegisterEventSource(source_);
  if (handle == 0) return;  // the log never reports its own failures
  log_.ReportEvent(handle, platform::EventLog::kInformationType, 0, id, text,
                   data ? data->data() : nullptr, data ? data->size() : 0);
  log_.DeregisterEventSource(handle);
}

void DiagLog::WriteDiagEventF(uint32_t id, std::u16string_view fmt,
                              std::initializer_list<FormatArg> args) {
  // The formatted text is cut to kWsprintfCapacity, terminator room included, before it reaches
  // the log.
  buffer_ = FormatW(fmt, args, kWsprintfCapacity);
  WriteDiagEvent(id, buffer_);
}

void DiagLog::RegisterDiagSource() {
  const std::u16string key =
      u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source_;
  const auto handle = log_.RegCreateKey(key);
  if (handle == 0) return;
  std::u16string path = system_.ModulePath();
  if (path.size() > 259) path.resize(259);  // the 260-character module path buffer
  // The byte count covers the kept characters plus the terminator at two bytes each: a
  // 259-character path gives 520 bytes.
  log_.RegSetExpandString(handle, u"EventMessageFile", path.c_str(), (path.size() + 1) * 2);
  log_.RegSetDword(handle, u"TypesSupported", 7);
  log_.RegCloseKey(handle);
}

int DiagLog::WriteDiagFile(int code, std::u16string_view text) {
  const platform::LocalTime t = system_.Now();
  // For 7 March at 09:05:02 with code 12 and text "x", this gives "03/07 09:05:02 [012] x\r\n".
  // With SIZE_MAX as the capacity, the line is never cut.
  const std::u16string line =
      FormatW(u"%02d/%02d %02d:%02d:%02d [%03d] %s\r\n",
              {t.month, t.day, t.hour, t.minute, t.second, code, text}, SIZE_MAX);
  std::string bytes;
  bytes.reserve(line.size() * 2);
  for (char16_t c : line) {  // the file is UTF-16LE text
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return system_.AppendToFile(diag_file_path, bytes);
}

void DiagLog::ReportDiagException(std::u16string_view file_name, int line) {
  buffer_ = FormatW(u"File=%s: Line=%d", {file_name, line}, kWsprintfCapacity);
  std::string data;
  // A failed conversion still reports the event, but with no data attached instead of partial
  // bytes.
  if (!system_.WideToAnsi(buffer_, data)) data.clear();
  if (mirror) mirror(DIAG_EXCEPTION, u"例外エラー発生");
  RegisterOnce();
  const auto handle = log_.RegisterEventSource(source_);
  if (handle == 0) return;
  log_.ReportEvent(handle, platform::EventLog::kInformationType, 0, DIAG_EXCEPTION,
                   u"例外エラー発生", data.data(), data.size());
  log_.DeregisterEventSource(handle);
}

}  // namespace zev::comm
