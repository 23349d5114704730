#include "tcp_server.h"

namespace zevsim {

using zev::platform::Sockets;

bool TcpServer::Start(const std::string& address, uint16_t port, std::string* error) {
  if (!sockets_.Startup()) {
    if (error) *error = "the socket library did not start";
    return false;
  }
  uint32_t addr = 0;
  if (!sockets_.ParseIPv4(address.c_str(), &addr)) {
    if (error) *error = "not an IPv4 address: " + address;
    sockets_.Cleanup();
    return false;
  }
  stopping_ = false;
  started_ = true;
  if (printer_.FaultSettings().mode == Fault::Refuse) {
    Event("refuse mode: not listening on " + address + ":" + std::to_string(port));
    return true;
  }
  listener_ = sockets_.Listen(addr, port);
  if (listener_ == Sockets::kInvalid) {
    if (error)
      *error = "cannot listen on " + address + ":" + std::to_string(port) + " (error " +
               std::to_string(sockets_.LastError()) + ")";
    started_ = false;
    sockets_.Cleanup();
    return false;
  }
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpServer::Stop() {
  if (!started_) return;
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  while (active_ > 0) system_.Sleep(10);  // each connection notices stopping_ within 50 ms
  if (listener_ != Sockets::kInvalid) sockets_.Close(listener_);
  listener_ = Sockets::kInvalid;
  sockets_.Cleanup();
  started_ = false;
}

void TcpServer::AcceptLoop() {
  while (!stopping_) {
    if (sockets_.WaitReadable(listener_, 50) != Sockets::Wait::Ready) continue;
    const auto conn = sockets_.Accept(listener_);
    if (conn == Sockets::kInvalid) continue;
    sockets_.SetNoDelay(conn);
    ++active_;
    std::thread([this, conn] {
      Serve(conn);
      --active_;
    }).detach();
  }
}

void TcpServer::Serve(Sockets::Socket conn) {
  Event("connection opened");
  char buf[1024];
  std::string pending;
  bool open = true;
  while (open && !stopping_) {
    const auto wait = sockets_.WaitReadable(conn, 50);
    if (wait == Sockets::Wait::Timeout) continue;
    if (wait == Sockets::Wait::Error) break;
    const int n = sockets_.Recv(conn, buf, sizeof buf);
    if (n <= 0) break;  // the host closed its side
    open = Handle(pending, std::string(buf, static_cast<size_t>(n)), true,
                  [&](const char* data, size_t size) {
                    sockets_.Send(conn, data, static_cast<int>(size));
                  });
  }
  printer_.DropInput(pending);
  sockets_.ShutdownBoth(conn);
  sockets_.Close(conn);
  Event("connection closed");
}

}  // namespace zevsim
