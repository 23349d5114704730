// The win32 backend with real windows (under Wine here): the same calls the headless tests
// make, against the template linked into this program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zev/platform/text.h"
#include "zev/ui/application.h"
#include "zev/ui/controls.h"
#include "zev/ui/dialog.h"
#include "zev/ui/menu.h"
#include "zev/ui/win32.h"
#include "zev/ui/window.h"

namespace zev::ui {
namespace {

// The class flag for the IP address control that item 340 uses, combined with the classic classes
// in SetUp.
constexpr uint32_t kIccInternetClasses = 0x800;  // the IP address control

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

class Win32Test : public ::testing::Test {
 protected:
  // The common control classes must be registered before a template containing them can be
  // created.
  void SetUp() override { ASSERT_TRUE(app.backend().InitCommonControls(kIccClassicClasses | kIccInternetClasses)); }
  Application app{Win32Backend()};
};

class TestDialog : public Dialog {
 public:
  using Dialog::Dialog;
  std::vector<std::string> log;
  // When set, OnInitDialog posts an OK click, so the modal loop ends at its first dispatch.
  bool end_at_once = false;

 protected:
  bool OnInitDialog() override {
    log.push_back("init");
    // Posting rather than ending at once lets the command pass through the loop, where it is
    // logged as "command 1/0".
    if (end_at_once) PostMessage(wm::Command, MakeWParam(kIdOk, bn::Clicked), 0);
    return true;
  }
  bool OnCommand(uint16_t id, uint16_t code, Hwnd) override {
    log.push_back("command " + std::to_string(id) + "/" + std::to_string(code));
    return false;
  }
  void OnTimer(uintptr_t id) override {
    log.push_back("timer " + std::to_string(id));
    // The timer is killed before EndDialog so it fires only once. Each timer test therefore logs
    // one entry and ends with kIdCancel.
    KillTimer(id);
    EndDialog(kIdCancel);
  }
};

TEST_F(Win32Test, DialogFromTheLinkedTemplate) {
  TestDialog dlg(app, 200);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(U8(app.backend().GetWindowText(dlg.hwnd())), "テスト");
  EXPECT_TRUE(dlg.IsVisible());
  EXPECT_EQ(U8(dlg.Item(301).Text()), "有線LAN");
  EXPECT_FALSE(dlg.Item(370).IsEnabled());
  EXPECT_FALSE(dlg.Item(380).IsVisible());
  EXPECT_EQ(dlg.ref().DefaultId(), kIdOk);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init"}));
  dlg.DestroyWindow();
  EXPECT_FALSE(dlg.exists());
}

TEST_F(Win32Test, ControlsAnswerLikeTheHeadlessOnes) {
  TestDialog dlg(app, 200);
  ASSERT_TRUE(dlg.Create());
  const Control list = dlg.Item(310);
  EXPECT_EQ(list.ListAdd(u"a"), 0);
  EXPECT_EQ(list.ListAdd(u"b"), 1);
  EXPECT_EQ(list.ListCount(), 2);
  EXPECT_TRUE(list.ListSelect(1));
  EXPECT_TRUE(list.ListDelete(0));
  EXPECT_EQ(U8(list.ListText(0)), "b");
  list.ListReset();
  EXPECT_EQ(list.ListCount(), 0);

  const Control combo = dlg.Item(330);
  combo.ComboAdd(u"ＤＨＣＰを使う");
  combo.ComboAdd(u"固定");
  EXPECT_TRUE(combo.ComboSelect(1));
  EXPECT_EQ(combo.ComboSelection(), 1);
  EXPECT_EQ(U8(combo.ComboText(0)), "ＤＨＣＰを使う");

  const Control ip = dlg.Item(340);
  ASSERT_TRUE(ip.exists());
  EXPECT_TRUE(ip.IsBlank());
  ip.SetAddress(0xC0A80A32);
  uint32_t a = 0;
  EXPECT_EQ(ip.GetAddress(&a), 4);
  EXPECT_EQ(a, 0xC0A80A32u);
  ip.ClearAddress();
  EXPECT_TRUE(ip.IsBlank());

  dlg.Item(350).SetCheck(1);
  EXPECT_EQ(dlg.Item(350).Check(), 1);
  dlg.ref().SetDefaultId(360);
  EXPECT_EQ(dlg.ref().DefaultId(), 360);
  dlg.Item(320).Focus();
  EXPECT_EQ(dlg.ref().FocusedId(), 320);
  dlg.DestroyWindow();
}

TEST_F(Win32Test, ModalDialogEndsThroughItsOwnLoop) {
  TestDialog dlg(app, 200);
  dlg.end_at_once = true;
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_FALSE(dlg.exists());
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"init", "command 1/0"}));
}

TEST_F(Win32Test, TimersFireInTheModalLoop) {
  struct Timed : TestDialog {
    using TestDialog::TestDialog;
    bool OnInitDialog() override {
      // A real 50 ms timer that fires inside DoModal's own loop.
      SetTimer(4, 50);
      return true;
    }
  } dlg(app, 200);
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"timer 4"}));
}

