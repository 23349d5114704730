#include "pty_server.h"

#include <algorithm>

namespace zevsim {

bool PtyServer::Start(const std::string& link, std::string* error) {
  pty_ = zev::platform::OpenPseudoTerminal(link, error);
  if (!pty_) return false;
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void PtyServer::Stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  pty_.reset();  // removes the link
}

bool PtyServer::Pause(uint32_t ms) {
  const uint64_t end = system_.TickMs() + ms;
  while (!stopping_) {
    const uint64_t now = system_.TickMs();
    if (now >= end) return true;
    system_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(20, end - now)));
  }
  return false;
}

void PtyServer::Loop() {
  std::string pending;
  uint64_t last_input = system_.TickMs();
  while (!stopping_) {
    std::string in;
    if (!pty_->Read(in, 50)) {
      system_.Sleep(50);  // nobody has the line open at the moment
      continue;
    }
    if (in.empty()) {
      if (!pending.empty() && system_.TickMs() - last_input >= idle_drop_ms) {
        printer_.DropInput(pending);
        Event("dropped an incomplete command");
      }
      continue;
    }
    last_input = system_.TickMs();
    const size_t before = printer_.Received().size();
    const auto replies = printer_.Feed(pending, in);
    const auto received = printer_.Received();
    for (size_t i = before; i < received.size(); ++i)
      Event("received " + received[i].name + " (" + std::to_string(received[i].bytes.size()) +
            " bytes)");
    const FaultConfig fault = printer_.FaultSettings();
    for (const std::string& reply : replies) {
      const size_t size = reply.size();
      switch (fault.mode) {
        case Fault::None:
          pty_->Write(reply);
          Event("answered " + std::to_string(size) + " bytes");
          break;
        case Fault::NoAnswer:
        case Fault::Close:
        case Fault::Refuse:
          Event("no answer (fault mode)");
          break;
        case Fault::Late:
          if (!Pause(fault.delay_ms)) break;
          pty_->Write(reply);
          Event("answered " + std::to_string(size) + " bytes after " +
                std::to_string(fault.delay_ms) + " ms");
          break;
        case Fault::Partial: {
          const size_t part = std::min<size_t>(size, fault.partial_bytes);
          pty_->Write(reply.substr(0, part));
          Event("answered " + std::to_string(part) + " of " + std::to_string(size) + " bytes");
          break;
        }
        case Fault::Split: {
          const size_t first = std::min<size_t>(size, fault.split_at);
          pty_->Write(reply.substr(0, first));
          if (!Pause(fault.split_gap_ms)) break;
          pty_->Write(reply.substr(first));
          Event("answered " + std::to_string(first) + " + " + std::to_string(size - first) +
                " bytes");
          break;
        }
      }
    }
  }
}

}  // namespace zevsim
