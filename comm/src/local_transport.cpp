/*
 * Drives one command and reply exchange with a printer through a loaded port monitor.
 * LocalPortSendRecieve blocks re-entry with local_port_busy_ and brings the monitor up with
 * BidiComInisializeMonitor. It then hands off to ExchangeOnMonitor, which opens the queue, looks
 * up its port, wraps the write and the reads in a RAW document on that port, and releases
 * everything again. The monitor's registry root stays open from a successful initialize until
 * BidiComTerminateMonitor. ExchangeOnMonitor calls that on each of its exits, so in
 * LocalPortSendRecieve every successful initialize is followed by exactly one terminate. Failures
 * are logged as diagnostic events and end the exchange with 0.
 */
#include "zev/comm/local_transport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "zev/comm/protocol.h"

namespace zev::comm {

// The steps run in a fixed order and stop at the first failure, and last_init_failure_ names that
// step; it is set to None only after a full success. Opening kLocalCheckQueue only confirms that
// the spooler answers, and that handle is closed again on both outcomes that follow it.
bool LocalTransport::BidiComInisializeMonitor() {
  diag_.WriteDiagEvent(DIAG_ENTRY, u"BidiComInisializeMonitor() entry.");
  if (!monitor_.LoadLibrary()) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"LoadLibrary() Error!");
    last_init_failure_ = MonitorInitFailure::LoadLibrary;
    return false;
  }
  if (!monitor_.FindInitializePrintMonitor2()) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"GetProcAddress() Error!");
    last_init_failure_ = MonitorInitFailure::GetProcAddress;
    return false;
  }
  platform::Spooler::Handle check = 0;
  if (!spooler_.OpenPrinter(kLocalCheckQueue, &check)) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"OpenPrinter() Error!");
    last_init_failure_ = MonitorInitFailure::OpenPrinter;
    return false;
  }
  bool ok = false;
  if (!monitor_.OpenRegistryRoot()) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"RegOpenKeyEx() Error!");
    last_init_failure_ = MonitorInitFailure::Registry;
  } else if (!monitor_.InitializePrintMonitor2()) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"InitializePrintMonitor2() Error!");
    last_init_failure_ = MonitorInitFailure::Initialize;
    // Nobody terminates a monitor that failed to start: release the root here, or every
    // failed attempt would leave one registry handle open.
    monitor_.CloseRegistryRoot();
  } else {
    ok = true;
    last_init_failure_ = MonitorInitFailure::None;
  }
  spooler_.ClosePrinter(check);
  diag_.WriteDiagEvent(DIAG_LEAVE, u"BidiComInisializeMonitor() leave.");
  return ok;
}

// Always reports success. The root is closed only when it is open, so this can also run after an
// initialize that already released it.
bool LocalTransport::BidiComTerminateMonitor() {
  diag_.WriteDiagEvent(DIAG_ENTRY, u"BidiComTerminateMonitor() entry.");
  if (monitor_.RegistryRootOpen()) monitor_.CloseRegistryRoot();
  monitor_.ForgetMonitor();
  diag_.WriteDiagEvent(DIAG_LEAVE, u"BidiComTerminateMonitor() leave.");
  return true;
}

int LocalTransport::LocalPortSendRecieve(int write_len, int read_len, const uint8_t* command,
                                         uint8_t* reply, std::u16string_view printer_name) {
  diag_.WriteDiagEvent(DIAG_ENTRY, u"LocalPortSendRecieve() entry.");
  // A call made while another exchange is running returns 0 at once, without touching the monitor
  // or the reply buffer.
  if (local_port_busy_) return 0;
  local_port_busy_ = true;
  if (!BidiComInisializeMonitor()) {
    local_port_busy_ = false;
    return 0;
  }
  diag_.WriteDiagEventF(DIAG_PRINTER, u"Name:%s", {printer_name});
  // ExchangeOnMonitor terminates the monitor on every path, so nothing needs tearing down here
  // after it returns.
  const int rc = ExchangeOnMonitor(write_len, read_len, command, reply, printer_name,
                                   kDefaultEmptyReads);
  local_port_busy_ = false;
  return rc;
}

