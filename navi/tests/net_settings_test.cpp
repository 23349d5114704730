// The connect and disconnect buttons: the settings text field by field as the printer
// receives it, the address read from its reply, and everything refused before it is sent.
#include "navi_fixture.h"

namespace zev::navi::testing {
namespace {

// Each test starts from a newly opened dialog with the local queue installed and start-up messages
// forgotten; the scripted printer answers every settings command.
class NetSettings : public NaviFixture {
 protected:
  void SetUp() override {
    InstallLocalQueue();
    Open();
    hb.message_boxes.clear();
  }
  // Row 0 of the address choice is DHCP and row 1 a fixed address, as the tests below use them.
  void ChooseAddress(int row) { ASSERT_TRUE(hb.SelectItem(hwnd(), IDC_ADDRESS_MODE, row)) << Describe(); }
  void Wired() { ASSERT_TRUE(hb.Click(hwnd(), IDC_RADIO_WIRED)); }
  void Connect() { ASSERT_TRUE(hb.Click(hwnd(), IDC_CONNECT)) << Describe(); }
  // The settings commands the printer received.
  std::vector<std::string> Settings() const { return Received("TRIP \x1b w S "); }
  // Unlike the other helpers this one does not assert that each field took the text.
  void TypeAddresses(std::u16string_view ip, std::u16string_view mask, std::u16string_view gw,
                     std::u16string_view dns) {
    hb.Type(hwnd(), IDC_IP_ADDRESS, ip);
    hb.Type(hwnd(), IDC_NETMASK, mask);
    hb.Type(hwnd(), IDC_GATEWAY, gw);
    hb.Type(hwnd(), IDC_DNS, dns);
  }
};

TEST_F(NetSettings, WifiWithDhcp) {
  PickNetwork(0, u"secretkey");  // ABC, WPA/WPA2
  ChooseAddress(0);
  Connect();
  const std::string text = "1,0,ABC,2,secretkey,1,0,0,0,0,9100";
  ASSERT_EQ(text.size(), 34u);
  // The command is the 11-byte prefix, the text length as three digits and a blank, then the text:
  // 11 + 4 + 34 = 49 bytes.
  EXPECT_EQ(Settings(), (std::vector<std::string>{"TRIP \x1b w S 034 " + text}));
  EXPECT_EQ(Settings()[0].size(), 49u);
  // The reply read last is the 64-byte settings reply.
  EXPECT_EQ(port.read_sizes.back(), 64u);
}

TEST_F(NetSettings, OpenNetworkSendsNoKeyButStillAsksForOne) {
  PickNetwork(1, u"");  // Cafe, open
  ChooseAddress(0);
  Connect();
  // Even an open network needs some key typed: the key is asked for and focus moves to its field.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_ENTER_KEY)}));
  EXPECT_EQ(dialog->ref().FocusedId(), IDC_SECURITY_KEY);
  EXPECT_TRUE(Settings().empty());
  hb.Type(hwnd(), IDC_SECURITY_KEY, u"any,thing");  // not sent, so a comma does no harm
  Connect();
  // The fourth field follows the slot's kind byte, 2 for ABC and 1 for Cafe; with kind 1 the key
  // field goes out as 0 instead of the typed text.
  EXPECT_EQ(Settings(), (std::vector<std::string>{"TRIP \x1b w S 027 1,0,Cafe,1,0,1,0,0,0,0,9100"}));
}

TEST_F(NetSettings, WiredWithAFixedAddressSendsNetmaskBeforeGateway) {
  Wired();
  ChooseAddress(1);
  TypeAddresses(u"192.168.0.50", u"255.255.255.0", u"192.168.0.1", u"192.168.0.1");
  Connect();
  // Here the sixth field is 0 where DHCP sends 1, and the four addresses follow in the order
  // address, netmask, gateway, DNS.
  const std::string text = "3,0,0,0,0,0,192.168.0.50,255.255.255.0,192.168.0.1,192.168.0.1,9100";
  // FormatA pads the length to three digits, 067 for this 67-byte text.
  EXPECT_EQ(Settings(), (std::vector<std::string>{comm::FormatA("TRIP \x1b w S %03d ", {static_cast<int>(text.size())}) + text}));
}

TEST_F(NetSettings, WiredWithDhcpIgnoresSsidAndKey) {
  PickNetwork(0, u"secretkey");
  Wired();
  ChooseAddress(0);
  Connect();
  // The wired text starts with 3 and carries zeros for SSID, kind and key, although a network and
  // key were picked first.
  EXPECT_EQ(Settings(), (std::vector<std::string>{"TRIP \x1b w S 024 3,0,0,0,0,1,0,0,0,0,9100"}));
}

TEST_F(NetSettings, TheAddressComesFromByte33ForWifiAnd48ForWired) {
  // The fixture answers a settings command whose text starts with 1 with wifi_reply and any other
  // with wired_reply, so each reply is set for its mode.
  wifi_reply = SettingsReply(33, "192168001010");
  wifi_reply.replace(48, 12, "010000000200");  // the other interface's field is not read
  PickNetwork(0, u"secretkey");
  ChooseAddress(0);
  Connect();
  // Each group of three digits is one byte of the address, with leading zeros dropped:
  // 192168001010 reads 192.168.1.10.
  EXPECT_EQ(U8(Item(IDC_IP_ADDRESS).Text()), "192.168.1.10");
  // After a connect the port name is proposed from the address read.
  EXPECT_EQ(U8(Item(IDC_PORT_NAME).Text()), "192.168.1.10");
  ASSERT_EQ(hb.message_boxes.size(), 1u);
  EXPECT_EQ(hb.message_boxes[0].icon, ui::mb::IconInformation);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_WIFI_CONNECTED)}));

  wired_reply = SettingsReply(48, "172016005009");
  Wired();
  ChooseAddress(0);
  Connect();
  // The wired answer is read from byte 48: 172016005009 gives 172.16.5.9.
  EXPECT_EQ(U8(Item(IDC_PORT_NAME).Text()), "172.16.5.9");
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_WIRED_CONNECTED)}));
}

