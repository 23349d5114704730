// ZEVNotify on the headless backend: start-up, the poll and its balloons, clicks on the tray
// icon, both menus, the status dialog and the about box, shutdown. The printer is a network
// queue whose replies the fake sockets give.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "poll_script.h"
#include "zev/comm/status.h"
#include "zev/notify/app.h"
#include "zev/notify/status_dlg.h"
#include "zev/notify/tray_wnd.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/testing/language_fake.h"
#include "zev/platform/text.h"
#include "zev/resources/notify_ids.h"
#include "zev/resources/res_image.h"
#include "zev/resources/strings.h"
#include "zev/ui/headless.h"

namespace zev::notify {
namespace {

using ui::Hwnd;

// These conversions let expectations compare readable UTF-8 instead of UTF-16.
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }
std::vector<std::string> U8(const std::vector<std::u16string>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(platform::Utf16ToUtf8(s));
  return out;
}

// Named mutexes of one login: the first holder owns the name until it closes its handle.
class FakeMutex final : public platform::NamedMutex {
 public:
  // Every attempt is counted. A second holder of a name is told it already existed, because the
  // count before this increment was above zero. Handles start at 0x40 and only grow, so none is
  // zero, the value the program treats as no handle.
  Handle CreateMutex(std::u16string_view name, bool* already_existed) override {
    ++creates;
    *already_existed = holders[std::u16string(name)]++ > 0;
    names[next] = std::u16string(name);
    return next++;
  }
  // This only counts and returns false; the program ignores the result, and the shutdown test
  // expects exactly one release.
  bool ReleaseMutex(Handle) override {
    ++releases;
    return false;
  }
  // Closing frees the name for a later start. names.at throws for a handle this fake never gave
  // out.
  void CloseHandle(Handle h) override {
    ++closes;
    --holders[names.at(h)];
  }
  std::map<std::u16string, int> holders;
  std::map<Handle, std::u16string> names;
  Handle next = 0x40;
  int creates = 0, releases = 0, closes = 0;
};

// One login: the printer, the fakes and the window system, shared by every instance.
struct Login : FakeNotifierPlatform {
  // With both the user and the system language at 0x0411, the program keeps its own resources, as
  // the start-up test checks.
  platform::testing::FakeLanguageSource language{0x0411, 0x0411};
  FakeMutex mutex;
  ui::HeadlessBackend hb{resources::ResImage::FromStatic(resources::BuiltinRes(resources::Module::Notify))};

  // What the printer answers from now on.
  void Printer(const PollStep& s) { Answer(sockets, s); }
};

class Instance {
 public:
  // Each instance gets its own NotifyComm over the login's shared fakes, so several instances
  // compete for one mutex name, one backend and one tray.
  explicit Instance(Login& l)
      : comm(l.comm()), app(l.hb, NotifyPlatform{comm, l.system, l.language, l.mutex}) {}
  comm::NotifyComm comm;
  CZadavoVavuduApp app;
};

class Notifier : public ::testing::Test {
 protected:
  // Each test starts with the fixture's instance running. A test that stops it must start it again
  // before TearDown, which exits it once more.
  void SetUp() override { ASSERT_TRUE(app().InitInstance()); }
  void TearDown() override {
    app().ExitInstance();
    // Any misuse the headless backend noticed fails the test, and the first complaint is reported.
    EXPECT_TRUE(hb.complaints.empty()) << hb.complaints.front();
  }
  CZadavoVavuduApp& app() { return one.app; }
  CMyApplicationTrayWnd& tray() { return *app().tray_window(); }
  Hwnd tray_hwnd() { return tray().hwnd(); }
  // The next poll, with the printer answering as `s` says.
  void Poll(const PollStep& s) {
    login.Printer(s);
    // Advancing one full period fires the poll timer once, so each call is exactly one poll.
    hb.Advance(kPollPeriodMs);
  }
  Hwnd StatusDialog() {
    const auto found = hb.FindDialogs(IDD_STATUS);
    // This returns zero when there is no status dialog or more than one, so a duplicate window
    // also fails the checks.
    return found.size() == 1 ? found[0] : 0;
  }
  std::vector<std::string> BalloonTexts() {
    std::vector<std::string> out;
    for (const auto& b : hb.balloons) out.push_back(U8(b.text));
    return out;
  }

