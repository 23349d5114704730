// The simulated printer's raw TCP port: one thread accepts, one thread serves each connection.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim_printer.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"

namespace zevsim {

class TcpServer {
 public:
  TcpServer(SimPrinter& printer, zev::platform::Sockets& sockets, zev::platform::System& system)
      : printer_(printer), sockets_(sockets), system_(system) {}
  ~TcpServer() { Stop(); }

  // Binds ADDR:port and starts serving. In the refuse mode nothing listens, so connections
  // are refused. False (with a reason) when the address cannot be bound.
  bool Start(const std::string& address, uint16_t port, std::string* error);
  void Stop();

  // Called for every command received and reply sent, for the console and the record.
  std::function<void(const std::string& line)> on_event;

 private:
  void AcceptLoop();
  void Serve(zev::platform::Sockets::Socket conn);
  // Sleeps in short steps so Stop is never held up; false when stopping.
  bool Pause(uint32_t ms);
  void Event(const std::string& line);

  SimPrinter& printer_;
  zev::platform::Sockets& sockets_;
  zev::platform::System& system_;
  zev::platform::Sockets::Socket listener_ = zev::platform::Sockets::kInvalid;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex event_mu_;
  std::atomic<int> active_{0};  // connections being served
  bool started_ = false;
};

}  // namespace zevsim
