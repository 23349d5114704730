// The dialog's own message handling: the click that the address choice dispatches during its
// pause, the OK and Cancel commands, Escape in the edit and combo fields, and the connect
// refused for text the code page cannot hold.
#include <functional>

#include "navi_fixture.h"
#include "zev/ui/controls.h"

namespace zev::navi::testing {
namespace {

// Every test here starts from a dialog created at once, on a printer with a local queue, so the
// start-up scan has already filled the network list.
class DialogKeys : public NaviFixture {
 protected:
  void SetUp() override {
    InstallLocalQueue();
    Open();
    // Start-up may show message boxes; clearing them lets each test compare only what its own
    // steps showed through TakeMessages.
    hb.message_boxes.clear();
  }
  // Peeks at the backend's queue without dispatching anything; true means the posted click was
  // consumed during the handler's pause rather than left waiting.
  bool QueueEmpty() {
    ui::Msg m;
    return !hb.PeekMessage(m, false);
  }
};

TEST_F(DialogKeys, AClickQueuedDuringTheAddressChoiceIsHandledInsideIt) {
  PickNetwork(0, u"secretkey");
  const ui::Control combo = Item(IDC_ADDRESS_MODE);
  ASSERT_TRUE(combo.ComboSelect(0));
  // The person clicked "connect" while the choice was being handled: the click waits in the
  // queue, and connect is still disabled when it is queued.
  ASSERT_FALSE(Item(IDC_CONNECT).IsEnabled());
  // Posted, not sent, so the click only waits in the queue; its lParam carries the button's window
  // handle as a real click would.
  hb.PostMessage(hwnd(), ui::wm::Command, ui::MakeWParam(IDC_CONNECT, ui::bn::Clicked),
                 static_cast<intptr_t>(Item(IDC_CONNECT).hwnd()));
  // The backend's clock is read before and after the notification, so the difference is the time
  // the handler spent; exactly 100 ms is expected.
  const uint64_t before = hb.now_ms();
  // The notification itself, sent: only the handler's own pump can dispatch the click.
  hb.SendMessage(hwnd(), ui::wm::Command, ui::MakeWParam(IDC_ADDRESS_MODE, ui::cbn::SelChange),
                 static_cast<intptr_t>(combo.hwnd()));
  EXPECT_EQ(hb.now_ms() - before, 100u) << "the pause before the queue is looked at";
  // An empty queue afterwards shows the click was taken out during the pause, not left for a later
  // pump.
  EXPECT_TRUE(QueueEmpty());
  EXPECT_EQ(Received("TRIP \x1b w S ").size(), 1u) << "the queued click connected, after DHCP opened the button";
  // Exactly one box, the connected message: the click neither hit a disabled button nor ran twice.
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_WIFI_CONNECTED)}));
}

TEST_F(DialogKeys, WithNothingQueuedTheAddressChoiceOnlyPauses) {
  PickNetwork(0, u"secretkey");
  // Row 1 is the fixed-address choice, not DHCP; the same 100 ms pause happens with it.
  const uint64_t before = hb.now_ms();
  ASSERT_TRUE(hb.SelectItem(hwnd(), IDC_ADDRESS_MODE, 1));
  EXPECT_EQ(hb.now_ms() - before, 100u);
  // With no click queued nothing is sent and no box appears: the pause on its own starts no
  // connect.
  EXPECT_TRUE(Received("TRIP \x1b w S ").empty());
  EXPECT_TRUE(hb.message_boxes.empty());
}

// Leaving the key field with text leads on to the address choice, except back with
// Shift+Tab: that would trap the keyboard between the two, never reaching the earlier fields.
TEST_F(DialogKeys, LeavingTheKeyFieldLeadsOnExceptBackwards) {
  // Each case names how the key field is left, the key typed first, and the control expected to
  // hold focus afterwards.
  const struct {
    const char* how;
    std::u16string key;
    std::function<void(DialogKeys&)> leave;
    int focus_after;
  } cases[] = {
      {"Tab with a key", u"secretkey", [](DialogKeys& f) { f.hb.PressKey(ui::vk::Tab); }, IDC_ADDRESS_MODE},
      {"Shift+Tab with a key", u"secretkey", [](DialogKeys& f) { f.hb.PressKey(ui::vk::Tab, true); }, IDC_SSID},
      {"a click into the SSID with a key", u"secretkey",
       [](DialogKeys& f) { f.hb.FocusControl(f.hwnd(), IDC_SSID); }, IDC_ADDRESS_MODE},
      {"Shift+Tab without a key", u"", [](DialogKeys& f) { f.hb.PressKey(ui::vk::Tab, true); }, IDC_SSID},
  };
  for (const auto& c : cases) {
    // Each case gets a newly created dialog, so focus and key text from the case before cannot
    // carry over; the first pass replaces the one SetUp opened.
    dialog->DestroyWindow();
    Open();
    PickNetwork(0, c.key);
    // PickNetwork ends by typing into the key field, so focus must be there before the leaving
    // step; the case's text labels any failure.
    ASSERT_EQ(dialog->ref().FocusedId(), IDC_SECURITY_KEY) << c.how;
    c.leave(*this);
    EXPECT_EQ(dialog->ref().FocusedId(), c.focus_after) << c.how;
  }
}

