// The framework on its headless backend: dialogs from the compiled test script, controls,
// the person's actions, timers on the virtual clock, modal loops, menus, message boxes and
// the notification area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zev/platform/text.h"
#include "zev/resources/res_image.h"
#include "zev/ui/application.h"
#include "zev/ui/controls.h"
#include "zev/ui/dialog.h"
#include "zev/ui/headless.h"
#include "zev/ui/menu.h"
#include "zev/ui/window.h"

namespace zev::resources::embedded {
extern const uint8_t ui_test[];
extern const size_t ui_test_size;
}  // namespace zev::resources::embedded

namespace zev::ui {
namespace {

// Builds the resource image over the embedded test bytes. A failed load is reported as a non-fatal
// test failure that carries the parser's error text, and the empty pointer is still returned, so
// each fixture goes on to construct its backend.
std::shared_ptr<const resources::ResImage> TestResources() {
  std::string error;
  auto image = resources::ResImage::FromStatic({resources::embedded::ui_test, resources::embedded::ui_test_size}, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

// Converts to UTF-8 so expectations can be written as UTF-8 literals and gtest prints mismatches
// readably.
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// A dialog that keeps a log of the commands it receives.
class TestDialog : public Dialog {
 public:
  // Template 200 is the default because most tests use that dialog.
  TestDialog(Application& app, uint16_t id = 200) : Dialog(app, id) {}
  // Holds "init", "command id/code", "timer id" and "destroy" in arrival order, so a test can
  // compare a whole sequence at once.
  std::vector<std::string> log;
  // This is the value OnInitDialog answers. True lets the dialog manager focus the first tab stop;
  // false keeps whatever focus on_init set.
  bool init_focus = true;
  // Runs inside OnInitDialog after "init" is logged and before the answer is returned, so it can
  // set the focus or fill controls.
  std::function<void(TestDialog&)> on_init;

 protected:
  bool OnInitDialog() override {
    log.push_back("init");
    if (on_init) on_init(*this);
    return init_focus;
  }
  // Answering false leaves every command to the default handling. For ids 1 and 2 that handling
  // ends a modal dialog or destroys a modeless one, as the Enter and Escape tests show.
  bool OnCommand(uint16_t id, uint16_t code, Hwnd) override {
    log.push_back("command " + std::to_string(id) + "/" + std::to_string(code));
    return false;  // leave 1 and 2 to OnOK / OnCancel
  }
  void OnTimer(uintptr_t id) override { log.push_back("timer " + std::to_string(id)); }
  void OnDestroy() override { log.push_back("destroy"); }
};

// Members are constructed in declaration order, so hb exists before app is built from it and is
// destroyed after it.
class Headless : public ::testing::Test {
 protected:
  HeadlessBackend hb{TestResources()};
  Application app{hb};
};

TEST_F(Headless, DialogComesFromTheTemplateWithItsTextsAndBits) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Hwnd h = dlg.hwnd();
  EXPECT_EQ(U8(hb.GetWindowText(h)), "テスト");
  EXPECT_TRUE(hb.IsWindowVisible(h));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init"}));
  EXPECT_EQ(U8(dlg.Item(301).Text()), "有線LAN");
  EXPECT_FALSE(dlg.Item(370).IsEnabled()) << "WS_DISABLED in the template";
  EXPECT_TRUE(dlg.Item(370).IsVisible());
  EXPECT_FALSE(dlg.Item(380).IsVisible()) << "NOT WS_VISIBLE in the template";
  EXPECT_EQ(U8(hb.ClassOf(dlg.Item(340).hwnd())), "SysIPAddress32");
  EXPECT_EQ(U8(hb.ClassOf(dlg.Item(310).hwnd())), "ListBox");
  EXPECT_EQ(dlg.ref().DefaultId(), kIdOk) << "the DEFPUSHBUTTON";
  // The first tab stop takes the focus when OnInitDialog answers true.
  EXPECT_EQ(dlg.ref().FocusedId(), 300);
  EXPECT_EQ(hb.foreground(), h);
  // The backend records each dialog it creates. Create makes a modeless one, so its modal flag is
  // false.
  ASSERT_EQ(hb.dialogs.size(), 1u);
  EXPECT_FALSE(hb.dialogs[0].modal);
}

TEST_F(Headless, InitDialogAnsweringFalseKeepsTheFocusWhereTheCodePutIt) {
  TestDialog dlg(app);
  dlg.init_focus = false;
  dlg.on_init = [](TestDialog& d) { d.Item(320).Focus(); };
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.ref().FocusedId(), 320);
}

// A minimised dialog with no icon leaves painting to the system: nothing is recorded and
// QueryDragIcon answers 0. After SetIcon, the dialog draws the icon itself and answers with it.
TEST_F(Headless, ADialogWithAnIconDrawsItWhileMinimisedAndDragsIt) {
  TestDialog d(app);
  ASSERT_TRUE(d.Create());
  // Without an icon the system paints and drags.
  hb.ShowWindow(d.hwnd(), kSwMinimize);
  hb.SendMessage(d.hwnd(), wm::Paint, 0, 0);
  EXPECT_TRUE(hb.drawn_icons.empty());
  EXPECT_EQ(hb.SendMessage(d.hwnd(), wm::QueryDragIcon, 0, 0), 0);

  const Hicon icon = app.LoadIcon(220);
  d.SetIcon(icon);
  // The template is 240 x 200; the icon 32 x 32.
  EXPECT_EQ(hb.GetClientSize(d.hwnd()).x, 240);
  hb.SendMessage(d.hwnd(), wm::Paint, 0, 0);
  ASSERT_EQ(hb.drawn_icons.size(), 1u);
  // The icon is centred in the client area with halves rounded up: x = (240-32+1)/2 = 104 and y =
  // (200-32+1)/2 = 84.
  EXPECT_EQ(hb.drawn_icons[0].x, (240 - 32 + 1) / 2);
  EXPECT_EQ(hb.drawn_icons[0].y, (200 - 32 + 1) / 2);
  EXPECT_EQ(hb.drawn_icons[0].icon, icon);
  EXPECT_TRUE(hb.drawn_icons[0].erased_first);
  EXPECT_EQ(static_cast<Hicon>(hb.SendMessage(d.hwnd(), wm::QueryDragIcon, 0, 0)), icon);

  hb.ShowWindow(d.hwnd(), kSwRestore);
  hb.SendMessage(d.hwnd(), wm::Paint, 0, 0);
  // Once the dialog is restored, another paint adds no entry, so drawn_icons still holds the
  // single draw from the minimised state.
  EXPECT_EQ(hb.drawn_icons.size(), 1u) << "restored, the system paints again";
  EXPECT_TRUE(hb.complaints.empty()) << ::testing::PrintToString(hb.complaints);
}

// Template 999 is not in the resources. Create answers false, DoModal returns -1, and the first
// complaint names the id.
TEST_F(Headless, MissingTemplateFailsAndSaysWhy) {
  TestDialog dlg(app, 999);
  EXPECT_FALSE(dlg.Create());
  EXPECT_EQ(dlg.DoModal(), -1);
  ASSERT_FALSE(hb.complaints.empty());
  EXPECT_NE(hb.complaints[0].find("999"), std::string::npos);
}

TEST_F(Headless, ClassicTemplatesWorkToo) {
  TestDialog dlg(app, 201);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(U8(hb.GetWindowText(dlg.hwnd())), "Classic");
  EXPECT_EQ(U8(dlg.Item(400).Text()), "line");
  EXPECT_FALSE(hb.IsWindowVisible(dlg.hwnd())) << "no WS_VISIBLE in this template";
}

TEST_F(Headless, ListBoxOperations) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Control list = dlg.Item(310);
  // ListAdd returns the new row's index, so on an empty list the rows come back 0, 1, 2.
  EXPECT_EQ(list.ListAdd(u"a"), 0);
  EXPECT_EQ(list.ListAdd(u"b"), 1);
  EXPECT_EQ(list.ListAdd(u"c"), 2);
  EXPECT_EQ(list.ListCount(), 3);
  EXPECT_TRUE(list.ListSelect(2));
  EXPECT_TRUE(list.ListDelete(0));
  // Row 2 ("c") was selected. Deleting row 0 shifts "c" to row 1, and the selection moves with it.
  EXPECT_EQ(list.ListSelection(), 1) << "the selection follows its row";
  EXPECT_EQ(U8(list.ListText(1)), "c");
  // Out-of-range rows are refused: the delete fails and ListText gives an empty string.
  // ListSelect(-1) clears the selection and still reports success.
  EXPECT_FALSE(list.ListDelete(5));
  EXPECT_EQ(U8(list.ListText(7)), "");
  EXPECT_TRUE(list.ListSelect(-1));
  EXPECT_EQ(list.ListSelection(), -1);
  list.ListReset();
  EXPECT_EQ(list.ListCount(), 0);
}

TEST_F(Headless, ComboIpCheckAndTextOperations) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Control combo = dlg.Item(330);
  combo.ComboAdd(u"ＤＨＣＰを使う");
  combo.ComboAdd(u"固定ＩＰアドレスを手動で設定");
  EXPECT_EQ(combo.ComboCount(), 2);
  // A combo with items but no selection reports -1. Selecting a row copies that row's text into
  // the field.
  EXPECT_EQ(combo.ComboSelection(), -1);
  EXPECT_TRUE(combo.ComboSelect(1));
  EXPECT_EQ(U8(combo.Text()), "固定ＩＰアドレスを手動で設定");
  EXPECT_TRUE(combo.ComboSelect(-1));
  EXPECT_EQ(U8(combo.Text()), "") << "no selection leaves the field empty";