TEST_F(Win32Test, AModalDialogIsShownEvenWhenItsTemplateIsNot) {
  struct Hidden : TestDialog {
    using TestDialog::TestDialog;
    bool visible = false;
    bool OnInitDialog() override {
      SetTimer(4, 50);
      return true;
    }
    void OnTimer(uintptr_t id) override {
      // Visibility is read while the modal dialog is still open, before the inherited handler ends
      // it.
      visible = IsVisible();
      TestDialog::OnTimer(id);
    }
  } dlg(app, 201);  // no WS_VISIBLE in the template
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_TRUE(dlg.visible);
}

TEST_F(Win32Test, HiddenToolWindowPostedMessagesAndTheEndOfTheLoop) {
  struct Main : Window {
    using Window::Window;
    std::vector<uint32_t> seen;
    intptr_t WindowProc(uint32_t msg, uintptr_t w, intptr_t l, bool& handled) override {
      if (msg == wm::App + 1 || msg == wm::App + 2) {
        seen.push_back(msg);
        // The second message posts Close, which destroys the main window and ends Run with 0.
        if (msg == wm::App + 2) PostMessage(wm::Close);
        return 0;
      }
      return Window::WindowProc(msg, w, l, handled);
    }
  };
  auto* w = new Main(app);
  ASSERT_TRUE(w->CreateEx(ws::ExToolWindow, u"TrayWnd", 0));
  EXPECT_FALSE(w->IsVisible());
  app.set_main_window(w);
  w->PostMessage(wm::App + 1);
  w->PostMessage(wm::App + 2);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(w->exists());
  EXPECT_EQ(w->seen, (std::vector<uint32_t>{wm::App + 1, wm::App + 2}));
  delete w;
}

TEST_F(Win32Test, ResourcesOfTheProgramModule) {
  EXPECT_EQ(U8(*app.LoadString(100)), "こんにちは");
  EXPECT_EQ(U8(*app.LoadString(102, 6)), "Korva");
  EXPECT_FALSE(app.LoadString(999));
  EXPECT_NE(app.LoadIcon(220), 0u);
  Menu menu(app, 210);
  EXPECT_TRUE(menu.loaded());
  EXPECT_NE(menu.SubMenu(0), 0u);
  // A position the menu does not have gives 0.
  EXPECT_EQ(menu.SubMenu(3), 0u);
}

TEST_F(Win32Test, TrayIconAddModifyDelete) {
  struct Tray : Window {
    using Window::Window;
  } w(app);
  ASSERT_TRUE(w.CreateEx(ws::ExToolWindow, u"TrayWnd", 0));
  NotifyIconData d;
  d.hwnd = w.hwnd();
  d.id = 128;
  d.flags = nif::Message | nif::Icon | nif::Tip;
  d.callback_message = wm::App + 100;
  d.icon = app.LoadIcon(220);
  d.tip = u"KorvaDelin Notify";
  EXPECT_TRUE(app.backend().ShellNotifyIcon(NotifyOp::Add, d));
  // The copy keeps the window and id, so Modify and Delete find the icon that Add created.
  NotifyIconData b = d;
  b.flags = nif::Info | nif::Message;
  b.info_title = u"KorvaDelin Notify";
  b.info = u"紙詰まりを検知しました。";
  EXPECT_TRUE(app.backend().ShellNotifyIcon(NotifyOp::Modify, b));
  EXPECT_TRUE(app.backend().ShellNotifyIcon(NotifyOp::Delete, d));
}

// A page whose dialog someone else creates, with a real dialog procedure around page code.
intptr_t PageProc(DialogRef page, uint32_t msg, uintptr_t, intptr_t, bool& handled) {
  if (msg == wm::InitDialog) {
    page.Item(500).ListAdd(u"first");
    return 1;
  }
  handled = false;
  return 0;
}

// The DLGPROC handed to CreateDialogParamW. It converts the HWND and runs PageProc through
// RunDialogProc.
INT_PTR CALLBACK RealDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return RunDialogProc(PageProc, reinterpret_cast<Hwnd>(h), m, w, l);
}

TEST_F(Win32Test, PageCodeRunsInADialogItDidNotCreate) {
  struct Sheet : Window {
    using Window::Window;
  } sheet(app);
  ASSERT_TRUE(sheet.CreateEx(0, u"sheet", 0));
  // The dialog is created directly from template 202 in the executable's module, owned by sheet,
  // not through Dialog.
  HWND page = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(202),
                                   reinterpret_cast<HWND>(sheet.hwnd()), RealDialogProc, 0);
  ASSERT_NE(page, nullptr) << "error " << ::GetLastError();
  const DialogRef ref(Win32Backend(), reinterpret_cast<Hwnd>(page));
  // InitDialog ran inside the page procedure, so the list already holds its one row.
  EXPECT_EQ(ref.Item(500).ListCount(), 1);
  EXPECT_EQ(U8(ref.Item(500).ListText(0)), "first");
  ::DestroyWindow(page);
}

}  // namespace
}  // namespace zev::ui