struct EndCase {
  const char* name;
  int command;
  intptr_t result;
};

class Ending : public NaviFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(Ending, TheOkAndCancelCommandsEndTheDialogWithTheirId) {
  InstallLocalQueue();
  // Built but not created: DoModal creates it, and the OnModal handler below runs once the modal
  // dialog exists.
  dialog = std::make_unique<CRuroruViroDlg>(app, platform_, kProgramFolder);
  // Stays -1 if the handler never ran, so the check below also proves the modal loop was entered.
  int checked_after = -1;
  hb.OnModal(IDD_RURORUVIRO_DIALOG, [&](ui::Hwnd d) {
    // The command id is cast to 16 bits to fit the low word of wParam beside the clicked code;
    // lParam is 0 as for a command with no control window.
    hb.SendMessage(d, ui::wm::Command, ui::MakeWParam(static_cast<uint16_t>(GetParam().command), ui::bn::Clicked), 0);
    // Read after the command was handled; the != 0 turns any nonzero check state into 1.
    checked_after = hb.SendMessage(hb.GetDlgItem(d, IDC_RADIO_WIFI), ui::bm::GetCheck, 0, 0) != 0;
  });
  // DoModal returns the id of the command that ended it: kIdOk for OK, kIdCancel for Cancel.
  EXPECT_EQ(dialog->DoModal(), GetParam().result);
  EXPECT_EQ(checked_after, 1) << "\"WiFi\" stays checked through the data exchange";
  EXPECT_TRUE(hb.complaints.empty()) << ::testing::PrintToString(hb.complaints);
}

INSTANTIATE_TEST_SUITE_P(Commands, Ending,
                         ::testing::Values(EndCase{"Ok", ui::kIdOk, ui::kIdOk},
                                           EndCase{"Cancel", ui::kIdCancel, ui::kIdCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EscapeCase {
  const char* name;
  int control;
  bool admin;  // reached through the administrator mode
};

class EscapeIn : public DialogKeys, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeIn, TheFieldLeavesTheDialogOpen) {
  // The port name and address fields are reached by turning on administrator mode; the other three
  // open once the network list gets focus.
  if (GetParam().admin) {
    ASSERT_TRUE(hb.Click(hwnd(), IDC_ADMIN_MODE));
  } else {
    ASSERT_TRUE(hb.FocusControl(hwnd(), IDC_NETWORK_LIST));  // opens the Wi-Fi fields
  }
  // Describe prints the dialog's controls when the field cannot take focus.
  ASSERT_TRUE(hb.FocusControl(hwnd(), GetParam().control)) << Describe();
  ASSERT_EQ(dialog->ref().FocusedId(), GetParam().control);
  // Escape goes to the focused field; the dialog must neither close nor move focus.
  hb.PressKey(ui::vk::Escape);
  EXPECT_TRUE(hb.IsWindow(hwnd())) << "Escape is no Cancel";
  EXPECT_EQ(dialog->ref().FocusedId(), GetParam().control);
  // Cancel itself still ends it.
  hb.SendMessage(hwnd(), ui::wm::Command, ui::MakeWParam(ui::kIdCancel, ui::bn::Clicked), 0);
  EXPECT_FALSE(hb.IsWindow(hwnd()));
}

INSTANTIATE_TEST_SUITE_P(Fields, EscapeIn,
                         ::testing::Values(EscapeCase{"Ssid", IDC_SSID, false},
                                           EscapeCase{"Key", IDC_SECURITY_KEY, false},
                                           EscapeCase{"AddressChoice", IDC_ADDRESS_MODE, false},
                                           EscapeCase{"PortName", IDC_PORT_NAME, true},
                                           EscapeCase{"Address", IDC_IP_ADDRESS, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogKeys, TextTheCodePageCannotHoldIsNotSent) {
  PickNetwork(0, u"secretkey");
  ASSERT_TRUE(hb.SelectItem(hwnd(), IDC_ADDRESS_MODE, 0));
  hb.message_boxes.clear();
  // Makes the conversion of the dialog's text to the ANSI code page fail for this connect.
  sys.ansi_fails = true;
  ASSERT_TRUE(hb.Click(hwnd(), IDC_CONNECT));
  ASSERT_EQ(hb.message_boxes.size(), 1u);
  EXPECT_EQ(hb.message_boxes[0].icon, ui::mb::IconError);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_CANNOT_SEND_TEXT)}));
  EXPECT_TRUE(Received("TRIP \x1b w S ").empty());
  // The refusal comes before anything is sent, so the connect button stays as DHCP left it.
  EXPECT_TRUE(Item(IDC_CONNECT).IsEnabled()) << "nothing changed";
}

