// The simulated printer's raw TCP port: one thread accepts, one thread serves each connection.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim_link.h"
#include "sim_printer.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"

namespace zevsim {

class TcpServer : public SimLink {
 public:
  TcpServer(SimPrinter& printer, zev::platform::Sockets& sockets, zev::platform::System& system)
      : SimLink(printer, system), sockets_(sockets) {}
  ~TcpServer() { Stop(); }

  // Binds ADDR:port and starts serving. In the refuse mode nothing listens, so connections
  // are refused. False (with a reason) when the address cannot be bound.
  bool Start(const std::string& address, uint16_t port, std::string* error);
  void Stop();

 private:
  void AcceptLoop();
  void Serve(zev::platform::Sockets::Socket conn);
  zev::platform::Sockets& sockets_;
  zev::platform::Sockets::Socket listener_ = zev::platform::Sockets::kInvalid;
  std::thread acceptor_;
  std::atomic<int> active_{0};  // connections being served
  bool started_ = false;
};

}  // namespace zevsim
