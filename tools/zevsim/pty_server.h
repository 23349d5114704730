// The simulated printer on a pseudo-terminal: the serial-like local port. The host opens the
// slave side (through the link) for each exchange; commands and replies are those of TCP,
// and so are the fault modes (close and refuse have no connection to act on, so they answer
// nothing, like no-answer).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "sim_link.h"
#include "sim_printer.h"
#include "zev/platform/pty.h"
#include "zev/platform/system.h"

namespace zevsim {

class PtyServer : public SimLink {
 public:
  PtyServer(SimPrinter& printer, zev::platform::System& system) : SimLink(printer, system) {}
  ~PtyServer() { Stop(); }

  // Makes the pseudo-terminal and `link` to its slave side, and starts serving.
  bool Start(const std::string& link, std::string* error);
  void Stop();
  std::string slave_path() const { return pty_ ? pty_->slave_path() : std::string(); }

  // A command that stays incomplete this long is dropped, so a broken one cannot spoil the
  // next exchange (a serial line has no connection that ends).
  uint32_t idle_drop_ms = 1000;

 private:
  void Loop();
  std::unique_ptr<zev::platform::PseudoTerminal> pty_;
  std::thread thread_;
};

}  // namespace zevsim