  const Control ip = dlg.Item(340);
  EXPECT_TRUE(ip.IsBlank());
  // The four fields 255, 255, 255 and 000 are packed with the first field as the high byte, giving
  // 0xFFFFFF00. GetAddress returns the count of non-blank fields, here 4.
  ip.SetText(u"255.255.255.000");
  uint32_t a = 0;
  EXPECT_EQ(ip.GetAddress(&a), 4);
  EXPECT_EQ(a, 0xFFFFFF00u);
  // The bytes C0, A8, 0A and 32 are written out as the decimal fields 192.168.10.50.
  ip.SetAddress(0xC0A80A32);
  EXPECT_EQ(U8(ip.Text()), "192.168.10.50");
  ip.ClearAddress();
  EXPECT_TRUE(ip.IsBlank());
  // "10..3" has fields 10, blank and 3, and the fourth is absent. Only two fields are counted, and
  // blanks pack as 0, giving 0x0A000300.
  ip.SetText(u"10..3");
  EXPECT_EQ(ip.GetAddress(&a), 2) << "blank fields are not counted";
  EXPECT_EQ(a, 0x0A000300u);

  const Control check = dlg.Item(350);
  EXPECT_EQ(check.Check(), 0);
  check.SetCheck(1);
  EXPECT_EQ(check.Check(), 1);

