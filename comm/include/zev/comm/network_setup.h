// The navigator's network commands as data: the rows of a Wi-Fi scan reply, the network
// settings text, and the address in the settings reply. Pure, so every front end (the
// navigator dialog, zevctl) reads and builds them the same way.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::comm {

inline constexpr size_t kWifiSlotSize = 40;
inline constexpr size_t kWifiSlots = 5;
inline constexpr size_t kSsidBytes = 32;

using WifiNetworkRecord = std::array<uint8_t, kWifiSlotSize>;

struct WifiRow {
  std::u16string text;       // "ABC (WPA/WPA2) Lv:3-62db"
  WifiNetworkRecord record;  // the slot byte for byte
  std::string ssid;          // the SSID bytes (ANSI), at most 32
  char kind;                 // the SecurityKind byte
};

// The usable slots of a 200-byte scan reply, in the printer's order: a slot whose level byte
// is zero or whose SSID is empty is skipped. `to_wide` converts ANSI text to UTF-16.
std::vector<WifiRow> WifiRows(const uint8_t* reply,
                              std::u16string (*to_wide)(std::string_view ansi));

struct NetworkSettings {
  bool wifi = true;     // false: wired LAN
  std::string ssid;     // Wi-Fi only
  char kind = 0;        // Wi-Fi only: the SecurityKind byte of the chosen network
  std::string key;      // Wi-Fi only
  bool dhcp = true;
  std::string ip, netmask, gateway, dns;  // fixed address only, dotted decimal
};

// The 11-field NetworkSettingsText ("1,0,ABC,2,key,1,0,0,0,0,9100"); netmask before gateway.
std::string BuildNetworkSettingsText(const NetworkSettings& s);

// Settings that must not be sent: the printer splits the text at commas, so a comma inside
// the SSID or the key would move every later field; and the text must fit the command buffer
// (at most kMaxNetSettingsText bytes), since it is never cut short.
enum class SettingsProblem { None, CommaInSsid, CommaInKey, TooLong };
SettingsProblem CheckNetworkSettings(const NetworkSettings& s);

// The printer's new address from a 64-byte settings reply (Wi-Fi from byte 33, wired from
// byte 48): four groups of three digits. Nothing when every group is 0, or when a group is
// above 255 (no address can hold it).
std::optional<std::array<int, 4>> AddressFromSettingsReply(const uint8_t* reply, bool wifi);

}  // namespace zev::comm
