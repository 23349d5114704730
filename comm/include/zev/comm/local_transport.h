// Local-port transport: one complete exchange with a printer on a COM or LPT queue through
// the spooler's local port monitor, loaded into this process for the exchange only.
#pragma once
#include <cstdint>
#include <string_view>

#include "zev/comm/diag.h"
#include "zev/platform/local_port.h"
#include "zev/platform/spooler.h"
#include "zev/platform/system.h"

namespace zev::comm {

// The queue whose presence local communication requires.
inline constexpr std::u16string_view kLocalCheckQueue = u"KorvaDelin";

// DOC_INFO_1 texts of a deliverable (the data type is always "RAW").
struct DocNames {
  std::u16string_view doc_name;
  std::u16string_view output_file;
};
inline constexpr DocNames kDocZev80ui{u"ZEV80Driver", u"ZEV80DriverIo"};
inline constexpr DocNames kDocNotify{u"ZEV80Notify", u"ZEV80NotifyIo"};
inline constexpr DocNames kDocNavi{u"RuroruViro", u"RuroruViroIo"};

// Which step of the monitor's initialisation failed last (the navigator shows a message when
// the library or its entry point is missing).
enum class MonitorInitFailure { None, LoadLibrary, GetProcAddress, OpenPrinter, Registry, Initialize };

class LocalTransport {
 public:
  LocalTransport(DiagLog& diag, platform::Spooler& spooler, platform::LocalPortMonitor& monitor,
                 platform::System& system, DocNames doc)
      : diag_(diag), spooler_(spooler), monitor_(monitor), system_(system), doc_(doc) {}

  bool BidiComInisializeMonitor();
  bool BidiComTerminateMonitor();

  // Writes `write_len` bytes of `command` (when present) to the port of queue `printer_name`
  // and reads `read_len` bytes into `reply` (when present), tolerating two empty reads.
  // 1 on success, 0 on failure.
  int LocalPortSendRecieve(int write_len, int read_len, const uint8_t* command, uint8_t* reply,
                           std::u16string_view printer_name);

  // The exchange from opening the queue onwards, on a monitor that is already initialised,
  // with `empty_reads` empty reads tolerated (at least 1). Always releases the monitor. The
  // navigator's dispatcher runs this after its own initialisation.
  int ExchangeOnMonitor(int write_len, int read_len, const uint8_t* command, uint8_t* reply,
                        std::u16string_view printer_name, int empty_reads);

  // Bytes of the reply that arrived in the last exchange (all of them when it succeeded).
  uint32_t bytes_received() const { return bytes_received_; }
  // How long the reading of `read_len` bytes may take in all: a printer that drips its reply
  // byte by byte never uses up a try, and would otherwise hold the caller's window for good.
  // 2 s plus 30 ms per byte, 9.68 s for the 256-byte status reply (a 9600-baud line needs
  // about 1 ms per byte). Running out ends like running out of tries.
  static constexpr uint32_t ReadBoundMs(uint32_t read_len) { return 2000 + 30 * read_len; }

  bool local_port_busy() const { return local_port_busy_; }
  MonitorInitFailure last_init_failure() const { return last_init_failure_; }

  // Waits of the exchange: before writing, and after each empty read.
  uint32_t start_wait_ms = 500;
  uint32_t empty_read_wait_ms = 50;

 private:
  DiagLog& diag_;
  platform::Spooler& spooler_;
  platform::LocalPortMonitor& monitor_;
  platform::System& system_;
  DocNames doc_;
  bool local_port_busy_ = false;
  uint32_t bytes_received_ = 0;
  MonitorInitFailure last_init_failure_ = MonitorInitFailure::None;
};

}  // namespace zev::comm
