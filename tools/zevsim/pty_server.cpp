#include "pty_server.h"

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

void PtyServer::Loop() {
  std::string pending;
  uint64_t last_input = system_.TickMs();
  while (!stopping_) {
    std::string in;
    if (!pty_->Read(in, 20)) {
      system_.Sleep(20);  // nobody has the line open at the moment
      continue;
    }
    if (in.empty()) {
      if (!pending.empty() && system_.TickMs() - last_input >= idle_drop_ms) {
        Drop(pending);
        Event("dropped an incomplete command");
      }
      continue;
    }
    last_input = system_.TickMs();
    // A reply nobody takes within a second is dropped, as the line would lose it.
    Handle(pending, in, false, [&](const char* data, size_t size) {
      return pty_->Write(std::string(data, size), &stopping_);
    });
  }
}

}  // namespace zevsim
