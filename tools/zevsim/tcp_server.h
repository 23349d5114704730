// The simulated printer's raw TCP port: one thread accepts, one thread serves each connection.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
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

  // Binds ADDR:port (port 0: any free port, see port()) and starts serving. In the refuse
  // mode nothing listens, so connections are refused. False (with a reason) when the address
  // cannot be bound.
  bool Start(const std::string& address, uint16_t port, std::string* error);
  // Ends every connection, whatever its peer is doing (a peer that never reads included),
  // and returns once all are closed.
  void Stop();
  // The port bound, once started.
  uint16_t port() const { return port_; }

  // Connections served at once; each has a thread of its own, so more are closed at once.
  size_t max_connections = 256;

 private:
  void AcceptLoop();
  void Serve(zev::platform::Sockets::Socket conn);
  bool SendAll(zev::platform::Sockets::Socket conn, const char* data, size_t size);
  // Closes a served connection; after this the serving thread touches nothing of the server.
  void Finish(zev::platform::Sockets::Socket conn, bool orderly = true);

  zev::platform::Sockets& sockets_;
  zev::platform::Sockets::Socket listener_ = zev::platform::Sockets::kInvalid;
  std::thread acceptor_;
  std::mutex conns_mu_;
  std::condition_variable conns_done_;
  std::set<zev::platform::Sockets::Socket> conns_;  // being served; closed only under conns_mu_
  bool started_ = false;
  uint16_t port_ = 0;
};

}  // namespace zevsim
