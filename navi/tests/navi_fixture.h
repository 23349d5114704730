// The navigator on the headless backend with a scripted printer behind its local port: the
// printer answers the scan with its Wi-Fi slots and the settings with an address, and keeps
// every command it received.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zev/comm/dispatch.h"
#include "zev/comm/protocol.h"
#include "zev/navi/navi_dlg.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_script_host.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/testing/language_fake.h"
#include "zev/platform/text.h"
#include "zev/resources/navi_ids.h"
#include "zev/resources/strings.h"
#include "zev/ui/headless.h"

namespace zev::navi::testing {

using platform::testing::FakeLocalPort;

// One 40-byte slot of the scan reply.
inline comm::WifiNetworkRecord Slot(char level, std::string_view signal, char kind, std::string_view ssid) {
  comm::WifiNetworkRecord r{};
  r[0] = static_cast<uint8_t>(level);
  for (size_t i = 0; i < signal.size() && i < 3; ++i) r[1 + i] = static_cast<uint8_t>(signal[i]);
  r[4] = static_cast<uint8_t>(kind);
  r[5] = 'x';  // bytes the navigator does not read, to see that they travel along
  for (size_t i = 0; i < ssid.size() && i < 32; ++i) r[8 + i] = static_cast<uint8_t>(ssid[i]);
  return r;
}

// A 64-byte settings reply with `digits` from byte `at`.
inline std::string SettingsReply(size_t at, std::string_view digits) {
  std::string reply(comm::kNetSettingsReplySize, '\0');
  reply.replace(at, digits.size(), digits);
  return reply;
}

inline std::u16string U(std::string_view s) { return platform::Utf8ToUtf16(s); }
inline std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

class NaviFixture : public ::testing::Test {
 public:
  NaviFixture() {
    port.on_write = [this](const std::string& bytes) { Answer(bytes); };
    scripts.env[u"ALLUSERSPROFILE"] = u"C:\\ProgramData";
    scripts.env[u"TEMP"] = u"C:\\Temp";
    scripts.env[u"PSModulePath"] =
        u"C:\\Users\\me\\Documents\\WindowsPowerShell\\Modules;C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules";
    scripts.AddFile(kPowerShell);
    scripts.AddFolder(u"C:\\Temp");
    for (std::u16string_view s : DeliveredScripts(platform::PathStyle::Windows))
      scripts.AddFile(kProgramFolder + std::u16string(s), "rem script");
  }

  static constexpr char16_t kProgramFolder[] = u"C:\\Program Files\\KorvaDelin\\";
  static constexpr char16_t kPowerShell[] = u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe";

  // A local queue of the printer (and the queue named "KorvaDelin" local talk needs).
  void InstallLocalQueue() {
    spooler.AddQueue(u"KorvaDelin", u"COM3:");
  }

  // The dialog, created as the program would (OnInitDialog runs at once).
  CRuroruViroDlg& Open() {
    dialog = std::make_unique<CRuroruViroDlg>(app, platform_, kProgramFolder);
    EXPECT_TRUE(dialog->Create()) << ::testing::PrintToString(hb.complaints);
    return *dialog;
  }
  ui::Hwnd hwnd() const { return dialog->hwnd(); }
  ui::Control Item(int id) const { return dialog->ref().Item(id); }

  // The numbered controls that are enabled.
  std::set<int> Enabled() const {
    std::set<int> out;
    for (int id : kNumbered)
      if (Item(id).IsEnabled()) out.insert(id);
    return out;
  }
  std::vector<std::u16string> Rows() const { return hb.Items(hwnd(), IDC_NETWORK_LIST); }
  std::string Describe() const { return hb.Describe(hwnd()); }
  // Texts of the message boxes shown so far, and forget them.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> out;
    for (const auto& m : hb.message_boxes) out.push_back(U8(m.text));
    hb.message_boxes.clear();
    return out;
  }
  static std::string Text(uint32_t id) {
    return U8(*resources::BuiltinStrings(resources::Module::Navi).Load(id));
  }
  // The commands the printer received that begin with `prefix`.
  std::vector<std::string> Received(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& c : received)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

  // Walks to a chosen network with its key typed.
  void PickNetwork(int row, std::u16string_view key) {
    ASSERT_TRUE(hb.FocusControl(hwnd(), IDC_NETWORK_LIST)) << Describe();
    ASSERT_TRUE(hb.SelectItem(hwnd(), IDC_NETWORK_LIST, row)) << Describe();
    ASSERT_TRUE(hb.Type(hwnd(), IDC_SECURITY_KEY, key)) << Describe();
  }

  static constexpr int kNumbered[] = {
      IDC_CLOSE, IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_NETWORK_LIST, IDC_RESCAN, IDC_SSID, IDC_SECURITY_KEY,
      IDC_ADDRESS_MODE, IDC_IP_ADDRESS, IDC_GATEWAY, IDC_DNS, IDC_NETMASK, IDC_CONNECT, IDC_DISCONNECT,
      IDC_ADD_PRINTER, IDC_PORT_NAME, IDC_LABEL_SSID, IDC_LABEL_KEY, IDC_LABEL_PORT_NAME,
      IDC_LABEL_IP_ADDRESS, IDC_LABEL_GATEWAY, IDC_LABEL_NETMASK, IDC_LABEL_DNS, IDC_LABEL_ADDRESS_MODE,
      IDC_WORDMARK, IDC_ADMIN_MODE, IDC_NOTE};

  // The printer behind the port.
  std::vector<comm::WifiNetworkRecord> slots = {Slot('3', "-62", '2', "ABC"), Slot('4', "-7", '1', "Cafe")};
  bool answer_scan = true;
  std::string wifi_reply = SettingsReply(33, "192168001010");
  std::string wired_reply = SettingsReply(48, "010000000200");
  bool answer_settings = true;
  std::vector<std::string> received;

  platform::testing::FakeEventLog log;
  platform::testing::FakeSystem sys;
  platform::testing::FakeSockets sockets;
  platform::testing::FakeSpooler spooler;
  FakeLocalPort port;
  platform::testing::FakeLanguageSource language{0x0411};
  platform::testing::FakeScriptHost scripts;
  comm::NaviComm comm{{log, sys, sockets, spooler, port}};
  NaviPlatform platform_{comm, sys, language, scripts};
  ui::HeadlessBackend hb{resources::ResImage::FromStatic(resources::BuiltinRes(resources::Module::Navi))};
  ui::Application app{hb};
  std::unique_ptr<CRuroruViroDlg> dialog;

 private:
  void Answer(const std::string& bytes) {
    received.push_back(bytes);
    if (bytes == comm::kWifiScanRequest) {
      if (!answer_scan) return;
      std::string reply(comm::kWifiScanReplySize, '\0');
      for (size_t k = 0; k < slots.size() && k < comm::kWifiSlots; ++k)
        reply.replace(k * comm::kWifiSlotSize, comm::kWifiSlotSize,
                      std::string(slots[k].begin(), slots[k].end()));
      port.Script({{FakeLocalPort::Read::Data, reply}});
    } else if (bytes.compare(0, 11, "TRIP \x1b w S ") == 0 && bytes.size() != comm::kNetResetWifi.size()) {
      if (!answer_settings) return;
      port.Script({{FakeLocalPort::Read::Data, bytes[15] == '1' ? wifi_reply : wired_reply}});
    }
  }
};

}  // namespace zev::navi::testing
