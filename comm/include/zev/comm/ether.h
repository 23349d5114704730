// Network transport: one complete exchange with a printer over TCP port 9100.
#pragma once
#include <cstdint>
#include <string_view>

#include "zev/comm/diag.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"

namespace zev::comm {

inline constexpr uint16_t kRawPrintPort = 9100;

class EtherTransport {
 public:
  EtherTransport(DiagLog& diag, platform::Sockets& sockets, platform::System& system)
      : diag_(diag), sockets_(sockets), system_(system) {}

  // Connects to port 9100 (`port`) of `host` (dotted IPv4), writes `write_len` bytes of `command`
  // (when present) and takes one receive of at most `read_len` bytes into `reply` (when
  // present). 1 on success, 0 on failure. The reply buffer is only cleared when no reply
  // arrives within the waits.
  int EtherPortSendRecieve(int write_len, int read_len, const uint8_t* command, uint8_t* reply,
                           std::u16string_view host);

  // Bytes the one receive of the last exchange brought (0 when the printer closed or reset
  // the connection, or nothing was read).
  int bytes_received() const { return bytes_received_; }

  // The connect is bounded so an unreachable printer does not hold the caller for the
  // system's own time-out; it still ends in "connect error:%d.".
  uint32_t connect_timeout_ms = 3000;
  // The printer's raw port; only a device URI that names another port changes it.
  uint16_t port = kRawPrintPort;

 private:
  DiagLog& diag_;
  platform::Sockets& sockets_;
  platform::System& system_;
  int bytes_received_ = 0;
};

}  // namespace zev::comm