  // Item 370 is disabled and item 380 hidden by the template; both states can be changed at run
  // time.
  dlg.Item(370).Enable(true);
  EXPECT_TRUE(dlg.Item(370).IsEnabled());
  dlg.Item(380).Show(true);
  EXPECT_TRUE(dlg.Item(380).IsVisible());
  EXPECT_TRUE(dlg.Item(320).SetText(u"ABC"));
  EXPECT_EQ(U8(dlg.Item(320).Text()), "ABC");
}

TEST_F(Headless, ClicksGoThroughFocusAndNotifications) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Hwnd h = dlg.hwnd();
  dlg.log.clear();
  // Typing in the key field, then clicking elsewhere: the edit hears that it lost the focus
  // before the click arrives.
  ASSERT_TRUE(hb.Type(h, 321, u"secret"));
  ASSERT_TRUE(hb.Click(h, 360));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{
                         "command 321/256",  // EN_SETFOCUS
                         "command 321/768",  // EN_CHANGE
                         "command 321/512",  // EN_KILLFOCUS
                         "command 360/0",    // BN_CLICKED
                     }));
  EXPECT_EQ(U8(dlg.Item(321).Text()), "secret");
  // A click moves the focus to the clicked button.
  EXPECT_EQ(dlg.ref().FocusedId(), 360);

  // Auto radio buttons of one group exclude each other; a check box toggles.
  ASSERT_TRUE(hb.Click(h, 301));
  EXPECT_EQ(dlg.Item(300).Check(), 0);
  EXPECT_EQ(dlg.Item(301).Check(), 1);
  ASSERT_TRUE(hb.Click(h, 300));
  EXPECT_EQ(dlg.Item(301).Check(), 0);
  ASSERT_TRUE(hb.Click(h, 350));
  EXPECT_EQ(dlg.Item(350).Check(), 1);
  ASSERT_TRUE(hb.Click(h, 350));
  EXPECT_EQ(dlg.Item(350).Check(), 0);
}

// Each refused action adds one complaint (five in all) and none reaches OnCommand.
TEST_F(Headless, APersonCannotUseHiddenOrDisabledControls) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Hwnd h = dlg.hwnd();
  dlg.log.clear();
  EXPECT_FALSE(hb.Click(h, 380)) << "hidden";
  dlg.Item(360).Enable(false);
  EXPECT_FALSE(hb.Click(h, 360)) << "disabled";
  EXPECT_FALSE(hb.Click(h, 9999)) << "missing";
  EXPECT_FALSE(hb.Type(h, 350, u"x")) << "a check box takes no typing";
  // The list is still empty in this test, so row 0 does not exist.
  EXPECT_FALSE(hb.SelectItem(h, 310, 0)) << "an empty list has no row 0";
  EXPECT_TRUE(dlg.log.empty());
  EXPECT_EQ(hb.complaints.size(), 5u);
}

TEST_F(Headless, SelectingRowsNotifiesListsWithNotifyAndCombos) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Hwnd h = dlg.hwnd();
  dlg.Item(310).ListAdd(u"ABC (WPA/WPA2) Lv:3-62db");
  dlg.Item(310).ListAdd(u"XYZ");
  dlg.Item(330).ComboAdd(u"one");
  dlg.Item(330).ComboAdd(u"two");
  dlg.log.clear();
  // Selecting a row focuses the control, so each selection comes wrapped in set-focus and
  // kill-focus notifications. The list sends these only because it has LBS_NOTIFY.
  ASSERT_TRUE(hb.SelectItem(h, 310, 1));
  ASSERT_TRUE(hb.SelectItem(h, 330, 1));
  // The double click focuses the list again and selects row 0 before LBN_DBLCLK.
  ASSERT_TRUE(hb.DoubleClickItem(h, 310, 0));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{
                         "command 310/4",  // LBN_SETFOCUS (the list has LBS_NOTIFY)
                         "command 310/1",  // LBN_SELCHANGE
                         "command 310/5",  // LBN_KILLFOCUS
                         "command 330/3",  // CBN_SETFOCUS
                         "command 330/1",  // CBN_SELCHANGE
                         "command 330/4",  // CBN_KILLFOCUS
                         "command 310/4",
                         "command 310/1",
                         "command 310/2",  // LBN_DBLCLK
                     }));
  EXPECT_EQ(U8(dlg.Item(330).Text()), "two");
}

