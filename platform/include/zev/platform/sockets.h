// IPv4 stream sockets, shaped after the Winsock calls the network transport makes.
#pragma once
#include <cstdint>

namespace zev::platform {

class Sockets {
 public:
  using Socket = intptr_t;
  static constexpr Socket kInvalid = -1;
  enum class Wait { Ready, Timeout, Error };

  virtual ~Sockets() = default;
  // WSAStartup(2.0) / WSACleanup; no-ops where the library needs no start.
  virtual bool Startup() = 0;
  virtual void Cleanup() = 0;
  // The error of the last failed call (WSAGetLastError or errno).
  virtual int LastError() = 0;
  virtual Socket OpenTcp() = 0;
  // Dotted IPv4 text to an address in network byte order; false leaves *addr untouched.
  virtual bool ParseIPv4(const char* text, uint32_t* addr) = 0;
  // Blocking connect bounded by timeout_ms; 0 on success, -1 on failure (LastError tells).
  // The unspecified address 0.0.0.0 never connects, as on Windows.
  virtual int Connect(Socket s, uint32_t addr, uint16_t port, uint32_t timeout_ms) = 0;
  // select() with the socket in the write (or read) set and in the exception set;
  // Ready only when the socket is in the write (read) set.
  virtual Wait WaitWritable(Socket s, uint32_t timeout_ms) = 0;
  virtual Wait WaitReadable(Socket s, uint32_t timeout_ms) = 0;
  virtual int Send(Socket s, const void* data, int len) = 0;  // -1 on error
  virtual int Recv(Socket s, void* data, int len) = 0;        // -1 on error, 0 at close
  virtual void ShutdownBoth(Socket s) = 0;
  virtual void Close(Socket s) = 0;

  // The listening side, used by the printer simulator. Listen binds with address reuse;
  // Accept is called once WaitReadable reports the listener ready.
  virtual Socket Listen(uint32_t addr, uint16_t port) = 0;
  virtual Socket Accept(Socket listener) = 0;
  // Sends each write at once, so that separate writes become separate segments.
  virtual void SetNoDelay(Socket s) = 0;
  // The port a socket is bound to (a listener bound to port 0 gets a free one); 0 unknown.
  virtual uint16_t LocalPort(Socket) { return 0; }

  // For a sender that must keep doing other work while a slow peer takes its data (the CUPS
  // backend asks for the printer's status while a job waits for paper):
  // Sends what the connection takes at once, without waiting: the bytes taken (0 when it
  // takes nothing now), -1 on error.
  virtual int SendNow(Socket s, const void* data, int len) { return Send(s, data, len); }
  // Ends the sending side only; the peer reads the end of the data and can still answer.
  virtual void ShutdownSend(Socket s) { ShutdownBoth(s); }
  // A host name or dotted text to an IPv4 address in network byte order (the system's
  // resolver where there is one); false leaves *addr untouched.
  virtual bool ResolveIPv4(const char* name, uint32_t* addr) { return ParseIPv4(name, addr); }
};

Sockets& NativeSockets();

}  // namespace zev::platform
