/*
 * Performs one TCP exchange with the printer at `host`. It starts the socket layer, converts the
 * host to ANSI text and parses it as an IPv4 address, then connects to `port` within
 * connect_timeout_ms. When a command is given, it is sent after waiting up to 100 ms for the
 * socket to become writable. When a reply buffer is given, the socket is polled for readability
 * and read once. The outcome's message is collected in `closing` and logged once, just before the
 * socket is shut down, closed and the socket layer cleaned up on every path past connection. The
 * result is 1 when the send went through and either no reply was wanted or a receive took place.
 */
#include "zev/comm/ether.h"

#include <cstring>
#include <string>

namespace zev::comm {

int EtherTransport::EtherPortSendRecieve(int write_len, int read_len, const uint8_t* command,
                                         uint8_t* reply, std::u16string_view host) {
  diag_.WriteDiagEvent(DIAG_ENTRY, u"EtherPortSendRecieve() entry.");
  bytes_received_ = 0;
  if (!sockets_.Startup()) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"WSAStartup Error");
    return 0;
  }
  diag_.WriteDiagEventF(DIAG_DATA, u"IPAddress:%s.", {host});

  // The host text in the ANSI code page, in a 64-byte buffer with its terminator.
  std::string ansi;
  // The host must fit the 64-byte buffer with its terminator, so at most 63 ANSI bytes are
  // accepted.
  if (!system_.WideToAnsi(host, ansi) || ansi.size() >= 64) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"IPAddress Convert Error");
    sockets_.Cleanup();
    return 0;
  }
  const auto sock = sockets_.OpenTcp();
  if (sock == platform::Sockets::kInvalid) {
    diag_.WriteDiagEventF(DIAG_DETAIL, u"socket error:%d.", {sockets_.LastError()});
    sockets_.Cleanup();
    return 0;
  }
  uint32_t addr = 0;  // a text that is not a dotted IPv4 address leaves 0.0.0.0
  sockets_.ParseIPv4(ansi.c_str(), &addr);

  bool ok = false;
  uint32_t closing_id = DIAG_DETAIL;
  std::u16string closing;
  // Only the last outcome is kept. It is logged once after the exchange, with the id of the step
  // that ended it.
  auto close_with = [&](uint32_t id, std::u16string_view fmt, std::initializer_list<FormatArg> a) {
    closing_id = id;
    closing = FormatW(fmt, a);
  };

  if (sockets_.Connect(sock, addr, port, connect_timeout_ms) < 0) {
    close_with(DIAG_DETAIL, u"connect error:%d.", {sockets_.LastError()});
  } else {
    diag_.WriteDiagEvent(DIAG_ENTRY, u"Printer Connect.");
    bool sent = true;
    if (command) {
      // The writable wait is fixed at 100 ms; a timeout ends the exchange without sending.
      switch (sockets_.WaitWritable(sock, 100)) {
        case platform::Sockets::Wait::Error:
          close_with(DIAG_DETAIL, u" select(1) error:%d.", {sockets_.LastError()});
          sent = false;
          break;
        case platform::Sockets::Wait::Timeout:
          close_with(DIAG_ERROR, u" select(1) Timeout", {});
          sent = false;
          break;
        case platform::Sockets::Wait::Ready:
          if (sockets_.Send(sock, command, write_len) < 0) {  // a short send counts as sent
            close_with(DIAG_DETAIL, u" send(1) error:%d.", {sockets_.LastError()});
            sent = false;
          }
          break;
      }
    }
    if (sent) {
      // "Send Data" is logged with write_len even when no command was given.
      diag_.WriteDiagEventF(DIAG_DATA, u" Send Data:%d.", {write_len});
      if (!reply) {
        close_with(DIAG_DATA, u" Recieve Data:%d.", {0});
        ok = true;
      } else {
        // The loop polls up to 30 times at 100 ms each, so a silent printer is given about 3 s. An
        // error from the wait ends the loop at once, without zeroing the reply.
        for (int tries = 30;;) {
          const auto wait = sockets_.WaitReadable(sock, 100);
          if (wait == platform::Sockets::Wait::Ready) {
            const int got = sockets_.Recv(sock, reply, read_len);
            // A single receive is made, so `reply` may hold fewer than read_len bytes. An error
            // result counts as zero bytes received.
            bytes_received_ = got > 0 ? got : 0;
            diag_.WriteDiagEventF(DIAG_DETAIL, u"Read(%d):%d:%d", {tries, read_len, got});
            close_with(DIAG_DATA, u" Recieve Data:%d.", {got});
            ok = true;  // whatever the receive returned
            break;
          }
          if (wait == platform::Sockets::Wait::Error) {
            close_with(DIAG_DETAIL, u" select(2) error:%d.", {sockets_.LastError()});
            break;
          }
          if (--tries == 0) {
            if (read_len > 0) std::memset(reply, 0, static_cast<size_t>(read_len));
            close_with(DIAG_ERROR, u"Retry Over!", {});
            break;
          }
        }
      }
    }
  }

  // The outcome is logged before teardown; after a failed connect, the closing message is "connect
  // error".
  diag_.WriteDiagEvent(closing_id, closing);
  sockets_.ShutdownBoth(sock);
  sockets_.Close(sock);
  sockets_.Cleanup();
  diag_.WriteDiagEvent(DIAG_LEAVE, u"EtherPortSendRecieve() leave.");
  return ok ? 1 : 0;
}

}  // namespace zev::comm
