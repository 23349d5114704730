// The printer's command language: every command begins with "TRIP" and travels unchanged,
// without terminator, framing or checksum, over both transports.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zev::comm {

inline constexpr std::string_view kStatusRequest = "TRIP \x1b S 256";
inline constexpr std::string_view kErrorClear = "TRIP \x1b \x0c";
inline constexpr std::string_view kWifiScanRequest = "TRIP \x1b w L";
inline constexpr std::string_view kNetResetWifi = "TRIP \x1b w S 021 0,0,0,0,0,0,0,0,0,0,0";
inline constexpr std::string_view kNetResetWired = "TRIP \x1b w S 021 2,0,0,0,0,0,0,0,0,0,0";

inline constexpr size_t kStatusReplySize = 256;
inline constexpr size_t kWifiScanReplySize = 200;
inline constexpr size_t kNetSettingsReplySize = 64;

inline constexpr size_t kPrintModeHeaderSize = 13;
inline constexpr size_t kPrintModeDataSize = 512;
inline constexpr size_t kPrintModeSize = kPrintModeHeaderSize + kPrintModeDataSize;

// The command buffer of the network settings command, terminator included.
inline constexpr size_t kCommandBufferSize = 260;
inline constexpr size_t kNetSettingsPrefixSize = 15;  // "TRIP \e w S nnn "
inline constexpr size_t kMaxNetSettingsText = kCommandBufferSize - kNetSettingsPrefixSize - 1;

// Empty reads tolerated by the navigator's exchanges.
inline constexpr int kDefaultEmptyReads = 2;
inline constexpr int kNetSettingsEmptyReads = 6;

using StatusBlock = std::array<uint8_t, kStatusReplySize>;
using PrintModeBlock = std::array<uint8_t, kPrintModeSize>;

// The 525-byte print-mode command carrying the low byte of the voice guidance level.
PrintModeBlock BuildPrintModeBlock(uint32_t voice_guidance);

// "TRIP \e w S %03d %s": nullopt when the text does not fit the command buffer
// (more than kMaxNetSettingsText bytes); nothing is ever cut short.
std::optional<std::string> BuildNetSettingsCommand(std::string_view settings_text);

inline const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace zev::comm