  Login login;
  ui::HeadlessBackend& hb = login.hb;
  Instance one{login};
};

TEST_F(Notifier, StartsHiddenWithItsIconTimerAndOneDiscovery) {
  // The window exists but stays hidden; it only carries the icon, the timers and the menus.
  ASSERT_NE(tray_hwnd(), 0u);
  EXPECT_EQ(U8(hb.GetWindowText(tray_hwnd())), "TrayWnd");
  EXPECT_FALSE(hb.IsWindowVisible(tray_hwnd()));
  EXPECT_EQ(app().main_window(), &tray());
  EXPECT_EQ(hb.init_common_controls, 0xFFu);
  ASSERT_EQ(hb.tray_icons().size(), 1u);
  const ui::TrayIcon icon = hb.tray_icons()[0];
  EXPECT_EQ(icon.id, 128u);
  EXPECT_EQ(icon.callback_message, 0x8064u);
  EXPECT_EQ(U8(icon.tip), "KorvaDelin Notify");
  EXPECT_EQ(hb.IconId(icon.icon), 128);
  // GetPrinterName ran once, from OnCreate, and found the single network queue the fake spooler
  // offers.
  EXPECT_EQ(one.comm.printer_table.lan.count, 1);
  EXPECT_EQ(app().resource_library(), u"") << "a Japanese UI keeps the program's own resources";
  EXPECT_TRUE(app().holds_mutex());
  EXPECT_FALSE(tray().status_dialog().is_open()) << "the dialog object exists, its window not";
  EXPECT_TRUE(hb.FindDialogs(IDD_STATUS).empty());
  // Nothing is asked before the first period has passed.
  hb.Advance(kPollPeriodMs - 1);
  EXPECT_TRUE(login.sockets.sent.empty());
  hb.Advance(1);
  EXPECT_EQ(login.sockets.sent, "TRIP \x1b S 256");
  EXPECT_EQ(login.sockets.connected_port, 9100);
}

TEST_F(Notifier, BalloonRuleThroughTheTrayWindow) {
  // The same table as the rule's own test, poll by poll through the real window.
  for (const PollCase& c : BalloonCases()) {
    // The fresh instance is built while the fixture's still runs, and the fixture's is then
    // stopped. The fresh one can therefore take the mutex, and it starts with clear flags.
    Instance fresh(login);
    app().ExitInstance();
    hb.balloons.clear();
    ASSERT_TRUE(fresh.app.InitInstance()) << c.name;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const size_t before = hb.balloons.size();
      Poll(c.steps[i]);
      const auto& want = c.steps[i].announce;
      // Each poll adds exactly one balloon when the step expects an announcement, and none
      // otherwise.
      ASSERT_EQ(hb.balloons.size(), before + (want ? 1 : 0)) << c.name << ", poll " << i + 1;
      if (want) {
        EXPECT_EQ(hb.balloons.back().text, *resources::BuiltinStrings(resources::Module::Notify).Load(*want));
        EXPECT_EQ(U8(hb.balloons.back().title), "KorvaDelin Notify");
        EXPECT_EQ(hb.balloons.back().icon_id, 128u);
      }
    }
    fresh.app.ExitInstance();
    ASSERT_TRUE(app().InitInstance());  // for TearDown
  }
}