TEST_F(NetSettings, AShortAddressFieldIsReadAsItCame) {
  wifi_reply = SettingsReply(33, "19216800");  // ends early: the pieces 192, 168, 00 and nothing
  PickNetwork(0, u"k");
  ChooseAddress(0);
  Connect();
  // The address field keeps the empty last piece while the port name fills it with 0: 192.168.0.
  // against 192.168.0.0.
  EXPECT_EQ(U8(Item(IDC_IP_ADDRESS).Text()), "192.168.0.");
  EXPECT_EQ(U8(Item(IDC_PORT_NAME).Text()), "192.168.0.0");
}

struct ReplyCase {
  const char* name;
  bool wifi;
  std::string reply;
  bool answered = true;
};

class SettingsReplies : public NetSettings, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SettingsReplies, AreFailuresThatChangeNothing) {
  const ReplyCase& c = GetParam();
  if (c.wifi) {
    PickNetwork(0, u"k");
    // The reply is set after PickNetwork, so only the connect below sees it.
    wifi_reply = c.reply;
  } else {
    Wired();
    wired_reply = c.reply;
  }
  // false makes the printer stay silent, so the navigator's read gets nothing.
  answer_settings = c.answered;
  ChooseAddress(0);
  // The enabled controls are captured just before the connect, so the failure can be shown to
  // leave them as they were.
  const auto before = Enabled();
  Connect();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(c.wifi ? IDS_WIFI_FAILED : IDS_WIRED_FAILED)}));
  EXPECT_EQ(Enabled(), before);
  // No address was taken, so no port name is proposed.
  EXPECT_EQ(U8(Item(IDC_PORT_NAME).Text()), "");
}

