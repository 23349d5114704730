// The status and version pages built from the plug-in's own templates on the headless
// window system, as the printer's property sheet builds them, the printer status coming from
// scripted sockets; the installed-version lookup on a registry held in memory; the
// property-sheet hooks.
#include "pages.h"

#include <gtest/gtest.h>

#include <vector>

#include "plugin_fixture.h"
#include "zev/comm/protocol.h"
#include "zev/ui/headless.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

// A status reply with the given error numbers set.
std::string Reply(std::initializer_list<int> errors) {
  // Builds a 256-byte block: model at offset 0, serial at 32, eight date digits at 64, and error
  // flags as bits from byte 161, where error e is bit e%8 of byte 161+e/8. For example, error 16
  // is bit 0 of byte 163 and error 17 is bit 1.
  std::string b(256, '\0');
  const std::string model = "KorvaDelin";
  b.replace(0, model.size(), model);
  b.replace(32, 5, "SN123");
  b.replace(64, 8, "20250401");
  for (int e : errors) b[161 + e / 8] = static_cast<char>(b[161 + e / 8] | (1 << (e % 8)));
  return b;
}

// One page of the sheet: made from its template, its procedure answering as the plug-in's.
struct Page {
  using Proc = intptr_t (*)(Zev80uiModule&, ui::DialogRef, uint32_t, uintptr_t, intptr_t, bool&);
  // Creates the page from the plug-in's own template in a headless backend over p.image. The
  // lambda prepends the module to each call so the backend can drive the plug-in's procedure.
  Page(Plugin& p, uint16_t template_id, Proc proc) : p(p), hb(p.image), proc(proc) {
    hwnd = hb.CreatePage(hb.ProgramModule(), template_id,
                         [&p, proc](ui::DialogRef page, uint32_t m, uintptr_t w, intptr_t l, bool& h) {
                           return proc(p.m(), page, m, w, l, h);
                         });
  }
  // The procedure's answer to one message, as the dialog manager sees it (FALSE: not handled).
  intptr_t Send(uint32_t msg, uintptr_t wparam = 0) {
    // The procedure clears handled to decline a message, and a declined message becomes FALSE as
    // the dialog manager would treat it.
    bool handled = true;
    const intptr_t r = proc(p.m(), ui::DialogRef(hb, hwnd), msg, wparam, 0, handled);
    return handled ? r : FALSE;
  }
  std::vector<std::u16string> Lines(int id) const { return hb.Items(hwnd, id); }
  // Reads the Visible style bit of a child control.
  bool Shown(int id) { return (hb.StyleOf(hb.GetDlgItem(hwnd, id)) & ui::ws::Visible) != 0; }
  Plugin& p;
  ui::HeadlessBackend hb;
  Proc proc;
  ui::Hwnd hwnd = 0;
};

struct StatusPageOf : Page {
  explicit StatusPageOf(Plugin& p) : Page(p, kStatusTemplate, &StatusPage) {}
  std::vector<std::u16string> Errors() const { return Lines(kErrorListId); }
  // Every timer message the page receives logs one such entry, whether or not it polls.
  size_t Ticks() const { return p.log.Texts(comm::DiagUiMessage(204)).size(); }  // "WM_TIMER."
};

// A network queue of the printer, which the page finds when it runs discovery.
Plugin& Queued(Plugin& p) {
  p.spooler.AddQueue(u"KorvaDelin", u"IP_10.0.0.5");
  p.spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  return p;
}

