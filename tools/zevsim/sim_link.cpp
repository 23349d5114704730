/*
 * Shared handling for the lines that carry the simulated printer: Handle feeds arriving bytes to
 * the printer, reports each command through Took, and sends each reply in the shape the current
 * fault mode asks for, through a write function the line provides. Lines run on their own threads,
 * so Event, Took and EndJob call the callbacks under event_mu_. Pause waits in steps of at most 20
 * ms, so stopping_ ends a late or split answer early.
 */
#include "sim_link.h"

#include <algorithm>

namespace zevsim {

void SimLink::Event(const std::string& line) {
  std::lock_guard<std::mutex> lock(event_mu_);
  if (on_event) on_event(line);
}

// True when the whole time has passed, false when stopping came first; 50 ms sleeps 20, 20 and
// then 10.
bool SimLink::Pause(uint32_t ms) {
  const uint64_t end = system_.TickMs() + ms;
  while (!stopping_) {
    const uint64_t now = system_.TickMs();
    if (now >= end) return true;
    system_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(20, end - now)));
  }
  return false;
}

void SimLink::Took(const ReceivedCommand& command) {
  std::lock_guard<std::mutex> lock(event_mu_);
  if (on_event)
    on_event("received " + command.name + " (" + std::to_string(command.bytes.size()) + " bytes)");
  if (on_command) on_command(command);
}

void SimLink::Drop(std::string& pending) {
  // DropInput yields a command only when it discarded pending bytes, and that command is then
  // reported like any other.
  if (const auto c = printer_.DropInput(pending)) Took(*c);
}

void SimLink::EndJob(std::string bytes, bool complete) {
  const Job job = printer_.EndJob(std::move(bytes), complete);
  std::lock_guard<std::mutex> lock(event_mu_);
  if (on_event)
    on_event("job " + std::to_string(job.number) + ": " + std::to_string(job.bytes.size()) +
             " bytes, " + (job.complete ? "complete" : "cut short"));
  if (on_job) on_job(job);
}

// can_close is true only for a line with a connection it can close; print_data, when given, is set
// to true once any command named "unknown" arrives.
bool SimLink::Handle(std::string& pending, std::string_view in, bool can_close,
                     const std::function<bool(const char*, size_t)>& write, bool* print_data) {
  const FeedResult fed = printer_.Feed(pending, in);
  for (const ReceivedCommand& c : fed.commands) {
    if (print_data && c.name == "unknown") *print_data = true;
    Took(c);
  }
  // Read once per batch, so a fault change made meanwhile applies from the next batch on.
  const FaultConfig fault = printer_.FaultSettings();
  // A reply that cannot be delivered (the peer is gone, or the simulator is stopping) ends
  // the batch: the replies after it have nobody to go to either.
  auto send = [&](const char* data, size_t size) {
    if (write(data, size)) return true;
    Event("could not answer: the line is gone or does not take data");
    return false;
  };
  for (const std::string& reply : fed.replies) {
    const size_t size = reply.size();
    switch (fault.mode) {
      case Fault::None:
        if (!send(reply.data(), size)) return false;
        Event("answered " + std::to_string(size) + " bytes");
        break;
      case Fault::Close:
        if (can_close) {
          Event("closed without data (fault mode)");
          return false;
        }
        Event("no answer (fault mode)");
        break;
      case Fault::NoAnswer:
      case Fault::Refuse:  // a line that cannot refuse (the pseudo-terminal) stays silent
        Event("no answer (fault mode)");
        break;
      case Fault::Late:
        // A stop during the delay returns false without sending anything.
        if (!Pause(fault.delay_ms) || !send(reply.data(), size)) return false;
        Event("answered " + std::to_string(size) + " bytes after " + std::to_string(fault.delay_ms) +
              " ms");
        break;
      case Fault::Partial: {
        // With partial_bytes 100, a 256-byte reply sends its first 100 bytes and nothing more.
        const size_t part = std::min<size_t>(size, fault.partial_bytes);
        if (!send(reply.data(), part)) return false;
        Event("answered " + std::to_string(part) + " of " + std::to_string(size) + " bytes");
        break;
      }
      case Fault::Split: {
        // A split_at beyond the reply sends it all first and leaves an empty second part after the
        // gap.
        const size_t first = std::min<size_t>(size, fault.split_at);
        if (!send(reply.data(), first) || !Pause(fault.split_gap_ms) ||
            !send(reply.data() + first, size - first))
          return false;
        Event("answered " + std::to_string(first) + " + " + std::to_string(size - first) + " bytes");
        break;
      }
    }
  }
  return true;
}

}  // namespace zevsim