TEST_F(Notifier, PollLogsAroundTheRequestAndClearsFlagsWhenItFails) {
  // The first poll reporting error 19 sets its flag, and the log must show both the entry and the
  // leave line around the request.
  Poll({true, 0x01, {19}});
  EXPECT_TRUE(tray().notifier().notified(19));
  const auto entries = login.log.Texts(comm::DIAG_ENTRY);
  const auto leaves = login.log.Texts(comm::DIAG_LEAVE);
  EXPECT_NE(std::find(entries.begin(), entries.end(), u"BidiComGetPrinterStatus() entry."), entries.end());
  EXPECT_NE(std::find(leaves.begin(), leaves.end(), u"BidiComGetPrinterStatus() leave."), leaves.end());
  login.log.events.clear();
  // A failed exchange clears every flag and returns early, so no leave line is written.
  Poll(Failed());
  EXPECT_FALSE(tray().notifier().notified(19));
  const auto after = login.log.Texts(comm::DIAG_LEAVE);
  EXPECT_EQ(std::find(after.begin(), after.end(), u"BidiComGetPrinterStatus() leave."), after.end());
}

TEST_F(Notifier, DoubleClickOpensTheDialogWithoutTheMenu) {
  // The double click kills the click timer. Advancing 2000 ms proves that no left menu follows it.
  hb.TrayDoubleClick(kTrayIconId);
  hb.Advance(2000);
  ASSERT_NE(StatusDialog(), 0u);
  EXPECT_TRUE(hb.IsWindowVisible(StatusDialog()));
  EXPECT_TRUE(hb.menus.empty());
  EXPECT_TRUE(tray().status_dialog().is_open());
}

TEST_F(Notifier, SingleClickShowsTheExitMenuAfterTheDoubleClickTime) {
  hb.double_click_ms = 400;
  hb.cursor = {1200, 780};
  hb.TrayClick(kTrayIconId);
  // One millisecond short of the double-click time, the click is still undecided, so no menu has
  // shown.
  hb.Advance(399);
  EXPECT_TRUE(hb.menus.empty());
  hb.Advance(1);
  ASSERT_EQ(hb.menus.size(), 1u);
  const ui::ShownMenu& m = hb.menus[0];
  // The left-button menu holds a single item, the exit command.
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(U8(m.items[0].text), "終了(&X)");
  EXPECT_EQ(m.items[0].id, 57665u);
  EXPECT_EQ(m.owner, tray_hwnd());
  EXPECT_EQ(m.at.x, 1200);
  EXPECT_EQ(m.flags, ui::tpm::RightButton);
  EXPECT_EQ(hb.foreground(), tray_hwnd()) << "brought to the front for the menu";
  EXPECT_EQ(StatusDialog(), 0u);
}

TEST_F(Notifier, RightClickShowsTheFullMenuAtOnce) {
  // A right button-up is posted at once without the click timer, so the menu shows without
  // advancing time.
  hb.TrayRightClick(kTrayIconId);
  ASSERT_EQ(hb.menus.size(), 1u);
  std::vector<std::string> texts;
  std::vector<uint32_t> ids;
  for (const auto& i : hb.menus[0].items) {
    texts.push_back(i.separator ? "---" : U8(i.text));
    ids.push_back(i.id);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"ステータス表示(&S)", "バージョン情報(&A)...", "---", "終了(&X)"}));
  EXPECT_EQ(ids, (std::vector<uint32_t>{32775, 57664, 0, 57665}));
}

TEST_F(Notifier, ClicksOnAnotherIconIdAreIgnored) {
  // Icon id 7 is not kTrayIconId, so OnTrayNotify drops the message before any menu.
  hb.PostMessage(tray_hwnd(), kTrayCallbackMessage, 7, ui::wm::RButtonUp);
  hb.RunUntilIdle();
  EXPECT_TRUE(hb.menus.empty());
}