TEST(StatusPage, ErrorsStayUntilTheClearCommand) {
  Plugin p;
  p.sockets.reply = Reply({16, 17});
  StatusPageOf page(Queued(p));  // the first request runs before discovery: nothing yet
  ASSERT_NE(page.hwnd, 0u) << "template 105 is in the plug-in's resources";
  EXPECT_TRUE(page.Errors().empty());
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(201), u"WM_INITDIALOG."));
  // One millisecond short of the timer's first period, so nothing has fired yet.
  page.hb.Advance(9999);
  EXPECT_EQ(page.Ticks(), 0u);
  page.hb.Advance(1);  // timer 8 after 10 s
  EXPECT_EQ(page.Errors(), (std::vector<std::u16string>{u"用紙がセットされていません。", u"重送を検知しました。"}));
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"Error Flag:2-0"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"Error Flag:2-1"));
  page.hb.Advance(60000);  // a valid block stopped the polling
  EXPECT_EQ(page.Ticks(), 1u);

  p.sockets.reply = Reply({17});  // error 16 cleared at the printer
  // Activation refreshes the list, yet error 16 stays because errors accumulate until the clear
  // command.
  EXPECT_EQ(page.Send(ui::wm::Activate), TRUE);
  EXPECT_EQ(page.Errors().size(), 2u);

  // The clear button empties the list and sends kErrorClear, which makes up the last eight bytes
  // on the socket.
  EXPECT_EQ(page.Send(ui::wm::Command, kClearButtonId), TRUE);
  EXPECT_TRUE(page.Errors().empty());
  EXPECT_EQ(p.sockets.sent.substr(p.sockets.sent.size() - 8), std::string(comm::kErrorClear));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"InisializeErrorList() entry."));
  // After the clear, a refresh shows only the error the printer still reports.
  EXPECT_EQ(page.Send(ui::wm::Activate), TRUE);
  EXPECT_EQ(page.Errors(), (std::vector<std::u16string>{u"重送を検知しました。"}));

  // The revision list is rebuilt at each refresh, in the plug-in's line form.
  const auto rev = page.Lines(kRevisionListId);
  ASSERT_EQ(rev.size(), 6u);
  // The model field is padded with spaces in the line form.
  EXPECT_EQ(rev[0], u"型番：KorvaDelin                      ");
  EXPECT_EQ(rev[2], u"製造年月：2025/04/01");
}

TEST(StatusPage, IllustrationsAreOnlyEverHidden) {
  Plugin p;
  StatusPageOf page(Queued(p));
  for (int id : {kPaperLoadBitmap, kPaperStackBitmap, kPrinterPathBitmap, kOutputTrayBitmap}) {
    EXPECT_FALSE(page.Shown(id)) << id << ": the template starts it hidden";
    page.hb.ShowWindow(page.hb.GetDlgItem(page.hwnd, id), ui::kSwShow);
  }
  p.sockets.reply = Reply({16, 18});  // byte 163: bit 0 (paper out) and bit 2 (path)
  // The update hides the two illustrations whose errors are absent and leaves the other two as the
  // test set them. The page never shows an illustration itself.
  page.hb.Advance(10000);
  EXPECT_TRUE(page.Shown(kPaperLoadBitmap));
  EXPECT_FALSE(page.Shown(kPaperStackBitmap));
  EXPECT_TRUE(page.Shown(kPrinterPathBitmap));
  EXPECT_FALSE(page.Shown(kOutputTrayBitmap));
  page.Send(ui::wm::Command, kClearButtonId);
  for (int id : {kPaperLoadBitmap, kPaperStackBitmap, kPrinterPathBitmap, kOutputTrayBitmap})
    EXPECT_FALSE(page.Shown(id)) << id;
}

TEST(StatusPage, PollsWhileThePrinterIsOffThenStops) {
  Plugin p;
  p.sockets.fail_connect = true;
  StatusPageOf page(Queued(p));
  page.hb.Advance(30000);
  // While connecting fails the timer keeps polling every 10 s: three ticks in 30 s, and both lists
  // stay empty.
  EXPECT_EQ(page.Ticks(), 3u);
  EXPECT_TRUE(page.Errors().empty());
  EXPECT_TRUE(page.Lines(kRevisionListId).empty());
  // A timer with another id is claimed but runs no poll; it still counts as one logged tick.
  EXPECT_EQ(page.Send(ui::wm::Timer, 3), TRUE);  // another timer: not a poll
  p.sockets.fail_connect = false;
  p.sockets.reply = Reply({});
  page.hb.Advance(10000);
  EXPECT_EQ(page.Lines(kRevisionListId).size(), 6u);
  page.hb.Advance(30000);
  // Five ticks: three failed polls, the manual timer 3 message and the poll that succeeded. The
  // last 30 s add none.
  EXPECT_EQ(page.Ticks(), 5u) << "no poll after the first valid block";
}

