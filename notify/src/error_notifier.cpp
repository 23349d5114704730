/*
 * Turns one status exchange into a poll outcome and, for a valid block, into at most one balloon
 * id. Poll runs the request, clears every flag when the exchange fails, and otherwise checks
 * validity, runs on_valid and then Consider. The flags persist in the notifier between polls, so
 * one notifier must see the polls in order.
 */
#include "zev/notify/error_notifier.h"

namespace zev::notify {

int BidiComGetPrinterStatus(comm::NotifyComm& comm) {
  comm.diag.WriteDiagEvent(comm::DIAG_ENTRY, u"BidiComGetPrinterStatus() entry.");
  // A zero return skips the leave entry, so only a complete exchange logs both lines.
  if (comm.PortSendRecieve(static_cast<int>(comm::kStatusRequest.size())) == 0) return 0;
  comm.diag.WriteDiagEvent(comm::DIAG_LEAVE, u"BidiComGetPrinterStatus() leave.");
  return 1;
}

std::optional<uint16_t> ErrorNotifier::Consider(const comm::StatusBlock& block,
                                                const comm::StringLoader& load) {
  if ((comm::StateFlags(block) & comm::kStateNotifyMask) == 0) return std::nullopt;
  std::optional<uint16_t> noted;
  bool paper_out_due = false;
  for (int e = 0; e < comm::kErrorCount; ++e) {
    uint32_t& flag = flags_[static_cast<size_t>(e)];
    if (!comm::IsErrorSet(block, e)) {
      flag = 0;
      continue;
    }
    if (flag) continue;
    // The flag is set before the message check, so an error whose message fails to load or is "-"
    // is still marked and is not tried again while its bit stays set.
    flag = 1;
    const auto id = comm::MessageId(e, comm::MessageColumn::Notifier);
    if (!id || !comm::IsShownMessage(load(*id))) continue;
    if (*id == comm::kPaperOutMessageId) paper_out_due = true;
    else noted = *id;  // a later bit replaces an earlier one
  }
  if (noted) return noted;
  if (paper_out_due) return comm::kPaperOutMessageId;
  return std::nullopt;
}

PollOutcome Poll(comm::NotifyComm& comm, ErrorNotifier& notifier, const comm::StringLoader& load,
                 const std::function<void()>& on_valid) {
  PollOutcome out;
  out.request_ok = BidiComGetPrinterStatus(comm) == 1;
  if (!out.request_ok) {
    notifier.Clear();
    return out;
  }
  out.valid = comm::IsStatusValid(comm.status_block);
  if (!out.valid) return out;
  if (on_valid) on_valid();
  out.announce = notifier.Consider(comm.status_block, load);
  return out;
}

}  // namespace zev::notify