TEST_F(Notifier, StatusFromTheRightMenuThenExitFromTheLeftOne) {
  // menu_choices gives the next tracked menu its selection; here the right menu's first item, the
  // status command listed in the right-menu test, opens the dialog.
  hb.menu_choices = {32775};
  hb.TrayRightClick(kTrayIconId);
  EXPECT_NE(StatusDialog(), 0u);
  hb.menu_choices = {57665};
  hb.TrayClick(kTrayIconId);
  // Advancing the double-click time settles the single click and opens the left menu, whose chosen
  // exit posts Close and destroys the window.
  hb.Advance(hb.double_click_ms);
  // The window went, and with it the icon and the poll; the loop ends.
  EXPECT_FALSE(tray().exists());
  EXPECT_TRUE(hb.tray_icons().empty());
  EXPECT_EQ(hb.quit_code(), 0);
  EXPECT_EQ(app().main_window(), nullptr);
  const size_t sent = login.sockets.sent.size();
  hb.Advance(3 * kPollPeriodMs);
  EXPECT_EQ(login.sockets.sent.size(), sent) << "no poll after the end";
  // The program's own exit still runs after the window is gone: it releases and closes the mutex
  // once, and the open dialog disappears with the tray object.
  app().ExitInstance();
  EXPECT_TRUE(hb.FindDialogs(IDD_STATUS).empty()) << "the open dialog goes with the program";
  EXPECT_EQ(login.mutex.releases, 1);
  EXPECT_EQ(login.mutex.closes, 1);
  EXPECT_FALSE(app().holds_mutex());
}

TEST_F(Notifier, AboutBoxIsModalAndShowsTheVersion) {
  std::string caption, line;
  // The handler runs inside the modal loop: it reads the box, then ends it with Return, which the
  // default button 1 takes.
  hb.OnModal(IDD_ABOUTBOX, [&](Hwnd d) {
    EXPECT_TRUE(hb.IsWindowVisible(d)) << "the template has no WS_VISIBLE; the modal loop shows it";
    caption = U8(hb.GetWindowText(d));
    for (Hwnd c : hb.Children(d))
      if (U8(hb.GetWindowText(c)).find("Version") != std::string::npos) line = U8(hb.GetWindowText(c));
    EXPECT_EQ(ui::DialogRef(hb, d).DefaultId(), 1);
    hb.PressKey(ui::vk::Return);
  });
  hb.menu_choices = {57664};
  hb.TrayRightClick(kTrayIconId);
  EXPECT_EQ(caption, "バージョン情報 KorvaDelin Notify");
  EXPECT_EQ(line, "KorvaDelin Notify (Version 01-00-01)");
  ASSERT_EQ(hb.dialogs.size(), 1u);
  EXPECT_TRUE(hb.dialogs[0].modal);
  // Once DoModal returns, the box's window is gone and only the backend's record of it stays.
  EXPECT_TRUE(hb.FindDialogs(IDD_ABOUTBOX).empty());
}

TEST_F(Notifier, OpeningTheDialogTwiceBringsTheSameWindowToTheFront) {
  tray().SendMessage(ui::wm::Command, ID_SHOW_STATUS);
  const Hwnd dlg = StatusDialog();
  ASSERT_NE(dlg, 0u);
  // Another window goes on top.
  ui::Dialog other(app(), IDD_STATUS);
  ASSERT_TRUE(other.Create());
  EXPECT_EQ(hb.ZOrder().front(), other.hwnd());
  other.DestroyWindow();
  CAboutDlg on_top(app());
  ASSERT_TRUE(on_top.Create());
  on_top.ShowWindow(ui::kSwShow);
  EXPECT_EQ(hb.ZOrder().front(), on_top.hwnd());
  hb.TrayDoubleClick(kTrayIconId);
  hb.Advance(1000);
  EXPECT_EQ(hb.FindDialogs(IDD_STATUS), (std::vector<Hwnd>{dlg})) << "no second window";
  // Show hid the existing window and showed it again, which put it first in z-order and in the
  // foreground.
  EXPECT_EQ(hb.ZOrder().front(), dlg);
  EXPECT_EQ(hb.foreground(), dlg);
}