TEST(StatusPage, ClosingStopsTheTimer) {
  Plugin p;
  p.sockets.fail_connect = true;
  StatusPageOf page(Queued(p));
  page.hb.Advance(10000);
  EXPECT_TRUE(page.hb.DestroyWindow(page.hwnd));
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(203), u"WM_DESTROY."));
  page.hb.Advance(30000);
  // One tick before the page was destroyed, and none after.
  EXPECT_EQ(page.Ticks(), 1u);
}

TEST(StatusPage, MessagesAndCommands) {
  Plugin p;
  // No queue is registered, so no command may reach a socket here.
  StatusPageOf page(p);
  p.sockets.sent.clear();
  EXPECT_EQ(page.Send(ui::wm::Notify), FALSE);
  EXPECT_EQ(page.Send(ui::wm::MouseMove), FALSE);
  // A non-zero notification code in the high word makes this a notification, not a click, and the
  // page declines it.
  EXPECT_EQ(page.Send(ui::wm::Command, ui::MakeWParam(kClearButtonId, 1)), FALSE);  // a notification
  EXPECT_EQ(page.Send(ui::wm::Command, 1), TRUE);
  EXPECT_EQ(page.Send(ui::wm::Destroy), TRUE);
  EXPECT_TRUE(p.sockets.sent.empty());
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(207), u"WM_NOTIFY."));
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(206), u"WM_COMMAND."));
}

TEST(StatusPage, AThrowInsideThePageLeavesItAsUnhandled) {
  Plugin p;
  StatusPageOf page(p);
  const ui::DialogRef ref(page.hb, page.hwnd);
  // The injected fault throws inside the page code, which RunPageCode turns into FALSE with
  // handled cleared.
  p.faults.ThrowAt(1);
  bool handled = true;
  EXPECT_EQ(RunPageCode(p.m(), &StatusPage, ref, ui::wm::Timer, kStatusTimer, 0, handled), FALSE);
  EXPECT_FALSE(handled);
  bool reported = false;
  for (const auto& e : p.log.events)
    reported |= e.id == comm::DIAG_EXCEPTION && e.data.rfind("File=pages.cpp: Line=", 0) == 0;
  EXPECT_TRUE(reported);
  handled = true;  // the next message is the page's as before
  EXPECT_EQ(RunPageCode(p.m(), &StatusPage, ref, ui::wm::Destroy, 0, 0, handled), TRUE);
  EXPECT_TRUE(handled);
}

TEST(StatusPage, TheLanguageIsReadOnEveryMessage) {
  const struct {
    uint16_t user, system;
    std::u16string line;
  } cases[] = {{0x0404, 0x0411, u"无纸"}, {0x0804, 0, u"无纸"}, {0, 0x0411, u"用紙がセットされていません。"},
               {0x0407, 0x0411, u"Paper is not loaded."}};
  for (const auto& c : cases) {
    Plugin p;
    p.sockets.reply = Reply({16});
    StatusPageOf page(Queued(p));
    // The languages change after the page was created, yet the next poll follows them. A zero user
    // language falls back to the system one.
    p.language.user = c.user;
    p.language.system = c.system;
    page.hb.Advance(10000);
    ASSERT_EQ(page.Errors().size(), 1u) << std::hex << c.user;
    EXPECT_EQ(page.Errors()[0], c.line) << std::hex << c.user;
  }
}

// The hidden labels before the two lists are what a screen reader names them by: they
// speak the user's language (the template carries the English ones).
TEST(StatusPage, TheListsAreNamedInTheUsersLanguage) {
  const struct {
    uint16_t user;
    std::u16string errors, revision;
  } cases[] = {{0x0411, u"エラー情報", u"リビジョン情報"},
               {0x0804, u"错误信息", u"版本信息"},
               {0x0409, u"Errors", u"Revision"},
               {0x0407, u"Errors", u"Revision"}};
  for (const auto& c : cases) {
    Plugin p;
    p.language.user = c.user;
    StatusPageOf page(p);
    const auto text = [&](int id) { return page.hb.GetWindowText(page.hb.GetDlgItem(page.hwnd, id)); };
    EXPECT_EQ(text(kErrorListLabelId), c.errors) << std::hex << c.user;
    EXPECT_EQ(text(kRevisionListLabelId), c.revision) << std::hex << c.user;
    // The labels exist only to be read by name and stay hidden.
    EXPECT_FALSE(page.Shown(kErrorListLabelId));
    EXPECT_FALSE(page.Shown(kRevisionListLabelId));
  }
}

