// What the printer's status means to a CUPS queue: one table from the printer's error bits to
// IPP printer-state-reasons (a standard keyword and one of the product's own per error), the
// texts shown as the queue's state message, and the STATE: lines that bring the queue's
// reasons from what it shows to what the printer reports.
#pragma once
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zev/comm/protocol.h"

namespace zev::backend {

// One error bit that has a message (in the notifier's or the driver plug-in's texts).
struct ReasonRow {
  int error;                 // error number 0..39 (bit j of byte 161 + i is 8 * i + j)
  std::string_view keyword;  // the nearest standard IPP reason, with its severity suffix
  std::string_view own;      // the product's own reason, naming the error
  bool stops;                // an -error: the printer cannot print until it is cleared
};

// The table (the README lists it). Errors not in it have no message and set no reason.
inline constexpr std::array<ReasonRow, 17> kReasonTable = {{
    {0, "other-error", "com.korvadelin-print-head-failure-error", true},
    {1, "motor-failure-error", "com.korvadelin-pm-motor-failure-error", true},
    {2, "motor-failure-error", "com.korvadelin-motor-2-failure-error", true},
    {3, "motor-failure-error", "com.korvadelin-motor-3-failure-error", true},
    {7, "fan-failure-error", "com.korvadelin-fan-failure-error", true},
    {8, "other-error", "com.korvadelin-print-head-temperature-error", true},
    {12, "other-error", "com.korvadelin-panel-temperature-error", true},
    {15, "fan-failure-error", "com.korvadelin-fan-lock-error", true},
    {16, "media-empty-error", "com.korvadelin-paper-not-loaded-error", true},
    {17, "media-path-input-feed-error-error", "com.korvadelin-double-feed-error", true},
    {18, "other-error", "com.korvadelin-paper-skew-error", true},
    {19, "media-jam-error", "com.korvadelin-paper-jam-error", true},
    {20, "media-jam-error", "com.korvadelin-paper-jam-error", true},
    {21, "other-error", "com.korvadelin-paper-side-unknown-error", true},
    {23, "output-tray-missing-error", "com.korvadelin-output-tray-open-error", true},
    {32, "subunit-life-over-warning", "com.korvadelin-roller-life-over-warning", false},
    {36, "subunit-life-over-warning", "com.korvadelin-print-head-life-over-warning", false},
}};

const ReasonRow* FindReason(int error);
// Every reason the table can set, standard and own: the ones this backend may remove.
std::set<std::string> AllReasons();

// What one status reply says. The error bits count only while the state byte reports an
// error (state_flags & 0xFD), the rule the tray notifier follows.
struct Condition {
  std::vector<int> errors;        // the table's errors that are set, in bit order
  std::set<std::string> reasons;  // their reasons
  bool stops = false;             // one of them stops printing
};
Condition ReadCondition(const comm::StatusBlock& block);

// The language of the texts: the plug-in's index (0 English, 1 Japanese, 2 Chinese) for a
// language tag or locale name ("ja", "zh-cn", "en_US.UTF-8"); empty text gives English.
int TextLanguage(std::string_view language);
// The text of an error as the notifier shows it in that language, else (for the errors the
// notifier has no text for) as the driver plug-in shows it; nullopt when it has none.
std::optional<std::string> ErrorText(int error, int language);
// The queue's state message: the texts of the errors, in bit order, each once.
std::string StateMessage(const std::vector<int>& errors, int language);

// The reasons a queue shows as its PRINTER_STATE_REASONS lists them ("none" or
// "a,b,c"), keeping only the table's: those an earlier run may have left behind.
std::set<std::string> OwnReasonsShown(std::string_view printer_state_reasons);

// The STATE: lines that turn `shown` into `wanted`: removals first, then additions; none when
// they are equal.
std::vector<std::string> StateLines(const std::set<std::string>& shown,
                                    const std::set<std::string>& wanted);

}  // namespace zev::backend
