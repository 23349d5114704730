#include "sim_printer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace zevsim {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kDc1 = 0x11;
constexpr size_t kStatusSize = 256;

void PutField(std::string& block, size_t offset, size_t width, const std::string& text) {
  // Fields need no terminator: a text as wide as the field fills it completely.
  std::copy_n(text.begin(), std::min(width, text.size()), block.begin() + static_cast<long>(offset));
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// True when `s` is a proper prefix of `full`: the command may still be arriving.
bool IsPrefixOf(const std::string& s, const std::string& full) {
  return s.size() < full.size() && full.compare(0, s.size(), s) == 0;
}

}  // namespace

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None: return "none";
    case Fault::NoAnswer: return "no-answer";
    case Fault::Late: return "late";
    case Fault::Partial: return "partial";
    case Fault::Split: return "split";
    case Fault::Close: return "close";
    case Fault::Refuse: return "refuse";
  }
  return "none";
}

std::optional<Fault> FaultFromName(const std::string& name) {
  for (Fault f : {Fault::None, Fault::NoAnswer, Fault::Late, Fault::Partial, Fault::Split,
                  Fault::Close, Fault::Refuse})
    if (name == FaultName(f)) return f;
  return std::nullopt;
}

SimState StateFromJson(const nlohmann::json& j) {
  SimState s;
  auto str = [&](const char* key, std::string& out) {
    if (j.contains(key)) out = j.at(key).get<std::string>();
  };
  str("model", s.model);
  str("serial", s.serial);
  str("year", s.year);
  str("month", s.month);
  str("day", s.day);
  str("firmware", s.firmware);
  str("wifi_mac", s.wifi_mac);
  str("wired_mac", s.wired_mac);
  str("wifi_address", s.wifi_address);
  str("wired_address", s.wired_address);
  if (j.contains("state_flags")) s.state_flags = j.at("state_flags").get<uint8_t>();
  if (j.contains("errors")) {
    for (int e : j.at("errors").get<std::vector<int>>()) {
      if (e < 0 || e > 39) throw std::invalid_argument("error numbers run from 0 to 39");
      s.errors.push_back(e);
    }
  }
  if (j.contains("raw_status")) {
    const std::string hex = j.at("raw_status").get<std::string>();
    std::string raw;
    for (size_t i = 0;;) {
      while (i < hex.size() && hex[i] == ' ') ++i;
      if (i >= hex.size()) break;
      if (i + 1 >= hex.size()) throw std::invalid_argument("raw_status: odd number of hex digits");
      raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      i += 2;
    }
    if (raw.size() > kStatusSize) throw std::invalid_argument("raw_status: more than 256 bytes");
    raw.resize(kStatusSize, '\0');
    s.raw = raw;
  }
  if (j.contains("fault")) {
    const auto& f = j.at("fault");
    if (f.contains("mode")) {
      const auto mode = FaultFromName(f.at("mode").get<std::string>());
      if (!mode) throw std::invalid_argument("unknown fault mode " + f.at("mode").dump());
      s.fault.mode = *mode;
    }
    if (f.contains("delay_ms")) s.fault.delay_ms = f.at("delay_ms").get<uint32_t>();
    if (f.contains("partial_bytes")) s.fault.partial_bytes = f.at("partial_bytes").get<uint32_t>();
    if (f.contains("split_at")) s.fault.split_at = f.at("split_at").get<uint32_t>();
    if (f.contains("split_gap_ms")) s.fault.split_gap_ms = f.at("split_gap_ms").get<uint32_t>();
  }
  if (j.contains("wifi_slots")) {
    for (const auto& w : j.at("wifi_slots")) {
      WifiSlot slot;
      slot.ssid = w.at("ssid").get<std::string>();
      if (w.contains("kind")) slot.kind = w.at("kind").get<int>();
      if (w.contains("level")) slot.level = w.at("level").get<int>();
      if (w.contains("dbm")) slot.dbm = w.at("dbm").get<int>();
      s.wifi_slots.push_back(slot);
    }
  }
  return s;
}

