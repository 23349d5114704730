// The dialog's controls through the three steps, event by event: after each thing a person
// does, exactly the listed controls are open, and the focus, the default button and the
// texts are where the steps put them.
#include <functional>

#include "navi_fixture.h"

namespace zev::navi::testing {
namespace {

using Ids = std::set<int>;

// After start-up with a printer: step 1 and the list (the fields open only from the list).
const Ids kStarted = {IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_NETWORK_LIST, IDC_RESCAN, IDC_WORDMARK,
                      IDC_ADMIN_MODE, IDC_NOTE,        IDC_CLOSE};
// These open together when the list gets the focus, not at start-up.
const Ids kWifiFields = {IDC_SSID, IDC_SECURITY_KEY, IDC_ADDRESS_MODE, IDC_LABEL_SSID, IDC_LABEL_KEY,
                         IDC_LABEL_ADDRESS_MODE};
// Opened by row 1 of the address mode box, the fixed address row.
const Ids kFixedAddress = {IDC_IP_ADDRESS, IDC_GATEWAY, IDC_NETMASK, IDC_DNS, IDC_LABEL_IP_ADDRESS,
                           IDC_LABEL_GATEWAY, IDC_LABEL_NETMASK, IDC_LABEL_DNS};
// Administrator mode's step 3: the port name, Add printer, and the IP address with its label.
const Ids kAdminStep3 = {IDC_LABEL_PORT_NAME, IDC_PORT_NAME, IDC_ADD_PRINTER, IDC_IP_ADDRESS,
                         IDC_LABEL_IP_ADDRESS};
// The wired start has the address mode box in place of the list and the rescan button.
const Ids kWiredStarted = {IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_ADDRESS_MODE, IDC_LABEL_ADDRESS_MODE,
                           IDC_WORDMARK,   IDC_ADMIN_MODE,  IDC_NOTE,         IDC_CLOSE};

// Takes `a` by value, so the constant sets are never changed. For example, `Minus(Plus(kStarted,
// kWifiFields), {IDC_ADMIN_MODE, IDC_NOTE})` gives 8 + 6 − 2 = 12 controls.
Ids Plus(Ids a, const Ids& b) {
  a.insert(b.begin(), b.end());
  return a;
}
Ids Minus(Ids a, const Ids& b) {
  for (int id : b) a.erase(id);
  return a;
}

// One thing a person does, and the dialog state expected right after it.
struct Step {
  const char* what;
  std::function<void(NaviFixture&)> act;
  // Compared as a whole set, so one extra enabled control fails the step just as a missing one
  // does.
  Ids enabled;           // every other numbered control is disabled
  int focus = 0;         // 0: not looked at
  int default_id = 0;    // 0: not looked at
  std::vector<std::pair<int, std::string>> texts = {};  // control, text (address controls dotted)
};

class ControlStates : public NaviFixture {
 protected:
  // For each step it acts, checks the enabled set, then checks focus, default button and texts
  // only where given. Complaints are cleared after every step, so each step answers only for its
  // own.
  void Walk(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      // Labels every failure below with the step's name.
      SCOPED_TRACE(s.what);
      // A step without an action only checks the current state.
      if (s.act) s.act(*this);
      EXPECT_EQ(Enabled(), s.enabled) << Describe();
      if (s.focus) {
        EXPECT_EQ(dialog->ref().FocusedId(), s.focus) << Describe();
      }
      if (s.default_id) {
        EXPECT_EQ(dialog->ref().DefaultId(), s.default_id) << Describe();
      }
      // Prints the control id with the dump, since several text checks share one step.
      for (const auto& [id, text] : s.texts) EXPECT_EQ(U8(Item(id).Text()), text) << id << "\n" << Describe();
      EXPECT_TRUE(hb.complaints.empty()) << ::testing::PrintToString(hb.complaints);
      hb.complaints.clear();
    }
  }
  // Fails the test if the click is not accepted, for example on a disabled control, and dumps the
  // dialog.
  static void Click(NaviFixture& f, int id) { EXPECT_TRUE(f.hb.Click(f.hwnd(), id)) << f.Describe(); }
  // Row 0 of the address mode box is DHCP and row 1 is a fixed address, as the step names use
  // them.
  static void Choose(NaviFixture& f, int row) {
    EXPECT_TRUE(f.hb.SelectItem(f.hwnd(), IDC_ADDRESS_MODE, row)) << f.Describe();
  }
};

// Wi-Fi from start-up through DHCP to a connection, then disconnect, wired, and Wi-Fi again. The
// focus moves to the key once a row is picked and to Connect once DHCP is chosen.
TEST_F(ControlStates, WifiThroughDhcpToConnectedAndBack) {
  InstallLocalQueue();
  Walk({
      {"start-up", [](NaviFixture& f) { f.Open(); }, kStarted, IDC_RADIO_WIFI, 0,
       {{IDC_SSID, ""}, {IDC_SECURITY_KEY, ""}}},
      {"the list gets the focus", [](NaviFixture& f) { f.hb.FocusControl(f.hwnd(), IDC_NETWORK_LIST); },
       Plus(kStarted, kWifiFields), IDC_NETWORK_LIST},
      {"a row is selected", [](NaviFixture& f) { f.hb.SelectItem(f.hwnd(), IDC_NETWORK_LIST, 0); },
       Minus(Plus(kStarted, kWifiFields), {IDC_ADMIN_MODE, IDC_NOTE}), IDC_SECURITY_KEY, 0,
       {{IDC_SSID, "ABC"}}},
      {"the key is typed and left", [](NaviFixture& f) {
         f.hb.Type(f.hwnd(), IDC_SECURITY_KEY, u"secretkey");
         // Leaving the key with Tab is what moves the focus on to the address mode box.
         f.hb.PressKey(ui::vk::Tab);
       },
       Minus(Plus(kStarted, kWifiFields), {IDC_ADMIN_MODE, IDC_NOTE}), IDC_ADDRESS_MODE},
      {"DHCP", [](NaviFixture& f) { Choose(f, 0); },
       Plus(Minus(Plus(kStarted, kWifiFields), {IDC_ADMIN_MODE, IDC_NOTE}), {IDC_CONNECT}), IDC_CONNECT,
       IDC_CONNECT, {{IDC_IP_ADDRESS, "..."}, {IDC_NETMASK, "..."}}},
      {"connect", [](NaviFixture& f) { Click(f, IDC_CONNECT); },
       {IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_WORDMARK, IDC_CLOSE, IDC_DISCONNECT, IDC_LABEL_PORT_NAME,
        IDC_PORT_NAME, IDC_ADD_PRINTER},
       IDC_ADD_PRINTER, IDC_ADD_PRINTER, {{IDC_IP_ADDRESS, "192.168.1.10"}, {IDC_PORT_NAME, "192.168.1.10"}}},
      {"disconnect", [](NaviFixture& f) { Click(f, IDC_DISCONNECT); },
       {IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_WORDMARK, IDC_CLOSE, IDC_DISCONNECT, IDC_LABEL_PORT_NAME,
        IDC_PORT_NAME, IDC_ADD_PRINTER, IDC_CONNECT}},
      {"wired", [](NaviFixture& f) { Click(f, IDC_RADIO_WIRED); }, kWiredStarted, 0, 0,
       {{IDC_PORT_NAME, ""}, {IDC_IP_ADDRESS, "..."}}},
      {"Wi-Fi again: a new scan", [](NaviFixture& f) { Click(f, IDC_RADIO_WIFI); }, kStarted},
  });
  // Exactly one message is expected, the Wi-Fi success, over the whole walk. The two requests
  // matching this text fit the two scans: start-up, and the return to Wi-Fi.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_WIFI_CONNECTED)}));
  EXPECT_EQ(Received("TRIP \x1b w L").size(), 2u);
  EXPECT_EQ(Rows().size(), 2u);
}

// The fixed address row opens the address fields and fills the netmask. Going back to DHCP empties
// them again.
TEST_F(ControlStates, FixedAddressOpensTheAddressFields) {
  InstallLocalQueue();
  const Ids picked = Minus(Plus(kStarted, kWifiFields), {IDC_ADMIN_MODE, IDC_NOTE});
  Walk({
      {"start-up", [](NaviFixture& f) { f.Open(); }, kStarted},
      {"network and key", [](NaviFixture& f) { f.PickNetwork(0, u"secretkey"); }, picked},
      {"fixed address", [](NaviFixture& f) { Choose(f, 1); }, Plus(Plus(picked, kFixedAddress), {IDC_CONNECT}),
       0, 0, {{IDC_NETMASK, "255.255.255.0"}, {IDC_IP_ADDRESS, "..."}, {IDC_GATEWAY, "..."}}},
      {"back to DHCP", [](NaviFixture& f) { Choose(f, 0); }, Plus(picked, {IDC_CONNECT}), IDC_CONNECT,
       IDC_CONNECT, {{IDC_NETMASK, "..."}}},
      {"fixed again, address typed", [](NaviFixture& f) {
         Choose(f, 1);
         // The address is typed only after the fixed row is chosen, because the field is disabled
         // under DHCP.
         f.hb.Type(f.hwnd(), IDC_IP_ADDRESS, u"192.168.1.10");
       },
       Plus(Plus(picked, kFixedAddress), {IDC_CONNECT})},
      {"connect: the address fields stay as they were",
       [](NaviFixture& f) { Click(f, IDC_CONNECT); },
       Plus({IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_WORDMARK, IDC_CLOSE, IDC_DISCONNECT, IDC_LABEL_PORT_NAME,
             IDC_PORT_NAME, IDC_ADD_PRINTER},
            kFixedAddress),
       IDC_ADD_PRINTER, IDC_ADD_PRINTER},
  });
}

// With `answer_settings` false the connect attempt fails. The state stays exactly as it was before
// the click, Connect stays the default button, and no port name is filled in.
TEST_F(ControlStates, AFailedConnectChangesNothing) {
  InstallLocalQueue();
  answer_settings = false;
  const Ids ready = Plus(Minus(Plus(kStarted, kWifiFields), {IDC_ADMIN_MODE, IDC_NOTE}), {IDC_CONNECT});
  Walk({
      {"start-up", [](NaviFixture& f) { f.Open(); }, kStarted},
      {"ready to connect", [](NaviFixture& f) {
         f.PickNetwork(0, u"secretkey");
         Choose(f, 0);
       },
       ready},
      {"connect fails", [](NaviFixture& f) { Click(f, IDC_CONNECT); }, ready, 0, IDC_CONNECT,
       {{IDC_PORT_NAME, ""}, {IDC_IP_ADDRESS, "..."}}},
  });
  // The only message is the Wi-Fi failure.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_WIFI_FAILED)}));
}

// Administrator mode, switched on and off in both modes. On, it replaces the mode's own controls
// with step 3's. Switching to Wi-Fi resets it.
TEST_F(ControlStates, AdministratorModeInWifiAndWired) {
  InstallLocalQueue();
  Walk({
      {"start-up", [](NaviFixture& f) { f.Open(); }, kStarted},
      {"admin on (Wi-Fi)", [](NaviFixture& f) { Click(f, IDC_ADMIN_MODE); },
       Plus(Minus(kStarted, {IDC_NETWORK_LIST, IDC_RESCAN}), kAdminStep3)},
      {"admin off (Wi-Fi)", [](NaviFixture& f) { Click(f, IDC_ADMIN_MODE); }, kStarted},
      {"wired", [](NaviFixture& f) { Click(f, IDC_RADIO_WIRED); }, kWiredStarted},
      {"admin on (wired)", [](NaviFixture& f) { Click(f, IDC_ADMIN_MODE); },
       Plus(Minus(kWiredStarted, {IDC_ADDRESS_MODE, IDC_LABEL_ADDRESS_MODE}), kAdminStep3)},
      {"admin off (wired)", [](NaviFixture& f) { Click(f, IDC_ADMIN_MODE); }, kWiredStarted},
      {"admin on, then wired again changes nothing", [](NaviFixture& f) {
         Click(f, IDC_ADMIN_MODE);
         // Clicking wired while already wired keeps administrator mode on.
         Click(f, IDC_RADIO_WIRED);
       },
       Plus(Minus(kWiredStarted, {IDC_ADDRESS_MODE, IDC_LABEL_ADDRESS_MODE}), kAdminStep3)},
      {"Wi-Fi: the mode's beginning, the check box cleared", [](NaviFixture& f) { Click(f, IDC_RADIO_WIFI); },
       kStarted},
  });
  // Switching to Wi-Fi unchecks the administrator box as well as closing its controls.
  EXPECT_EQ(Item(IDC_ADMIN_MODE).Check(), 0);
}

TEST_F(ControlStates, WiredThroughFixedAddressToConnected) {
  InstallLocalQueue();
  // Wired with a fixed address: the administrator box and the note close, and the address fields
  // and Connect open.
  const Ids fixed = Plus(Minus(kWiredStarted, {IDC_ADMIN_MODE, IDC_NOTE}), Plus(kFixedAddress, {IDC_CONNECT}));
  Walk({
      {"start-up", [](NaviFixture& f) { f.Open(); }, kStarted},
      {"wired", [](NaviFixture& f) { Click(f, IDC_RADIO_WIRED); }, kWiredStarted},
      {"fixed address", [](NaviFixture& f) { Choose(f, 1); }, fixed},
      {"address typed, connect", [](NaviFixture& f) {
         f.hb.Type(f.hwnd(), IDC_IP_ADDRESS, u"10.0.0.200");
         // Connecting in wired mode fills the port name from the typed address.
         Click(f, IDC_CONNECT);
       },
       // In wired mode the list and the scan button were closed already.
       Plus({IDC_RADIO_WIFI, IDC_RADIO_WIRED, IDC_WORDMARK, IDC_CLOSE, IDC_DISCONNECT, IDC_LABEL_PORT_NAME,
             IDC_PORT_NAME, IDC_ADD_PRINTER},
            kFixedAddress),
       IDC_ADD_PRINTER, IDC_ADD_PRINTER, {{IDC_IP_ADDRESS, "10.0.0.200"}, {IDC_PORT_NAME, "10.0.0.200"}}},
  });
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_WIRED_CONNECTED)}));
}

