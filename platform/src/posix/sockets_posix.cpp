/*
 * Implements the Sockets interface for IPv4 TCP with POSIX calls, and each Socket value is a file
 * descriptor. Each failing call stores errno in last_error_, and LastError reads it back.
 * Successful calls leave last_error_ unchanged, so it holds the latest failure until the next one.
 * Connect, WaitReadable and WaitWritable bound their waits with poll through PollRetry.
 * NativeSockets hands out one shared instance, so that error slot is shared too.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "zev/platform/sockets.h"

namespace zev::platform {
namespace {

class PosixSockets final : public Sockets {
 public:
  // POSIX needs no library setup, so start-up always reports success and cleanup does nothing.
  bool Startup() override { return true; }
  void Cleanup() override {}
  int LastError() override { return last_error_; }

  Socket OpenTcp() override {
    // SOCK_CLOEXEC keeps the descriptor from leaking into programs started with exec.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) last_error_ = errno;
    return fd < 0 ? kInvalid : fd;
  }

  bool ParseIPv4(const char* text, uint32_t* addr) override {
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *addr = a.s_addr;
    return true;
  }

  int Connect(Socket s, uint32_t addr, uint16_t port, uint32_t timeout_ms) override {
    if (addr == 0) {  // Linux would quietly reach the local host; Windows refuses
      last_error_ = EADDRNOTAVAIL;
      return -1;
    }
    const int fd = static_cast<int>(s);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;
    // The socket is made non-blocking so that connect returns EINPROGRESS at once and poll can
    // enforce the timeout; the saved flags are put back on every path.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // An immediate success, or any error other than EINPROGRESS, skips the wait, and rc and errno
    // stand as connect left them.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      const int n = PollRetry(&p, static_cast<int>(timeout_ms));
      // A poll that reports nothing within timeout_ms counts as ETIMEDOUT. A failing poll keeps
      // its own errno.
      if (n == 0) {
        errno = ETIMEDOUT;
      } else if (n > 0) {
        int err = 0;
        socklen_t len = sizeof err;
        // Once the socket is writable, SO_ERROR carries the outcome of the pending connect, and
        // zero means it succeeded.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) rc = 0;
        else errno = err;
      }
    }
    if (rc != 0) last_error_ = errno;
    // Restoring the flags leaves the socket blocking again for Send and Recv.
    fcntl(fd, F_SETFL, flags);
    return rc == 0 ? 0 : -1;
  }

  Wait WaitWritable(Socket s, uint32_t timeout_ms) override { return WaitFor(s, POLLOUT, timeout_ms); }
  Wait WaitReadable(Socket s, uint32_t timeout_ms) override { return WaitFor(s, POLLIN, timeout_ms); }

  int Send(Socket s, const void* data, int len) override {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE result instead of a SIGPIPE that
    // would end the process.
    const ssize_t n = ::send(static_cast<int>(s), data, static_cast<size_t>(len), MSG_NOSIGNAL);
    if (n < 0) last_error_ = errno;
    return n < 0 ? -1 : static_cast<int>(n);
  }
  int Recv(Socket s, void* data, int len) override {
    ssize_t n;
    // A signal during the call restarts it. A return of 0 means the peer closed its side in order.
    do n = ::recv(static_cast<int>(s), data, static_cast<size_t>(len), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) last_error_ = errno;
    return n < 0 ? -1 : static_cast<int>(n);
  }
  void ShutdownBoth(Socket s) override { ::shutdown(static_cast<int>(s), SHUT_RDWR); }
  void ShutdownSend(Socket s) override { ::shutdown(static_cast<int>(s), SHUT_WR); }
  // MSG_DONTWAIT never blocks: a full send buffer returns 0 rather than an error, and a partial
  // count can come back, so the caller resends the rest.
  int SendNow(Socket s, const void* data, int len) override {
    ssize_t n;
    do n = ::send(static_cast<int>(s), data, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n < 0) last_error_ = errno;
    return n < 0 ? -1 : static_cast<int>(n);
  }
  bool ResolveIPv4(const char* name, uint32_t* addr) override {
    // A literal address skips the resolver.
    if (ParseIPv4(name, addr)) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first IPv4 stream address is used.
    const int rc = ::getaddrinfo(name, nullptr, &hints, &found);
    if (rc != 0 || found == nullptr) {
      // EAI_SYSTEM means errno holds the cause; every other resolver failure is reported as
      // EHOSTUNREACH.
      last_error_ = rc == EAI_SYSTEM ? errno : EHOSTUNREACH;
      return false;
    }
    *addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
  }
  void Close(Socket s) override { ::close(static_cast<int>(s)); }

  Socket Listen(uint32_t addr, uint16_t port) override {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
      last_error_ = errno;
      return kInvalid;
    }
    const int one = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;
    // addr is in network byte order, the backlog is 16, and port 0 takes an ephemeral port that
    // LocalPort can report.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 16) != 0) {
      last_error_ = errno;
      ::close(fd);
      return kInvalid;
    }
    return fd;
  }
  Socket Accept(Socket listener) override {
    // accept4 sets close-on-exec in the same call that creates the descriptor.
    const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) last_error_ = errno;
    return fd < 0 ? kInvalid : fd;
  }
  void SetNoDelay(Socket s) override {
    const int one = 1;
    // TCP_NODELAY turns off Nagle's algorithm, so small writes leave at once.
    setsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  uint16_t LocalPort(Socket s) override {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // The port comes back in host order, or 0 when the socket cannot be queried.
    if (::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
  }

 private:
  // Restarts poll after a signal, each time with the full timeout again.
  static int PollRetry(pollfd* p, int timeout_ms) {
    int n;
    do n = ::poll(p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    return n;
  }
  Wait WaitFor(Socket s, short events, uint32_t timeout_ms) {
    pollfd p{static_cast<int>(s), events, 0};
    const int n = PollRetry(&p, static_cast<int>(timeout_ms));
    if (n < 0) {
      last_error_ = errno;
      return Wait::Error;
    }
    if (n == 0) return Wait::Timeout;
    // Like select(): a closed or failed connection makes the socket readable, so the
    // following recv reports it. Only POLLPRI alone would be the "exception only" case.
    if (p.revents & (events | POLLHUP | POLLERR)) return Wait::Ready;
    return Wait::Timeout;
  }
  int last_error_ = 0;
};

}  // namespace

Sockets& NativeSockets() {
  // A function-local static is built on first use and shared by every caller.
  static PosixSockets instance;
  return instance;
}

}  // namespace zev::platform