TEST_F(Headless, EnterPressesTheDefaultButtonAndEscapeCancels) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  const Hwnd h = dlg.hwnd();
  dlg.log.clear();
  // With the focus on the edit, which is not a push button, Enter presses the default button.
  hb.FocusControl(h, 320);
  dlg.ref().SetDefaultId(360);
  EXPECT_EQ(dlg.ref().DefaultId(), 360);
  // SetDefaultId also moves the default style: 360 becomes a DefPushButton and OK drops back to a
  // plain PushButton.
  EXPECT_EQ(hb.StyleOf(dlg.Item(360).hwnd()) & bs::TypeMask, bs::DefPushButton);
  EXPECT_EQ(hb.StyleOf(dlg.Item(kIdOk).hwnd()) & bs::TypeMask, bs::PushButton);
  hb.PressKey(vk::Return);
  ASSERT_FALSE(dlg.log.empty());
  EXPECT_EQ(dlg.log.back(), "command 360/0");
  // A focused push button is the one Enter presses.
  dlg.ref().GotoControl(kIdOk);
  hb.PressKey(vk::Return);
  // end()[-2] is the second-to-last entry: OK's command comes first, then the destruction it
  // causes.
  EXPECT_EQ(dlg.log.end()[-2], "command 1/0");
  EXPECT_EQ(dlg.log.back(), "destroy") << "a modeless dialog's OK destroys it";
  EXPECT_FALSE(dlg.exists());
}

// Tab moves from the initial focus (300) to the next tab stop (310). Escape then sends Cancel,
// which destroys a modeless dialog.
TEST_F(Headless, EscapeOnAModelessDialogDestroysItAndTabMovesOn) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.ref().FocusedId(), 300);
  hb.PressKey(vk::Tab);
  EXPECT_EQ(dlg.ref().FocusedId(), 310) << "the next tab stop";
  hb.PressKey(vk::Escape);
  EXPECT_FALSE(dlg.exists());
  EXPECT_EQ(dlg.log.back(), "destroy");
}

// A dialog that filters Escape out before the dialog manager sees it.
class NoEscapeDialog : public TestDialog {
 public:
  using TestDialog::TestDialog;
  // Answering false for an Escape key-down keeps it away from the dialog manager. The modal test
  // relies on this: the dialog is still there after the key.
  bool PreTranslateMessage(Msg& msg) override {
    if (msg.message == wm::KeyDown && msg.wparam == vk::Escape) return false;
    return TestDialog::PreTranslateMessage(msg);
  }
};

// OnModal registers a script that runs once a modal dialog from template 200 is up. DoModal
// returns the id of the button that ended it.
TEST_F(Headless, ModalLoopRunsTheTestsScriptAndReturnsTheResult) {
  NoEscapeDialog dlg(app);
  std::vector<int> focus_seen;
  hb.OnModal(200, [&](Hwnd h) {
    // The script starts only after the initial focus has been set, so it sees 300.
    focus_seen.push_back(DialogRef(hb, h).FocusedId());
    hb.PressKey(vk::Escape);  // filtered: the dialog stays
    EXPECT_TRUE(hb.IsWindow(h));
    // Button 360 only logs a command; OK then ends the loop with kIdOk.
    hb.Click(h, 360);
    hb.Click(h, kIdOk);
  });
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_FALSE(dlg.exists());
  EXPECT_EQ(focus_seen, (std::vector<int>{300}));
  ASSERT_EQ(hb.dialogs.size(), 1u);
  EXPECT_TRUE(hb.dialogs[0].modal);
  EXPECT_TRUE(hb.complaints.empty());
}

// Template 201 lacks WS_VISIBLE, but DoModal shows the dialog before the script runs.
TEST_F(Headless, AModalDialogIsShownEvenWhenItsTemplateIsNot) {
  TestDialog dlg(app, 201);  // no WS_VISIBLE
  bool visible = false;
  hb.OnModal(201, [&](Hwnd h) {
    visible = hb.IsWindowVisible(h);
    hb.Click(h, kIdOk);
  });
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_TRUE(visible);
}

// With no script registered, the backend closes the dialog as Cancel would, so DoModal returns
// kIdCancel.
TEST_F(Headless, ModalWithoutAScriptIsClosedLikeAPersonWould) {
  TestDialog dlg(app, 200);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
}

