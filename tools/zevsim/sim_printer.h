// The simulated printer: its state, the commands it understands and the faults it can show.
// Transport-independent: a transport feeds it the bytes it receives and delivers its replies.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim_state.h"

namespace zevsim {

struct ReceivedCommand {
  std::string name;   // "status", "error-clear", "print-mode", "wifi-scan", "net-settings",
                      // "net-reset", or "unknown"
  std::string bytes;  // exactly what arrived
};

// What one piece of input completed: the commands in order, and the replies they owe.
struct FeedResult {
  std::vector<ReceivedCommand> commands;
  std::vector<std::string> replies;
};

class SimPrinter {
 public:
  // How many of the latest commands the printer keeps for Received(); the record file of
  // zevsim keeps them all.
  static constexpr size_t kHistoryLimit = 256;

  explicit SimPrinter(SimState state = {}) : state_(std::move(state)) {}

  // Takes bytes received on one connection, whose unparsed rest is kept in `pending`
  // (commands may arrive in pieces or back to back). Bytes that begin no command are taken
  // as one unknown command up to the next "TRIP", so a known command after them still counts.
  FeedResult Feed(std::string& pending, std::string_view bytes);
  // A partly received command whose connection is gone: kept as unknown, and dropped.
  std::optional<ReceivedCommand> DropInput(std::string& pending);

  std::string StatusBlock() const;
  // The latest commands (at most kHistoryLimit), oldest first.
  std::vector<ReceivedCommand> Received() const;
  // Every command taken since the start.
  uint64_t ReceivedCount() const;
  SimState State() const;
  void SetState(SimState s);
  FaultConfig FaultSettings() const;

 private:
  // Parses one command at the front of `p`; nullopt when more bytes are needed.
  std::optional<size_t> TakeCommand(std::string_view p, FeedResult& out);
  void Keep(const ReceivedCommand& c);
  std::string StatusBlockLocked() const;
  std::string WifiScanReplyLocked() const;
  std::string NetSettingsReplyLocked(const std::string& text) const;

  mutable std::mutex mu_;
  SimState state_;
  std::deque<ReceivedCommand> history_;
  uint64_t received_count_ = 0;
};


}  // namespace zevsim
