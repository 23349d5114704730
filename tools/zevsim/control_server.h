// The simulator's control port: a person or a test changes the printer's state while it runs
// (the paper out and back, error bits) with one text line per command, each answered with one
// line. Connections are served one after the other.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "sim_printer.h"
#include "zev/platform/sockets.h"

namespace zevsim {

class ControlServer {
 public:
  ControlServer(SimPrinter& printer, zev::platform::Sockets& sockets)
      : printer_(printer), sockets_(sockets) {}
  ~ControlServer() { Stop(); }

  // Binds ADDR:port (0: any free port, see port()). False (with a reason) when it cannot.
  bool Start(const std::string& address, uint16_t port, std::string* error);
  void Stop();
  uint16_t port() const { return port_; }

  // Each command line and its answer, for the console.
  std::function<void(const std::string& line)> on_event;

 private:
  void Loop();
  void Serve(zev::platform::Sockets::Socket conn);

  SimPrinter& printer_;
  zev::platform::Sockets& sockets_;
  zev::platform::Sockets::Socket listener_ = zev::platform::Sockets::kInvalid;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  uint16_t port_ = 0;
};

}  // namespace zevsim
