// Step 2 of the dialog: the printer's list of wireless networks, the settings sent to it, and
// the address it answers with.
#include <algorithm>
#include <cstring>

#include "wait_cursor.h"
#include "zev/comm/format.h"
#include "zev/comm/protocol.h"
#include "zev/navi/navi_dlg.h"
#include "zev/resources/navi_ids.h"
#include "zev/ui/controls.h"

namespace zev::navi {
namespace {

constexpr size_t kSsidOffset = 8;
constexpr size_t kKindOffset = 4;
constexpr size_t kAddressDigits = 12;

// ANSI text of the printer or the radio as wide text; what cannot be read becomes U+FFFD.
std::u16string AnsiText(std::string_view ansi) { return platform::AnsiToWide(ansi).value_or(u""); }

// The SSID of a slot as the list shows it: its 32 bytes up to the first zero, at most 32
// characters.
std::u16string SsidText(const comm::WifiNetworkRecord& r) {
  const char* ssid = reinterpret_cast<const char*>(r.data() + kSsidOffset);
  std::u16string text = AnsiText(std::string_view(ssid, strnlen(ssid, comm::kSsidBytes)));
  if (text.size() > comm::kSsidBytes) text.resize(comm::kSsidBytes);
  return text;
}

// A security kind that can stand as field 4: one visible character that is no separator.
bool UsableKind(uint8_t kind) { return kind > 0x20 && kind < 0x7F && kind != ','; }

std::string Dotted(uint32_t address) {
  return comm::FormatA("%d.%d.%d.%d", {static_cast<int>(address >> 24), static_cast<int>((address >> 16) & 0xFF),
                                       static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF)});
}

}  // namespace

bool CRuroruViroDlg::Exchange(std::string_view command, uint8_t* reply, int reply_len, int empty_reads) {
  const int rc = p_.comm.PortSendRecieve(static_cast<int>(command.size()), reply_len, comm::Bytes(command),
                                         reply, empty_reads);
  const comm::PrinterTable& t = p_.comm.printer_table;
  const comm::MonitorInitFailure why = p_.comm.last_init_failure();
  if (rc != 1 && !(t.lpt.empty() && t.com.empty()) &&
      (why == comm::MonitorInitFailure::LoadLibrary || why == comm::MonitorInitFailure::GetProcAddress))
    Message(IDS_DLL_LOAD_FAILED, ui::mb::IconError);
  return rc == 1;
}

void CRuroruViroDlg::Scan() {
  WaitCursor wait(backend());
  const ui::Control list = Item(IDC_NETWORK_LIST);
  for (int i = list.ListCount() - 1; i >= 0; --i) list.ListDelete(i);
  uint8_t reply[comm::kWifiScanReplySize] = {};
  const bool ok = Exchange(comm::kWifiScanRequest, reply, sizeof reply, comm::kDefaultEmptyReads);
  if (!ok) {
    Message(IDS_SCAN_FAILED, ui::mb::IconError);
  } else {
    list.Enable(true);
    size_t n = 0;
    // Row i of the list is always entry i of the records; later entries keep what an earlier
    // scan left.
    for (const comm::WifiRow& row : comm::WifiRows(reply, AnsiText)) {
      list.ListAdd(row.text);
      records_[n++] = row.record;
    }
  }
  StateContext context;
  context.success = ok;
  Apply(StateEvent::ScanEnd, context);
}

void CRuroruViroDlg::OnNetworkSelected() {
  const int i = Item(IDC_NETWORK_LIST).ListSelection();
  StateContext context;
  if (i >= 0 && static_cast<size_t>(i) < records_.size()) {
    selected_ = records_[static_cast<size_t>(i)];
    context.texts[IDC_SSID] = SsidText(selected_);
  }
  Apply(StateEvent::ListSelect, context);
}

