/*
 * Reads and writes the simulator's state file, a JSON object handled with nlohmann::json.
 * StateFromText parses the text and hands the result to StateFromJson. StateFromJson wraps each
 * object in an Object, which first rejects any key missing from that object's KeyHelp table. It
 * then reads each known key into SimState with type and range checks, throwing StateError with the
 * key's path. StateToJson writes every key back, and StateKeysHelp prints the same tables, so the
 * tables, the readers and the writer must name the same keys.
 */
#include "sim_state.h"

#include "zev/platform/text.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zevsim {
namespace {

using nlohmann::json;

// The size of the status block. It is also the limit for the raw_status bytes and for
// partial_bytes and split_at.
constexpr size_t kStatusSize = 256;
constexpr size_t kMaxWifiSlots = 5;  // the scan reply has room for five networks

// Every key of a state file: name, what it holds. The readers below check the same keys.
struct KeyHelp {
  const char* key;
  const char* holds;
};
// Object rejects any top-level key not listed here, and StateKeysHelp prints these texts. A new
// key therefore needs both an entry here and a reader in StateFromJson.
constexpr KeyHelp kTopKeys[] = {
    {"model", "text, at most 32 bytes"},
    {"serial", "text, at most 16 bytes"},
    {"year", "text, at most 4 bytes"},
    {"month", "text, at most 2 bytes"},
    {"day", "text, at most 2 bytes"},
    {"firmware", "text, at most 8 bytes"},
    {"wifi_mac", "text, at most 17 bytes"},
    {"wired_mac", "text, at most 17 bytes"},
    {"state_flags", "0 to 255"},
    {"errors", "list of error numbers 0 to 39"},
    {"raw_status", "null, or up to 256 bytes as hex pairs (\"4B 6F ...\"), replacing the fields"},
    {"fault", "object: mode, delay_ms, partial_bytes, split_at, split_gap_ms"},
    {"job", "object: paper_out_after, paper_back_after_ms, drop_after"},
    {"wifi_slots", "list of up to 5 networks: ssid, kind, level, dbm"},
    {"wifi_address", "dotted IPv4 address reported after Wi-Fi settings, or \"\" for none"},
    {"wired_address", "dotted IPv4 address reported after wired settings, or \"\" for none"},
};
// The ranges given in these texts must match the bounds StateFromJson passes to Whole for the
// fault object.
constexpr KeyHelp kFaultKeys[] = {
    {"mode", "none, no-answer, late, partial, split, close or refuse"},
    {"delay_ms", "0 to 3600000, the wait of a late answer"},
    {"partial_bytes", "0 to 256, what a partial answer sends"},
    {"split_at", "0 to 256, the size of a split answer's first part"},
    {"split_gap_ms", "0 to 3600000, the pause between a split answer's parts"},
};
// null turns a trigger off. StateFromJson reads each of these keys with Optional, so an absent key
// keeps its default.
constexpr KeyHelp kJobKeys[] = {
    {"paper_out_after", "null, or 0 to 2^40: job bytes taken before the paper runs out (error 16)"},
    {"paper_back_after_ms", "null, or 0 to 3600000: the paper comes back this long after it ran out"},
    {"drop_after", "null, or 0 to 2^40: job bytes taken before the printer drops the job's connection"},
};
// ssid is required: StateFromJson checks both that it exists and that it is not empty.
constexpr KeyHelp kSlotKeys[] = {
    {"ssid", "text, 1 to 32 bytes (required)"},
    {"kind", "0 to 9: 1 open, 2 WPA/WPA2, 3 WEP, 4 enterprise, 0 no kind byte"},
    {"level", "0 to 9, the reception level"},
    {"dbm", "0 to 99, the signal shown as -dbm"},
};

// A value as it stands in the file, for messages; never fails, even on a cut character.
std::string Quote(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// Names a value's type for messages. The default covers the integer, unsigned and floating-point
// number types alike.
const char* TypeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "true/false";
    case json::value_t::string: return "text";
    case json::value_t::array: return "list";
    case json::value_t::object: return "object";
    case json::value_t::binary: return "binary";
    case json::value_t::discarded: return "nothing";
    default: return "number";
  }
}