// Each case is a reply from which no address is taken: all zeros, digits only in the other mode's
// field, a group of 300, no reply at all, or 40 bytes that end before byte 48.
INSTANTIATE_TEST_SUITE_P(
    Replies, SettingsReplies,
    ::testing::Values(ReplyCase{"WifiAllZeroBytes", true, std::string(64, '\0')},
                      ReplyCase{"WifiAllZeroDigits", true, SettingsReply(33, "000000000000")},
                      ReplyCase{"WifiAddressOnlyInTheWiredField", true, SettingsReply(48, "192168001010")},
                      ReplyCase{"WiredAllZeroDigits", false, SettingsReply(48, "000000000000")},
                      ReplyCase{"WiredAddressOnlyInTheWifiField", false, SettingsReply(33, "010000000200")},
                      ReplyCase{"WiredGroupAbove255", false, SettingsReply(48, "300000000001")},
                      ReplyCase{"WifiNoReply", true, "", false},
                      ReplyCase{"WiredShortReply", false, SettingsReply(48, "010000000200").substr(0, 40)}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::u16string ssid;  // typed over the chosen network's name
  std::u16string key;
  uint32_t message;
  int focus;
};

class Refusals : public NetSettings, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, SendNothing) {
  const RefusalCase& c = GetParam();
  PickNetwork(0, c.key);
  // The SSID is typed after the pick, over the name the list put into the field.
  hb.Type(hwnd(), IDC_SSID, c.ssid);
  ChooseAddress(0);
  Connect();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(c.message)}));
  EXPECT_TRUE(Settings().empty());
  // focus 0 skips the focus check, as for the too-long text.
  if (c.focus) {
    EXPECT_EQ(dialog->ref().FocusedId(), c.focus);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, Refusals,
    ::testing::Values(RefusalCase{"EmptySsid", u"", u"secretkey", IDS_ENTER_SSID, IDC_SSID},
                      RefusalCase{"EmptyKey", u"ABC", u"", IDS_ENTER_KEY, IDC_SECURITY_KEY},
                      RefusalCase{"CommaInSsid", u"A,BC", u"secretkey", IDS_NO_COMMA, IDC_SSID},
                      RefusalCase{"CommaInKey", u"ABC", u"se,cret", IDS_NO_COMMA, IDC_SECURITY_KEY},
                      // 1,0, + SSID + ,2, + key + ,1,0,0,0,0,9100: 245 bytes with these two.
                      RefusalCase{"TextOver244Bytes", std::u16string(100, u's'), std::u16string(123, u'k'),
                                  IDS_SETTINGS_TOO_LONG, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSettings, ATextOfExactly244BytesIsSent) {
  // 4 + 100 + 3 + 122 + 15 = 244 bytes of text, one less than the refused case.
  PickNetwork(0, std::u16string(122, u'k'));
  hb.Type(hwnd(), IDC_SSID, std::u16string(100, u's'));
  ChooseAddress(0);
  Connect();
  ASSERT_EQ(Settings().size(), 1u);
  EXPECT_EQ(Settings()[0].size(), 15u + 244u);
  // Bytes 11 to 14 of the command carry the length field, "244 ".
  EXPECT_EQ(Settings()[0].substr(11, 4), "244 ");
}

TEST_F(NetSettings, ATypedSsidTakesTheKindOfTheListedNetworkOfThatName) {
  ASSERT_TRUE(hb.FocusControl(hwnd(), IDC_NETWORK_LIST));  // fields open, nothing selected
  // No row is chosen: the typed name matches Cafe's row, whose open kind leaves the typed key
  // unsent.
  hb.Type(hwnd(), IDC_SSID, u"Cafe");
  hb.Type(hwnd(), IDC_SECURITY_KEY, u"k");
  ChooseAddress(0);
  Connect();
  EXPECT_EQ(Settings(), (std::vector<std::string>{"TRIP \x1b w S 027 1,0,Cafe,1,0,1,0,0,0,0,9100"}));
}

TEST_F(NetSettings, ATypedSsidThePrinterDoesNotListIsRefused) {
  ASSERT_TRUE(hb.FocusControl(hwnd(), IDC_NETWORK_LIST));
  // A name absent from the scan has no kind to take, so the connect is refused.
  hb.Type(hwnd(), IDC_SSID, u"Elsewhere");
  hb.Type(hwnd(), IDC_SECURITY_KEY, u"k");
  ChooseAddress(0);
  Connect();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_CHOOSE_NETWORK)}));
  EXPECT_TRUE(Settings().empty());
}

