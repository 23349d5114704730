// The simulated printer: its state, the commands it understands and the faults it can show.
// Transport-independent: a transport feeds it the bytes it receives and delivers its replies.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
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

// A print job: the whole byte stream of a connection that carried print data (bytes that
// begin no command), with any commands before or between the data, exactly as it arrived.
struct Job {
  uint64_t number = 0;    // from 1, in the order the jobs ended
  std::string bytes;
  bool complete = false;  // the host closed its side after its last byte; false when the
                          // connection broke, the printer dropped it or the simulator stopped
};

// What the printer does after taking more of a job.
enum class JobAction { Take, Drop };

class SimPrinter {
 public:
  // How many of the latest commands the printer keeps for Received(); the record file of
  // zevsim keeps them all.
  static constexpr size_t kHistoryLimit = 256;
  // How many of the latest jobs it keeps for Jobs(); zevsim --jobs writes them all.
  static constexpr size_t kJobHistoryLimit = 16;
  // Monotonic milliseconds, for the paper that comes back after a while.
  using Clock = std::function<uint64_t()>;

  explicit SimPrinter(SimState state = {}, Clock clock = {});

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
  // A new state starts the job triggers (job.*) afresh.
  void SetState(SimState s);
  FaultConfig FaultSettings() const;

  // Print data: the connection's job has taken `n` more bytes. The paper may run out here
  // (job.paper_out_after), or the printer drop the connection (job.drop_after): each once.
  JobAction TakeJobBytes(uint64_t n);
  // The printer stops taking print data when it runs into an error while it runs (the paper
  // running out after job.paper_out_after bytes, or the control port's paper-out, errors or
  // state-flags) and takes it again once the error is cleared; commands are still answered.
  // The errors a state file starts with are only reported: a state file describes a status.
  bool HoldsJobData();
  // Files a job whose connection ended; the job with its number.
  Job EndJob(std::string bytes, bool complete);
  std::vector<Job> Jobs() const;
  uint64_t JobCount() const;

  // One line of the control port; the answer is one line, "ok ..." or "error: ...".
  //   paper-out | paper-in | errors [N ...] | state-flags N | clear | drop-after N | status
  // (drop-after counts job bytes from the command on; jobs is status's other name)
  std::string Control(std::string_view line);
  // Lets time-driven changes happen (the paper coming back) and reports them.
  void Tick();
  // Told of every change the printer makes by itself or by the control port, one line each.
  std::function<void(const std::string& line)> on_change;

 private:
  // Parses one command at the front of `p`; nullopt when more bytes are needed.
  std::optional<size_t> TakeCommand(std::string_view p, FeedResult& out);
  void Keep(const ReceivedCommand& c);
  std::string StatusBlockLocked() const;
  std::string WifiScanReplyLocked() const;
  std::string NetSettingsReplyLocked(const std::string& text) const;

  // The paper out (error 16 and state bit 0) and back in; error bits other than 16 stay.
  void PaperOutLocked();
  void PaperInLocked();
  // The paper coming back when its time has come; notes changes into `changes`.
  void UpdateLocked(std::vector<std::string>& changes);
  void StartTriggersLocked();
  void Report(const std::vector<std::string>& changes);
  uint64_t Now() const;

  mutable std::mutex mu_;
  SimState state_;
  Clock clock_;
  std::deque<ReceivedCommand> history_;
  uint64_t received_count_ = 0;
  std::deque<Job> jobs_;
  uint64_t job_count_ = 0;
  uint64_t job_bytes_ = 0;  // print data taken since the state was set
  bool paper_out_fired_ = false;
  bool halted_ = false;  // an error came while running: print data waits until it is cleared
  bool drop_fired_ = false;
  std::optional<uint64_t> paper_out_since_;  // when the paper ran out, while it is out
};


}  // namespace zevsim
