// zevctl register: the printer's network port and print queue on this computer, made by the
// navigator's delivered registration scripts under the same contract (arguments, result logs,
// exit codes): on Linux a CUPS queue on socket://ADDRESS:9100 with the product's PPD.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <iostream>
#include <memory>
#include <optional>

#include "session.h"
#include "zev/comm/format.h"
#include "zev/navi/registration.h"
#include "zev/platform/eventlog.h"
#include "zev/platform/script_host.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"
#include "zev/ui/resource_library.h"
#include "zevctl.h"

#ifndef ZEVCTL_NAVI_SCRIPTS_DIR
#define ZEVCTL_NAVI_SCRIPTS_DIR ""
#endif
#ifndef ZEVCTL_BUILD_DIR
#define ZEVCTL_BUILD_DIR ""
#endif

namespace zevctl {
namespace {

using zev::platform::Utf16ToUtf8;
using zev::platform::Utf8ToUtf16;

// Two spellings of one folder (links, a trailing separator, "..") compare equal.
bool SameFolder(std::u16string_view a, std::u16string_view b) {
  std::error_code ea, eb;
  const auto pa = std::filesystem::weakly_canonical(std::filesystem::path(Utf16ToUtf8(a)), ea);
  const auto pb = std::filesystem::weakly_canonical(std::filesystem::path(Utf16ToUtf8(b)), eb);
  return !ea && !eb && (pa / "").lexically_normal() == (pb / "").lexically_normal();
}

struct RegisterOptions {
  std::string ip, port_name;
  unsigned timeout_s = 300;
  bool verbose = false;
};

// The delivered scripts: installed under share/korvadelin/scripts beside bin/. Only the
// build tree's own zevctl takes the build tree's copy: an installed program must never run
// scripts from a folder it was built in.
std::u16string ScriptsFolder(zev::platform::ScriptHost& host, bool* all_there) {
  const std::u16string exe_dir = zev::ui::ProgramFolder(zev::platform::NativeSystem().ModulePath());
  const char16_t sep = host.style() == zev::platform::PathStyle::Windows ? u'\\' : u'/';
  std::u16string folder = exe_dir + u".." + sep + u"share" + sep + u"korvadelin" + sep + u"scripts" + sep;
  if (*ZEVCTL_NAVI_SCRIPTS_DIR && *ZEVCTL_BUILD_DIR && SameFolder(exe_dir, Utf8ToUtf16(ZEVCTL_BUILD_DIR)))
    folder = Utf8ToUtf16(ZEVCTL_NAVI_SCRIPTS_DIR) + sep;
  *all_there = true;
  for (std::u16string_view s : zev::navi::DeliveredScripts(host.style()))
    *all_there = *all_there && host.PathFileExists(folder + std::u16string(s));
  return folder;
}

// The last line the scripts printed, for the reason of a failure.
std::string ScriptOutput(const zev::navi::Registration& reg) {
  std::istringstream in(reg.last_output());
  std::string line, last;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) last = line;
  }
  return last.empty() ? std::string() : " (script output: " + TerminalText(last) + ")";
}

