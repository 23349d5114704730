/*
 * Turns a status block into the output of zevctl status: hex bytes, one JSON object, or plain
 * lines in a chosen language. PrintStatusReport checks the options, resolves the language with
 * ReportLanguage and PluginColumn, then passes the block and the message column to PrintJson or
 * PrintText. Both of these load their sentences through PluginStrings. An invalid block still
 * produces output and kExitOk.
 */
#include "status_report.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "zev/comm/status.h"
#include "zev/platform/language.h"
#include "zev/platform/text.h"
#include "zev/resources/strings.h"

namespace zevctl {
namespace {

using zev::comm::StatusBlock;

// Collects the lines that the comm list builders write through the TextList interface, so they can
// be printed one per line. Clear empties it, so a builder that clears first starts from nothing.
struct Lines : zev::comm::TextList {
  std::vector<std::u16string> lines;
  void Clear() override { lines.clear(); }
  void Append(const std::u16string& line) override { lines.push_back(line); }
};

// Each lookup loads the id from the built-in string table of the Zev80ui module, so sentences and
// labels match the plug-in's texts.
zev::comm::StringLoader PluginStrings() {
  return [](uint32_t id) { return zev::resources::BuiltinStrings(zev::resources::Module::Zev80ui).Load(id); };
}

// Printer fields come padded with spaces. Only trailing spaces are removed; leading ones stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives each revision field its fixed JSON key. The final "?" is reached only for a value outside
// the enumeration.
const char* JsonKey(zev::comm::RevisionField f) {
  using F = zev::comm::RevisionField;
  switch (f) {
    case F::Model: return "model";
    case F::Serial: return "serial";
    case F::ManufactureDate: return "manufactured";
    case F::Firmware: return "firmware";
    case F::WifiMac: return "wifi_mac";
    case F::WiredMac: return "wired_mac";
  }
  return "?";
}

// The revision fields, state_flags and errors are filled only from a valid block; otherwise they
// are null or empty. messages always comes from ShownMessages and can be shorter than errors,
// because errors with no shown text are left out.
void PrintJson(const StatusBlock& block, zev::comm::MessageColumn column, std::ostream& out) {
  const bool valid = zev::comm::IsStatusValid(block);
  nlohmann::ordered_json j;
  j["valid"] = valid;
  for (auto field : zev::comm::kRevisionFields) {
    // Printer text goes through the ANSI conversion first, so the JSON is always UTF-8.
    const auto wide = valid ? zev::platform::AnsiToWide(zev::comm::RevisionValue(block, field))
                            : std::nullopt;
    // An empty optional, as for an invalid block, becomes JSON null rather than an empty string.
    j[JsonKey(field)] = wide ? nlohmann::ordered_json(TrimRight(zev::platform::Utf16ToUtf8(*wide)))
                             : nlohmann::ordered_json(nullptr);
  }
  j["state_flags"] = valid ? nlohmann::ordered_json(zev::comm::StateFlags(block))
                           : nlohmann::ordered_json(nullptr);
  j["errors"] = valid ? zev::comm::ActiveErrors(block) : std::vector<int>{};
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  for (const auto& m : zev::comm::ShownMessages(block, column, PluginStrings()))
    messages.push_back(zev::platform::Utf16ToUtf8(m));
  j["messages"] = messages;
  // ordered_json keeps the keys in insertion order, and dump(2) indents by two spaces.
  out << j.dump(2) << "\n";
}

// Read line by line (as a screen reader reads a terminal): how many errors first, then each
// error's sentence, then the printer's data; no column padding.
void PrintText(const StatusBlock& block, zev::comm::MessageColumn column, std::ostream& out) {
  // An invalid block prints this single line and nothing else; the caller still returns kExitOk.
  if (!zev::comm::IsStatusValid(block)) {
    out << "no status: the printer's reply is not valid\n";
    return;
  }
  // The plug-in's error list as a freshly opened status page shows it.
  Lines errors;
  zev::comm::PluginErrorList list;
  // Update fills errors the way the plug-in's list does, so the count printed below is the number
  // of shown lines.
  list.Update(block, column, PluginStrings(), errors);
  out << "errors: " << errors.lines.size() << "\n";
  for (const auto& line : errors.lines) out << TerminalText(zev::platform::Utf16ToUtf8(line)) << "\n";
  Lines revision;
  // The revision lines come back already labelled in the column's language; AnsiToWide converts
  // the printer's raw field bytes.
  zev::comm::BuildRevisionList(block, column, PluginStrings(), &zev::platform::AnsiToWide,
                               revision);
  for (const auto& line : revision.lines)
    out << TrimRight(TerminalText(zev::platform::Utf16ToUtf8(line))) << "\n";
}

}  // namespace

void AddStatusReportOptions(CLI::App* cmd, StatusReportOptions& options) {
  CLI::Option* raw = cmd->add_flag("--raw", options.raw, "Print the 256 reply bytes as hex, 16 per line");
  cmd->add_flag("--json", options.json, "Print the decoded reply as one JSON object")->excludes(raw);
  cmd->add_option("--lang", options.lang,
                  "Language of the texts: ja, zh or en (default: the user's UI language)")
      ->check(CLI::IsMember({"ja", "zh", "en"}));
}

std::optional<int> ReportLanguage(const std::string& lang) {
  if (lang.empty()) return zev::platform::UiLanguage(zev::platform::NativeLanguageSource());
  if (lang == "ja") return zev::platform::kUiJapanese;
  if (lang == "zh") return zev::platform::kUiChinese;
  if (lang == "en") return zev::platform::kUiEnglish;
  return std::nullopt;
}

int PrintStatusReport(const StatusBlock& block, const StatusReportOptions& options,
                      std::ostream& out, std::ostream& err) {
  // The raw and json conflict is also checked here, so options built without the parser's excludes
  // link are refused too.
  if (options.raw && options.json) {
    err << "zevctl: --raw and --json exclude each other\n";
    return kExitUsage;
  }
  // The raw form needs no language, so an unknown --lang is not reported when --raw is given.
  if (options.raw) {
    const auto* b = reinterpret_cast<const char*>(block.data());
    out << zev::platform::HexBytes({b, block.size()}, 16) << "\n";
    return kExitOk;
  }
  const std::optional<int> language = ReportLanguage(options.lang);
  // This is reached only for options that did not pass the IsMember check of
  // AddStatusReportOptions.
  if (!language) {
    err << "zevctl: unknown language '" << TerminalText(options.lang) << "' (ja, zh or en)\n";
    return kExitUsage;
  }
  const auto column = zev::comm::PluginColumn(*language);
  if (options.json) PrintJson(block, column, out);
  else PrintText(block, column, out);
  return kExitOk;
}

}  // namespace zevctl