TEST_F(DialogKeys, AKeyThatDoesNotReadBackTheSameIsNotSent) {
  // A lone surrogate has no ANSI form: what comes back differs from what was typed.
  PickNetwork(0, std::u16string(u"key") + char16_t(0xD800));
  ASSERT_TRUE(hb.SelectItem(hwnd(), IDC_ADDRESS_MODE, 0));
  hb.message_boxes.clear();
  // No conversion is made to fail here: the text that comes back differing from the typed key is
  // enough to refuse the connect.
  ASSERT_TRUE(hb.Click(hwnd(), IDC_CONNECT));
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_CANNOT_SEND_TEXT)}));
  EXPECT_TRUE(Received("TRIP \x1b w S ").empty());
}

struct IconCase {
  const char* name;
  ui::Point client;
  int x, y;  // (client - icon + 1) / 2 for a 32 x 32 icon
};

class MinimisedIcon : public DialogKeys, public ::testing::WithParamInterface<IconCase> {};

TEST_P(MinimisedIcon, IsDrawnCentredAfterTheBackgroundIsErased) {
  // The icon handle the dialog keeps must be the program's main icon resource, the one drawn and
  // dragged below.
  const ui::Hicon icon = dialog->icon();
  ASSERT_EQ(hb.IconId(icon), IDR_MAINFRAME);
  hb.ShowWindow(hwnd(), ui::kSwMinimize);
  // The client size sets where the icon lands: for 101 x 61, (101 - 32 + 1) / 2 = 35 and (61 - 32
  // + 1) / 2 = 15; for 100 x 60 the halves truncate to 34 and 14.
  hb.ResizeClient(hwnd(), GetParam().client);
  hb.SendMessage(hwnd(), ui::wm::Paint, 0, 0);
  ASSERT_EQ(hb.drawn_icons.size(), 1u);
  const ui::DrawnIcon& drawn = hb.drawn_icons[0];
  EXPECT_EQ(drawn.hwnd, hwnd());
  EXPECT_EQ(drawn.icon, icon);
  EXPECT_EQ(drawn.x, GetParam().x);
  EXPECT_EQ(drawn.y, GetParam().y);
  // erased_first records that the background was erased before the icon was drawn over it.
  EXPECT_TRUE(drawn.erased_first);
  EXPECT_TRUE(hb.complaints.empty()) << ::testing::PrintToString(hb.complaints);
}

// Smaller than the icon, the position goes negative: (20 - 32 + 1) / 2 = -5 and (10 - 32 + 1) / 2
// = -10, the division truncating toward zero.
INSTANTIATE_TEST_SUITE_P(Sizes, MinimisedIcon,
                         ::testing::Values(IconCase{"Odd", {101, 61}, 35, 15}, IconCase{"Even", {100, 60}, 34, 14},
                                           IconCase{"SmallerThanTheIcon", {20, 10}, -5, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogKeys, ShownNormallyTheSystemPaints) {
  // A paint before minimising and another after restoring both leave the drawing to the default
  // handling, so the dialog draws no icon.
  hb.SendMessage(hwnd(), ui::wm::Paint, 0, 0);
  hb.ShowWindow(hwnd(), ui::kSwMinimize);
  hb.ShowWindow(hwnd(), ui::kSwRestore);
  hb.SendMessage(hwnd(), ui::wm::Paint, 0, 0);
  EXPECT_TRUE(hb.drawn_icons.empty());
}

TEST_F(DialogKeys, TheDragImageIsTheProgramIcon) {
  // The handle comes back as an intptr_t result and is cast back to an icon to ask which resource
  // it is.
  const intptr_t dragged = hb.SendMessage(hwnd(), ui::wm::QueryDragIcon, 0, 0);
  EXPECT_NE(dragged, 0);
  EXPECT_EQ(hb.IconId(static_cast<ui::Hicon>(dragged)), IDR_MAINFRAME);
}

}  // namespace
}  // namespace zev::navi::testing
