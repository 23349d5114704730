/*
 * Implements Sockets over Winsock for IPv4 TCP: client connects with a timeout, listening and
 * accepting, sends, receives and readiness waits. Failing calls return -1 or kInvalid and leave
 * the Winsock error for LastError. Connect and Listen save and restore that error around their
 * cleanup calls, so it still names the first failure. Socket values are SOCKET handles cast to the
 * interface type, and NativeSockets returns one static instance.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "zev/platform/sockets.h"

namespace zev::platform {
namespace {

class Win32Sockets final : public Sockets {
 public:
  bool Startup() override {
    WSADATA data{};
    // Asks for Winsock 2.0; each successful Startup needs a matching Cleanup.
    return ::WSAStartup(MAKEWORD(2, 0), &data) == 0;
  }
  void Cleanup() override { ::WSACleanup(); }
  int LastError() override { return ::WSAGetLastError(); }
  Socket OpenTcp() override {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return s == INVALID_SOCKET ? kInvalid : static_cast<Socket>(s);
  }
  bool ParseIPv4(const char* text, uint32_t* addr) override {
    IN_ADDR a{};
    if (::inet_pton(AF_INET, text, &a) != 1) return false;
    *addr = a.S_un.S_addr;
    return true;
  }
  int Connect(Socket s, uint32_t addr, uint16_t port, uint32_t timeout_ms) override {
    const SOCKET sock = static_cast<SOCKET>(s);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = ::htons(port);
    sa.sin_addr.S_un.S_addr = addr;
    if (addr == 0) {  // Windows refuses the unspecified address; keep Wine from routing it
      ::WSASetLastError(WSAEADDRNOTAVAIL);
      return -1;
    }
    // Non-blocking mode makes connect return at once, so select can bound the wait by timeout_ms.
    u_long nonblocking = 1;
    ::ioctlsocket(sock, FIONBIO, &nonblocking);
    int rc = ::connect(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    int err = rc == 0 ? 0 : ::WSAGetLastError();
    if (rc != 0 && err == WSAEWOULDBLOCK) {
      fd_set wr, ex;
      FD_ZERO(&wr);
      FD_ZERO(&ex);
      FD_SET(sock, &wr);
      FD_SET(sock, &ex);
      // The timeout is split into seconds and microseconds, so 2500 ms becomes 2 s and 500000 µs.
      timeval tv{static_cast<long>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000};
      // A connect that completes shows as writable; one that fails shows in the exception set,
      // where SO_ERROR holds the reason.
      const int n = ::select(0, nullptr, &wr, &ex, &tv);
      if (n == 0) {
        err = WSAETIMEDOUT;
      } else if (n > 0 && FD_ISSET(sock, &wr)) {
        rc = 0;
        err = 0;
      } else {
        int so = 0;
        int len = sizeof so;
        ::getsockopt(sock, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so), &len);
        // If SO_ERROR reads zero, for instance after select itself failed, the Winsock error is
        // used instead.
        err = so != 0 ? so : ::WSAGetLastError();
      }
    }
    // Blocking mode is restored on every path so that later Send and Recv calls block. The saved
    // error is set again afterwards because these calls may overwrite it.
    nonblocking = 0;
    ::ioctlsocket(sock, FIONBIO, &nonblocking);
    if (rc != 0) {
      ::WSASetLastError(err);
      return -1;
    }
    return 0;
  }
  Wait WaitWritable(Socket s, uint32_t timeout_ms) override { return WaitFor(s, true, timeout_ms); }
  Wait WaitReadable(Socket s, uint32_t timeout_ms) override { return WaitFor(s, false, timeout_ms); }
  // The count sent can be less than len; SOCKET_ERROR becomes -1 with the error left for
  // LastError.
  int Send(Socket s, const void* data, int len) override {
    const int n = ::send(static_cast<SOCKET>(s), static_cast<const char*>(data), len, 0);
    return n == SOCKET_ERROR ? -1 : n;
  }
  int SendNow(Socket s, const void* data, int len) override {
    // Winsock has no per-call "do not wait": the socket is non-blocking for this send only.
    const SOCKET sock = static_cast<SOCKET>(s);
    u_long mode = 1;
    ::ioctlsocket(sock, FIONBIO, &mode);
    const int n = ::send(sock, static_cast<const char*>(data), len, 0);
    const int err = n == SOCKET_ERROR ? ::WSAGetLastError() : 0;
    mode = 0;
    ::ioctlsocket(sock, FIONBIO, &mode);
    if (n != SOCKET_ERROR) return n;
    // A send that would block reports 0 bytes sent instead of an error, so the caller can try
    // again later.
    if (err == WSAEWOULDBLOCK) return 0;
    ::WSASetLastError(err);
    return -1;
  }
  int Recv(Socket s, void* data, int len) override {
    // 0 means the peer closed its side; errors become -1.
    const int n = ::recv(static_cast<SOCKET>(s), static_cast<char*>(data), len, 0);
    return n == SOCKET_ERROR ? -1 : n;
  }
  void ShutdownBoth(Socket s) override { ::shutdown(static_cast<SOCKET>(s), SD_BOTH); }
  void ShutdownSend(Socket s) override { ::shutdown(static_cast<SOCKET>(s), SD_SEND); }
  void Close(Socket s) override { ::closesocket(static_cast<SOCKET>(s)); }

  Socket Listen(uint32_t addr, uint16_t port) override {
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kInvalid;
    const BOOL one = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // Port 0 lets the system choose one, which LocalPort can then read.
    sa.sin_port = ::htons(port);
    sa.sin_addr.S_un.S_addr = addr;
    // Allows up to 16 pending connections. On a bind or listen failure the socket is closed, and
    // the error is saved and restored around closesocket.
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 16) != 0) {
      const int err = ::WSAGetLastError();
      ::closesocket(s);
      ::WSASetLastError(err);
      return kInvalid;
    }
    return static_cast<Socket>(s);
  }
  Socket Accept(Socket listener) override {
    // Blocks until a connection arrives; the peer address is not asked for.
    const SOCKET s = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? kInvalid : static_cast<Socket>(s);
  }
  void SetNoDelay(Socket s) override {
    const BOOL one = TRUE;
    ::setsockopt(static_cast<SOCKET>(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                 sizeof one);
  }
  uint16_t LocalPort(Socket s) override {
    sockaddr_in sa{};
    int len = sizeof sa;
    // Returns 0 when the socket's address cannot be read.
    if (::getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
  }

 private:
  static Wait WaitFor(Socket s, bool write, uint32_t timeout_ms) {
    const SOCKET sock = static_cast<SOCKET>(s);
    fd_set set, ex;
    FD_ZERO(&set);
    FD_ZERO(&ex);
    FD_SET(sock, &set);
    FD_SET(sock, &ex);
    timeval tv{static_cast<long>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000};
    // Winsock ignores select's first argument. The result is Ready only when the socket is in the
    // set that was asked for.
    const int n = write ? ::select(0, nullptr, &set, &ex, &tv) : ::select(0, &set, nullptr, &ex, &tv);
    if (n == SOCKET_ERROR) return Wait::Error;
    return n > 0 && FD_ISSET(sock, &set) ? Wait::Ready : Wait::Timeout;
  }
};

}  // namespace

Sockets& NativeSockets() {
  static Win32Sockets instance;
  return instance;
}

}  // namespace zev::platform