TEST_F(Notifier, DialogListsTheErrorsInOrderAndFollowsThePolls) {
  // The step names 19 before 16, but the list shows error 16's message first.
  Poll({true, 0x01, {19, 16}});
  // The dialog opens after the poll, so Show fills the lists from the stored valid block.
  tray().SendMessage(ui::wm::Command, ID_SHOW_STATUS);
  const Hwnd dlg = StatusDialog();
  ASSERT_NE(dlg, 0u);
  EXPECT_EQ(U8(hb.Items(dlg, IDC_ERROR_LIST)),
            (std::vector<std::string>{"用紙がセットされていません。", "紙詰まりを検知しました。"}));
  // While the dialog is open, each good poll rebuilds the list through on_valid.
  Poll({true, 0x01, {19}});
  EXPECT_EQ(U8(hb.Items(dlg, IDC_ERROR_LIST)), (std::vector<std::string>{"紙詰まりを検知しました。"}));
  // A state that gates balloons does not gate the lists.
  Poll({true, 0x02, {8}});
  EXPECT_EQ(U8(hb.Items(dlg, IDC_ERROR_LIST)),
            (std::vector<std::string>{"サーマルプリントヘッド(TPH)の温度が異常です。"}));
  // A failed or an invalid poll leaves the lists as they are.
  Poll(Failed());
  Poll({true, 0x01, {}, std::nullopt, false});
  EXPECT_EQ(hb.Items(dlg, IDC_ERROR_LIST).size(), 1u);
  EXPECT_EQ(hb.Items(dlg, IDC_REVISION_LIST).size(), 6u);
}

TEST_F(Notifier, SixRevisionLinesInOrder) {
  Poll({true, 0x01, {}});
  // This is cleared so that only the conversions made while the dialog opens are checked.
  login.system.code_pages.clear();
  tray().SendMessage(ui::wm::Command, ID_SHOW_STATUS);
  // The values are single-byte text of the thread's code page, not the system's.
  ASSERT_FALSE(login.system.code_pages.empty());
  for (platform::AnsiCodePage page : login.system.code_pages)
    EXPECT_EQ(page, platform::AnsiCodePage::Thread);
  EXPECT_EQ(U8(hb.Items(StatusDialog(), IDC_REVISION_LIST)),
            (std::vector<std::string>{
                "[型番] KorvaDelin                      ",
                "[シリアル番号] ZV2500001       ",
                "[製造年月] 2025/04/01",
                "[ファームウェア Rev] 1.00    ",
                "[Wi-Fi MAC Address] 00:1B:63:84:45:E6",
                "[有線LAN MAC Address] 00:1B:63:84:45:E7",
            }));
}

TEST_F(Notifier, DialogBeforeAnyGoodPollIsEmpty) {
  // Before any good poll the block is not valid, so Show leaves both lists empty and shows no
  // message box.
  tray().SendMessage(ui::wm::Command, ID_SHOW_STATUS);
  EXPECT_TRUE(hb.Items(StatusDialog(), IDC_ERROR_LIST).empty());
  EXPECT_TRUE(hb.Items(StatusDialog(), IDC_REVISION_LIST).empty());
  EXPECT_TRUE(hb.message_boxes.empty());
  // The first good poll refreshes the dialog that is already open.
  Poll({true, 0x01, {32}});
  EXPECT_EQ(U8(hb.Items(StatusDialog(), IDC_ERROR_LIST)), (std::vector<std::string>{"ローラーが寿命です。"}));
}

TEST_F(Notifier, EscapeClosesAndReopeningRebuildsBothLists) {
  Poll({true, 0x01, {16, 19}});
  hb.TrayDoubleClick(kTrayIconId);
  const Hwnd first = StatusDialog();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(ui::DialogRef(hb, first).DefaultId(), 1) << "閉じる";
  // Escape reaches OnCancel, which destroys the window; PostNcDestroy then clears open_.
  hb.PressKey(ui::vk::Escape);
  EXPECT_EQ(StatusDialog(), 0u);
  EXPECT_FALSE(tray().status_dialog().is_open());
  // The printer changes while the dialog is closed.
  Poll({true, 0x01, {17}});
  hb.TrayDoubleClick(kTrayIconId);
  const Hwnd second = StatusDialog();
  ASSERT_NE(second, 0u);
  EXPECT_EQ(U8(hb.Items(second, IDC_ERROR_LIST)), (std::vector<std::string>{"重送を検知しました。"}));
  EXPECT_EQ(hb.Items(second, IDC_REVISION_LIST).size(), 6u);
  // The close box and 閉じる end it too.
  hb.SendMessage(second, ui::wm::Close, 0, 0);
  hb.RunUntilIdle();
  EXPECT_EQ(StatusDialog(), 0u);
  hb.TrayDoubleClick(kTrayIconId);
  // Button 1 is the default button; OnOK destroys the window just as Escape did.
  ASSERT_TRUE(hb.Click(StatusDialog(), 1));
  EXPECT_EQ(StatusDialog(), 0u);
}