const char16_t kUninstall[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Key {A} has no Version and {B} has another name, so both are skipped. {C} matches without regard
// to case and is taken before {D}. 0x0201000C reads as top byte 2, next byte 1 and low word 12,
// which gives "Version 2.1.12".
TEST(VersionLookup, FindsTheEntryByDisplayNameIgnoringCase) {
  platform::testing::FakeRegistry r;
  const std::u16string root = kUninstall;
  r.SetString(root + u"\\{A}", u"DisplayName", u"KorvaDelin");  // no Version: skipped
  r.SetDword(root + u"\\{B}", u"Version", 0x01020003);
  r.SetString(root + u"\\{B}", u"DisplayName", u"Other");
  r.SetDword(root + u"\\{C}", u"Version", 0x0201000C);
  r.SetString(root + u"\\{C}", u"DisplayName", u"KORVADELIN");
  r.SetDword(root + u"\\{D}", u"Version", 0x09090009);
  r.SetString(root + u"\\{D}", u"DisplayName", u"KorvaDelin");
  char16_t out[260];
  ASSERT_TRUE(LookupInstalledVersion(r, out));
  EXPECT_EQ(std::u16string(out), u"Version 2.1.12");
  EXPECT_EQ(r.open_keys, 0);  // every key closed again
}

TEST(VersionLookup, NothingFound) {
  platform::testing::FakeRegistry r;
  // The output starts non-empty to show that a failed lookup clears it.
  char16_t out[260] = u"stale";
  EXPECT_FALSE(LookupInstalledVersion(r, out));
  EXPECT_EQ(out[0], 0);
  r.SetString(std::u16string(kUninstall) + u"\\{A}", u"DisplayName", u"KorvaDelin");
  // A matching name without a Version value is still no match.
  EXPECT_FALSE(LookupInstalledVersion(r, out));
}

TEST(VersionPage, ShowsTheVersionAndRepaints) {
  Plugin p;
  p.registry.SetDword(std::u16string(kUninstall) + u"\\KD", u"Version", 0x02000001);
  p.registry.SetString(std::u16string(kUninstall) + u"\\KD", u"DisplayName", u"korvadelin");
  Page page(p, kVersionTemplate, &VersionPage);
  ASSERT_NE(page.hwnd, 0u) << "template 7001 is in the plug-in's resources";
  const ui::Control text = ui::DialogRef(page.hb, page.hwnd).Item(kVersionTextId);
  // 0x02000001 reads as 2.0.1 by the same split.
  EXPECT_EQ(text.Text(), u"Version 2.0.1");
  // A notification gets answer 0 and asks for one repaint of the page that also erases the
  // background.
  EXPECT_EQ(page.Send(ui::wm::Notify), 0);
  EXPECT_EQ(page.hb.repaints, (std::vector<std::pair<ui::Hwnd, bool>>{{page.hwnd, true}}));
  EXPECT_EQ(page.Send(ui::wm::InitDialog), 0);

  Plugin q;  // nothing installed: the template's text stays
  Page empty(q, kVersionTemplate, &VersionPage);
  EXPECT_EQ(ui::DialogRef(empty.hb, empty.hwnd).Item(kVersionTextId).Text(), u"Version 2.0.0");
}

// The sheet callback of the core UI, recording the pages added.
std::vector<PropSheetPageV4> g_added;
// Records a copy of each page added and answers 100 plus the count, so the second add answers 102.
LONG_PTR CALLBACK AddPage(HANDLE, UINT fn, LPARAM l1, LPARAM) {
  if (fn != CPSFUNC_ADD_PROPSHEETPAGEW) return 0;
  g_added.push_back(*reinterpret_cast<PropSheetPageV4*>(l1));
  return 100 + static_cast<LONG_PTR>(g_added.size());
}

TEST(Sheets, TheDeviceSheetAddsTheStatusAndVersionPages) {
  Plugin p;
  g_added.clear();
  PROPSHEETUI_INFO info{};
  info.Version = 0x0100;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.pfnComPropSheet = AddPage;
  ASSERT_EQ(hrOEMDevicePropertySheets(p.m(), &info, 0), S_OK);
  ASSERT_EQ(g_added.size(), 2u);
  EXPECT_EQ(g_added[0].page.dwSize, sizeof(PropSheetPageV4));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_added[0].page.pszTemplate), 105u);
  EXPECT_EQ(g_added[0].page.pfnDlgProc, StatusPageProc);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_added[1].page.pszTemplate), 7001u);
  EXPECT_EQ(g_added[1].page.pfnDlgProc, VersionPageProc);
  EXPECT_EQ(g_added[1].page.hInstance, static_cast<HINSTANCE>(const_cast<void*>(p.m().instance)));
  EXPECT_EQ(info.Result, 102u);  // the second add's answer

  PROPSHEETUI_INFO_HEADER header{};
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  ASSERT_EQ(hrOEMDevicePropertySheets(p.m(), &info, reinterpret_cast<LPARAM>(&header)), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(header.pTitle)), u"OEM UI Page");
  EXPECT_EQ(info.Result, 1u);
  // A set-result request copies the given Result into info.Result.
  SETRESULT_INFO result{};
  result.Result = 77;
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  hrOEMDevicePropertySheets(p.m(), &info, reinterpret_cast<LPARAM>(&result));
  EXPECT_EQ(info.Result, 77u);
  info.Reason = PROPSHEETUI_REASON_GET_ICON;
  hrOEMDevicePropertySheets(p.m(), &info, 0);
  EXPECT_EQ(info.Result, 0u);
  // An unsupported structure version fails with E_FAIL and sets ERROR_INVALID_PARAMETER as the
  // last error.
  info.Version = 0x0200;
  SetLastError(0);
  EXPECT_EQ(hrOEMDevicePropertySheets(p.m(), &info, 0), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"hrOEMDevicePropertySheets() entry (0)"));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"hrOEMDevicePropertySheets() entry (4)"));
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"hrOEMDevicePropertySheets() ERROR_INVALID_PARAMETER."));
}

