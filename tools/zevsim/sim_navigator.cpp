// Replies to the navigator's network commands: the Wi-Fi scan and the network settings.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "sim_printer.h"

namespace zevsim {
namespace {

constexpr size_t kScanSize = 200, kSlotSize = 40, kSlots = 5, kSsidBytes = 32;
constexpr size_t kNetReplySize = 64, kWifiAddressAt = 33, kWiredAddressAt = 48;

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

std::string AddressDigits(const std::string& dotted) {
  // Exactly four groups of one to three digits, each at most 255, and nothing else.
  std::string out;
  size_t i = 0;
  for (int group = 0; group < 4; ++group) {
    if (group > 0 && (i >= dotted.size() || dotted[i++] != '.')) return {};
    unsigned value = 0;
    size_t digits = 0;
    for (; i < dotted.size() && dotted[i] >= '0' && dotted[i] <= '9' && digits < 3; ++i, ++digits)
      value = value * 10 + static_cast<unsigned>(dotted[i] - '0');
    if (digits == 0 || value > 255) return {};
    char cell[4];
    std::snprintf(cell, sizeof cell, "%03u", value);
    out += cell;
  }
  return i == dotted.size() ? out : std::string();
}

std::string SimPrinter::WifiScanReplyLocked() const {
  std::string reply(kScanSize, '\0');
  // The printer reports at most five networks, in the order it has them.
  const size_t n = std::min(kSlots, state_.wifi_slots.size());
  for (size_t k = 0; k < n; ++k) {
    const WifiSlot& w = state_.wifi_slots[k];
    char* slot = reply.data() + k * kSlotSize;
    // A level outside 0..9 is sent as a zero byte: the slot reads as empty.
    slot[0] = w.level >= 0 && w.level <= 9 ? static_cast<char>('0' + w.level) : '\0';
    char signal[16];
    std::snprintf(signal, sizeof signal, "-%d", w.dbm);
    std::copy_n(signal, std::min<size_t>(3, std::char_traits<char>::length(signal)), slot + 1);
    slot[4] = w.kind >= 1 && w.kind <= 9 ? static_cast<char>('0' + w.kind) : '\0';
    std::copy_n(w.ssid.data(), std::min(kSsidBytes, w.ssid.size()), slot + 8);
  }
  return reply;
}

std::string SimPrinter::NetSettingsReplyLocked(const std::string& text) const {
  std::string reply(kNetReplySize, '\0');
  const auto f = SplitFields(text);
  if (f.size() != 11) return reply;  // the printer takes nothing it cannot read
  size_t at;
  std::string address;
  if (f[0] == "1") {
    at = kWifiAddressAt;
    address = state_.wifi_address;
  } else if (f[0] == "3") {
    at = kWiredAddressAt;
    address = state_.wired_address;
  } else {
    return reply;
  }
  if (f[5] == "0") address = f[6];  // a fixed address is the one the printer takes
  const std::string digits = AddressDigits(address);
  std::copy(digits.begin(), digits.end(), reply.begin() + static_cast<long>(at));
  return reply;
}

}  // namespace zevsim
