/*
 * Turns one status reply into the queue's reasons and message, and works out the STATE: lines that
 * bring the queue there. ReadCondition looks each active error up through FindReason and collects
 * both reasons of each row; StateMessage turns those errors into texts through ErrorText;
 * StateLines compares what OwnReasonsShown keeps of the queue's list with the wanted set.
 */
#include "reasons.h"

#include <algorithm>

#include "zev/comm/status.h"
#include "zev/platform/language.h"
#include "zev/platform/text.h"
#include "zev/resources/strings.h"

namespace zev::backend {

// Linear scan that returns the first row for the error, or nullptr when the error has no message.
const ReasonRow* FindReason(int error) {
  for (const ReasonRow& r : kReasonTable)
    if (r.error == error) return &r;
  return nullptr;
}

std::set<std::string> AllReasons() {
  std::set<std::string> all;
  for (const ReasonRow& r : kReasonTable) {
    all.emplace(r.keyword);
    all.emplace(r.own);
  }
  return all;
}

Condition ReadCondition(const comm::StatusBlock& block) {
  Condition c;
  // An invalid block, or a state byte with no bit in the notify mask, gives an empty condition
  // with stops false, whatever error bits are set.
  if (!comm::IsStatusValid(block) || (comm::StateFlags(block) & comm::kStateNotifyMask) == 0) return c;
  for (int e : comm::ActiveErrors(block)) {
    const ReasonRow* r = FindReason(e);
    if (!r) continue;
    c.errors.push_back(e);
    // Reasons go into a set, so the two jam bits 19 and 20 add their shared pair of reasons only
    // once.
    c.reasons.emplace(r->keyword);
    c.reasons.emplace(r->own);
    c.stops = c.stops || r->stops;
  }
  return c;
}

int TextLanguage(std::string_view language) {
  const uint16_t id = platform::LangIdFromLocaleName(language);
  // The low ten bits of a Windows language id are its primary language, so "ja" and "ja_JP.UTF-8"
  // map alike.
  return platform::UiLanguageFromPrimary(static_cast<uint16_t>(id & 0x3FF));
}

std::optional<std::string> ErrorText(int error, int language) {
  using resources::Module;
  const Module notifier = language == platform::kUiJapanese  ? Module::Notify
                          : language == platform::kUiChinese ? Module::NotifyCn
                                                             : Module::NotifyEn;
  // An id whose notifier text is not shown falls through to the plug-in's text in the same
  // language.
  if (const auto id = comm::MessageId(error, comm::MessageColumn::Notifier)) {
    const auto text = resources::BuiltinStrings(notifier).Load(*id);
    if (comm::IsShownMessage(text)) return platform::Utf16ToUtf8(*text);
  }
  if (const auto id = comm::MessageId(error, comm::PluginColumn(language))) {
    const auto text = resources::BuiltinStrings(Module::Zev80ui).Load(*id);
    if (comm::IsShownMessage(text)) return platform::Utf16ToUtf8(*text);
  }
  return std::nullopt;
}

std::string StateMessage(const std::vector<int>& errors, int language) {
  std::vector<std::string> texts;
  for (int e : errors) {
    const auto text = ErrorText(e, language);
    // Equal texts are kept once, in first-seen order: errors 19 and 20 give one jam text.
    if (text && std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(*text);
  }
  std::string message;
  for (const std::string& t : texts) {
    if (!message.empty()) message += ' ';
    message += t;
  }
  return message;
}

std::set<std::string> OwnReasonsShown(std::string_view printer_state_reasons) {
  const std::set<std::string> all = AllReasons();
  std::set<std::string> shown;
  while (!printer_state_reasons.empty()) {
    // Commas and spaces both split; "none" and empty words are not in the table and so drop out.
    const size_t end = printer_state_reasons.find_first_of(", ");
    const std::string word(printer_state_reasons.substr(0, end));
    if (all.count(word)) shown.insert(word);
    if (end == std::string_view::npos) break;
    printer_state_reasons.remove_prefix(end + 1);
  }
  return shown;
}

std::vector<std::string> StateLines(const std::set<std::string>& shown,
                                    const std::set<std::string>& wanted) {
  std::string gone, added;
  // Sets iterate sorted, so "com.…" reasons come before standard ones on each line.
  for (const std::string& r : shown)
    if (!wanted.count(r)) gone += (gone.empty() ? "" : " ") + r;
  for (const std::string& r : wanted)
    if (!shown.count(r)) added += (added.empty() ? "" : " ") + r;
  std::vector<std::string> lines;
  if (!gone.empty()) lines.push_back("STATE: -" + gone);
  if (!added.empty()) lines.push_back("STATE: +" + added);
  return lines;
}

}  // namespace zev::backend
