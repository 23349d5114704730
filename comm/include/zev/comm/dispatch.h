// The printer operations of the three deliverables. Each deliverable holds one object of its
// own class below: it owns the process-wide state (PrinterTable, StatusBlock, busy flags,
// LastPortKind), the diagnostic log under the deliverable's source and the transports, and
// runs the dispatcher with that deliverable's order of preference. Tests make their own.
#pragma once
#include <cstdint>
#include <string_view>

#include "zev/comm/diag.h"
#include "zev/comm/discovery.h"
#include "zev/comm/ether.h"
#include "zev/comm/local_transport.h"
#include "zev/comm/protocol.h"
#include "zev/platform/eventlog.h"
#include "zev/platform/local_port.h"
#include "zev/platform/sockets.h"
#include "zev/platform/spooler.h"
#include "zev/platform/system.h"

namespace zev::comm {

// The OS services the communication core uses.
struct CommPlatform {
  platform::EventLog& event_log;
  platform::System& system;
  platform::Sockets& sockets;
  platform::Spooler& spooler;
  platform::LocalPortMonitor& local_port;

  static CommPlatform Native();
};

// What differs between the deliverables besides their dispatchers.
struct CommProfile {
  std::u16string_view source;  // event source
  DocNames doc;                // DOC_INFO_1 of the local port
  bool lookup_host;            // LAN records carry the host
};
inline constexpr CommProfile kProfileZev80ui{kSourceZev80ui, kDocZev80ui, true};
inline constexpr CommProfile kProfileNotify{kSourceNotify, kDocNotify, true};
inline constexpr CommProfile kProfileNavi{kSourceNavi, kDocNavi, false};

// Shared by the three: the log, discovery and the local transport over one platform.
class CommBase {
 public:
  CommBase(const CommPlatform& p, const CommProfile& profile);
  CommBase(const CommBase&) = delete;
  CommBase& operator=(const CommBase&) = delete;

  // Discovery into this deliverable's table (appends; never clears).
  void GetPrinterName() { discovery.GetPrinterName(printer_table); }

  DiagLog diag;
  Discovery discovery;
  LocalTransport local;
  PrinterTable printer_table{};
};

// zev80ui: both transports, LAN then LPT then COM, guarded by PortBusy.
class Zev80uiComm : public CommBase {
 public:
  explicit Zev80uiComm(const CommPlatform& p);

  int GetSelectedPrinter(std::u16string_view* first, std::u16string_view* second) const {
    return comm::GetSelectedPrinter(printer_table, first, second);
  }
  int PortSendRecieve(int write_len, int read_len, const uint8_t* command, uint8_t* reply);
  int BidiComGetPrinterStatus();
  int BidiComErrorClear();
  // Sends the print-mode block carrying the low byte of the settings' voice guidance level;
  // runs discovery first whenever the LAN list is empty. The outcome is not reported.
  void BidiComPrintMode(uint16_t voice_guidance);
  template <class Settings>
  void BidiComPrintModeFrom(const Settings& s) {
    BidiComPrintMode(static_cast<uint16_t>(s.VoiceGuidance));
  }
  // The outcome of the last print-mode exchange, for callers that want to show it.
  int last_print_mode_result() const { return last_print_mode_result_; }
  // Reply bytes that arrived in the last exchange, from whichever transport ran last.
  int bytes_received() const { return bytes_received_; }
  bool port_busy() const { return port_busy_; }

  EtherTransport ether;
  StatusBlock status_block{};

 private:
  bool port_busy_ = false;
  int last_print_mode_result_ = 0;
  int bytes_received_ = 0;
};

// ZEVNotify: the status request only, trying first the kind that last worked.
class NotifyComm : public CommBase {
 public:
  explicit NotifyComm(const CommPlatform& p);

  // Sends the status request (at most its 12 bytes) and reads 256 bytes into the StatusBlock.
  int PortSendRecieve(int write_len);
  PortKind last_port_kind() const { return last_port_kind_; }
  void set_last_port_kind(PortKind k) { last_port_kind_ = k; }

  EtherTransport ether;
  StatusBlock status_block{};

 private:
  int TryKind(PortKind kind, int write_len);
  PortKind last_port_kind_ = PortKind::COM;
};

// ZEVNavi: local ports only (LPT, else COM), any command, caller-given empty-read tolerance.
class NaviComm : public CommBase {
 public:
  explicit NaviComm(const CommPlatform& p);

  int PortSendRecieve(int write_len, int read_len, const uint8_t* command, uint8_t* reply,
                      int empty_reads);
  bool busy() const { return busy_; }
  // Why the last monitor initialisation failed (the navigator's message 700 case).
  MonitorInitFailure last_init_failure() const { return local.last_init_failure(); }

 private:
  bool busy_ = false;
};

}  // namespace zev::comm
