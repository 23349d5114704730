#include "tcp_server.h"

#include <system_error>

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
  port_ = port;
  if (printer_.FaultSettings().mode == Fault::Refuse) {
    Event("refuse mode: not listening on " + address + ":" + std::to_string(port));
    return true;
  }
  listener_ = sockets_.Listen(addr, port);
  if (listener_ == Sockets::kInvalid) {
    if (error) {
      const int e = sockets_.LastError();
      *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
               std::system_category().message(e) + " (error " + std::to_string(e) + ")";
    }
    started_ = false;
    sockets_.Cleanup();
    return false;
  }
  if (port == 0) port_ = sockets_.LocalPort(listener_);
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TcpServer::Stop() {
  if (!started_) return;
  stopping_ = true;
  {
    // Wakes every connection at once: a thread blocked in a send to a peer that never
    // reads, or waiting for input, returns from it.
    std::lock_guard<std::mutex> lock(conns_mu_);
    for (const auto conn : conns_) sockets_.ShutdownBoth(conn);
  }
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::unique_lock<std::mutex> lock(conns_mu_);
    conns_done_.wait(lock, [this] { return conns_.empty(); });
  }
  if (listener_ != Sockets::kInvalid) sockets_.Close(listener_);
  listener_ = Sockets::kInvalid;
  sockets_.Cleanup();
  started_ = false;
}

void TcpServer::AcceptLoop() {
  while (!stopping_) {
    if (sockets_.WaitReadable(listener_, 20) != Sockets::Wait::Ready) continue;
    const auto conn = sockets_.Accept(listener_);
    if (conn == Sockets::kInvalid) continue;
    {
      std::lock_guard<std::mutex> lock(conns_mu_);
      if (stopping_ || conns_.size() >= max_connections) {
        sockets_.Close(conn);
        if (!stopping_)
          Event("closed a new connection: " + std::to_string(conns_.size()) + " are open already");
        continue;
      }
      conns_.insert(conn);
    }
    sockets_.SetNoDelay(conn);
    try {
      std::thread([this, conn] { Serve(conn); }).detach();
    } catch (const std::system_error&) {
      Event("closed a new connection: no thread to serve it");
      Finish(conn);
    }
  }
}

bool TcpServer::SendAll(Sockets::Socket conn, const char* data, size_t size) {
  // Never blocked in the send itself: a peer that does not read must not hold Stop, and not
  // every system's shutdown wakes a send already waiting (Wine's does not always).
  while (size > 0) {
    if (stopping_) return false;
    const Sockets::Wait wait = sockets_.WaitWritable(conn, 50);
    if (wait == Sockets::Wait::Timeout) continue;
    if (wait == Sockets::Wait::Error) return false;
    const int n = sockets_.SendNow(conn, data, static_cast<int>(size));
    if (n < 0) return false;  // the peer is gone, or Stop shut the connection
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void TcpServer::Serve(Sockets::Socket conn) {
  Event("connection opened");
  char buf[4096];
  std::string pending;
  // A connection that carries print data is a job: all it brought, kept until it ends.
  std::string stream;
  bool job = false;
  uint64_t taken = 0;  // bytes of the stream the printer has taken as job data
  bool open = true, host_closed = false, dropped = false;
  while (open && !stopping_) {
    if (job && printer_.HoldsJobData()) {  // e.g. the paper is out: the host's sends wait
      Pause(20);
      continue;
    }
    const auto wait = sockets_.WaitReadable(conn, 50);
    if (wait == Sockets::Wait::Timeout) continue;
    if (wait == Sockets::Wait::Error) break;
    const int n = sockets_.Recv(conn, buf, sizeof buf);
    if (n == 0) host_closed = true;  // the host closed its side: a job is complete
    if (n <= 0) break;
    stream.append(buf, static_cast<size_t>(n));
    bool data = false;
    open = Handle(pending, std::string_view(buf, static_cast<size_t>(n)), true,
                  [&](const char* d, size_t size) { return SendAll(conn, d, size); }, &data);
    job = job || data;
    if (job) {
      const JobAction action = printer_.TakeJobBytes(stream.size() - taken);
      taken = stream.size();
      if (action == JobAction::Drop) {
        dropped = true;
        break;
      }
    }
  }
  Drop(pending);
  if (job) EndJob(std::move(stream), host_closed && !dropped);
  Event(dropped ? "connection dropped" : "connection closed");
  // A dropped connection ends as a printer that loses it does: closed with the host's data
  // unread, which resets it, never with the orderly close that tells a job is done.
  Finish(conn, /*orderly=*/!dropped);
}

void TcpServer::Finish(Sockets::Socket conn, bool orderly) {
  std::lock_guard<std::mutex> lock(conns_mu_);
  if (orderly) sockets_.ShutdownBoth(conn);
  sockets_.Close(conn);
  conns_.erase(conn);
  conns_done_.notify_all();  // under the lock: Stop cannot return before this is done
}

}  // namespace zevsim
