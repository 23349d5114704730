// What one zevctl run needs to talk to a printer: the trace, the transports, and the
// closing message of the last exchange for a one-line failure reason.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "zev/comm/diag.h"
#include "zev/comm/ether.h"
#include "zevctl.h"

namespace zevctl {

class Session {
 public:
  // `verbose` copies every diagnostic event to stderr as it is written.
  explicit Session(bool verbose);

  // The last message an exchange wrote before its leave line: its reason for failing.
  std::string FailureReason() const;
  void ClearTrace() { trace_.clear(); }

  zev::comm::DiagLog diag;
  zev::comm::EtherTransport ether;

 private:
  std::vector<std::pair<uint32_t, std::u16string>> trace_;
};

// Adds --verbose to a subcommand.
void AddVerboseFlag(CLI::App* cmd, bool& verbose);

}  // namespace zevctl
