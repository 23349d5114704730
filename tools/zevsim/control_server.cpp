/*
 * Serves the simulator's control port on a thread of its own: Start listens and launches Loop,
 * Loop takes one connection at a time and hands it to Serve, and Serve reads newline-ended
 * commands and sends back one answer line each. The answer comes from SimPrinter::Control, or is
 * an error for an overlong line. The atomic stopping_ flag is the only signal between Stop and the
 * thread, so every wait in the thread is bounded to notice it quickly.
 */
#include "control_server.h"

#include <system_error>

namespace zevsim {

using zev::platform::Sockets;

namespace {
// A longer line is still read up to its newline, but its extra bytes are discarded.
constexpr size_t kMaxLine = 256;  // longer lines are answered with an error and dropped
}

bool ControlServer::Start(const std::string& address, uint16_t port, std::string* error) {
  uint32_t addr = 0;
  if (!sockets_.Startup() || !sockets_.ParseIPv4(address.c_str(), &addr)) {
    if (error) *error = "not an IPv4 address: " + address;
    return false;
  }
  listener_ = sockets_.Listen(addr, port);
  if (listener_ == Sockets::kInvalid) {
    if (error) {
      const int e = sockets_.LastError();
      *error = "cannot listen for control commands on " + address + ":" + std::to_string(port) +
               ": " + std::system_category().message(e) + " (error " + std::to_string(e) + ")";
    }
    sockets_.Cleanup();
    return false;
  }
  // With port 0 the system picks the port, so it is read back from the socket for port() and the
  // ready lines.
  port_ = port != 0 ? port : sockets_.LocalPort(listener_);
  // Cleared before the thread starts, so Start works again after a Stop.
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void ControlServer::Stop() {
  // Also makes a second Stop, such as the destructor's after an explicit one, do nothing.
  if (listener_ == Sockets::kInvalid) return;
  stopping_ = true;
  // The thread must be gone before the listener it waits on is closed.
  if (thread_.joinable()) thread_.join();
  sockets_.Close(listener_);
  listener_ = Sockets::kInvalid;
  sockets_.Cleanup();
}

void ControlServer::Loop() {
  while (!stopping_) {
    // The 20 ms wait bounds how long Stop waits while no one connects.
    if (sockets_.WaitReadable(listener_, 20) != Sockets::Wait::Ready) continue;
    const auto conn = sockets_.Accept(listener_);
    if (conn == Sockets::kInvalid) continue;
    Serve(conn);
    sockets_.ShutdownBoth(conn);
    sockets_.Close(conn);
  }
}

void ControlServer::Serve(Sockets::Socket conn) {
  std::string line;
  bool too_long = false;
  char buf[512];
  while (!stopping_) {
    // The 50 ms wait lets Stop end an idle connection that is still open.
    const auto wait = sockets_.WaitReadable(conn, 50);
    if (wait == Sockets::Wait::Timeout) continue;
    if (wait == Sockets::Wait::Error) return;
    const int n = sockets_.Recv(conn, buf, sizeof buf);
    // Zero (peer closed) or an error ends this connection, and Loop takes the next one.
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        // For a 300-byte line, 256 bytes are kept, the rest set too_long, and the printer never
        // sees the line.
        if (line.size() < kMaxLine) line.push_back(buf[i]);
        else too_long = true;
        continue;
      }
      const std::string answer =
          too_long ? "error: a line longer than 256 bytes" : printer_.Control(line);
      if (on_event) on_event("control: " + line.substr(0, 80) + " -> " + answer);
      const std::string out = answer + "\n";
      if (sockets_.Send(conn, out.data(), static_cast<int>(out.size())) < 0) return;
      line.clear();
      too_long = false;
    }
  }
}

}  // namespace zevsim
