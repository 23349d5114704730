/*
 * Reads a printer status block: byte 0 marks it valid, error flags sit as bits from
 * kErrorFlagsOffset, and revision texts sit at fixed offsets. Error numbers map to message ids per
 * display column. The loaded texts feed three kinds of list: PluginErrorList appends each error
 * once, ShownMessages and RebuildNotifierErrorList reflect only the errors set now, and
 * BuildRevisionList writes one line per revision field. Callers supply string loading and text
 * decoding as callbacks. A block whose byte 0 is zero leaves each TextList as it was.
 */
#include "zev/comm/status.h"

#include "zev/comm/format.h"

namespace zev::comm {
namespace {

// Ids of the plug-in's Chinese and English columns, eight per error byte; 0 = no id.
constexpr uint16_t kChineseIds[5][8] = {{208, 218, 228, 238, 248, 251, 253, 254},
                                        {256, 258, 260, 262, 264, 266, 268, 270},
                                        {272, 274, 276, 278, 280, 282, 0, 286},
                                        {288, 290, 292, 294, 296, 298, 320, 322},
                                        {324, 326, 328, 330, 332, 334, 336, 338}};
// Error 22 (byte 2, bit 6) has 0 in both tables, so it has no message in these two columns.
constexpr uint16_t kEnglishIds[5][8] = {{209, 219, 229, 239, 249, 250, 252, 255},
                                        {257, 259, 261, 263, 265, 267, 269, 271},
                                        {273, 275, 277, 279, 281, 283, 0, 287},
                                        {289, 291, 293, 295, 297, 299, 321, 323},
                                        {325, 327, 329, 331, 333, 335, 337, 339}};

struct FieldLayout {
  size_t offset;
  size_t width;
};

// The view covers the whole field, zero bytes included; the format precision in RevisionValue
// bounds what is actually read.
std::string_view FieldBytes(const StatusBlock& block, FieldLayout f) {
  return {reinterpret_cast<const char*>(block.data()) + f.offset, f.width};
}

}  // namespace

bool IsStatusValid(const StatusBlock& block) { return block[0] != 0; }

uint8_t StateFlags(const StatusBlock& block) { return block[kStateFlagsOffset]; }

bool IsErrorSet(const StatusBlock& block, int error) {
  if (error < 0 || error >= kErrorCount) return false;
  // Error e is bit e % 8 of byte e / 8 counted from the offset: error 13 is bit 5 of the second
  // byte.
  return (block[kErrorFlagsOffset + static_cast<size_t>(error / 8)] >> (error % 8)) & 1;
}

// Errors come back in ascending order.
std::vector<int> ActiveErrors(const StatusBlock& block) {
  std::vector<int> errors;
  for (int e = 0; e < kErrorCount; ++e)
    if (IsErrorSet(block, e)) errors.push_back(e);
  return errors;
}

// Any value other than 1 or 2 falls back to English; Notifier is never chosen here.
MessageColumn PluginColumn(int ui_language) {
  if (ui_language == 1) return MessageColumn::Japanese;
  if (ui_language == 2) return MessageColumn::Chinese;
  return MessageColumn::English;
}

std::optional<uint16_t> MessageId(int error, MessageColumn column) {
  if (error < 0 || error >= kErrorCount) return std::nullopt;
  const int byte = error / 8, bit = error % 8;
  uint16_t id = 0;
  switch (column) {
    case MessageColumn::Japanese:
    // These two columns share one formula: error 13 gives 200 + 10 + 3 = 213.
    case MessageColumn::Notifier: id = static_cast<uint16_t>(200 + 10 * byte + bit); break;
    case MessageColumn::Chinese: id = kChineseIds[byte][bit]; break;
    case MessageColumn::English: id = kEnglishIds[byte][bit]; break;
  }
  if (id == 0) return std::nullopt;
  return id;
}

// A loaded text of "-" marks a message that is not to be shown.
bool IsShownMessage(const std::optional<std::u16string>& text) { return text && *text != u"-"; }

std::string RevisionValue(const StatusBlock& block, RevisionField field) {
  // Each text argument is exactly its field, so the format's precision and the zero stop
  // both end inside it.
  switch (field) {
    case RevisionField::Model:
      return FormatA("%-32.32s", {FieldBytes(block, {0, 32})}, kRevisionBufferBytes);
    case RevisionField::Serial:
      return FormatA("%-16.16s", {FieldBytes(block, {32, 16})}, kRevisionBufferBytes);
    case RevisionField::ManufactureDate:
      return FormatA("%-4.4s/%-2.2s/%-2.2s",
                     {FieldBytes(block, {64, 4}), FieldBytes(block, {68, 2}), FieldBytes(block, {70, 2})},
                     kRevisionBufferBytes);
    case RevisionField::Firmware:
      return FormatA("%-8.8s", {FieldBytes(block, {88, 8})}, kRevisionBufferBytes);
    case RevisionField::WifiMac:
      return FormatA("%-17.17s", {FieldBytes(block, {96, 17})}, kRevisionBufferBytes);
    case RevisionField::WiredMac:
      return FormatA("%-17.17s", {FieldBytes(block, {120, 17})}, kRevisionBufferBytes);
  }
  // Reached only for a value outside the listed fields.
  return {};
}

uint16_t RevisionLabelId(RevisionField field, MessageColumn column) {
  // Japanese / notifier, Chinese, English.
  static constexpr uint16_t kLabels[6][3] = {{300, 308, 309}, {301, 310, 311}, {302, 312, 313},
                                             {304, 314, 315}, {306, 316, 317}, {307, 318, 319}};
  // The row is picked by the enum's numeric value, so the fields must keep the order of these
  // rows.
  const auto& row = kLabels[static_cast<int>(field)];
  switch (column) {
    case MessageColumn::Chinese: return row[1];
    case MessageColumn::English: return row[2];
    default: return row[0];
  }
}

std::u16string PluginRevisionLine(std::u16string_view label, std::u16string_view value) {
  // The label and the value are joined by a full-width colon.
  return FormatW(u"%s\uFF1A%s", {label, value});
}

std::u16string NotifierRevisionLine(std::u16string_view label, std::u16string_view value) {
  std::u16string line;
  line.reserve(label.size() + value.size() + 3);
  line += u'[';
  line += label;
  line += u"] ";
  line += value;
  return line;
}

void BuildRevisionList(const StatusBlock& block, MessageColumn column, const StringLoader& load,
                       const AnsiDecoder& decode, TextList& list) {
  if (!IsStatusValid(block)) return;
  const bool plugin = column != MessageColumn::Notifier;
  list.Clear();
  for (RevisionField field : kRevisionFields) {
    const bool mac = field == RevisionField::WifiMac || field == RevisionField::WiredMac;
    // In the plug-in, the two MAC lines appear only when the kDriverRevLabelId string exists.
    if (plugin && mac && !load(kDriverRevLabelId)) continue;
    const std::optional<std::u16string> label = load(RevisionLabelId(field, column));
    if (!label) continue;
    std::optional<std::u16string> value = decode(RevisionValue(block, field));
    if (!value) {
      if (plugin) continue;
      value.emplace();  // the notifier shows the label with what did convert: nothing
    }
    // The value is cut in code units, so a decoded value never exceeds kRevisionBufferBytes.
    if (value->size() > kRevisionBufferBytes) value->resize(kRevisionBufferBytes);
    list.Append(plugin ? PluginRevisionLine(*label, *value) : NotifierRevisionLine(*label, *value));
  }
}

void PluginErrorList::Update(const StatusBlock& block, MessageColumn column,
                             const StringLoader& load, TextList& list,
                             const std::function<void(int, int)>& on_new_bit) {
  if (!IsStatusValid(block)) return;
  for (int e : ActiveErrors(block)) {
    // shown_ is never cleared here, so an error that clears and is set again is not listed or
    // reported a second time by this object.
    if (shown_[static_cast<size_t>(e)]) continue;
    // Called for each newly seen error, even when that error has no message text.
    if (on_new_bit) on_new_bit(e / 8, e % 8);
    const std::optional<uint16_t> id = MessageId(e, column);
    if (id) {
      const std::optional<std::u16string> text = load(*id);
      if (IsShownMessage(text)) list.Append(*text);
    }
    shown_[static_cast<size_t>(e)] = true;
  }
}

std::vector<std::u16string> ShownMessages(const StatusBlock& block, MessageColumn column,
                                          const StringLoader& load) {
  std::vector<std::u16string> shown;
  if (!IsStatusValid(block)) return shown;
  for (int e : ActiveErrors(block)) {
    const std::optional<uint16_t> id = MessageId(e, column);
    if (!id) continue;
    std::optional<std::u16string> text = load(*id);
    if (IsShownMessage(text)) shown.push_back(std::move(*text));
  }
  return shown;
}

void RebuildNotifierErrorList(const StatusBlock& block, const StringLoader& load, TextList& list) {
  if (!IsStatusValid(block)) return;
  // Unlike the plug-in list, this one is rebuilt entirely from the errors that are set now.
  list.Clear();
  for (const std::u16string& line : ShownMessages(block, MessageColumn::Notifier, load))
    list.Append(line);
}

}  // namespace zev::comm
