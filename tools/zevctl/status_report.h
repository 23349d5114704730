// How `zevctl status` shows a status reply: decoded in the user's language (the driver
// plug-in's texts and line form), as one JSON object, or as raw bytes.
#pragma once
#include <optional>
#include <ostream>
#include <string>

#include "zev/comm/protocol.h"
#include "zevctl.h"

namespace zevctl {

struct StatusReportOptions {
  bool raw = false;   // the 256 bytes as hex, 16 per line
  bool json = false;  // one JSON object
  std::string lang;   // "ja", "zh" or "en"; empty: the user's UI language
};

void AddStatusReportOptions(CLI::App* cmd, StatusReportOptions& options);

// The plug-in's language index (0 English, 1 Japanese, 2 Chinese) for --lang, or the
// user's UI language when it is empty; nullopt for an unknown name.
std::optional<int> ReportLanguage(const std::string& lang);

// Prints the reply in the chosen form on `out`; returns an exit code (kExitUsage, with the
// reason on `err`, for bad options). An invalid block (byte 0 zero) is a report, not a
// failure: the exchange succeeded. Printer text in the text form passes TerminalText.
int PrintStatusReport(const zev::comm::StatusBlock& block, const StatusReportOptions& options,
                      std::ostream& out, std::ostream& err);

}  // namespace zevctl
