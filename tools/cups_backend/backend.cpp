/*
 * Carries one job to the printer. WaitUntilReady asks for status through the communication core
 * until the printer reports nothing that stops printing. Deliver then streams the job's bytes,
 * repeated once per copy, over its own TCP connection, and PollWhenDue keeps asking for status
 * meanwhile. Run maps each outcome to an exit code. Show and Finish share shown_ and message_, the
 * reasons and message last put on the queue, so only changes are emitted, and Finish clears both
 * before Run returns from any path past the first wait.
 */
#include "backend.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zev/comm/status.h"
#include "zev/platform/text.h"

namespace zev::backend {
namespace {

// Size of the buffer refilled from the job; a refill is also capped at the bytes left in the
// current copy.
constexpr size_t kChunk = 64 * 1024;
constexpr uint32_t kStepMs = 100;  // how long one wait on the job connection may take

}  // namespace

Backend::Backend(Settings settings, platform::Sockets& sockets, platform::System& system,
                 platform::EventLog& event_log, Emit emit, const std::atomic<bool>& cancelled)
    : s_(std::move(settings)),
      sockets_(sockets),
      system_(system),
      emit_(std::move(emit)),
      cancelled_(cancelled),
      diag_(comm::kSourceNotify, event_log, system),
      ether_(diag_, sockets, system),
      shown_(s_.shown) {
  // The status requests go to the same port as the job connection.
  ether_.port = s_.port;
  // The communication core's trace goes to the scheduler's log at its debug level.
  diag_.mirror = [this](uint32_t id, std::u16string_view text) {
    const char* name = comm::DiagIdName(id);
    emit_(std::string("DEBUG: [") + (name ? name : "?") + "] " + platform::Utf16ToUtf8(text));
  };
}

std::string Backend::Bytes(uint64_t n) const { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::optional<comm::StatusBlock> Backend::AskStatus() {
  comm::StatusBlock block{};
  const std::u16string host = platform::Utf8ToUtf16(s_.address);
  // The answer must fill all 256 bytes of the block; a shorter one counts as no answer.
  if (!ether_.EtherPortSendRecieve(static_cast<int>(comm::kStatusRequest.size()), 256,
                                   comm::Bytes(comm::kStatusRequest), block.data(), host) ||
      ether_.bytes_received() != 256 || !comm::IsStatusValid(block))
    return std::nullopt;  // no answer, a cut one, or one without a status
  return block;
}

bool Backend::Show(const comm::StatusBlock& block) {
  const Condition c = ReadCondition(block);
  // StateLines gets the reasons shown so far and the new ones; storing the new set makes the next
  // call compare against it.
  for (const std::string& line : StateLines(shown_, c.reasons)) emit_(line);
  shown_ = c.reasons;
  const std::string message = StateMessage(c.errors, s_.language);
  if (message != message_) {
    // A warning is logged by the scheduler too; an empty INFO line takes the message away.
    emit_((message.empty() ? "INFO: " : "WARNING: ") + message);
    message_ = message;
  }
  return c.stops;
}

void Backend::Finish() {
  for (const std::string& line : StateLines(shown_, {})) emit_(line);
  shown_.clear();
  if (!message_.empty()) emit_("INFO: ");
  message_.clear();
}

bool Backend::Pause(uint32_t ms) {
  // The wait is sliced into steps of at most kStepMs so cancellation is seen quickly; for 250 ms
  // the sleeps are 100, 100 and 50.
  const uint64_t end = system_.TickMs() + ms;
  while (!cancelled_) {
    const uint64_t now = system_.TickMs();
    if (now >= end) return true;
    system_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(kStepMs, end - now)));
  }
  return false;
}

Backend::Wait Backend::WaitUntilReady() {
  // Only consecutive silent polls count: any answer resets the counter. With unanswered_polls 3,
  // the third silence returns Unreachable without a further pause.
  for (int unanswered = 0;;) {
    if (cancelled_) return Wait::Cancelled;
    const auto block = AskStatus();
    if (!block) {
      emit_("DEBUG: the printer at " + s_.printer + " did not answer the status request");
      if (++unanswered >= s_.unanswered_polls) return Wait::Unreachable;
    } else {
      unanswered = 0;
      if (!Show(*block)) return Wait::Ready;
    }
    if (!Pause(s_.poll_ms)) return Wait::Cancelled;
  }
}

void Backend::PollWhenDue(uint64_t& next_poll) {
  if (system_.TickMs() < next_poll) return;
  // During a delivery a stopping error is only shown; it does not interrupt the sending.
  if (const auto block = AskStatus()) Show(*block);
  next_poll = system_.TickMs() + s_.poll_ms;
}