nlohmann::json StateToJson(const SimState& s) {
  nlohmann::json j = {
      {"model", s.model},         {"serial", s.serial},       {"year", s.year},
      {"month", s.month},         {"day", s.day},             {"firmware", s.firmware},
      {"wifi_mac", s.wifi_mac},   {"wired_mac", s.wired_mac}, {"state_flags", s.state_flags},
      {"errors", s.errors},       {"wifi_address", s.wifi_address},
      {"wired_address", s.wired_address},
      {"fault",
       {{"mode", FaultName(s.fault.mode)},
        {"delay_ms", s.fault.delay_ms},
        {"partial_bytes", s.fault.partial_bytes},
        {"split_at", s.fault.split_at},
        {"split_gap_ms", s.fault.split_gap_ms}}},
  };
  j["wifi_slots"] = nlohmann::json::array();
  for (const auto& w : s.wifi_slots)
    j["wifi_slots"].push_back({{"ssid", w.ssid}, {"kind", w.kind}, {"level", w.level}, {"dbm", w.dbm}});
  return j;
}

std::string SimPrinter::StatusBlockLocked() const {
  if (state_.raw) return *state_.raw;
  std::string block(kStatusSize, '\0');
  PutField(block, 0, 32, state_.model);
  PutField(block, 32, 16, state_.serial);
  PutField(block, 64, 4, state_.year);
  PutField(block, 68, 2, state_.month);
  PutField(block, 70, 2, state_.day);
  PutField(block, 88, 8, state_.firmware);
  PutField(block, 96, 17, state_.wifi_mac);
  PutField(block, 120, 17, state_.wired_mac);
  block[160] = static_cast<char>(state_.state_flags);
  for (int e : state_.errors) block[161 + e / 8] = static_cast<char>(block[161 + e / 8] | (1 << (e % 8)));
  return block;
}

std::string SimPrinter::StatusBlock() const {
  std::lock_guard<std::mutex> lock(mu_);
  return StatusBlockLocked();
}

std::optional<size_t> SimPrinter::TakeCommand(const std::string& p,
                                              std::vector<std::string>& replies) {
  const std::string status = std::string("TRIP ") + kEsc + " S 256";
  const std::string clear = std::string("TRIP ") + kEsc + " \x0c";
  const std::string scan = std::string("TRIP ") + kEsc + " w L";
  const std::string net = std::string("TRIP ") + kEsc + " w S ";
  const std::string mode = std::string("TRIP ") + kDc1 + " S 512 ";

  auto record = [&](const char* name, size_t len) {
    received_.push_back({name, p.substr(0, len)});
    return len;
  };
  if (StartsWith(p, status)) {
    replies.push_back(StatusBlockLocked());
    return record("status", status.size());
  }
  if (StartsWith(p, clear)) {
    state_.errors.clear();
    return record("error-clear", clear.size());
  }
  if (StartsWith(p, scan)) {
    replies.push_back(WifiScanReplyLocked());
    return record("wifi-scan", scan.size());
  }
  if (StartsWith(p, mode)) {
    if (p.size() < mode.size() + 512) return std::nullopt;
    return record("print-mode", mode.size() + 512);
  }
  if (StartsWith(p, net)) {
    if (p.size() < net.size() + 4) return std::nullopt;
    const std::string digits = p.substr(net.size(), 3);
    if (!std::all_of(digits.begin(), digits.end(), ::isdigit) || p[net.size() + 3] != ' ')
      return record("unknown", p.size());
    const size_t n = std::stoul(digits);
    const size_t total = net.size() + 4 + n;
    if (p.size() < total) return std::nullopt;
    const std::string text = p.substr(net.size() + 4, n);
    if (text == "0,0,0,0,0,0,0,0,0,0,0" || text == "2,0,0,0,0,0,0,0,0,0,0")
      return record("net-reset", total);
    replies.push_back(NetSettingsReplyLocked(text));
    return record("net-settings", total);
  }
  for (const std::string* known : {&status, &clear, &scan, &net, &mode})
    if (IsPrefixOf(p, *known)) return std::nullopt;  // still arriving
  // Anything else is taken as one unknown command; the printer ignores it.
  return record("unknown", p.size());
}

std::vector<std::string> SimPrinter::Feed(std::string& pending, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  pending += bytes;
  std::vector<std::string> replies;
  while (!pending.empty()) {
    const auto used = TakeCommand(pending, replies);
    if (!used) break;
    pending.erase(0, *used);
  }
  return replies;
}

void SimPrinter::DropInput(std::string& pending) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!pending.empty()) received_.push_back({"unknown", pending});
  pending.clear();
}

std::vector<ReceivedCommand> SimPrinter::Received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

SimState SimPrinter::State() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

void SimPrinter::SetState(SimState s) {
  std::lock_guard<std::mutex> lock(mu_);
  state_ = std::move(s);
}

FaultConfig SimPrinter::FaultSettings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_.fault;
}


}  // namespace zevsim