TEST_F(Notifier, ErrorConfirmEmptiesTheListAndReArmsExactlyOneBalloon) {
  Poll({true, 0x01, {16, 17, 19}});
  // Errors 16, 17 and 19 give one balloon: the message of 19, the last noted bit that is not
  // paper-out.
  ASSERT_EQ(hb.balloons.size(), 1u);
  Poll({true, 0x01, {16, 17, 19}});
  // All three flags are now set, so the same errors give no further balloon.
  ASSERT_EQ(hb.balloons.size(), 1u);
  tray().SendMessage(ui::wm::Command, ID_SHOW_STATUS);
  const Hwnd dlg = StatusDialog();
  // The confirm button is hidden, so the test sends its command directly.
  EXPECT_FALSE(ui::DialogRef(hb, dlg).Item(IDC_ERROR_CONFIRM).IsVisible()) << "hidden in the template";
  EXPECT_TRUE(ui::DialogRef(hb, dlg).Item(IDC_STATUS_MARK).IsVisible());
  hb.SendMessage(dlg, ui::wm::Command, IDC_ERROR_CONFIRM, 0);
  EXPECT_TRUE(hb.Items(dlg, IDC_ERROR_LIST).empty());
  EXPECT_FALSE(ui::DialogRef(hb, dlg).Item(IDC_STATUS_MARK).IsVisible());
  for (int e : {16, 17, 19}) EXPECT_FALSE(tray().notifier().notified(e));
  Poll({true, 0x01, {16, 17, 19}});
  // After the confirm every flag is clear, so the same three errors count as new and give exactly
  // one more balloon with the same text.
  EXPECT_EQ(BalloonTexts(), (std::vector<std::string>{"紙詰まりを検知しました。", "紙詰まりを検知しました。"}));
  Poll({true, 0x01, {16, 17, 19}});
  EXPECT_EQ(hb.balloons.size(), 2u);
  EXPECT_EQ(hb.Items(dlg, IDC_ERROR_LIST).size(), 3u) << "the poll rebuilt the list";
}

TEST_F(Notifier, ASecondInstanceEndsAtOnceAndLeavesOneIcon) {
  Instance second(login);
  // The name already exists, so InitInstance closes its own handle and returns false before
  // creating any window.
  EXPECT_FALSE(second.app.InitInstance());
  EXPECT_EQ(second.app.tray_window(), nullptr);
  EXPECT_EQ(hb.tray_icons().size(), 1u);
  EXPECT_EQ(login.mutex.creates, 2);
  EXPECT_EQ(login.mutex.closes, 1) << "the second closes its handle";
  EXPECT_TRUE(hb.message_boxes.empty()) << "silently";
  EXPECT_TRUE(app().holds_mutex());
  // Once the first has ended, a new start works.
  app().ExitInstance();
  // After the first instance's exit the name has no holder, so the next start takes it.
  Instance third(login);
  EXPECT_TRUE(third.app.InitInstance());
  third.app.ExitInstance();
  ASSERT_TRUE(app().InitInstance());  // for TearDown
}

TEST_F(Notifier, AQueueAddedWhileRunningIsNotPolledBeforeARestart) {
  // With no queue at start-up, discovery finds nothing, and OnCreate is the only place it runs.
  login.spooler.queues.clear();
  Instance late(login);
  app().ExitInstance();
  ASSERT_TRUE(late.app.InitInstance());
  EXPECT_TRUE(late.comm.printer_table.lan.empty());
  login.spooler.AddQueue(u"KorvaDelin", u"IP_192.168.10.50");
  Poll({true, 0x01, {19}});
  // The queue added afterwards is never asked: no request goes out and no balloon shows.
  EXPECT_TRUE(login.sockets.sent.empty());
  EXPECT_TRUE(hb.balloons.empty());
  late.app.ExitInstance();
  ASSERT_TRUE(app().InitInstance());
}

