/*
 * Builds each front end's communication object on a CommBase, which holds a diagnostic log,
 * printer discovery and a local-port transport, all drawn from one CommPlatform. Zev80uiComm tries
 * the first LAN entry, then the first LPT entry, then the first COM entry, stopping at the first
 * exchange that succeeds. NotifyComm only ever sends the status request, and it starts each round
 * with the port kind that last worked. NaviComm uses local queues only: it initialises the monitor
 * itself and then hands the rest of the exchange to ExchangeOnMonitor. Busy flags make a nested
 * call fail at once instead of starting a second exchange.
 */
#include "zev/comm/dispatch.h"

#include <algorithm>

namespace zev::comm {

CommPlatform CommPlatform::Native() {
  return {platform::NativeEventLog(), platform::NativeSystem(), platform::NativeSockets(),
          platform::NativeSpooler(), platform::NativeLocalPortMonitor()};
}

CommBase::CommBase(const CommPlatform& p, const CommProfile& profile)
    : diag(std::u16string(profile.source), p.event_log, p.system),
      discovery(diag, p.spooler, profile.lookup_host),
      local(diag, p.spooler, p.local_port, p.system, profile.doc) {}

// ---- zev80ui ----

Zev80uiComm::Zev80uiComm(const CommPlatform& p)
    : CommBase(p, kProfileZev80ui), ether(diag, p.sockets, p.system) {}

int Zev80uiComm::PortSendRecieve(int write_len, int read_len, const uint8_t* command,
                                 uint8_t* reply) {
  diag.WriteDiagEvent(DIAG_ENTRY, u"PortSendRecieve() entry.");
  // A nested call returns 0 at once, logging the entry event but no leave event.
  if (port_busy_) return 0;
  port_busy_ = true;
  int result = 0;
  bytes_received_ = 0;
  if (!printer_table.lan.empty()) {
    result = ether.EtherPortSendRecieve(write_len, read_len, command, reply,
                                        printer_table.lan.records[0].Host());
    bytes_received_ = ether.bytes_received();
  }
  // Each local list is tried only while nothing has succeeded so far. For example, a failed LAN
  // exchange falls through to LPT, and a successful LPT exchange skips COM. `bytes_received_`
  // therefore reflects the last transport that ran.
  for (const PrinterList* list : {&printer_table.lpt, &printer_table.com}) {
    if (result != 0 || list->empty()) continue;
    result = local.LocalPortSendRecieve(write_len, read_len, command, reply,
                                        list->records[0].Name());
    bytes_received_ = static_cast<int>(local.bytes_received());
  }
  port_busy_ = false;
  diag.WriteDiagEvent(DIAG_LEAVE, u"PortSendRecieve() leave.");
  return result;
}

int Zev80uiComm::BidiComGetPrinterStatus() {
  diag.WriteDiagEvent(DIAG_ENTRY, u"BidiComGetPrinterStatus() entry.");
  if (PortSendRecieve(static_cast<int>(kStatusRequest.size()), static_cast<int>(status_block.size()),
                      Bytes(kStatusRequest), status_block.data()) == 0)
    return 0;
  // The leave event is logged only on success; a failure returns straight after the entry event.
  diag.WriteDiagEvent(DIAG_LEAVE, u"BidiComGetPrinterStatus() leave.");
  return 1;
}

int Zev80uiComm::BidiComErrorClear() {
  diag.WriteDiagEvent(DIAG_ENTRY, u"BidiComErrorClear() entry.");
  if (PortSendRecieve(static_cast<int>(kErrorClear.size()), 0, Bytes(kErrorClear), nullptr) == 0)
    return 0;
  diag.WriteDiagEvent(DIAG_LEAVE, u"BidiComErrorClear() leave.");
  return 1;
}

void Zev80uiComm::BidiComPrintMode(uint16_t voice_guidance) {
  diag.WriteDiagEvent(DIAG_ENTRY, u"BidiComPrintMode() entry.");
  const PrintModeBlock block = BuildPrintModeBlock(voice_guidance);
  // The printer table is refreshed only when it has no LAN entry, before the 525-byte block is
  // sent.
  if (printer_table.lan.empty()) GetPrinterName();
  // The result is kept in a member rather than returned, and the leave event is logged only when
  // it is nonzero.
  last_print_mode_result_ =
      PortSendRecieve(static_cast<int>(block.size()), 0, block.data(), nullptr);
  if (last_print_mode_result_ != 0) diag.WriteDiagEvent(DIAG_LEAVE, u"BidiComPrintMode() leave.");
}

// ---- ZEVNotify ----

NotifyComm::NotifyComm(const CommPlatform& p)
    : CommBase(p, kProfileNotify), ether(diag, p.sockets, p.system) {}

int NotifyComm::TryKind(PortKind kind, int write_len) {
  const PrinterList& list = printer_table.List(kind);
  if (list.empty()) return 0;
  // The transports only ever send the status request: never more than its bytes.
  const int w = std::clamp(write_len, 0, static_cast<int>(kStatusRequest.size()));
  // For example, write_len 100 sends only the request's bytes and -5 sends none. Every read asks
  // for the full status block, whatever the caller passed.
  const int r = static_cast<int>(status_block.size());
  if (kind == PortKind::LAN)
    return ether.EtherPortSendRecieve(w, r, Bytes(kStatusRequest), status_block.data(),
                                      list.records[0].Host());
  return local.LocalPortSendRecieve(w, r, Bytes(kStatusRequest), status_block.data(),
                                    list.records[0].Name());
}

int NotifyComm::PortSendRecieve(int write_len) {
  diag.WriteDiagEvent(DIAG_ENTRY, u"PortSendRecieve() entry.");
  // The row is picked by the kind that last succeeded. For example, the row {LAN, COM, LPT} tries
  // LAN, then COM, then LPT, and stops at the first nonzero result. When every kind fails,
  // last_port_kind_ and therefore the next order stay the same.
  static constexpr PortKind kOrders[3][3] = {
      {PortKind::COM, PortKind::LAN, PortKind::LPT},
      {PortKind::LPT, PortKind::LAN, PortKind::COM},
      {PortKind::LAN, PortKind::COM, PortKind::LPT},
  };
  int result = 0;
  for (PortKind kind : kOrders[static_cast<int>(last_port_kind_)]) {
    result = TryKind(kind, write_len);
    if (result != 0) {
      last_port_kind_ = kind;
      break;
    }
  }
  diag.WriteDiagEvent(DIAG_LEAVE, u"PortSendRecieve() leave.");
  return result;
}

// ---- ZEVNavi ----

NaviComm::NaviComm(const CommPlatform& p) : CommBase(p, kProfileNavi) {}

int NaviComm::PortSendRecieve(int write_len, int read_len, const uint8_t* command, uint8_t* reply,
                              int empty_reads) {
  diag.WriteDiagEvent(DIAG_ENTRY, u"PortSendRecieve() entry.");
  // Every return after this point clears `busy_` again, so one failure does not block later calls.
  if (busy_) return 0;
  busy_ = true;
  std::u16string_view name;
  if (!printer_table.lpt.empty()) name = printer_table.lpt.records[0].Name();
  else if (!printer_table.com.empty()) name = printer_table.com.records[0].Name();
  else {
    diag.WriteDiagEvent(DIAG_ERROR, u"No Printer Name Error!");
    busy_ = false;
    return 0;
  }
  // When initialisation fails, no exchange is attempted and 0 is returned.
  if (!local.BidiComInisializeMonitor()) {
    diag.WriteDiagEvent(DIAG_ERROR, u"Module Initialize Error!");
    busy_ = false;
    return 0;
  }
  // The exchange's result is returned as it is, and its empty-read tolerance comes from the
  // caller.
  const int rc = local.ExchangeOnMonitor(write_len, read_len, command, reply, name, empty_reads);
  busy_ = false;
  return rc;
}

}  // namespace zev::comm