int Register(const RegisterOptions& o) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  if (std::sscanf(o.ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 ||
      c > 255 || d > 255)
    return UsageError("--ip must be an IPv4 address such as 192.168.1.10");
  const std::array<uint8_t, 4> octets{static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                                      static_cast<uint8_t>(d)};
  const std::string dotted = zev::comm::FormatA("%d.%d.%d.%d", {a, b, c, d});
  const std::string port = o.port_name.empty() ? dotted : o.port_name;
  // The name enters the scripts' command lines as one argument that must not change them.
  if (!zev::navi::ValidPortName(port))
    return UsageError("the port name \"" + TerminalText(port) +
                      "\" may hold only letters, digits, '.', '-', '_' and ':', may not begin with '.', and has at most 259");

  zev::platform::ScriptHost& host = zev::platform::NativeScriptHost();
  bool all_there = false;
  const std::u16string scripts = ScriptsFolder(host, &all_there);
  if (!all_there)
    return Fail("the registration scripts (AddPrinterPort.sh and its companions) were not found in " +
                TerminalText(Utf16ToUtf8(scripts)));

  Session session(o.verbose);  // for the trace on stderr
  zev::comm::DiagLog diag(zev::comm::kSourceNavi, zev::platform::NativeEventLog(), zev::platform::NativeSystem());
  diag.mirror = session.diag.mirror;
  const uint32_t timeout_ms = o.timeout_s * 1000u;
  // The scripts run, and leave their logs, in the working copy: the delivered folder may be
  // read-only once installed.
  zev::navi::Registration probe(diag, host, zev::platform::NativeSystem(), {scripts, {}, timeout_ms});
  const auto working = probe.ScriptFolder();
  if (!working) return Fail(probe.last_problem());
  zev::navi::Registration reg(diag, host, zev::platform::NativeSystem(), {scripts, *working, timeout_ms});
  if (!reg.CopyInstallScripts()) return Fail(reg.last_problem());

  switch (reg.AddPortAndPrinter(octets, port)) {
    case zev::navi::Registration::Outcome::NotRun:
    case zev::navi::Registration::Outcome::FolderNotWritable:
    case zev::navi::Registration::Outcome::FolderNameUnusable:
    case zev::navi::Registration::Outcome::CommandTooLong:
    case zev::navi::Registration::Outcome::FolderTooLong:
    case zev::navi::Registration::Outcome::ScriptsNotProtected: return Fail(reg.last_problem());
    case zev::navi::Registration::Outcome::PortFailed:
      return Fail("the printer port \"" + port + "\" for " + dotted + " could not be added: " + reg.last_problem() +
                  ScriptOutput(reg));
    case zev::navi::Registration::Outcome::QueueFailed:
      return Fail("the print queue on port \"" + port + "\" could not be added: " + reg.last_problem() +
                  ScriptOutput(reg));
    case zev::navi::Registration::Outcome::Added: break;
  }
  // What was made, as discovery sees it: the scripts' word alone is not enough.
  std::string error;
  zev::comm::Zev80uiComm* printer = session.Printer("", &error);
  bool found = false;
  if (printer) {
    const zev::comm::PrinterList& lan = printer->printer_table.lan;
    for (uint16_t i = 0; i < lan.count; ++i) {
      if (Utf16ToUtf8(lan.records[i].Host()) != dotted) continue;
      std::cout << "added print queue " << TerminalText(Utf16ToUtf8(lan.records[i].Name())) << " on "
                << TerminalText(Utf16ToUtf8(lan.records[i].Port())) << "\n";
      found = true;
    }
  }
  if (!found)
    return Fail("the scripts reported success, but no print queue of the driver \"KorvaDelin\" for " + dotted +
                " was found" + (error.empty() ? "" : ": " + error));
  return kExitOk;
}

}  // namespace

void AddRegisterCommand(CLI::App& app, Action& action) {
  auto o = std::make_shared<RegisterOptions>();
  CLI::App* cmd = app.add_subcommand(
      "register", "Add a print queue for the printer at an IPv4 address (port 9100), as the network setup does");
  cmd->add_option("--ip", o->ip, "The printer's IPv4 address")->required();
  cmd->add_option("--port-name", o->port_name,
                  "Name of the printer port (default: the address); letters, digits, '.', '-', '_', ':', not "
                  "beginning with '.'");
  cmd->add_option("--timeout", o->timeout_s, "Seconds a script may run before it is stopped (default 300)")
      ->check(CLI::Range(1u, 3600u));
  AddVerboseFlag(cmd, o->verbose);
  cmd->callback([&action, o] { action = [o] { return Register(*o); }; });
}

}  // namespace zevctl
