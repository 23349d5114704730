// The CUPS backend's work for one job: wait while the printer reports an error that stops
// printing (showing it as the queue's reasons and message), deliver the job's bytes unchanged
// over one connection to the printer's raw port while asking for its status over another,
// resend the whole job when its connection breaks, and leave the queue's reasons as they were
// before the printer's errors came.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "reasons.h"
#include "zev/comm/diag.h"
#include "zev/comm/ether.h"
#include "zev/comm/protocol.h"
#include "zev/platform/eventlog.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"

namespace zev::backend {

// The backend's exit codes, as the scheduler reads them.
enum ExitCode : int {
  kExitOk = 0,            // delivered
  kExitFailed = 1,        // the job cannot be read
  kExitStop = 4,          // the queue's device URI is wrong: nothing will print until it is fixed
  kExitRetry = 6,         // the printer cannot be reached now: the job is kept and tried later
};

// The job's bytes, readable again from the start for a resend.
class JobData {
 public:
  virtual ~JobData() = default;
  virtual uint64_t Size() = 0;
  // Up to `n` bytes from `offset`; fewer only at the end; 0 when nothing can be read.
  virtual size_t Read(uint64_t offset, char* buf, size_t n) = 0;
};

struct Settings {
  std::string printer;               // HOST:PORT as the device URI names it, for messages
  std::string address;               // the printer's dotted IPv4 address
  uint16_t port = comm::kRawPrintPort;
  int copies = 1;                    // the job's bytes are sent this many times in a row
  uint32_t poll_ms = 10000;          // the status request's period, the notifier's
  int language = 0;                  // of the state messages (TextLanguage)
  std::set<std::string> shown;       // the table's reasons the queue shows at the start
  int attempts = 5;                  // deliveries broken off before the job is left for later
  int unanswered_polls = 3;          // status requests in a row without an answer: unreachable
  int idle_polls_after_data = 6;     // ready answers after the last byte before a printer
                                     // that keeps the connection open counts as done
  uint32_t connect_timeout_ms = 10000;
};

class Backend {
 public:
  using Emit = std::function<void(const std::string& line)>;  // one line for the scheduler

  Backend(Settings settings, platform::Sockets& sockets, platform::System& system,
          platform::EventLog& event_log, Emit emit, const std::atomic<bool>& cancelled);

  // The whole job; the exit code for the scheduler.
  int Run(JobData& job);

  // How many connections the last Run opened for the job itself (never two at once).
  int job_connections() const { return job_connections_; }

 private:
  enum class Wait { Ready, Unreachable, Cancelled };
  enum class Outcome { Delivered, Broken, NoConnection, Unreadable, Cancelled };
  struct Delivery {
    Outcome outcome;
    uint64_t sent = 0;
  };

  std::optional<comm::StatusBlock> AskStatus();
  // Shows the printer's condition on the queue; true when it stops printing.
  bool Show(const comm::StatusBlock& block);
  Wait WaitUntilReady();
  Delivery Deliver(JobData& job, uint64_t size);
  // Asks for status when its time has come (during a delivery the answer is only shown).
  void PollWhenDue(uint64_t& next_poll);
  // Sleeps in short steps; false when the job was cancelled meanwhile.
  bool Pause(uint32_t ms);
  // Takes the table's reasons and the message off the queue.
  void Finish();
  int Unreachable();
  std::string Bytes(uint64_t n) const;

  Settings s_;
  platform::Sockets& sockets_;
  platform::System& system_;
  Emit emit_;
  const std::atomic<bool>& cancelled_;
  comm::DiagLog diag_;
  comm::EtherTransport ether_;
  std::set<std::string> shown_;
  std::string message_;
  int job_connections_ = 0;
};

}  // namespace zev::backend