TEST_F(NetSettings, AFixedAddressNeedsAllFourFields) {
  PickNetwork(0, u"k");
  ChooseAddress(1);
  // The third piece is empty; netmask, gateway and DNS are never typed, yet the message asks for
  // the address.
  hb.Type(hwnd(), IDC_IP_ADDRESS, u"192.168..5");
  Connect();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_ENTER_IP_ADDRESS)}));
  EXPECT_EQ(dialog->ref().FocusedId(), IDC_IP_ADDRESS);
  EXPECT_TRUE(Settings().empty());
}

TEST_F(NetSettings, EnterAfterAConnectAddsThePrinter) {
  PickNetwork(0, u"k");
  ChooseAddress(0);
  hb.PressKey(ui::vk::Return);  // the connect button is the default one after DHCP
  ASSERT_EQ(Settings().size(), 1u);
  // After the connect the default button has moved to add printer, so the second Return registers
  // it.
  EXPECT_EQ(dialog->ref().DefaultId(), IDC_ADD_PRINTER);
  hb.message_boxes.clear();
  hb.PressKey(ui::vk::Return);
  EXPECT_EQ(scripts.runs.size(), 2u) << "the port and the queue script ran";
}

TEST_F(NetSettings, DisconnectSendsTheFixedCommandOfTheMode) {
  PickNetwork(0, u"k");
  ChooseAddress(0);
  Connect();
  // Clearing keeps only the disconnect's own traffic for the comparison.
  received.clear();
  ASSERT_TRUE(hb.Click(hwnd(), IDC_DISCONNECT));
  // The Wi-Fi disconnect text starts with 0; 11 + 4 + 21 = 36 bytes.
  EXPECT_EQ(received, (std::vector<std::string>{"TRIP \x1b w S 021 0,0,0,0,0,0,0,0,0,0,0"}));
  EXPECT_EQ(received[0].size(), 36u);
  // A disconnect that went through opens connect again.
  EXPECT_TRUE(Item(IDC_CONNECT).IsEnabled());

  Wired();
  ChooseAddress(0);
  Connect();
  received.clear();
  const size_t reads = port.read_sizes.size();
  ASSERT_TRUE(hb.Click(hwnd(), IDC_DISCONNECT));
  // The wired disconnect differs only in its first field, 2.
  EXPECT_EQ(received, (std::vector<std::string>{"TRIP \x1b w S 021 2,0,0,0,0,0,0,0,0,0,0"}));
  EXPECT_EQ(port.read_sizes.size(), reads) << "a disconnect reads nothing";
}

TEST_F(NetSettings, AFailedDisconnectLeavesConnectClosed) {
  PickNetwork(0, u"k");
  ChooseAddress(0);
  Connect();
  hb.message_boxes.clear();
  // A failing write makes the disconnect fail at the port.
  port.fail_write = true;
  ASSERT_TRUE(hb.Click(hwnd(), IDC_DISCONNECT));
  EXPECT_FALSE(Item(IDC_CONNECT).IsEnabled());
  // The failure shows no message box.
  EXPECT_TRUE(hb.message_boxes.empty());
}

}  // namespace
}  // namespace zev::navi::testing
