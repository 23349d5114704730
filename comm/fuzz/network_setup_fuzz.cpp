// The navigator's network data from any bytes: the rows of a 200-byte scan reply, the
// address in a 64-byte settings reply, and the settings text and command built from any
// field texts (the command either carries the whole text with its exact length or is not
// built at all).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "zev/comm/network_setup.h"
#include "zev/comm/protocol.h"
#include "zev/platform/text.h"

namespace {

using namespace zev::comm;

// Converter handed to WifiRows so that row text comes back as UTF-16.
std::u16string Wide(std::string_view ansi) { return zev::platform::Utf8ToUtf16(ansi); }

// The size check comes first so that substr is never asked to start before the beginning of a
// shorter string; an empty tail always matches.
bool EndsWith(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);

  // Zero-filled so that a short input leaves the rest of the 200-byte reply as zeros, since
  // ConsumeBytes may return fewer bytes.
  uint8_t scan[kWifiScanReplySize] = {};
  const auto scan_bytes = in.ConsumeBytes<uint8_t>(sizeof scan);
  if (!scan_bytes.empty()) std::memcpy(scan, scan_bytes.data(), scan_bytes.size());
  const auto rows = WifiRows(scan, &Wide);
  if (rows.size() > kWifiSlots) __builtin_trap();
  for (const WifiRow& row : rows) {
    // Each row needs a non-empty SSID of at most kSsidBytes with no zero inside, a non-zero first
    // record byte, and text ending in "db".
    if (row.ssid.empty() || row.ssid.size() > kSsidBytes || row.record[0] == 0) __builtin_trap();
    if (row.ssid.find('\0') != std::string::npos || !EndsWith(row.text, u"db")) __builtin_trap();
    if (row.kind != static_cast<char>(row.record[4])) __builtin_trap();
  }

  uint8_t reply[kNetSettingsReplySize] = {};
  const auto reply_bytes = in.ConsumeBytes<uint8_t>(sizeof reply);
  if (!reply_bytes.empty()) std::memcpy(reply, reply_bytes.data(), reply_bytes.size());
  // The same reply is read once as a Wi-Fi reply and once as a wired one.
  for (bool wifi : {true, false}) {
    const auto address = AddressFromSettingsReply(reply, wifi);
    if (!address) continue;
    bool any = false;
    for (int octet : *address) {
      if (octet < 0 || octet > 255) __builtin_trap();
      any = any || octet != 0;
    }
    // An address whose octets are all zero must come back as no address.
    if (!any) __builtin_trap();
  }

  NetworkSettings s;
  s.wifi = in.ConsumeBool();
  s.dhcp = in.ConsumeBool();
  s.kind = in.ConsumeIntegral<char>();
  for (std::string* field : {&s.ssid, &s.key, &s.ip, &s.netmask, &s.gateway, &s.dns})
    *field = in.ConsumeRandomLengthString(200);
  const std::string text = BuildNetworkSettingsText(s);
  // rfind with position 0 only matches at the start, so this is a prefix test.
  if (text.rfind(s.wifi ? "1,0," : "3,0,0,0,0,", 0) != 0) __builtin_trap();
  if (text.size() < 9 || text.compare(text.size() - 5, 5, ",9100") != 0) __builtin_trap();

  const auto command = BuildNetSettingsCommand(text);
  // Text longer than kMaxNetSettingsText must build no command.
  if (text.size() > kMaxNetSettingsText) {
    if (command) __builtin_trap();
    return 0;
  }
  if (!command || command->size() != kNetSettingsPrefixSize + text.size()) __builtin_trap();
  char prefix[kNetSettingsPrefixSize + 1];
  // The length is printed as three zero-padded digits, so a 42-character text expects "042 "; the
  // extra byte holds the terminator.
  std::snprintf(prefix, sizeof prefix, "TRIP \x1b w S %03zu ", text.size());
  if (command->compare(0, kNetSettingsPrefixSize, prefix) != 0) __builtin_trap();
  if (command->compare(kNetSettingsPrefixSize, std::string::npos, text) != 0) __builtin_trap();
  return 0;
}
