// The notifier's rule for announcing printer errors, apart from any window: one flag per
// error number (NotifiedErrorFlags), set when an error has been considered for a balloon
// since it last appeared. Shared by the tray program and `zevctl watch`.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "zev/comm/dispatch.h"
#include "zev/comm/status.h"

namespace zev::notify {

// The status request of the notifier's timer: logs "BidiComGetPrinterStatus() entry.",
// sends the 12-byte request through the notifier's dispatcher into its StatusBlock, and on
// success logs "BidiComGetPrinterStatus() leave.". 1 on success, 0 on failure.
int BidiComGetPrinterStatus(comm::NotifyComm& comm);

class ErrorNotifier {
 public:
  // All flags clear: every error still reported is considered anew.
  void Clear() { flags_.fill(0); }
  // A valid block's errors against the flags. Nothing happens unless (StateFlags & 0xFD)
  // is non-zero. A clear bit clears its flag; a newly set bit sets its flag and, when its
  // message loads and is not "-", is noted. Returns the one message id to announce: the
  // last noted one that is not paper-out (220), else 220 when paper-out was noted.
  std::optional<uint16_t> Consider(const comm::StatusBlock& block, const comm::StringLoader& load);
  bool notified(int error) const { return flags_.at(static_cast<size_t>(error)) != 0; }

 private:
  std::array<uint32_t, comm::kErrorCount> flags_{};
};

// What one poll came to.
struct PollOutcome {
  bool request_ok = false;  // the exchange worked
  bool valid = false;       // and the block carries a status
  std::optional<uint16_t> announce;  // the message id of the balloon, if one is due
};

// One poll of the notifier's timer: the request; on failure every flag cleared (errors still
// there when the printer answers again count as new); on a valid block first `on_valid`
// (the tray window rebuilds its open status dialog there), then the rule. The tray window
// and `zevctl watch` both poll through here.
PollOutcome Poll(comm::NotifyComm& comm, ErrorNotifier& notifier, const comm::StringLoader& load,
                 const std::function<void()>& on_valid = {});

}  // namespace zev::notify