// The owner is disabled while the modal loop runs, refuses clicks, and is enabled again once
// DoModal returns.
TEST_F(Headless, ModalOwnerIsDisabledMeanwhile) {
  TestDialog owner(app);
  ASSERT_TRUE(owner.Create());
  TestDialog modal(app, 200);
  bool owner_enabled_inside = true;
  hb.OnModal(200, [&](Hwnd h) {
    owner_enabled_inside = hb.IsWindowEnabled(owner.hwnd());
    EXPECT_FALSE(hb.Click(owner.hwnd(), 360)) << "the owner takes no clicks";
    hb.Click(h, kIdCancel);
  });
  EXPECT_EQ(modal.DoModal(owner.hwnd()), kIdCancel);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(hb.IsWindowEnabled(owner.hwnd()));
}

// A script that returns with the dialog still open ends DoModal with -1 and one complaint
// containing "left open".
TEST_F(Headless, ModalLeftOpenByItsScriptEndsWithMinusOneAndAComplaint) {
  TestDialog dlg(app);
  hb.OnModal(200, [](Hwnd) {});
  EXPECT_EQ(dlg.DoModal(), -1);
  ASSERT_EQ(hb.complaints.size(), 1u);
  EXPECT_NE(hb.complaints[0].find("left open"), std::string::npos);
}

// Destroying the window ends the loop without a button, so DoModal returns -1.
TEST_F(Headless, DestroyingAModalDialogEndsItsLoop) {
  TestDialog dlg(app);
  hb.OnModal(200, [&](Hwnd h) { hb.DestroyWindow(h); });
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.exists());
}

// Timer 4 (500 ms) fires at 500 and is then killed. Timer 8 (10000 ms) fires at 10000, and again
// at 20000 and 30000 during the last advance, giving four entries. The clock totals
// 499+1+9500+20000 = 30000.
TEST_F(Headless, TimersFireOnTheVirtualClockInOrder) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  dlg.log.clear();
  dlg.SetTimer(8, 10000);
  dlg.SetTimer(4, 500);
  hb.Advance(499);
  EXPECT_TRUE(dlg.log.empty());
  hb.Advance(1);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"timer 4"}));
  dlg.KillTimer(4);
  hb.Advance(9500);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"timer 4", "timer 8"}));
  hb.Advance(20000);
  EXPECT_EQ(dlg.log.size(), 4u) << "10 s, 20 s and 30 s";
  EXPECT_EQ(hb.now_ms(), 30000u);
}

// Sleep moves the clock without dispatching anything. The pending timer is kept as one message
// however many periods pass.
TEST_F(Headless, SleepingCoalescesTimersUntilTheyArePumped) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  dlg.log.clear();
  dlg.SetTimer(8, 100);
  hb.Sleep(1000);  // ten periods pass while the thread sleeps
  EXPECT_TRUE(dlg.log.empty());
  app.PumpWaitingMessages();
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"timer 8"})) << "one WM_TIMER, as Windows gives";
}

// The period had elapsed, but KillTimer before pumping removes the waiting message, so nothing is
// delivered.
TEST_F(Headless, KillTimerDropsAWaitingTimerMessage) {
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
  dlg.log.clear();
  dlg.SetTimer(4, 100);
  hb.Sleep(100);
  dlg.KillTimer(4);
  app.PumpWaitingMessages();
  EXPECT_TRUE(dlg.log.empty());
}

// Messages posted from inside a handler join the queue behind those already there. So App+3,
// posted while App+1 is handled, arrives after App+2.
TEST_F(Headless, PostedMessagesArriveInOrderAfterTheHandlerReturns) {
  struct Poster : Window {
    using Window::Window;
    std::vector<uint32_t> seen;
    intptr_t WindowProc(uint32_t msg, uintptr_t w, intptr_t l, bool& handled) override {
      if (msg >= wm::App) {
        seen.push_back(msg);
        if (msg == wm::App + 1) PostMessage(wm::App + 3);
        return 0;
      }
      return Window::WindowProc(msg, w, l, handled);
    }
  } w(app);
  // An extended tool-window style with no window style bits gives a hidden window.
  ASSERT_TRUE(w.CreateEx(ws::ExToolWindow, u"TrayWnd", 0));
  EXPECT_FALSE(w.IsVisible());
  w.PostMessage(wm::App + 1);
  w.PostMessage(wm::App + 2);
  EXPECT_TRUE(w.seen.empty());
  // Dispatches queued messages until the queue is empty, including those posted along the way.
  hb.RunUntilIdle();
  EXPECT_EQ(w.seen, (std::vector<uint32_t>{wm::App + 1, wm::App + 2, wm::App + 3}));
}

// Close destroys the main window, which ends Run with 0 and clears the application's main window.
// The object itself outlives its window, and the test deletes it.
TEST_F(Headless, DestroyingTheMainWindowEndsTheLoop) {
  struct Main : Window {
    using Window::Window;
    bool destroyed = false;
    void OnDestroy() override { destroyed = true; }
  };
  auto* w = new Main(app);
  ASSERT_TRUE(w->CreateEx(0, u"main", 0));
  app.set_main_window(w);
  w->PostMessage(wm::Close);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(w->destroyed);
  EXPECT_FALSE(w->exists());
  EXPECT_EQ(app.main_window(), nullptr);
  EXPECT_EQ(hb.quit_code(), 0);
  delete w;
}

