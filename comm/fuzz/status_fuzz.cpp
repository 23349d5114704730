// Any 256 bytes as a status reply, read the way both readers read it: the validity rule, the
// 40 error bits in their order, the six revision values at their exact widths, the revision
// and error lists with labels and messages that load or not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zev/comm/status.h"
#include "zev/platform/language.h"

namespace {

using namespace zev::comm;

struct Lines : TextList {
  std::vector<std::u16string> lines;
  void Clear() override { lines.clear(); }
  void Append(const std::u16string& line) override { lines.push_back(line); }
};

size_t Width(RevisionField f) {
  switch (f) {
    case RevisionField::Model: return 32;
    case RevisionField::Serial: return 16;
    case RevisionField::ManufactureDate: return 10;  // "yyyy/mm/dd"
    case RevisionField::Firmware: return 8;
    case RevisionField::WifiMac:
    case RevisionField::WiredMac: return 17;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StatusBlock block{};
  if (size > 0) std::memcpy(block.data(), data, std::min(size, block.size()));
  // Bytes past the block choose which strings "load": bit k of the mask for id 200 + k.
  uint64_t mask = ~0ull;
  if (size > block.size()) std::memcpy(&mask, data + block.size(), std::min<size_t>(8, size - block.size()));
  const StringLoader load = [mask](uint32_t id) -> std::optional<std::u16string> {
    if (!((mask >> (id % 64)) & 1)) return std::nullopt;
    if (id % 7 == 0) return u"-";
    return u"text " + std::u16string(1, static_cast<char16_t>(u'A' + id % 26));
  };

  const bool valid = IsStatusValid(block);
  if (valid != (block[0] != 0)) __builtin_trap();
  const std::vector<int> errors = ActiveErrors(block);
  int bits = 0;
  for (size_t i = 0; i < 5; ++i) bits += __builtin_popcount(block[kErrorFlagsOffset + i]);
  if (static_cast<int>(errors.size()) != bits) __builtin_trap();
  for (size_t i = 0; i < errors.size(); ++i)
    if (errors[i] < 0 || errors[i] >= kErrorCount || (i > 0 && errors[i] <= errors[i - 1]))
      __builtin_trap();

  for (RevisionField f : kRevisionFields) {
    const std::string v = RevisionValue(block, f);
    if (v.size() != Width(f) || v.find('\0') != std::string::npos) __builtin_trap();
  }

  for (MessageColumn column : {MessageColumn::Japanese, MessageColumn::Chinese,
                               MessageColumn::English, MessageColumn::Notifier}) {
    Lines revision;
    BuildRevisionList(block, column, load, &zev::platform::AnsiToWide, revision);
    if (revision.lines.size() > kRevisionFields.size()) __builtin_trap();
    if (!valid && !revision.lines.empty()) __builtin_trap();

    const auto shown = ShownMessages(block, column, load);
    if (shown.size() > errors.size()) __builtin_trap();
    for (const auto& m : shown)
      if (m == u"-") __builtin_trap();

    if (column == MessageColumn::Notifier) {
      Lines list;
      RebuildNotifierErrorList(block, load, list);
      if (list.lines != shown) __builtin_trap();
    } else {
      // Appended once: a second look at the same block adds nothing.
      Lines list;
      PluginErrorList plugin;
      int told = 0;
      plugin.Update(block, column, load, list, [&](int byte, int bit) {
        if (byte < 0 || byte > 4 || bit < 0 || bit > 7) __builtin_trap();
        ++told;
      });
      if (list.lines != shown || told != (valid ? bits : 0)) __builtin_trap();
      plugin.Update(block, column, load, list);
      if (list.lines != shown) __builtin_trap();
    }
  }
  return 0;
}
