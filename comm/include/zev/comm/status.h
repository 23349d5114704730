// Reading the printer's 256-byte status reply: validity, the 40 error bits and their
// message ids, the revision fields and the lines both readers (the driver plug-in's status
// page and the notifier) build from them. Everything here is pure; texts come in through a
// string loader and leave through an abstract list, so each reader brings its own.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zev/comm/protocol.h"

namespace zev::comm {

inline constexpr int kErrorCount = 40;
inline constexpr size_t kStateFlagsOffset = 160;
inline constexpr size_t kErrorFlagsOffset = 161;
inline constexpr uint8_t kStateNotifyMask = 0xFD;
inline constexpr uint16_t kPaperOutMessageId = 220;
inline constexpr uint16_t kDriverRevLabelId = 305;
inline constexpr size_t kRevisionBufferBytes = 260;

// Byte 0 (the first character of the model name) set: the block carries a status.
bool IsStatusValid(const StatusBlock& block);
uint8_t StateFlags(const StatusBlock& block);
// Error number 8 * i + j is bit j of byte 161 + i.
bool IsErrorSet(const StatusBlock& block, int error);
// The set error numbers, byte 161 first and bit 0 first within a byte.
std::vector<int> ActiveErrors(const StatusBlock& block);

// The id columns of the error text table: the plug-in's three, picked by the UI language,
// and the notifier's single one (its texts come from whichever resources it loaded).
enum class MessageColumn { Japanese, Chinese, English, Notifier };
// The plug-in's column for a UI language index (1 Japanese, 2 Chinese, anything else English).
MessageColumn PluginColumn(int ui_language);
// nullopt when the bit has no id in that column (bit 6 of byte 163 in Chinese and English).
std::optional<uint16_t> MessageId(int error, MessageColumn column);

// A loaded text is shown only when it loaded and is not exactly "-".
bool IsShownMessage(const std::optional<std::u16string>& text);

// Loads a string resource by id; nullopt when it cannot be loaded.
using StringLoader = std::function<std::optional<std::u16string>(uint32_t id)>;
// Converts single-byte text of the ANSI code page to wide text; nullopt on failure.
using AnsiDecoder = std::function<std::optional<std::u16string>(std::string_view)>;

enum class RevisionField { Model, Serial, ManufactureDate, Firmware, WifiMac, WiredMac };
inline constexpr std::array<RevisionField, 6> kRevisionFields = {
    RevisionField::Model,    RevisionField::Serial,  RevisionField::ManufactureDate,
    RevisionField::Firmware, RevisionField::WifiMac, RevisionField::WiredMac};

// The field's value as its format gives it ("%-32.32s", "%-16.16s",
// "%-4.4s/%-2.2s/%-2.2s", "%-8.8s", "%-17.17s", "%-17.17s"): each text stops at a zero byte
// or its width, whichever comes first, and is padded with blanks to the width; the field's
// bytes are the only ones read.
std::string RevisionValue(const StatusBlock& block, RevisionField field);
// The label id of a field: the plug-in's for a language column, 300.. for the notifier.
uint16_t RevisionLabelId(RevisionField field, MessageColumn column);
// "label：value" (full-width colon) and "[label] value".
std::u16string PluginRevisionLine(std::u16string_view label, std::u16string_view value);
std::u16string NotifierRevisionLine(std::u16string_view label, std::u16string_view value);

// What a reader's list box offers these operations.
class TextList {
 public:
  virtual ~TextList() = default;
  virtual void Clear() = 0;
  virtual void Append(const std::u16string& line) = 0;
};

// Rebuilds the revision list. Plug-in form (a language column): "%s：%s", a field whose
// value does not convert is skipped, and the two MAC lines need label 305 to load.
// Notifier form: "[label] value". A field whose label does not load is skipped. An invalid
// block leaves the list as it is.
void BuildRevisionList(const StatusBlock& block, MessageColumn column, const StringLoader& load,
                       const AnsiDecoder& decode, TextList& list);

// The plug-in's error list: appends each newly set bit's message once, remembers every
// handled bit (shown or not) until Reset, never removes a line.
class PluginErrorList {
 public:
  // `on_new_bit(byte_index, bit)` is told of every bit handled for the first time (the
  // plug-in logs it). An invalid block changes nothing.
  void Update(const StatusBlock& block, MessageColumn column, const StringLoader& load,
              TextList& list, const std::function<void(int, int)>& on_new_bit = {});
  void Reset() { shown_.fill(false); }
  bool shown(int error) const { return shown_.at(static_cast<size_t>(error)); }

 private:
  std::array<bool, kErrorCount> shown_{};
};

// The notifier's error list: cleared and rebuilt from the block. An invalid block leaves
// the list as it is.
void RebuildNotifierErrorList(const StatusBlock& block, const StringLoader& load, TextList& list);

// The messages a reader shows for the block's current errors, in bit order (both lists
// above are made of these).
std::vector<std::u16string> ShownMessages(const StatusBlock& block, MessageColumn column,
                                          const StringLoader& load);

}  // namespace zev::comm
