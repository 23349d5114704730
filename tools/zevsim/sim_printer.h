// The simulated printer: its state, the commands it understands and the faults it can show.
// Transport-independent: a transport feeds it the bytes it receives and delivers its replies.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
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

struct FaultConfig {
  Fault mode = Fault::None;
  uint32_t delay_ms = 2500;
  uint32_t partial_bytes = 100;
  uint32_t split_at = 100;
  uint32_t split_gap_ms = 300;
};

// A Wi-Fi network the simulated printer sees.
struct WifiSlot {
  std::string ssid;
  int kind = 1;   // security kind as the printer reports it
  int level = 3;  // signal level
  int dbm = 62;   // signal strength, shown as -dbm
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
  std::vector<WifiSlot> wifi_slots;
  std::string wifi_address = "192.168.10.50";   // address reported after Wi-Fi settings
  std::string wired_address = "192.168.20.60";  // address reported after wired settings
};

SimState StateFromJson(const nlohmann::json& j);  // throws on a malformed document
nlohmann::json StateToJson(const SimState& s);

struct ReceivedCommand {
  std::string name;   // "status", "error-clear", "print-mode", "wifi-scan", "net-settings",
                      // "net-reset", or "unknown"
  std::string bytes;  // exactly what arrived
};

class SimPrinter {
 public:
  explicit SimPrinter(SimState state = {}) : state_(std::move(state)) {}

  // Takes bytes received on one connection, whose unparsed rest is kept in `pending`
  // (commands may arrive in pieces or back to back), and returns the replies owed, in
  // order. Every complete command is recorded.
  std::vector<std::string> Feed(std::string& pending, const std::string& bytes);
  // Records a partly received command whose connection is gone, and drops it.
  void DropInput(std::string& pending);

  std::string StatusBlock() const;
  std::vector<ReceivedCommand> Received() const;
  SimState State() const;
  void SetState(SimState s);
  FaultConfig FaultSettings() const;

 private:
  // Parses one command at the front of `p`; nullopt when more bytes are needed.
  std::optional<size_t> TakeCommand(const std::string& p, std::vector<std::string>& replies);
  std::string StatusBlockLocked() const;
  std::string WifiScanReplyLocked() const;
  std::string NetSettingsReplyLocked(const std::string& text) const;

  mutable std::mutex mu_;
  SimState state_;
  std::vector<ReceivedCommand> received_;
};

// A dotted IPv4 address as the printer reports it: 12 digits, three per octet
// ("192.168.1.10" -> "192168001010"); empty when the text is not such an address.
std::string AddressDigits(const std::string& dotted);

}  // namespace zevsim
