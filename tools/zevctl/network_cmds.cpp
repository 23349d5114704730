// zevctl printers / wifi-scan / net-set / net-reset: the print queues discovery finds, and the
// network setup of a printer over its local (serial or parallel) queue, as the navigator does it.
#include <iostream>
#include <memory>

#include "session.h"
#include "zev/comm/format.h"
#include "zev/comm/network_setup.h"
#include "zev/comm/protocol.h"
#include "zev/platform/text.h"
#include "zevctl.h"

namespace zevctl {
namespace {

using zev::comm::NaviComm;

// Converts UTF-8 to UTF-16; it is handed to WifiRows to convert the text of the reply.
std::u16string Wide(std::string_view ansi) { return zev::platform::Utf8ToUtf16(ansi); }

// The options of commands that reach the printer over a single local queue.
struct LocalTarget {
  std::string queue;
  bool verbose = false;
};

void AddLocalOptions(CLI::App* cmd, LocalTarget& t) {
  AddQueueOption(cmd, t.queue);
  AddVerboseFlag(cmd, t.verbose);
}

// The scan exchange; false (with the reason printed) when it fails.
bool Scan(Session& s, NaviComm& navi, std::vector<zev::comm::WifiRow>* rows) {
  // Zero-filled before the exchange; only a result of 1 from PortSendRecieve counts as success.
  uint8_t reply[zev::comm::kWifiScanReplySize] = {};
  if (navi.PortSendRecieve(static_cast<int>(zev::comm::kWifiScanRequest.size()),
                           static_cast<int>(sizeof reply), zev::comm::Bytes(zev::comm::kWifiScanRequest),
                           reply, zev::comm::kDefaultEmptyReads) != 1) {
    Fail("the printer's list of network names (SSID) could not be fetched: " + s.FailureReason());
    return false;
  }
  *rows = zev::comm::WifiRows(reply, Wide);
  return true;
}

std::string CommaRefusal() {
  return "the SSID and the key cannot contain a comma (the printer separates its settings with "
         "commas)";
}

struct NetSetOptions {
  LocalTarget target;
  bool wifi = false, wired = false, dhcp = false;
  std::string ssid, key, ip, netmask, gateway, dns;
  int kind = 0;
};

// Checks every option before a session is opened, so a usage error sends nothing. It then settles
// the security kind, builds the settings text and the command, sends them, and prints the address
// the printer reports.
int NetSet(const NetSetOptions& o) {
  zev::comm::NetworkSettings settings;
  settings.wifi = o.wifi;
  settings.dhcp = o.dhcp;
  settings.ip = o.ip;
  settings.netmask = o.netmask;
  settings.gateway = o.gateway;
  settings.dns = o.dns;
  if (o.wifi) {
    if (o.ssid.empty()) return UsageError("--ssid must not be empty");
    // The navigator asks for a key even for an open network.
    if (o.key.empty()) return UsageError("--key must not be empty");
    settings.ssid = o.ssid;
    settings.key = o.key;
    // Refused before anything is sent; without --kind the network counts as one with a key.
    settings.kind = o.kind != 0 ? static_cast<char>('0' + o.kind) : '2';
    if (zev::comm::CheckNetworkSettings(settings) == zev::comm::SettingsProblem::CommaInSsid ||
        zev::comm::CheckNetworkSettings(settings) == zev::comm::SettingsProblem::CommaInKey)
      return UsageError(CommaRefusal());
  }
  // Repeats the check for all four addresses, because the callback tests only --ip.
  if (!o.dhcp && (o.ip.empty() || o.netmask.empty() || o.gateway.empty() || o.dns.empty()))
    return UsageError("a fixed address needs --ip, --netmask, --gateway and --dns (or use --dhcp)");

  Session s(o.target.verbose);
  std::string error;
  // When no local queue can be used, this returns null with the reason in error.
  NaviComm* navi = s.Navi(o.target.queue, &error);
  if (!navi) return Fail(error);

  if (o.wifi) {
    if (o.kind != 0) {
      settings.kind = static_cast<char>('0' + o.kind);
    } else {
      // The security kind of the network as the printer reports it.
      settings.kind = 0;
      std::vector<zev::comm::WifiRow> rows;
      if (!Scan(s, *navi, &rows)) return kExitFailed;
      // The first row with exactly this SSID gives the kind; later rows with the same name are
      // ignored.
      for (const auto& r : rows) {
        if (r.ssid == o.ssid) {
          settings.kind = r.kind;
          break;
        }
      }
      // Kinds are the characters '1' to '4'. Anything else, including the 0 left when no row
      // matched, makes the command ask for --kind.
      if (settings.kind < '1' || settings.kind > '4')
        return Fail("the printer does not list the network \"" + TerminalText(o.ssid) +
                    "\" with a known security kind; give it with --kind 1..4");
    }
  }

  const std::string text = zev::comm::BuildNetworkSettingsText(settings);
  // Checked again on the final settings, because the scan may have changed the kind.
  const auto problem = zev::comm::CheckNetworkSettings(settings);
  if (problem == zev::comm::SettingsProblem::CommaInSsid || problem == zev::comm::SettingsProblem::CommaInKey)
    return UsageError(CommaRefusal());
  const auto command = zev::comm::BuildNetSettingsCommand(text);
  // A missing command is treated like a text that is too long, and nothing is sent.
  if (problem == zev::comm::SettingsProblem::TooLong || !command) {
    return UsageError("the settings are " + std::to_string(text.size()) + " bytes long; at most " +
                      std::to_string(zev::comm::kMaxNetSettingsText) +
                      " fit the printer's command (shorten the SSID or the key); nothing was sent");
  }
  uint8_t reply[zev::comm::kNetSettingsReplySize] = {};
  if (navi->PortSendRecieve(static_cast<int>(command->size()), static_cast<int>(sizeof reply),
                            zev::comm::Bytes(*command), reply,
                            zev::comm::kNetSettingsEmptyReads) != 1)
    return Fail(std::string(o.wifi ? "the Wi-Fi connection" : "the wired LAN connection") +
                " failed: " + s.FailureReason());
  const auto address = zev::comm::AddressFromSettingsReply(reply, o.wifi);
  if (!address)
    return Fail(std::string(o.wifi ? "the Wi-Fi connection" : "the wired LAN connection") +
                " failed: the printer reported no address");
  const auto& a = *address;
  // Prints the four address bytes in dotted form; this is the only output on success.
  std::cout << zev::comm::FormatA("%d.%d.%d.%d", {a[0], a[1], a[2], a[3]}) << "\n";
  return kExitOk;
}

}  // namespace

void AddPrintersCommand(CLI::App& app, Action& action) {
  // CLI11 binds the options to these fields, so they sit in a shared_ptr that outlives this
  // function; the callbacks capture the same pointer.
  auto t = std::make_shared<LocalTarget>();
  CLI::App* cmd = app.add_subcommand(
      "printers", "List the print queues of the printer's driver: kind, name, port, host");
  AddVerboseFlag(cmd, t->verbose);
  // The callback runs during parsing and only stores the work. action belongs to the caller and
  // must outlive both the parse and the call.
  cmd->callback([&action, t] {
    action = [t] {
      Session s(t->verbose);
      std::string error;
      // No queue name is passed; the list comes from the printer_table of the session's printer.
      zev::comm::Zev80uiComm* printer = s.Printer("", &error);
      if (!printer) return Fail(error);
      for (const std::string& line : QueueLines(printer->printer_table)) std::cout << line << "\n";
      return kExitOk;
    };
  });
}

void AddWifiScanCommand(CLI::App& app, Action& action) {
  auto t = std::make_shared<LocalTarget>();
  CLI::App* cmd = app.add_subcommand(
      "wifi-scan", "List the wireless networks the printer sees (over its local queue)");
  AddLocalOptions(cmd, *t);
  cmd->callback([&action, t] {
    action = [t] {
      Session s(t->verbose);
      std::string error;
      NaviComm* navi = s.Navi(t->queue, &error);
      if (!navi) return Fail(error);
      std::vector<zev::comm::WifiRow> rows;
      if (!Scan(s, *navi, &rows)) return kExitFailed;
      // Network names come by radio from anyone nearby: never raw to the terminal.
      for (const auto& r : rows) std::cout << TerminalText(zev::platform::Utf16ToUtf8(r.text)) << "\n";
      // An empty list is not a failure: the note goes to stderr and the exit code is still
      // success.
      if (rows.empty()) std::cerr << "zevctl: the printer sees no wireless network\n";
      return kExitOk;
    };
  });
}

void AddNetSetCommand(CLI::App& app, Action& action) {
  auto o = std::make_shared<NetSetOptions>();
  CLI::App* cmd = app.add_subcommand(
      "net-set", "Send the printer Wi-Fi or wired LAN settings and print its new address");
  auto* wifi = cmd->add_flag("--wifi", o->wifi, "Configure the wireless interface");
  auto* wired = cmd->add_flag("--wired", o->wired, "Configure the wired interface");
  // The two interfaces exclude each other; the callback also requires that one of them is given.
  wifi->excludes(wired);
  auto* ssid = cmd->add_option("--ssid", o->ssid, "Network name (Wi-Fi)");
  auto* key = cmd->add_option("--key", o->key, "Security key (Wi-Fi; required even when open)");
  auto* kind = cmd->add_option("--kind", o->kind,
                               "Security kind 1 open, 2 WPA/WPA2, 3 WEP, 4 enterprise (default: "
                               "as the printer's scan lists the SSID)")
                   ->check(CLI::Range(1, 4));
  // The SSID, the key and the kind are allowed only with --wifi, never with --wired.
  for (auto* opt : {ssid, key, kind}) opt->needs(wifi)->excludes(wired);
  auto* dhcp = cmd->add_flag("--dhcp", o->dhcp, "Take the address from DHCP");
  auto* ip = cmd->add_option("--ip", o->ip, "Fixed IPv4 address")->check(CLI::ValidIPV4);
  auto* mask = cmd->add_option("--netmask", o->netmask, "Netmask")->check(CLI::ValidIPV4);
  auto* gw = cmd->add_option("--gateway", o->gateway, "Gateway")->check(CLI::ValidIPV4);
  auto* dns = cmd->add_option("--dns", o->dns, "DNS server")->check(CLI::ValidIPV4);
  // Fixed addresses and --dhcp exclude each other.
  for (auto* opt : {ip, mask, gw, dns}) opt->excludes(dhcp);
  AddLocalOptions(cmd, o->target);
  cmd->callback([&action, o] {
    // A ValidationError thrown from the callback makes the parse fail, so main reports it as a
    // usage error.
    if (!o->wifi && !o->wired) throw CLI::ValidationError("net-set", "give --wifi or --wired");
    if (!o->dhcp && o->ip.empty())
      throw CLI::ValidationError("net-set", "give --dhcp or --ip, --netmask, --gateway, --dns");
    action = [o] { return NetSet(*o); };
  });
}

void AddNetResetCommand(CLI::App& app, Action& action) {
  auto t = std::make_shared<LocalTarget>();
  // The flags sit in shared_ptrs so that the bound values outlive this function.
  auto wifi = std::make_shared<bool>(false), wired = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand(
      "net-reset", "Switch the printer's Wi-Fi or wired LAN settings off (all zero)");
  auto* w = cmd->add_flag("--wifi", *wifi, "The wireless interface");
  cmd->add_flag("--wired", *wired, "The wired interface")->excludes(w);
  AddLocalOptions(cmd, *t);
  cmd->callback([&action, t, wifi, wired] {
    if (!*wifi && !*wired) throw CLI::ValidationError("net-reset", "give --wifi or --wired");
    // Only wifi is captured: the callback has made sure one flag is set, so false here means
    // wired.
    action = [t, wifi] {
      Session s(t->verbose);
      std::string error;
      NaviComm* navi = s.Navi(t->queue, &error);
      if (!navi) return Fail(error);
      const std::string_view cmd = *wifi ? zev::comm::kNetResetWifi : zev::comm::kNetResetWired;
      // A reply length of 0 and no buffer, because the reset takes no answer.
      if (navi->PortSendRecieve(static_cast<int>(cmd.size()), 0, zev::comm::Bytes(cmd), nullptr,
                                zev::comm::kDefaultEmptyReads) != 1)
        return Fail("the reset was not sent: " + s.FailureReason());
      std::cout << (*wifi ? "Wi-Fi" : "wired LAN") << " settings reset\n";
      return kExitOk;
    };
  });
}

}  // namespace zevctl