Backend::Delivery Backend::Deliver(JobData& job, uint64_t size) {
  // Every copy is the same bytes sent again; for a 1000-byte job and 3 copies, total is 3000.
  const uint64_t total = size * static_cast<uint64_t>(s_.copies);
  uint32_t addr = 0;
  sockets_.ParseIPv4(s_.address.c_str(), &addr);
  const auto sock = sockets_.OpenTcp();
  if (sock == platform::Sockets::kInvalid) return {Outcome::NoConnection};
  if (sockets_.Connect(sock, addr, s_.port, s_.connect_timeout_ms) != 0) {
    emit_("DEBUG: connecting to " + s_.printer + " failed: " +
          platform::SystemErrorText(sockets_.LastError()));
    sockets_.Close(sock);
    return {Outcome::NoConnection};
  }
  // Counted only once the connection is up.
  ++job_connections_;
  emit_("DEBUG: sending " + Bytes(total) + " to " + s_.printer);
  std::vector<char> buf(kChunk);
  size_t buf_len = 0, buf_off = 0;
  uint64_t sent = 0;
  uint64_t next_poll = system_.TickMs() + s_.poll_ms;
  Outcome outcome = Outcome::Delivered;
  auto finish = [&](Outcome o) {
    sockets_.Close(sock);
    return Delivery{o, sent};
  };
  // Anything the printer sends back is read and dropped; its close (or reset) before the
  // job's end means the job did not get through.
  auto printer_closed = [&] {
    while (sockets_.WaitReadable(sock, 0) == platform::Sockets::Wait::Ready) {
      char sink[512];
      if (sockets_.Recv(sock, sink, sizeof sink) <= 0) return true;
    }
    return false;
  };

  while (sent < total) {
    if (cancelled_) return finish(Outcome::Cancelled);
    if (buf_off == buf_len) {
      // The position inside the current copy. For size 1000 and sent 2500, offset is 500, and at
      // most 500 bytes are read, so a buffer never spans two copies. A zero size leaves total at
      // 0, so this is never reached.
      const uint64_t offset = sent % size;
      buf_len = job.Read(offset, buf.data(), static_cast<size_t>(std::min<uint64_t>(kChunk, size - offset)));
      buf_off = 0;
      if (buf_len == 0) return finish(Outcome::Unreadable);
    }
    // The bounded wait lets cancellation, the printer's close and polling be checked about every
    // kStepMs even while the printer takes nothing.
    const auto wait = sockets_.WaitWritable(sock, kStepMs);
    if (wait == platform::Sockets::Wait::Error) return finish(Outcome::Broken);
    if (wait == platform::Sockets::Wait::Ready) {
      const int n = sockets_.SendNow(sock, buf.data() + buf_off, static_cast<int>(buf_len - buf_off));
      if (n < 0) return finish(Outcome::Broken);
      // A partial send leaves the rest of the buffer for the next pass.
      buf_off += static_cast<size_t>(n);
      sent += static_cast<uint64_t>(n);
    }
    if (printer_closed()) return finish(Outcome::Broken);
    PollWhenDue(next_poll);  // e.g. the paper ran out part way: the queue says so
  }

  // All handed over: the printer closes its side once it has taken the last byte.
  sockets_.ShutdownSend(sock);
  // Waits for the printer's orderly close, seen as a zero-byte read. idle counts ready answers
  // from the due polls and is never reset, so with the defaults six ready answers, about a minute
  // apart in all, end the wait.
  for (int idle = 0;;) {
    if (cancelled_) return finish(Outcome::Cancelled);
    const auto wait = sockets_.WaitReadable(sock, kStepMs);
    if (wait == platform::Sockets::Wait::Error) return finish(Outcome::Broken);
    if (wait == platform::Sockets::Wait::Ready) {
      char sink[512];
      const int n = sockets_.Recv(sock, sink, sizeof sink);
      if (n == 0) break;
      if (n < 0) return finish(Outcome::Broken);
      continue;
    }
    // Between due polls, only readiness and cancellation are checked.
    if (system_.TickMs() < next_poll) continue;
    const auto block = AskStatus();
    next_poll = system_.TickMs() + s_.poll_ms;
    if (block && !Show(*block) && ++idle >= s_.idle_polls_after_data) {
      emit_("DEBUG: the printer is ready and keeps the connection open; taking the job as delivered");
      break;
    }
  }
  return finish(outcome);
}

int Backend::Unreachable() {
  Finish();
  emit_("WARNING: The printer at " + s_.printer + " cannot be reached; the job is kept and tried again later.");
  return kExitRetry;
}

int Backend::Run(JobData& job) {
  const uint64_t size = job.Size();
  job_connections_ = 0;
  // Each attempt starts with a fresh wait for readiness and a fresh connection, and sends the
  // whole job again from its first byte.
  for (int attempt = 1;; ++attempt) {
    switch (WaitUntilReady()) {
      case Wait::Ready: break;
      case Wait::Unreachable: return Unreachable();
      case Wait::Cancelled: Finish(); return kExitOk;
    }
    const Delivery d = Deliver(job, size);
    if (d.outcome == Outcome::Delivered) break;
    if (d.outcome == Outcome::Cancelled) {
      Finish();
      return kExitOk;
    }
    // A refused or failed connection ends the run at once and uses up no attempts.
    if (d.outcome == Outcome::NoConnection) return Unreachable();
    if (d.outcome == Outcome::Unreadable) {
      Finish();
      emit_("ERROR: The job's data could not be read.");
      return kExitFailed;
    }
    // The sent count is out of the total for all copies.
    const std::string broke = "The connection to the printer at " + s_.printer + " broke after " +
                              std::to_string(d.sent) + " of " + Bytes(size * s_.copies);
    // With attempts 5, the fifth broken delivery in a row returns kExitRetry.
    if (attempt >= s_.attempts) {
      Finish();
      emit_("WARNING: " + broke + ", " + std::to_string(attempt) +
            " times in a row; the job is kept and tried again later.");
      return kExitRetry;
    }
    emit_("WARNING: " + broke + "; the whole job is sent again.");
    if (!Pause(s_.poll_ms)) {
      Finish();
      return kExitOk;
    }
  }
  // Delivered. The queue goes on showing the printer's errors until it can print again,
  // so the next job is not started into a printer that cannot take it.
  WaitUntilReady();
  Finish();
  emit_("DEBUG: the job was delivered to " + s_.printer);
  return kExitOk;
}

}  // namespace zev::backend
