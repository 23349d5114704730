/*
 * Turns raw printer replies into Wi-Fi scan rows and an IP address. It also builds and checks the
 * comma-separated network settings text that is sent back to the printer; CheckNetworkSettings
 * builds that text itself to measure its length.
 */
#include "zev/comm/network_setup.h"

#include <algorithm>
#include <cstring>

#include "zev/comm/protocol.h"

namespace zev::comm {

// Reads kWifiSlots fixed-size slots. In each slot, byte 0 is the level, bytes 1 to 3 hold a signal
// text, byte 4 is the security kind and the SSID starts at byte 8. A slot with a zero level or an
// empty SSID is skipped. Example: SSID "Cafe", kind '2', level '3' and signal "-45" give "Cafe
// (WPA/WPA2) Lv:3-45db".
std::vector<WifiRow> WifiRows(const uint8_t* reply, std::u16string (*to_wide)(std::string_view)) {
  std::vector<WifiRow> rows;
  for (size_t k = 0; k < kWifiSlots; ++k) {
    const uint8_t* slot = reply + k * kWifiSlotSize;
    const char* ssid = reinterpret_cast<const char*>(slot + 8);
    const size_t ssid_len = strnlen(ssid, kSsidBytes);  // a 32-byte name has no terminator
    if (slot[0] == 0 || ssid_len == 0) continue;
    WifiRow row;
    std::copy_n(slot, kWifiSlotSize, row.record.begin());
    row.ssid.assign(ssid, ssid_len);
    row.kind = static_cast<char>(slot[4]);
    std::u16string text = to_wide(row.ssid);
    if (text.size() > 32) text.resize(32);
    switch (row.kind) {
      case '1': text += u" (Open)"; break;
      case '2': text += u" (WPA/WPA2)"; break;
      case '3': text += u" (WEP)"; break;
      case '4': text += u" (Enterprise)"; break;
      default: break;
    }
    text += u" Lv:";
    // The level byte is appended unchanged, as one character.
    text.push_back(static_cast<char16_t>(slot[0]));
    std::u16string signal = to_wide(std::string_view(reinterpret_cast<const char*>(slot + 1),
                                                     strnlen(reinterpret_cast<const char*>(slot + 1), 3)));
    if (signal.size() > 3) signal.resize(3);
    text += signal;
    text += u"db";
    row.text = std::move(text);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Each branch yields five fields before the address part and five fields in it, followed by the
// port. For example, open Wi-Fi "Home" with DHCP gives "1,0,Home,1,0,1,0,0,0,0,9100".
std::string BuildNetworkSettingsText(const NetworkSettings& s) {
  std::string t;
  if (s.wifi) {
    t = "1,0," + s.ssid + ",";
    if (s.kind == '1') t += "1,0";  // an open network sends no key
    else t += std::string(1, s.kind) + "," + s.key;
  } else {
    t = "3,0,0,0,0";
  }
  t += ",";
  if (s.dhcp) t += "1,0,0,0,0";
  else t += "0," + s.ip + "," + s.netmask + "," + s.gateway + "," + s.dns;
  t += ",9100";
  return t;
}

SettingsProblem CheckNetworkSettings(const NetworkSettings& s) {
  // A comma in the SSID or the key would shift every later field, so these are refused before the
  // length test. An open network's key is never sent, so commas in it do not matter.
  if (s.wifi && s.ssid.find(',') != std::string::npos) return SettingsProblem::CommaInSsid;
  if (s.wifi && s.kind != '1' && s.key.find(',') != std::string::npos) return SettingsProblem::CommaInKey;
  if (BuildNetworkSettingsText(s).size() > kMaxNetSettingsText) return SettingsProblem::TooLong;
  return SettingsProblem::None;
}

std::optional<std::array<int, 4>> AddressFromSettingsReply(const uint8_t* reply, bool wifi) {
  // The address is twelve digits in four fixed groups of three, with no dots: "192168000020" gives
  // 192,168,0,20. A group cut short by the end of the text parses as 0. A value over 255, or an
  // all-zero address, gives no result.
  const char* at = reinterpret_cast<const char*>(reply + (wifi ? 33 : 48));
  const std::string text(at, strnlen(at, 12));
  std::array<int, 4> octets{};
  bool any = false;
  for (size_t i = 0; i < 4; ++i) {
    const std::string piece = i * 3 < text.size() ? text.substr(i * 3, 3) : std::string();
    int v = 0;
    for (char c : piece) {  // leading decimal digits; none give 0
      if (c < '0' || c > '9') break;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    octets[i] = v;
    any = any || v != 0;
  }
  if (!any) return std::nullopt;
  return octets;
}

}  // namespace zev::comm
