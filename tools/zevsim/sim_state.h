// The simulated printer's state as a state file holds it: the status block fields, the
// faults, the Wi-Fi networks it sees and the addresses it reports; read and written as JSON.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zevsim {

// How replies are delivered; applies to every reply the printer gives.
enum class Fault {
  None,       // the whole reply at once
  NoAnswer,   // the command is taken, nothing comes back
  Late,       // the reply after delay_ms
  Partial,    // only the first partial_bytes of the reply
  Split,      // the reply in two writes (split_at bytes, then the rest after split_gap_ms)
  Close,      // the connection is closed without data
  Refuse,     // connections are refused (nothing listens)
};

const char* FaultName(Fault f);
std::optional<Fault> FaultFromName(const std::string& name);

// The longest wait a state file or --delay-ms may ask for (an hour).
inline constexpr uint32_t kMaxDelayMs = 3'600'000;

struct FaultConfig {
  Fault mode = Fault::None;
  uint32_t delay_ms = 2500;
  uint32_t partial_bytes = 100;
  uint32_t split_at = 100;
  uint32_t split_gap_ms = 300;
  bool operator==(const FaultConfig&) const = default;
};

// What happens to print jobs: the paper can run out part way through one and come back, and
// the printer can drop a job's connection. Each trigger fires once per state loaded.
struct JobConfig {
  std::optional<uint64_t> paper_out_after;      // job bytes taken before the paper runs out
  std::optional<uint32_t> paper_back_after_ms;  // the paper is loaded again this long after it ran out
  std::optional<uint64_t> drop_after;           // job bytes taken before the connection is dropped
  bool operator==(const JobConfig&) const = default;
};

// The longest job a trigger may wait for (1 TiB).
inline constexpr uint64_t kMaxJobBytes = uint64_t{1} << 40;

// A Wi-Fi network the simulated printer sees.
struct WifiSlot {
  std::string ssid;
  int kind = 1;   // security kind as the printer reports it: a digit, 0 for a zero byte
  int level = 3;  // signal level, sent as one digit
  int dbm = 62;   // signal strength, shown as -dbm
  bool operator==(const WifiSlot&) const = default;
};

struct SimState {
  std::string model = "KorvaDelin";
  std::string serial = "ZV2500001";
  std::string year = "2025", month = "04", day = "01";
  std::string firmware = "1.00";
  std::string wifi_mac = "00:1B:63:84:45:E6";
  std::string wired_mac = "00:1B:63:84:45:E7";
  uint8_t state_flags = 0;
  std::vector<int> errors;            // error numbers 0..39 whose bits are set
  std::optional<std::string> raw;     // a complete status block, overriding the fields
  FaultConfig fault;
  JobConfig job;
  std::vector<WifiSlot> wifi_slots;
  std::string wifi_address = "192.168.10.50";   // address reported after Wi-Fi settings
  std::string wired_address = "192.168.20.60";  // address reported after wired settings
  bool operator==(const SimState&) const = default;
};

// A state file that cannot be taken; the message names the key and the problem
// ("fault.delay_ms: -5 is not a whole number from 0 to 3600000").
class StateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a state document; every key must be known and every value in range. Throws
// StateError only.
SimState StateFromJson(const nlohmann::json& j);
// The same from the file's text, JSON syntax errors included.
SimState StateFromText(std::string_view text);
// Every key a state file can hold, with the effective values (raw_status null when unset).
nlohmann::json StateToJson(const SimState& s);
// One line per key and its range, for --help.
std::string StateKeysHelp();

// A dotted IPv4 address as the printer reports it: 12 digits, three per octet
// ("192.168.1.10" -> "192168001010"); empty when the text is not such an address.
std::string AddressDigits(const std::string& dotted);

}  // namespace zevsim