int LocalTransport::ExchangeOnMonitor(int write_len, int read_len, const uint8_t* command,
                                      uint8_t* reply, std::u16string_view printer_name,
                                      int empty_reads) {
  // Negative lengths mean nothing to send or read; at least one read is always allowed so
  // that a reply that never comes still ends the loop.
  const uint32_t w = write_len > 0 ? static_cast<uint32_t>(write_len) : 0;
  const uint32_t r = read_len > 0 ? static_cast<uint32_t>(read_len) : 0;
  empty_reads = std::max(empty_reads, 1);
  // bytes_received_ counts every byte read in this exchange, even when the reply buffer is wiped
  // afterwards.
  bytes_received_ = 0;

  platform::Spooler::Handle printer = 0;
  if (!spooler_.OpenPrinter(printer_name, &printer)) {
    diag_.WriteDiagEvent(DIAG_ERROR, u"OpenPrinter() Error!");
    BidiComTerminateMonitor();
    return 0;
  }

  bool ok = false;
  std::unique_ptr<uint8_t[]> info;
  platform::LocalPortMonitor::Handle port = 0;
  // Single-pass block: each failure breaks out to the shared cleanup below, which releases
  // whatever has been opened so far.
  do {
    uint32_t needed = 0;
    std::u16string port_name;
    // The first call only asks for the size, so failing with an insufficient-buffer error is the
    // expected outcome here.
    if (!spooler_.GetPrinter2(printer, nullptr, 0, &needed, &port_name) &&
        spooler_.LastError() != platform::Spooler::kErrorInsufficientBuffer) {
      diag_.WriteDiagEvent(DIAG_ERROR, u"GetPrinter() Error!");
      break;
    }
    // The buffer is at least one byte, so a reported size of zero still gives something to pass to
    // the second call.
    info.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(needed, 1)]);
    if (!info) {
      diag_.WriteDiagEvent(DIAG_ERROR, u"malloc() Error!");
      break;
    }
    if (!spooler_.GetPrinter2(printer, info.get(), needed, &needed, &port_name)) {
      diag_.WriteDiagEvent(DIAG_ERROR, u"GetPrinter() Error!");
      break;
    }
    diag_.WriteDiagEventF(DIAG_DETAIL, u"PortName:%s", {port_name});
    if (!monitor_.OpenPort(port_name, &port)) {
      // Reset so that the cleanup does not end or close a port that never opened.
      port = 0;
      diag_.WriteDiagEvent(DIAG_ERROR, u"OpenPort() Error!");
      break;
    }
    const platform::DocInfo1 doc{doc_.doc_name, doc_.output_file, u"RAW"};
    if (!monitor_.StartDocPort(port, printer_name, 1, doc)) {
      diag_.WriteDiagEvent(DIAG_ERROR, u"StartDocPort() Error!");
      break;
    }
    system_.Sleep(start_wait_ms);
    if (command) {
      diag_.WriteDiagEvent(DIAG_UI_ENTRY, u"WritePort Start");
      uint32_t written = 0;
      if (!monitor_.WritePort(port, command, w, &written)) {
        diag_.WriteDiagEvent(DIAG_ERROR, u"WritePort() Error!");
        break;
      }
      diag_.WriteDiagEventF(DIAG_DETAIL, u"Write:%d:%d",
                            {static_cast<int>(w), static_cast<int>(written)});
      if (written != w) {
        diag_.WriteDiagEvent(DIAG_ERROR, u"Send Size  Error!");
        break;
      }
    }
    // With no reply buffer the exchange is write-only and succeeds once the command has been sent.
    if (!reply) {
      ok = true;
      break;
    }
    diag_.WriteDiagEvent(DIAG_UI_ENTRY, u"ReadPort Start");
    if (r > 0) std::memset(reply, 0, r);
    uint32_t remaining = r;
    uint8_t* cursor = reply;
    // Empty reads are counted over the whole loop; a read that brings data does not restore them.
    int tries = empty_reads;
    bool failed = false;
    const uint64_t read_start = system_.TickMs();
    while (remaining > 0) {
      diag_.WriteDiagEventF(DIAG_DETAIL, u"Read(%d):%d", {tries, static_cast<int>(remaining)});
      uint32_t got = 0;
      if (!monitor_.ReadPort(port, cursor, remaining, &got)) {
        diag_.WriteDiagEvent(DIAG_ERROR, u"ReadPort() Error!");
        failed = true;  // the buffer keeps what arrived so far
        break;
      }
      got = std::min(got, remaining);  // a port never hands back more than asked for
      diag_.WriteDiagEventF(DIAG_DETAIL, u"Read(%d):%d:%d",
                            {tries, static_cast<int>(remaining), static_cast<int>(got)});
      if (got > 0) {
        cursor += got;
        remaining -= got;
        bytes_received_ += got;
        // Trace with empty_reads 3 and r 10: a read of 4 leaves 6 and loops again at once. Three
        // empty reads then take tries to 0, wipe the reply and fail. A read that brings data after
        // ReadBoundMs(r) has passed, with bytes still missing, ends the exchange the same way.
        if (remaining == 0 || system_.TickMs() - read_start <= ReadBoundMs(r)) continue;
        tries = 1;  // out of time: the same end as out of tries
      }
      if (--tries == 0) {
        std::memset(reply, 0, r);
        diag_.WriteDiagEvent(DIAG_ERROR, u"Retry Over!");
        failed = true;
        break;
      }
      system_.Sleep(empty_read_wait_ms);
    }
    // With r 0 the loop never runs, so a non-null reply buffer counts as success.
    ok = !failed;
  } while (false);

  info.reset();
  if (port != 0) {
    monitor_.EndDocPort(port);  // also when StartDocPort failed
    monitor_.ClosePort(port);
  }
  spooler_.ClosePrinter(printer);
  BidiComTerminateMonitor();
  // This closes the entry event that LocalPortSendRecieve wrote.
  diag_.WriteDiagEvent(DIAG_LEAVE, u"LocalPortSendRecieve() leave.");
  return ok ? 1 : 0;
}

}  // namespace zev::comm