// The keys of one object of the document, each read at most once, all checked against
// the keys that object may hold.
class Object {
 public:
  // Every key is checked before any is read, and all unknown keys are listed in one message, with
  // the known keys beside them. The Object keeps only a reference to v, so v must outlive it.
  template <size_t N>
  Object(const json& v, std::string path, const KeyHelp (&keys)[N]) : v_(v), path_(std::move(path)) {
    if (!v.is_object())
      throw StateError(Where() + "expected an object, found " + TypeName(v));
    std::vector<std::string> unknown;
    for (const auto& item : v.items()) {
      const bool known = std::any_of(std::begin(keys), std::end(keys),
                                     [&](const KeyHelp& k) { return item.key() == k.key; });
      if (!known) unknown.push_back(Quote(item.key()));
    }
    if (unknown.empty()) return;
    std::string names, known_keys;
    for (const auto& u : unknown) names += (names.empty() ? "" : ", ") + u;
    for (const auto& k : keys) known_keys += (known_keys.empty() ? "" : ", ") + std::string(k.key);
    throw StateError(Where() + (unknown.size() == 1 ? "unknown key " : "unknown keys ") + names +
                     " (known: " + known_keys + ")");
  }

  bool Has(const char* key) const { return v_.contains(key); }
  const json& At(const char* key) const { return v_.at(key); }
  // Builds the path used in messages: "model" at the top level, "fault.delay_ms" or
  // "wifi_slots[2].ssid" inside.
  std::string Path(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

  // An absent key leaves out as it was, so defaults stay. The limit counts bytes, not characters,
  // matching the fixed-width fields of the status block.
  void Text(const char* key, size_t max_bytes, std::string& out) const {
    if (!Has(key)) return;
    const json& v = At(key);
    if (!v.is_string()) throw StateError(Path(key) + ": expected a text, found " + TypeName(v));
    const auto& s = v.get_ref<const std::string&>();
    if (s.size() > max_bytes)
      throw StateError(Path(key) + ": " + std::to_string(s.size()) + " bytes long; the field holds " +
                       std::to_string(max_bytes));
    out = s;
  }

  // null, or a whole number in [lo, hi].
  template <class T>
  void Optional(const char* key, long long lo, long long hi, std::optional<T>& out) const {
    // An absent key keeps out as it is, null empties it, and any other value must be a whole
    // number within [lo, hi].
    if (!Has(key)) return;
    if (At(key).is_null()) out.reset();
    else out = static_cast<T>(WholeValue(At(key), Path(key), lo, hi));
  }

  // A whole number in [lo, hi]; 5.0 is 5, while 5.5, 1e34 and -1 in an unsigned field are errors.
  template <class T>
  void Whole(const char* key, long long lo, long long hi, T& out) const {
    if (Has(key)) out = static_cast<T>(WholeValue(At(key), Path(key), lo, hi));
  }

  static long long WholeValue(const json& v, const std::string& path, long long lo, long long hi) {
    bool ok = false;
    long long n = 0;
    if (v.is_number_unsigned()) {
      const auto u = v.get<unsigned long long>();
      // An unsigned value is compared with hi before the cast, so a value above the long long
      // range, such as 2^63, fails instead of wrapping to a negative number.
      ok = u <= static_cast<unsigned long long>(hi);
      n = ok ? static_cast<long long>(u) : 0;
      ok = ok && n >= lo;
    } else if (v.is_number_integer()) {
      n = v.get<long long>();
      ok = n >= lo && n <= hi;
    } else if (v.is_number_float()) {
      // Compared as doubles before any conversion, so no value converts out of range.
      const double d = v.get<double>();
      // floor(d) == d accepts 5.0 and rejects 5.5, and the range is tested first, so the cast that
      // follows stays in range.
      ok = d >= static_cast<double>(lo) && d <= static_cast<double>(hi) && std::floor(d) == d;
      n = ok ? static_cast<long long>(d) : 0;
    }
    if (!ok) {
      // Strings and numbers are shown as written; any other type is shown only by its type name,
      // so a large object or list is never dumped into the message.
      const std::string shown = v.is_number() || v.is_string() ? Quote(v) : TypeName(v);
      throw StateError(path + ": " + shown + " is not a whole number from " + std::to_string(lo) +
                       " to " + std::to_string(hi));
    }
    return n;
  }

 private:
  std::string Where() const { return path_.empty() ? "" : path_ + ": "; }
  const json& v_;
  std::string path_;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex pairs, blanks and line breaks between them allowed.
std::string RawStatus(const json& v) {
  if (!v.is_string()) throw StateError(std::string("raw_status: expected a text, found ") + TypeName(v));
  const auto& hex = v.get_ref<const std::string&>();
  std::string raw;
  // Blanks and line breaks are skipped one at a time, then two hex digits are taken together. The
  // position in a message counts output bytes, not characters of the text: "01 0G" fails with "0G"
  // at byte 1.
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ' || hex[i] == '\t' || hex[i] == '\n' || hex[i] == '\r') {
      ++i;
      continue;
    }
    const int hi = HexDigit(hex[i]);
    // A lone final digit has no partner, so it is reported as a bad pair.
    const int lo = i + 1 < hex.size() ? HexDigit(hex[i + 1]) : -1;
    if (hi < 0 || lo < 0) {
      const std::string pair = Quote(hex.substr(i, 2));
      throw StateError("raw_status: " + pair + " at byte " + std::to_string(raw.size()) +
                       " is not a pair of hex digits");
    }
    // Checked before each byte is added, so 256 pairs are accepted and a 257th is refused.
    if (raw.size() == kStatusSize) throw StateError("raw_status: more than 256 bytes");
    raw.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Shorter input is padded with zero bytes to the full size: "01 02" gives those two bytes
  // followed by 254 zeros.
  raw.resize(kStatusSize, '\0');
  return raw;
}

void Address(const Object& o, const char* key, std::string& out) {
  std::string text = out;
  o.Text(key, 15, text);
  if (!text.empty() && AddressDigits(text).empty())
    throw StateError(o.Path(key) + ": " + Quote(text) + " is not a dotted IPv4 address");
  out = text;
}

void Help(std::string& out, const char* prefix, const KeyHelp* begin, const KeyHelp* end) {
  for (const KeyHelp* k = begin; k != end; ++k) {
    std::string name = std::string(prefix) + k->key;
    // Pads the name to 22 columns, or adds two blanks when it is longer: "fault.mode" (10 bytes)
    // is padded to 22, and a 21-byte name becomes 23.
    name.resize(std::max<size_t>(name.size() + 2, 22), ' ');
    out += "  " + name + k->holds + "\n";
  }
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
  // Reached only for a value outside the enum's seven cases.
  return "none";
}

// Tries each mode's name in turn, so this list and the switch in FaultName must hold the same
// modes.
std::optional<Fault> FaultFromName(const std::string& name) {
  for (Fault f : {Fault::None, Fault::NoAnswer, Fault::Late, Fault::Partial, Fault::Split,
                  Fault::Close, Fault::Refuse})
    if (name == FaultName(f)) return f;
  return std::nullopt;
}

// Keys absent from the file keep SimState's defaults. The first problem found throws a StateError
// naming its path, so one bad file reports one error at a time.
SimState StateFromJson(const json& j) {
  SimState s;
  const Object top(j, "", kTopKeys);
  top.Text("model", 32, s.model);
  top.Text("serial", 16, s.serial);
  top.Text("year", 4, s.year);
  top.Text("month", 2, s.month);
  top.Text("day", 2, s.day);
  top.Text("firmware", 8, s.firmware);
  top.Text("wifi_mac", 17, s.wifi_mac);
  top.Text("wired_mac", 17, s.wired_mac);
  top.Whole("state_flags", 0, 255, s.state_flags);
  if (top.Has("errors")) {
    const json& errors = top.At("errors");
    if (!errors.is_array())
      throw StateError(std::string("errors: expected a list, found ") + TypeName(errors));
    // Each item is checked on its own so the message names its index, such as errors[2].
    // Duplicates are kept as given.
    for (size_t i = 0; i < errors.size(); ++i)
      s.errors.push_back(static_cast<int>(
          Object::WholeValue(errors[i], "errors[" + std::to_string(i) + "]", 0, 39)));
  }
  // A null or absent raw_status leaves raw unset, so the status block is built from the fields.
  if (top.Has("raw_status") && !top.At("raw_status").is_null()) s.raw = RawStatus(top.At("raw_status"));
  if (top.Has("fault")) {
    const Object f(top.At("fault"), "fault", kFaultKeys);
    if (f.Has("mode")) {
      const json& m = f.At("mode");
      // A mode that is not text also yields nullopt, so it fails with the same message as an
      // unknown name.
      const auto mode = m.is_string() ? FaultFromName(m.get<std::string>()) : std::nullopt;
      if (!mode)
        throw StateError("fault.mode: " + Quote(m) +
                         " is not a fault mode (none, no-answer, late, partial, split, close, refuse)");
      s.fault.mode = *mode;
    }
    f.Whole("delay_ms", 0, kMaxDelayMs, s.fault.delay_ms);
    f.Whole("partial_bytes", 0, kStatusSize, s.fault.partial_bytes);
    f.Whole("split_at", 0, kStatusSize, s.fault.split_at);
    f.Whole("split_gap_ms", 0, kMaxDelayMs, s.fault.split_gap_ms);
  }
  if (top.Has("job")) {
    const Object jb(top.At("job"), "job", kJobKeys);
    jb.Optional("paper_out_after", 0, static_cast<long long>(kMaxJobBytes), s.job.paper_out_after);
    jb.Optional("paper_back_after_ms", 0, kMaxDelayMs, s.job.paper_back_after_ms);
    jb.Optional("drop_after", 0, static_cast<long long>(kMaxJobBytes), s.job.drop_after);
  }
  if (top.Has("wifi_slots")) {
    const json& slots = top.At("wifi_slots");
    if (!slots.is_array())
      throw StateError(std::string("wifi_slots: expected a list, found ") + TypeName(slots));
    // Checked before any slot is read, because the scan reply has room for only five networks.
    if (slots.size() > kMaxWifiSlots)
      throw StateError("wifi_slots: " + std::to_string(slots.size()) +
                       " networks; the printer reports at most 5");
    for (size_t i = 0; i < slots.size(); ++i) {
      const Object w(slots[i], "wifi_slots[" + std::to_string(i) + "]", kSlotKeys);
      WifiSlot slot;
      // Text leaves an absent key alone, so the required ssid is checked for here first.
      if (!w.Has("ssid")) throw StateError(w.Path("ssid") + ": missing");
      w.Text("ssid", 32, slot.ssid);
      if (slot.ssid.empty()) throw StateError(w.Path("ssid") + ": empty");
      w.Whole("kind", 0, 9, slot.kind);
      w.Whole("level", 0, 9, slot.level);
      w.Whole("dbm", 0, 99, slot.dbm);
      s.wifi_slots.push_back(slot);
    }
  }
  Address(top, "wifi_address", s.wifi_address);
  Address(top, "wired_address", s.wired_address);
  return s;
}

SimState StateFromText(std::string_view text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    // Syntax errors, and numbers beyond a double such as 1e400. The library's own prefix
    // ("[json.exception.parse_error.101] ") means nothing to a reader.
    std::string what = e.what();
    // Only a message that begins with the library's prefix loses it, up to and including the first
    // "] ".
    const size_t bracket = what.find("] ");
    if (what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos) what.erase(0, bracket + 2);
    throw StateError("not valid JSON: " + what);
  }
  return StateFromJson(j);
}