// OnCreate answering -1 makes CreateEx fail, and no window is left behind.
TEST_F(Headless, CreateFailsWhenOnCreateRefuses) {
  struct Refuser : Window {
    using Window::Window;
    int OnCreate() override { return -1; }
  } w(app);
  EXPECT_FALSE(w.CreateEx(0, u"x", 0));
  EXPECT_FALSE(w.exists());
}

TEST_F(Headless, ShowingAHiddenWindowBringsItToTheFront) {
  TestDialog a(app), b(app);
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  // ZOrder lists the top window first. Hiding removes a window from the list; showing puts it back
  // at the front and makes it the foreground.
  EXPECT_EQ(hb.ZOrder().front(), b.hwnd());
  a.ShowWindow(kSwHide);
  EXPECT_EQ(hb.ZOrder(), (std::vector<Hwnd>{b.hwnd()}));
  a.ShowWindow(kSwShow);
  EXPECT_EQ(hb.ZOrder().front(), a.hwnd());
  EXPECT_EQ(hb.foreground(), a.hwnd());
}

TEST_F(Headless, PopupMenusAreRecordedAndTheChoicePostedToTheOwner) {
  struct Owner : Window {
    using Window::Window;
    std::vector<int> commands;
    bool OnCommand(uint16_t id, uint16_t, Hwnd) override {
      commands.push_back(id);
      return true;
    }
  } w(app);
  ASSERT_TRUE(w.CreateEx(0, u"owner", 0));
  // Each TrackPopupMenu call takes the next queued choice. The first round's choice is grayed, so
  // it is refused: chosen stays 0, a complaint is added and nothing is posted. The second round's
  // choice is posted to the owner as a command.
  hb.menu_choices = {32776, 57665};  // grayed first: refused and recorded
  for (int i = 0; i < 2; ++i) {
    Menu menu(app, 210);
    ASSERT_TRUE(menu.loaded());
    // Without ReturnCmd the call answers non-zero in both rounds, even the refused one.
    EXPECT_NE(hb.TrackPopupMenu(menu.SubMenu(0), tpm::RightButton, 5, 6, w.hwnd()), 0);
  }
  // The chosen command is posted, not sent, so it reaches OnCommand only when the queue is run.
  hb.RunUntilIdle();
  EXPECT_EQ(w.commands, (std::vector<int>{57665}));
  ASSERT_EQ(hb.menus.size(), 2u);
  const auto& items = hb.menus[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(U8(items[0].text), "表示(&S)");
  EXPECT_EQ(items[0].id, 32775u);
  EXPECT_TRUE(items[1].grayed);
  EXPECT_TRUE(items[2].separator);
  EXPECT_EQ(items[3].id, 57665u);
  EXPECT_EQ(hb.menus[0].at.x, 5);
  EXPECT_EQ(hb.menus[0].chosen, 0u);
  EXPECT_EQ(hb.menus[1].chosen, 57665u);
  EXPECT_EQ(hb.complaints.size(), 1u);

  // With ReturnCmd the chosen id is returned instead of posted. Here it lies in a popup nested
  // inside the tracked one, whose entries appear as children of items[2].
  Menu ex(app, 211);
  const Hmenu popup = ex.SubMenu(0);
  ASSERT_NE(popup, 0u);
  hb.menu_choices = {1002};
  EXPECT_EQ(hb.TrackPopupMenu(popup, tpm::ReturnCmd, 0, 0, w.hwnd()), 1002) << "in a nested popup";
  ASSERT_EQ(hb.menus.back().items.size(), 3u);
  EXPECT_EQ(U8(hb.menus.back().items[2].children[0].text), "two");
}

TEST_F(Headless, MessageBoxesAreRecordedAndAnswered) {
  app.title = u"ZEVNavi";
  // With no caption given, the box takes app.title. With no answer queued, an OK box answers
  // kIdOk.
  EXPECT_EQ(app.MessageBox(0, u"Wi-Fiの接続に失敗しました", mb::Ok | mb::IconError), kIdOk);
  // Queued answers are used in order, one per box.
  hb.message_box_answers = {kIdNo};
  EXPECT_EQ(app.MessageBox(0, u"?", mb::YesNo | mb::IconQuestion, u"Title"), kIdNo);
  ASSERT_EQ(hb.message_boxes.size(), 2u);
  EXPECT_EQ(U8(hb.message_boxes[0].text), "Wi-Fiの接続に失敗しました");
  EXPECT_EQ(U8(hb.message_boxes[0].caption), "ZEVNavi");
  EXPECT_EQ(hb.message_boxes[0].icon, mb::IconError);
  EXPECT_EQ(hb.message_boxes[1].buttons, mb::YesNo);
  EXPECT_EQ(U8(hb.message_boxes[1].caption), "Title");
}

TEST_F(Headless, ResourcesOfTheCurrentModule) {
  EXPECT_EQ(U8(*app.LoadString(100)), "こんにちは");
  // A buffer of six UTF-16 units holds five characters and the terminator, so the string is cut.
  EXPECT_EQ(U8(*app.LoadString(102, 6)), "Korva") << "cut to the buffer";
  EXPECT_FALSE(app.LoadString(999));
  const Hicon icon = app.LoadIcon(220);
  ASSERT_NE(icon, 0u);
  // Loading the same icon id again returns the same handle. A missing id gives 0.
  EXPECT_EQ(app.LoadIcon(220), icon) << "the same shared icon";
  EXPECT_EQ(hb.IconId(icon), 220);
  EXPECT_EQ(app.LoadIcon(221), 0u);
  // Switching the module switches every load.
  std::string error;
  // A second module over the same bytes, registered with the backend. After set_resource_module,
  // strings and the dialog template are loaded from it.
  auto other = resources::ResImage::FromBytes(
      std::vector<uint8_t>(resources::embedded::ui_test, resources::embedded::ui_test + resources::embedded::ui_test_size), &error);
  ASSERT_TRUE(other) << error;
  const Hmodule m = hb.AddModule(other);
  app.set_resource_module(m);
  EXPECT_TRUE(app.LoadString(100));
  TestDialog dlg(app);
  ASSERT_TRUE(dlg.Create());
}

TEST_F(Headless, TrayIconsBalloonsAndClicks) {
  struct Tray : Window {
    using Window::Window;
    std::vector<std::pair<uintptr_t, intptr_t>> callbacks;
    intptr_t WindowProc(uint32_t msg, uintptr_t w, intptr_t l, bool& handled) override {
      if (msg == wm::App + 100) {
        callbacks.emplace_back(w, l);
        return 0;
      }
      return Window::WindowProc(msg, w, l, handled);
    }
  } w(app);
  ASSERT_TRUE(w.CreateEx(ws::ExToolWindow, u"TrayWnd", 0));
  NotifyIconData d;
  d.hwnd = w.hwnd();
  d.id = 128;
  d.flags = nif::Message | nif::Icon | nif::Tip;
  d.callback_message = wm::App + 100;
  d.icon = app.LoadIcon(220);
  d.tip = std::u16string(200, u'x');
  // An icon is keyed by window and id, so a second Add with the same pair fails.
  EXPECT_TRUE(hb.ShellNotifyIcon(NotifyOp::Add, d));
  EXPECT_FALSE(hb.ShellNotifyIcon(NotifyOp::Add, d)) << "already there";
  ASSERT_EQ(hb.tray_icons().size(), 1u);
  // The 200-character tip is cut to 127 units.
  EXPECT_EQ(hb.tray_icons()[0].tip.size(), 127u);

  NotifyIconData b;
  b.hwnd = w.hwnd();
  b.id = 128;
  b.flags = nif::Info | nif::Message;
  b.callback_message = wm::App + 100;
  b.info_title = u"KorvaDelin Notify";
  b.info = u"紙詰まりを検知しました。";
  // A Modify carrying Info shows a balloon, which the backend records.
  EXPECT_TRUE(hb.ShellNotifyIcon(NotifyOp::Modify, b));
  ASSERT_EQ(hb.balloons.size(), 1u);
  EXPECT_EQ(U8(hb.balloons[0].text), "紙詰まりを検知しました。");

  // The double click arrives as four callback messages, each with the icon id as wparam and the
  // mouse message as lparam.
  hb.TrayDoubleClick(128);
  const std::vector<std::pair<uintptr_t, intptr_t>> want = {
      {128, wm::LButtonDown}, {128, wm::LButtonUp}, {128, wm::LButtonDblClk}, {128, wm::LButtonUp}};
  EXPECT_EQ(w.callbacks, want);

  EXPECT_TRUE(hb.ShellNotifyIcon(NotifyOp::Delete, d));
  // After Delete, Modify for that icon fails because it no longer exists.
  EXPECT_FALSE(hb.ShellNotifyIcon(NotifyOp::Modify, b)) << "no icon to modify";
  EXPECT_TRUE(hb.tray_icons().empty());
}

// Turning the wait cursor on twice and off once still leaves it on; only the second off removes
// it.
TEST_F(Headless, WaitCursorNests) {
  hb.WaitCursor(true);
  hb.WaitCursor(true);
  hb.WaitCursor(false);
  EXPECT_TRUE(hb.wait_cursor());
  hb.WaitCursor(false);
  EXPECT_FALSE(hb.wait_cursor());
  EXPECT_EQ(hb.wait_cursor_count(), 2);
}

// Page code as another program's property sheet runs it: a dialog procedure handed a window
// it did not create.
intptr_t PageProc(DialogRef page, uint32_t msg, uintptr_t wparam, intptr_t, bool& handled) {
  switch (msg) {
    case wm::InitDialog:
      page.Item(500).ListAdd(u"first");
      page.SetTimer(8, 10000);
      // Answering 1 to InitDialog marks it handled.
      return 1;
    case wm::Timer:
      if (wparam == 8) {
        page.Item(500).ListAdd(u"tick");
        page.Item(501).Show(true);
        // The timer is killed on its first tick, so later periods add nothing.
        page.KillTimer(8);
      }
      return 1;
    case wm::Command:
      // The control id is the low word of wparam; the notification code is the high word.
      if (LoWord(wparam) == 501) {
        page.Item(500).ListReset();
        page.Item(501).Show(false);
        return 1;
      }
      // Clearing handled passes the message on to the default dialog processing.
      handled = false;
      return 0;
    default:
      handled = false;
      return 0;
  }
}

TEST_F(Headless, PagesRunTheirDialogProcedureOnATemplate) {
  // CreatePage builds template 202 from the program module and runs PageProc on it. InitDialog has
  // already filled the list by the time CreatePage returns.
  const Hwnd page = hb.CreatePage(hb.ProgramModule(), 202, PageProc);
  ASSERT_NE(page, 0u);
  EXPECT_EQ(hb.Items(page, 500), (std::vector<std::u16string>{u"first"}));
  EXPECT_FALSE(DialogRef(hb, page).Item(501).IsVisible());
  // Two periods pass, but the timer was killed on the first, so there is one tick.
  hb.Advance(20000);
  EXPECT_EQ(hb.Items(page, 500), (std::vector<std::u16string>{u"first", u"tick"})) << "one tick: killed";
  hb.SendMessage(page, wm::Command, MakeWParam(501, bn::Clicked), 0);
  EXPECT_TRUE(hb.Items(page, 500).empty());
  EXPECT_NE(hb.Describe(page).find("501 Button \"clear\" hidden"), std::string::npos) << hb.Describe(page);
  DialogRef(hb, page).Invalidate(false);
  // An unknown window gives false and records nothing, so the only repaint is the page's, with no
  // erase.
  EXPECT_FALSE(DialogRef(hb, 0x7777).Invalidate());  // no such window: nothing to repaint
  EXPECT_EQ(hb.repaints, (std::vector<std::pair<Hwnd, bool>>{{page, false}}));
}

#ifndef _WIN32
// What a property sheet in another module is handed: a plain dialog procedure whose page code
// reaches the window system through RunDialogProc.
intptr_t RawPageProc(Hwnd hwnd, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  // Page code reaches the window system through RunDialogProc, which needs a backend serving the
  // process.
  return RunDialogProc(PageProc, hwnd, msg, wparam, lparam);
}

// The sheet's side: the procedure answers as a DLGPROC does, FALSE for the dialog manager.
DialogProc AsSheetCallsIt(intptr_t (*raw)(Hwnd, uint32_t, uintptr_t, intptr_t)) {
  // Plays the sheet's role. A non-zero answer is taken as handled; zero passes the message to the
  // dialog manager.
  return [raw](DialogRef page, uint32_t msg, uintptr_t wparam, intptr_t lparam, bool& handled) {
    const intptr_t r = raw(page.hwnd(), msg, wparam, lparam);
    handled = r != 0;
    return r;
  };
}

TEST_F(Headless, DialogProceduresReachTheBackendThatServesTheProcess) {
  // Makes this backend the one RunDialogProc reaches. Without it, page code does nothing.
  hb.ServeProcess();
  const Hwnd page = hb.CreatePage(hb.ProgramModule(), 202, AsSheetCallsIt(RawPageProc));
  ASSERT_NE(page, 0u);
  EXPECT_EQ(hb.Items(page, 500), (std::vector<std::u16string>{u"first"}));
  hb.Advance(10000);
  EXPECT_EQ(hb.Items(page, 500), (std::vector<std::u16string>{u"first", u"tick"}));
  // Handled commands answer TRUE; the rest go to the dialog manager as FALSE.
  EXPECT_EQ(RawPageProc(page, wm::Command, MakeWParam(501, bn::Clicked), 0), 1);
  EXPECT_TRUE(hb.Items(page, 500).empty());
  // Id 502 is not handled by PageProc, so the answer is 0. So is the answer for a Notify message.
  EXPECT_EQ(RawPageProc(page, wm::Command, MakeWParam(502, bn::Clicked), 0), 0);
  EXPECT_EQ(RawPageProc(page, wm::Notify, 0, 0), 0);
}

TEST(HeadlessProcess, WithoutAServingBackendPageCodeDoesNothing) {
  bool called = false;
  const auto proc = [&](DialogRef, uint32_t, uintptr_t, intptr_t, bool&) -> intptr_t {
    called = true;
    return 1;
  };
  {
    // This backend serves the process and is then destroyed at the end of the block. After that,
    // RunDialogProc returns 0 without calling the procedure.
    HeadlessBackend gone{TestResources()};
    gone.ServeProcess();
  }  // a backend that went serves no more
  EXPECT_EQ(RunDialogProc(proc, 0x1000, wm::InitDialog, 0, 0), 0);
  EXPECT_FALSE(called);
}
#endif

}  // namespace
}  // namespace zev::ui