void CRuroruViroDlg::OnConnect() {
  WaitCursor wait(backend());
  const bool wifi = connection_mode_ == 0;
  const std::u16string ssid = Item(IDC_SSID).Text();
  if (wifi && ssid.empty()) {
    Message(IDS_ENTER_SSID, ui::mb::IconError);
    Item(IDC_SSID).Focus();
    return;
  }
  const std::u16string key = Item(IDC_SECURITY_KEY).Text();
  if (wifi && key.empty()) {
    Message(IDS_ENTER_KEY, ui::mb::IconError);
    Item(IDC_SECURITY_KEY).Focus();
    return;
  }

  comm::NetworkSettings settings;
  settings.wifi = wifi;
  if (wifi) {
    // Sent as typed, but only when the ANSI text reads back the same: a character the code
    // page lacks would reach the printer as another one.
    auto ansi = [&](const std::u16string& text, std::string& out) {
      return p_.system.WideToAnsi(text, out) && platform::AnsiToWide(out) == text;
    };
    if (!ansi(ssid, settings.ssid) || !ansi(key, settings.key)) {
      Message(IDS_CANNOT_SEND_TEXT, ui::mb::IconError);
      return;
    }
    uint8_t kind = selected_[kKindOffset];
    if (!UsableKind(kind)) {
      // No network was taken from the list: the kind of a listed network of that name.
      const int rows = Item(IDC_NETWORK_LIST).ListCount();
      for (int i = 0; i < rows && i < static_cast<int>(records_.size()); ++i)
        if (SsidText(records_[static_cast<size_t>(i)]) == ssid) kind = records_[static_cast<size_t>(i)][kKindOffset];
    }
    if (!UsableKind(kind)) {
      Message(IDS_CHOOSE_NETWORK, ui::mb::IconError);
      return;
    }
    settings.kind = static_cast<char>(kind);
  }
  // Row 0 is DHCP; row 1, or a text typed into the combo's field, a fixed address.
  settings.dhcp = Item(IDC_ADDRESS_MODE).ComboSelection() == 0;
  if (!settings.dhcp) {
    uint32_t ip = 0, netmask = 0, gateway = 0, dns = 0;
    if (Item(IDC_IP_ADDRESS).GetAddress(&ip) < 4) {
      Message(IDS_ENTER_IP_ADDRESS, ui::mb::IconError);
      Item(IDC_IP_ADDRESS).Focus();
      return;
    }
    Item(IDC_NETMASK).GetAddress(&netmask);
    Item(IDC_GATEWAY).GetAddress(&gateway);
    Item(IDC_DNS).GetAddress(&dns);
    settings.ip = Dotted(ip);
    settings.netmask = Dotted(netmask);
    settings.gateway = Dotted(gateway);
    settings.dns = Dotted(dns);
  }
  switch (comm::CheckNetworkSettings(settings)) {
    case comm::SettingsProblem::CommaInSsid:
      Message(IDS_NO_COMMA, ui::mb::IconError);
      Item(IDC_SSID).Focus();
      return;
    case comm::SettingsProblem::CommaInKey:
      Message(IDS_NO_COMMA, ui::mb::IconError);
      Item(IDC_SECURITY_KEY).Focus();
      return;
    case comm::SettingsProblem::TooLong:
      Message(IDS_SETTINGS_TOO_LONG, ui::mb::IconError);
      return;
    case comm::SettingsProblem::None:
      break;
  }
  const auto command = comm::BuildNetSettingsCommand(comm::BuildNetworkSettingsText(settings));
  uint8_t reply[comm::kNetSettingsReplySize] = {};
  const uint32_t failed = wifi ? IDS_WIFI_FAILED : IDS_WIRED_FAILED;
  if (!command || !Exchange(*command, reply, sizeof reply, comm::kNetSettingsEmptyReads)) {
    Message(failed, ui::mb::IconError);
    return;
  }
  // Twelve digits, three per octet; no address (or a group no address can hold) is a failure.
  const auto octets = comm::AddressFromSettingsReply(reply, wifi);
  if (!octets) {
    Message(failed, ui::mb::IconError);
    return;
  }
  const char* at = reinterpret_cast<const char*>(reply + (wifi ? 33 : 48));
  const std::string digits(at, strnlen(at, kAddressDigits));
  std::string pieces;
  for (size_t i = 0; i < 4; ++i) {
    if (i) pieces += '.';
    if (i * 3 < digits.size()) pieces += digits.substr(i * 3, 3);
  }

  Message(wifi ? IDS_WIFI_CONNECTED : IDS_WIRED_CONNECTED, ui::mb::IconInformation);
  // The control takes the pieces into its fields ("192.168.001.010"); the port name is that
  // address as the control shows it ("192.168.1.10"), a missing piece counting as 0.
  uint32_t value = 0;
  for (int octet : *octets) value = value << 8 | static_cast<uint32_t>(octet);
  StateContext context;
  context.texts[IDC_IP_ADDRESS] = AnsiText(pieces);
  context.texts[IDC_PORT_NAME] = AnsiText(Dotted(value));
  Apply(StateEvent::ConnectOk, context);
}

void CRuroruViroDlg::OnDisconnect() {
  WaitCursor wait(backend());
  const std::string_view command = connection_mode_ == 0 ? comm::kNetResetWifi : comm::kNetResetWired;
  if (Exchange(command, nullptr, 0, comm::kDefaultEmptyReads)) Apply(StateEvent::DisconnectOk);
}

}  // namespace zev::navi