TEST(Sheets, TheDocumentSheetAddsNoPage) {
  Plugin p;
  g_added.clear();
  PROPSHEETUI_INFO info{};
  info.Version = 0x0100;
  info.pfnComPropSheet = AddPage;
  // The document sheet answers init, icon and an unknown reason 9 with Result 0, overwriting the
  // 55 set before each call.
  for (int reason : {int{PROPSHEETUI_REASON_INIT}, int{PROPSHEETUI_REASON_GET_ICON}, 9}) {
    info.Reason = static_cast<WORD>(reason);
    info.Result = 55;
    ASSERT_EQ(hrOEMDocumentPropertySheets(p.m(), &info, 0, nullptr), S_OK);
    EXPECT_EQ(info.Result, 0u) << reason;
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  hrOEMDocumentPropertySheets(p.m(), &info, 0, nullptr);
  // Destroy is the one reason that answers 1.
  EXPECT_EQ(info.Result, 1u);
  EXPECT_TRUE(g_added.empty());
  EXPECT_TRUE(p.Logged(comm::DIAG_LEAVE, u"hrOEMDocumentPropertySheets leave."));
  info.Version = 1;
  EXPECT_EQ(hrOEMDocumentPropertySheets(p.m(), &info, 0, nullptr), E_FAIL);
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"hrOEMDocumentPropertySheets() ERROR_INVALID_PARAMETER."));
  // A null info block fails without dereferencing it.
  EXPECT_EQ(hrOEMDocumentPropertySheets(p.m(), nullptr, 0, nullptr), E_FAIL);
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"hrOEMDocumentPropertySheets() entry (0)"));
}

}  // namespace
}  // namespace zev::oemui
