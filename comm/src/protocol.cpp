/*
 * Builds the fixed-layout print mode block and the network settings command that are sent to the
 * printer.
 */
#include "zev/comm/protocol.h"

#include <cstring>

#include "zev/comm/format.h"

namespace zev::comm {

PrintModeBlock BuildPrintModeBlock(uint32_t voice_guidance) {
  PrintModeBlock block{};  // every byte not set below is zero
  const std::string header = FormatA("TRIP %c S %d ", {0x11, static_cast<int>(kPrintModeDataSize)});
  std::memcpy(block.data(), header.data(), kPrintModeHeaderSize);
  block[13] = 0x01;
  block[14] = 0x01;
  block[17] = 0x01;
  // Only the low byte is kept: 0x102 stores 0x02.
  block[21] = static_cast<uint8_t>(voice_guidance & 0xFF);
  return block;
}

std::optional<std::string> BuildNetSettingsCommand(std::string_view settings_text) {
  if (settings_text.size() > kMaxNetSettingsText) return std::nullopt;
  // The length is zero-padded to three digits, so a 27-byte text is announced as 027.
  std::string cmd = FormatA("TRIP \x1b w S %03d ", {static_cast<int>(settings_text.size())});
  cmd.append(settings_text);
  return cmd;
}

}  // namespace zev::comm