// Only a network queue is present, so the list never opens and no request is sent. Both the
// start-up check and the manual rescan end in a message.
TEST_F(ControlStates, StartWithoutALocalQueue) {
  spooler.AddQueue(u"KorvaDelin LAN", u"IP_10.0.0.5");  // a network queue is no use here
  Walk({
      {"start-up", [](NaviFixture& f) { f.Open(); },
       Minus(kStarted, {IDC_NETWORK_LIST})},
      {"a scan by hand fails", [](NaviFixture& f) { Click(f, IDC_RESCAN); },
       Minus(kStarted, {IDC_NETWORK_LIST})},
  });
  // The messages are in order: install-printer at start-up, then scan-failed from the rescan.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_INSTALL_PRINTER), Text(IDS_SCAN_FAILED)}));
  EXPECT_TRUE(received.empty()) << "nothing was sent";
}

// A failed start-up scan still leaves the list open but empty, unlike the case with no local
// queue.
TEST_F(ControlStates, AFailedStartUpScanLeavesAnEmptyOpenList) {
  InstallLocalQueue();
  answer_scan = false;
  Walk({{"start-up", [](NaviFixture& f) { f.Open(); }, kStarted}});
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_SCAN_FAILED)}));
}

}  // namespace
}  // namespace zev::navi::testing

namespace zev::navi::testing {
namespace {

// Dotted text for an address control: four fields of 0 to 255 go in as one address (the
// window system's control takes no text), anything else does not.
TEST(FullAddress, FourFieldsOf0To255Only) {
  const struct {
    const char* text;
    std::optional<uint32_t> want;
  } cases[] = {
      {"192.168.001.010", 0xC0A8010Au}, {"255.255.255.000", 0xFFFFFF00u}, {"0.0.0.0", 0u},
      {"192.168.00.", std::nullopt},    {"192.168.1", std::nullopt},        {"1.2.3.4.5", std::nullopt},
      {"256.1.1.1", std::nullopt},      {"1.2.3.0004", std::nullopt},       {"1.a.3.4", std::nullopt},
      {"", std::nullopt},
  };
  // `U` turns the UTF-8 case into the UTF-16 text that `FullAddress` takes.
  for (const auto& c : cases) EXPECT_EQ(FullAddress(U(c.text)), c.want) << c.text;
}

}  // namespace
}  // namespace zev::navi::testing