TEST_F(Notifier, BalloonWithoutAnIconIsSkipped) {
  // Deleting the icon clears current_icon_, so ShowBalloon refuses.
  tray().SetIcon(ui::NotifyOp::Delete);
  EXPECT_EQ(tray().current_icon(), 0u);
  EXPECT_FALSE(tray().ShowBalloon(IDS_APP_TITLE, 223));
  Poll({true, 0x01, {19}});
  EXPECT_TRUE(hb.balloons.empty());
  // The rule still ran and set the flag, so the missed balloon is not retried while bit 19 stays
  // set.
  EXPECT_TRUE(tray().notifier().notified(19));
}

// What the notifier hands to the shell, before the shell cuts anything itself.
TEST_F(Notifier, TrayRecordsAsSent) {
  ASSERT_FALSE(hb.notify_icon_calls.empty());
  const auto& [add_op, add] = hb.notify_icon_calls.front();
  EXPECT_EQ(add_op, ui::NotifyOp::Add);
  // The Add at creation sent the icon, because current_icon_ was still zero, together with the
  // tip.
  EXPECT_EQ(add.flags, ui::nif::Message | ui::nif::Icon | ui::nif::Tip);
  EXPECT_EQ(add.hwnd, tray_hwnd());
  EXPECT_EQ(add.id, 128u);
  EXPECT_EQ(add.callback_message, 0x8064u);
  EXPECT_EQ(hb.IconId(add.icon), 128);
  EXPECT_EQ(U8(add.tip), "KorvaDelin Notify");

  // The icon it already shows is not sent again; a tip is cut to its field.
  hb.notify_icon_calls.clear();
  const std::u16string long_tip(300, u'あ');
  // Passing the current icon leaves the Icon flag off, so only the tip is sent.
  EXPECT_TRUE(tray().SetIcon(ui::NotifyOp::Modify, tray().current_icon(), &long_tip));
  EXPECT_TRUE(tray().SetIcon(ui::NotifyOp::Modify));
  ASSERT_EQ(hb.notify_icon_calls.size(), 2u);
  EXPECT_EQ(hb.notify_icon_calls[0].second.flags, ui::nif::Message | ui::nif::Tip);
  EXPECT_EQ(hb.notify_icon_calls[0].second.tip, long_tip.substr(0, 127));
  EXPECT_EQ(hb.notify_icon_calls[1].second.flags, ui::nif::Message);
  EXPECT_EQ(hb.tray_icons()[0].tip.size(), 127u);

  // A balloon: NIF_INFO | NIF_MESSAGE with the title and the text.
  hb.notify_icon_calls.clear();
  Poll({true, 0x01, {19}});
  ASSERT_EQ(hb.notify_icon_calls.size(), 1u);
  const auto& [balloon_op, balloon] = hb.notify_icon_calls[0];
  EXPECT_EQ(balloon_op, ui::NotifyOp::Modify);
  EXPECT_EQ(balloon.flags, 0x11u);
  EXPECT_EQ(balloon.id, 128u);
  EXPECT_EQ(U8(balloon.info_title), "KorvaDelin Notify");
  EXPECT_EQ(U8(balloon.info), "紙詰まりを検知しました。");

  // Deleting sends only the window, the id and the callback, and forgets the icon.
  hb.notify_icon_calls.clear();
  EXPECT_TRUE(tray().SetIcon(ui::NotifyOp::Delete));
  ASSERT_EQ(hb.notify_icon_calls.size(), 1u);
  EXPECT_EQ(hb.notify_icon_calls[0].first, ui::NotifyOp::Delete);
  EXPECT_EQ(hb.notify_icon_calls[0].second.flags, ui::nif::Message);
  EXPECT_EQ(tray().current_icon(), 0u);
}

}  // namespace
}  // namespace zev::notify
