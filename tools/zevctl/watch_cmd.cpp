// zevctl watch: polls the printer the way the tray notifier does (the same dispatcher, the
// same poll and balloon rule, the same texts) and prints each announcement as one line (at
// most one per poll); with --notify it also raises a desktop notification.
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>

#include "session.h"
#include "zev/notify/error_notifier.h"
#include "zev/platform/desktop_notify.h"
#include "zev/platform/language.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"
#include "zev/resources/notify_ids.h"
#include "zev/resources/strings.h"
#include "zevctl.h"

namespace zevctl {
namespace {

std::atomic<bool> g_stop{false};
extern "C" void OnStopSignal(int) { g_stop = true; }

struct WatchOptions {
  std::string host, queue, lang;
  double interval = 10;
  int count = 0;  // 0: until stopped
  bool notify = false;
  bool verbose = false;
};

// The notifier's texts for a language: its own (Japanese), or those of its libraries.
zev::resources::Module TextsFor(const std::string& lang) {
  using zev::resources::Module;
  if (lang == "ja") return Module::Notify;
  if (lang == "zh") return Module::NotifyCn;
  if (lang == "en") return Module::NotifyEn;
  switch (zev::platform::PrimaryUiLanguage(zev::platform::NativeLanguageSource())) {
    case zev::platform::kPrimaryJapanese: return Module::Notify;
    case zev::platform::kPrimaryChinese: return Module::NotifyCn;
    default: return Module::NotifyEn;
  }
}

// Sleeps in short steps so that a signal ends the wait at once.
void Wait(double seconds) {
  auto& system = zev::platform::NativeSystem();
  for (uint64_t left = static_cast<uint64_t>(seconds * 1000); left > 0 && !g_stop;) {
    const uint64_t step = left < 100 ? left : 100;
    system.Sleep(static_cast<uint32_t>(step));
    left -= step;
  }
}

// The queue names a poll will try, for the line that says the wait is over.
std::string QueueNames(const zev::comm::PrinterTable& table) {
  std::string names;
  for (const std::string& line : QueueLines(table)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    names += (names.empty() ? "" : ", ") + line.substr(a + 1, b - a - 1);
  }
  return names;
}

int RunWatch(const WatchOptions& o) {
  Session s(o.verbose);
  std::string error;
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  zev::comm::NotifyComm* comm = s.Notifier(o.queue, o.host, &error);
  if (!comm && o.count > 0) return Fail(error);
  if (!comm) {
    // A watch until stopped (the desktop session's unit starts one at every logon) waits for
    // the printer's queue to appear instead of failing and being restarted for ever.
    std::cerr << "zevctl: " << error << "\n"
              << "zevctl: waiting for a print queue of the printer; looking again every " << o.interval
              << " s" << std::endl;
    std::string said = error;
    while (!comm && !g_stop) {
      Wait(o.interval);
      if (g_stop) break;
      comm = s.Notifier(o.queue, o.host, &error);
      if (!comm && error != said) {
        std::cerr << "zevctl: still waiting: " << error << std::endl;
        said = error;
      }
    }
    if (!comm) return kExitOk;  // stopped while waiting
    std::cerr << "zevctl: found " << TerminalText(QueueNames(comm->printer_table)) << "; watching it" << std::endl;
  }
  const zev::resources::StringTable& texts = zev::resources::BuiltinStrings(TextsFor(o.lang));
  const zev::comm::StringLoader load = [&texts](uint32_t id) { return texts.Load(id); };

  std::unique_ptr<zev::platform::DesktopNotifier> desktop;
  if (o.notify) {
    desktop = zev::platform::OpenDesktopNotifier("zevctl", &error);
    if (!desktop) std::cerr << "zevctl: no desktop notifications: " << error << "\n";
  }
  // A notification is often all a listener hears of it: its summary names the printer (the
  // queue, or the address it was given) beside the notifier's title, its body the error.
  const std::string summary = zev::platform::Utf16ToUtf8(load(IDS_APP_TITLE).value_or(u"")) + " \u2014 " +
                              TerminalText(QueueNames(comm->printer_table));

  zev::notify::ErrorNotifier notifier;
  int answering = -1;  // unknown, no, yes: said on stderr when it changes
  bool reached = false;  // some poll got an answer
  for (int n = 0; !g_stop && (o.count == 0 || n < o.count); ++n) {
    if (n > 0) Wait(o.interval);
    if (g_stop) break;
    s.ClearTrace();
    const zev::notify::PollOutcome poll = zev::notify::Poll(*comm, notifier, load);
    if (!poll.request_ok) {
      if (answering != 0) std::cerr << "zevctl: the printer does not answer: " << s.FailureReason() << "\n";
      answering = 0;
      continue;
    }
    if (answering == 0) std::cerr << "zevctl: the printer answers again\n";
    answering = 1;
    reached = true;
    if (!poll.announce) continue;
    const std::string text = zev::platform::Utf16ToUtf8(load(*poll.announce).value_or(u""));
    std::cout << TerminalText(text) << std::endl;
    if (desktop && !desktop->Show(summary, text, &error)) {
      std::cerr << "zevctl: the desktop notification failed: " << error << "\n";
      desktop.reset();  // said once; the lines go on
    }
  }
  // A counted run is a check of the printer: one that never reached it failed (the reason
  // is already on stderr). A run until stopped ends as the person chose.
  if (o.count > 0 && !reached) return kExitFailed;
  return kExitOk;
}

}  // namespace

void AddWatchCommand(CLI::App& app, Action& action) {
  auto o = std::make_shared<WatchOptions>();
  CLI::App* cmd = app.add_subcommand(
      "watch",
      "Poll the printer like the tray notifier and print its announcements, one line each: at "
      "most one per poll, the last new error in bit order that is not paper-out; paper-out only "
      "when it is the only news");
  auto* host = cmd->add_option("--host", o->host, "IPv4 address of a network printer (port 9100)")
                   ->check(CLI::ValidIPV4);
  auto* queue = cmd->add_option("--queue", o->queue,
                                "Use only this print queue (default: every queue of the printer's "
                                "driver, in the notifier's order)");
  host->excludes(queue);
  cmd->add_option("--interval", o->interval, "Seconds between polls (default 10; the first poll is at once)")
      ->check(CLI::Range(0.05, 86400.0));
  cmd->add_option("--count", o->count,
                  "Stop after this many polls (default: until interrupted, and without a print "
                  "queue of the printer wait for one to appear); exit 1 when none of them "
                  "reached the printer or no queue was found, 0 when at least one did")
      ->check(CLI::Range(1, 1000000000));
  cmd->add_option("--lang", o->lang, "Language of the texts: ja, zh or en (default: the user's UI language)")
      ->check(CLI::IsMember({"ja", "zh", "en"}));
  cmd->add_flag("--notify", o->notify, "Also raise a desktop notification for each line");
  AddVerboseFlag(cmd, o->verbose);
  cmd->callback([&action, o] { action = [o] { return RunWatch(*o); }; });
}

}  // namespace zevctl
