/*
 * Builds and caches, for one run, the dispatchers a command may ask for. Each is created on first
 * request, hooked to the shared trace, and checked by discovery before it is handed out. Every
 * DiagLog gets a mirror that appends each event to trace_ and, with verbose, also writes it to
 * stderr; FailureReason later turns that trace into one sentence. KeepOnlyQueue and QueueLines
 * work directly on a PrinterTable that discovery has filled.
 */
#include "session.h"

#include <iostream>

#include "explain.h"
#include "zev/platform/eventlog.h"
#include "zev/platform/sockets.h"
#include "zev/platform/spooler.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"
#include "zevctl.h"

namespace zevctl {
namespace {

// RPC_S_SERVER_UNAVAILABLE: the spooler (or CUPS) did not answer at all.
constexpr uint32_t kSpoolerUnreachable = 1722;

// True only when discovery recorded no queue in any of the three lists; Discover then explains why
// nothing was found instead of returning an empty table.
bool Empty(const zev::comm::PrinterTable& t) {
  return t.com.empty() && t.lpt.empty() && t.lan.empty();
}

// Finds the queues for a run, or says why there is nothing to talk to.
template <class Comm>
bool Discover(Comm& comm, const std::string& queue, std::string* error) {
  // GetPrinterName fills comm.printer_table, and every check below reads that table, so this call
  // must come first.
  comm.GetPrinterName();
  if (Empty(comm.printer_table)) {
    zev::platform::Spooler& spooler = zev::platform::NativeSpooler();
    // kSpoolerUnreachable means the question itself failed. That case gets a different message
    // from an empty answer, but both point the user to --host.
    if (spooler.LastError() == kSpoolerUnreachable) {
      const std::string why = spooler.LastErrorText();
      *error = "the print system (" + spooler.Describe() + ") could not be asked for its print "
               "queues" + (why.empty() ? "" : ": " + why) + "; give the printer's address with --host";
    } else {
      *error = "no print queue with the driver \"KorvaDelin\" was found (" + spooler.Describe() +
               "); give the printer's address with --host, or add a queue for it";
    }
    return false;
  }
  // The queue filter runs only after the empty check, so an unknown --queue on an empty table gets
  // the discovery message, not the queue message.
  if (!queue.empty() && !KeepOnlyQueue(comm.printer_table, zev::platform::Utf8ToUtf16(queue))) {
    *error = "no print queue \"" + queue + "\" with the driver \"KorvaDelin\" was found";
    return false;
  }
  return true;
}

}  // namespace

Session::Session(bool verbose)
    : diag(zev::comm::kSourceZev80ui, zev::platform::NativeEventLog(), zev::platform::NativeSystem()),
      ether(diag, zev::platform::NativeSockets(), zev::platform::NativeSystem()),
      verbose_(verbose) {
  // The session's own log is hooked here. Each dispatcher's log is hooked when that dispatcher is
  // created, so all events land in the one trace_.
  Trace(diag);
}

void Session::Trace(zev::comm::DiagLog& log) {
  // The lambda captures this, so the Session must outlive every DiagLog it hooked. trace_ keeps
  // each event whether or not verbose is set, because FailureReason needs the whole trace. An id
  // without a name is shown as '?'.
  log.mirror = [this](uint32_t id, std::u16string_view text) {
    trace_.emplace_back(id, std::u16string(text));
    if (verbose_) {
      const char* name = zev::comm::DiagIdName(id);
      std::cerr << "[" << (name ? name : "?") << "] " << TerminalText(zev::platform::Utf16ToUtf8(text)) << "\n";
    }
  };
}

zev::comm::Zev80uiComm* Session::Printer(const std::string& queue, std::string* error) {
  if (!printer_) {
    printer_ = std::make_unique<zev::comm::Zev80uiComm>(zev::comm::CommPlatform::Native());
    Trace(printer_->diag);
    if (!Discover(*printer_, queue, error)) return nullptr;
  }
  return printer_.get();
}

zev::comm::NaviComm* Session::Navi(const std::string& queue, std::string* error) {
  if (!navi_) {
    navi_ = std::make_unique<zev::comm::NaviComm>(zev::comm::CommPlatform::Native());
    Trace(navi_->diag);
    if (!Discover(*navi_, queue, error)) return nullptr;
    // Passing Discover is not enough here: a table with only LAN records is refused, because this
    // dispatcher needs a COM or LPT queue.
    if (navi_->printer_table.com.empty() && navi_->printer_table.lpt.empty()) {
      *error = "the network setup needs a local (serial or parallel) print queue; only network "
               "queues were found";
      return nullptr;
    }
  }
  return navi_.get();
}

zev::comm::NotifyComm* Session::Notifier(const std::string& queue, const std::string& host,
                                         std::string* error) {
  if (!notifier_) {
    notifier_ = std::make_unique<zev::comm::NotifyComm>(zev::comm::CommPlatform::Native());
    Trace(notifier_->diag);
    if (host.empty()) {
      if (!Discover(*notifier_, queue, error)) {
        notifier_.reset();  // so that a later call looks again
        return nullptr;
      }
    } else {
      // With a host no discovery runs. Record 0 of the LAN list is filled by hand, with the host
      // string as both name and host, and queue is not used.
      zev::comm::PrinterList& lan = notifier_->printer_table.lan;
      const std::u16string h = zev::platform::Utf8ToUtf16(host);
      zev::comm::CopyField(lan.records[0].name, h);
      zev::comm::CopyField(lan.records[0].host, h);
      lan.count = 1;
    }
  }
  return notifier_.get();
}

std::string Session::FailureReason() const {
  return ExplainFailure(trace_, &zev::platform::SystemErrorText);
}

void AddVerboseFlag(CLI::App* cmd, bool& verbose) {
  cmd->add_flag("-v,--verbose", verbose, "Print the diagnostic trace on stderr");
}

void AddQueueOption(CLI::App* cmd, std::string& queue) {
  cmd->add_option("--queue", queue,
                  "Use only this print queue (default: every queue of the printer's driver)");
}

// Compacts each list in place: matches move to the front in their order, the freed tail slots are
// reset to empty records, and count shrinks. Example: LAN names A,B,A with name A keep A,A, and
// slot 2 is cleared. A list with no match ends empty; the result is true if any list kept a
// record.
bool KeepOnlyQueue(zev::comm::PrinterTable& table, std::u16string_view name) {
  bool found = false;
  for (auto* list : {&table.com, &table.lpt, &table.lan}) {
    uint16_t kept = 0;
    for (uint16_t i = 0; i < list->count; ++i) {
      if (list->records[i].Name() != name) continue;
      list->records[kept++] = list->records[i];
    }
    for (uint16_t i = kept; i < list->count; ++i) list->records[i] = {};
    list->count = kept;
    found = found || kept > 0;
  }
  return found;
}

// Writes one tab-separated line per record, with '-' for an empty host. Name, port and host pass
// TerminalText because they come from the print system.
std::vector<std::string> QueueLines(const zev::comm::PrinterTable& table) {
  std::vector<std::string> lines;
  const std::pair<const char*, const zev::comm::PrinterList*> lists[] = {
      {"COM", &table.com}, {"LPT", &table.lpt}, {"LAN", &table.lan}};
  for (const auto& [kind, list] : lists) {
    for (uint16_t i = 0; i < list->count; ++i) {
      const auto& r = list->records[i];
      const std::string host = zev::platform::Utf16ToUtf8(r.Host());
      lines.push_back(std::string(kind) + "\t" + TerminalText(zev::platform::Utf16ToUtf8(r.Name())) +
                      "\t" + TerminalText(zev::platform::Utf16ToUtf8(r.Port())) + "\t" +
                      (host.empty() ? "-" : TerminalText(host)));
    }
  }
  return lines;
}

}  // namespace zevctl
