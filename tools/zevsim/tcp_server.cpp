#include "tcp_server.h"

#include <algorithm>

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

void TcpServer::Event(const std::string& line) {
  std::lock_guard<std::mutex> lock(event_mu_);
  if (on_event) on_event(line);
}

bool TcpServer::Pause(uint32_t ms) {
  const uint64_t end = system_.TickMs() + ms;
  while (!stopping_) {
    const uint64_t now = system_.TickMs();
    if (now >= end) return true;
    system_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(20, end - now)));
  }
  return false;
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
    const size_t before = printer_.Received().size();
    const auto replies = printer_.Feed(pending, std::string(buf, static_cast<size_t>(n)));
    const auto received = printer_.Received();
    for (size_t i = before; i < received.size(); ++i)
      Event("received " + received[i].name + " (" + std::to_string(received[i].bytes.size()) +
            " bytes)");
    const FaultConfig fault = printer_.FaultSettings();
    for (const std::string& reply : replies) {
      const int size = static_cast<int>(reply.size());
      switch (fault.mode) {
        case Fault::None:
        case Fault::Refuse:
          sockets_.Send(conn, reply.data(), size);
          Event("answered " + std::to_string(size) + " bytes");
          break;
        case Fault::NoAnswer:
          Event("no answer (fault mode)");
          break;
        case Fault::Late:
          if (!Pause(fault.delay_ms)) break;
          sockets_.Send(conn, reply.data(), size);
          Event("answered " + std::to_string(size) + " bytes after " +
                std::to_string(fault.delay_ms) + " ms");
          break;
        case Fault::Partial: {
          const int part = std::min(size, static_cast<int>(fault.partial_bytes));
          sockets_.Send(conn, reply.data(), part);
          Event("answered " + std::to_string(part) + " of " + std::to_string(size) + " bytes");
          break;
        }
        case Fault::Split: {
          const int first = std::min(size, static_cast<int>(fault.split_at));
          sockets_.Send(conn, reply.data(), first);
          if (!Pause(fault.split_gap_ms)) break;
          sockets_.Send(conn, reply.data() + first, size - first);
          Event("answered " + std::to_string(first) + " + " + std::to_string(size - first) +
                " bytes");
          break;
        }
        case Fault::Close:
          Event("closed without data (fault mode)");
          open = false;
          break;
      }
      if (!open) break;
    }
  }
  printer_.DropInput(pending);
  sockets_.ShutdownBoth(conn);
  sockets_.Close(conn);
  Event("connection closed");
}

}  // namespace zevsim