json StateToJson(const SimState& s) {
  json j = {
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
  // An empty optional is written as null, which Optional maps back to empty when the file is read.
  auto optional = [](const auto& v) { return v ? json(*v) : json(nullptr); };
  j["job"] = {{"paper_out_after", optional(s.job.paper_out_after)},
              {"paper_back_after_ms", optional(s.job.paper_back_after_ms)},
              {"drop_after", optional(s.job.drop_after)}};
  // Written as null first, so the key is always present even when there is no raw status.
  j["raw_status"] = nullptr;
  if (s.raw) {
    // Trailing zeros are implied by a shorter text, so only the bytes that matter are written.
    std::string_view bytes(*s.raw);
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    j["raw_status"] = zev::platform::HexBytes(bytes);
  }
  // An empty list is still written, so every top-level key appears in the output.
  j["wifi_slots"] = json::array();
  for (const auto& w : s.wifi_slots)
    j["wifi_slots"].push_back({{"ssid", w.ssid}, {"kind", w.kind}, {"level", w.level}, {"dbm", w.dbm}});
  return j;
}

std::string StateKeysHelp() {
  std::string out = "State file keys (JSON object; every key is optional):\n";
  Help(out, "", std::begin(kTopKeys), std::end(kTopKeys));
  // Nested keys are shown with their object's name in front, as in fault.mode, matching the paths
  // used in error messages.
  Help(out, "fault.", std::begin(kFaultKeys), std::end(kFaultKeys));
  Help(out, "job.", std::begin(kJobKeys), std::end(kJobKeys));
  Help(out, "wifi_slots[].", std::begin(kSlotKeys), std::end(kSlotKeys));
  return out;
}

}  // namespace zevsim
