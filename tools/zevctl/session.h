// What one zevctl run needs to talk to a printer: the trace, the transports, and the
// closing message of the last exchange for a one-line failure reason.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zev/comm/diag.h"
#include "zev/comm/dispatch.h"
#include "zev/comm/ether.h"
#include "explain.h"
#include "zevctl.h"

namespace zevctl {

class Session {
 public:
  // `verbose` copies every diagnostic event to stderr as it is written.
  explicit Session(bool verbose);

  // Why the last exchange failed, in words for people, with its closing trace text.
  std::string FailureReason() const;
  void ClearTrace() { trace_.clear(); }

  // The plug-in's operations over the print queues that discovery finds; with `queue` set,
  // only that queue is kept. Null (with a reason) when no queue is left to talk to.
  zev::comm::Zev80uiComm* Printer(const std::string& queue, std::string* error);
  // The navigator's local-only dispatcher over the discovered queues, likewise.
  zev::comm::NaviComm* Navi(const std::string& queue, std::string* error);
  // The notifier's dispatcher, likewise; with `host`, one network printer at that address.
  // After a failure the next call looks for the queues again.
  zev::comm::NotifyComm* Notifier(const std::string& queue, const std::string& host,
                                  std::string* error);

  zev::comm::DiagLog diag;
  zev::comm::EtherTransport ether;

 private:
  void Trace(zev::comm::DiagLog& log);

  bool verbose_;
  std::vector<TraceLine> trace_;
  std::unique_ptr<zev::comm::Zev80uiComm> printer_;
  std::unique_ptr<zev::comm::NaviComm> navi_;
  std::unique_ptr<zev::comm::NotifyComm> notifier_;
};

// Adds --verbose to a subcommand.
void AddVerboseFlag(CLI::App* cmd, bool& verbose);
// Adds --queue NAME.
void AddQueueOption(CLI::App* cmd, std::string& queue);

// Keeps in `table` only the records of queue `name` (each list then starts with it); false
// when discovery did not record such a queue.
bool KeepOnlyQueue(zev::comm::PrinterTable& table, std::u16string_view name);
// "KIND NAME PORT HOST" lines of every recorded queue, in table order (COM, LPT, LAN).
std::vector<std::string> QueueLines(const zev::comm::PrinterTable& table);

}  // namespace zevctl
