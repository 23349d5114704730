// The status and version pages on a page window held in memory, the printer status coming
// from scripted sockets; the installed-version lookup on a registry held in memory; the
// property-sheet hooks.
#include "pages.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "plugin_fixture.h"
#include "zev/comm/protocol.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

class MemoryPage final : public PageWindow {
 public:
  int ListCount(int id) override { return static_cast<int>(lists[id].size()); }
  void ListDelete(int id, int i) override { lists[id].erase(lists[id].begin() + i); }
  void ListAdd(int id, std::u16string_view t) override { lists[id].emplace_back(t); }
  void Show(int id, bool show) override { shown[id] = show; }
  void SetText(int id, std::u16string_view t) override { texts[id] = std::u16string(t); }
  void SetTimer(uintptr_t t, uint32_t ms) override { timers[t] = ms; }
  void KillTimer(uintptr_t t) override { timers.erase(t); }
  void Invalidate(bool erase) override { invalidated += erase ? 1 : 0; }

  std::map<int, std::vector<std::u16string>> lists;
  std::map<int, bool> shown;
  std::map<int, std::u16string> texts;
  std::map<uintptr_t, uint32_t> timers;
  int invalidated = 0;
};

// A status reply with the given error numbers set.
std::string Reply(std::initializer_list<int> errors) {
  std::string b(256, '\0');
  const std::string model = "KorvaDelin";
  b.replace(0, model.size(), model);
  b.replace(32, 5, "SN123");
  b.replace(64, 8, "20250401");
  for (int e : errors) b[161 + e / 8] = static_cast<char>(b[161 + e / 8] | (1 << (e % 8)));
  return b;
}

struct StatusPage {
  explicit StatusPage(Plugin& p) : p(p) {
    // A network queue, found when the page runs discovery.
    p.spooler.AddQueue(u"KorvaDelin", u"IP_10.0.0.5");
    p.spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  }
  INT_PTR Send(UINT msg, WPARAM wp = 0) { return StatusPageMessage(p.m(), w, msg, wp, 0); }
  const std::vector<std::u16string>& Errors() { return w.lists[kErrorListId]; }
  Plugin& p;
  MemoryPage w;
};

TEST(StatusPage, ErrorsStayUntilTheClearCommand) {
  Plugin p;
  StatusPage page(p);
  p.sockets.reply = Reply({16, 17});
  EXPECT_EQ(page.Send(WM_INITDIALOG), TRUE);  // asks before discovery: nothing yet
  EXPECT_TRUE(page.Errors().empty());
  EXPECT_EQ(page.w.timers[kStatusTimer], 10000u);
  EXPECT_EQ(page.Send(WM_TIMER, kStatusTimer), TRUE);
  EXPECT_EQ(page.Errors(), (std::vector<std::u16string>{u"用紙がセットされていません。", u"重送を検知しました。"}));
  EXPECT_FALSE(page.w.timers.count(kStatusTimer));  // a valid block stops the polling
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"Error Flag:2-0"));
  EXPECT_TRUE(p.Logged(comm::DIAG_DATA, u"Error Flag:2-1"));

  p.sockets.reply = Reply({17});  // error 16 cleared at the printer
  EXPECT_EQ(page.Send(WM_ACTIVATE), TRUE);
  EXPECT_EQ(page.Errors().size(), 2u);
  EXPECT_EQ(page.w.shown[kPaperLoadBitmap], false);

  EXPECT_EQ(page.Send(WM_COMMAND, 1023), TRUE);
  EXPECT_TRUE(page.Errors().empty());
  EXPECT_EQ(p.sockets.sent.substr(p.sockets.sent.size() - 8), std::string(comm::kErrorClear));
  EXPECT_TRUE(p.Logged(comm::DIAG_ENTRY, u"InisializeErrorList() entry."));
  for (int id : {kPaperLoadBitmap, kPaperStackBitmap, kPrinterPathBitmap, kOutputTrayBitmap})
    EXPECT_EQ(page.w.shown[id], false) << id;
  EXPECT_EQ(page.Send(WM_ACTIVATE), TRUE);
  EXPECT_EQ(page.Errors(), (std::vector<std::u16string>{u"重送を検知しました。"}));

  // The revision list is rebuilt at each refresh, in the plug-in's line form.
  const auto& rev = page.w.lists[kRevisionListId];
  ASSERT_EQ(rev.size(), 6u);
  EXPECT_EQ(rev[0], u"型番：KorvaDelin                      ");
  EXPECT_EQ(rev[2], u"製造年月：2025/04/01");
}

TEST(StatusPage, PollsWhileThePrinterIsOffThenStops) {
  Plugin p;
  StatusPage page(p);
  p.sockets.fail_connect = true;
  page.Send(WM_INITDIALOG);
  for (int i = 0; i < 3; ++i) {
    page.Send(WM_TIMER, kStatusTimer);
    EXPECT_TRUE(page.w.timers.count(kStatusTimer)) << i;
  }
  EXPECT_TRUE(page.Errors().empty());
  EXPECT_TRUE(page.w.lists[kRevisionListId].empty());
  page.Send(WM_TIMER, 3);  // another timer: not a poll
  p.sockets.fail_connect = false;
  p.sockets.reply = Reply({});
  page.Send(WM_TIMER, kStatusTimer);
  EXPECT_FALSE(page.w.timers.count(kStatusTimer));
  EXPECT_EQ(page.w.lists[kRevisionListId].size(), 6u);
  EXPECT_EQ(page.Send(WM_DESTROY), TRUE);
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(203), u"WM_DESTROY."));
}

TEST(StatusPage, MessagesAndCommands) {
  Plugin p;
  StatusPage page(p);
  EXPECT_EQ(page.Send(WM_NOTIFY), FALSE);
  EXPECT_EQ(page.Send(0x0200), FALSE);
  EXPECT_EQ(page.Send(WM_COMMAND, (1u << 16) | 1023), FALSE);  // a notification, not a click
  EXPECT_EQ(page.Send(WM_COMMAND, 1), TRUE);
  EXPECT_TRUE(p.sockets.sent.empty());
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(207), u"WM_NOTIFY."));
  EXPECT_TRUE(p.Logged(comm::DiagUiMessage(206), u"WM_COMMAND."));
}

TEST(StatusPage, TheLanguageIsReadOnEveryMessage) {
  const struct {
    uint16_t user, system;
    std::u16string line;
  } cases[] = {{0x0404, 0x0411, u"无纸"}, {0x0804, 0, u"无纸"}, {0, 0x0411, u"用紙がセットされていません。"},
               {0x0407, 0x0411, u"Paper is not loaded."}};
  for (const auto& c : cases) {
    Plugin p;
    StatusPage page(p);
    p.language.user = c.user;
    p.language.system = c.system;
    p.sockets.reply = Reply({16});
    page.Send(WM_INITDIALOG);
    page.Send(WM_TIMER, kStatusTimer);
    ASSERT_EQ(page.Errors().size(), 1u) << std::hex << c.user;
    EXPECT_EQ(page.Errors()[0], c.line) << std::hex << c.user;
  }
}

const char16_t kUninstall[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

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
  char16_t out[260] = u"stale";
  EXPECT_FALSE(LookupInstalledVersion(r, out));
  EXPECT_EQ(out[0], 0);
  r.SetString(std::u16string(kUninstall) + u"\\{A}", u"DisplayName", u"KorvaDelin");
  EXPECT_FALSE(LookupInstalledVersion(r, out));
}

TEST(VersionPage, ShowsTheVersionAndRepaints) {
  Plugin p;
  p.registry.SetDword(std::u16string(kUninstall) + u"\\KD", u"Version", 0x02000001);
  p.registry.SetString(std::u16string(kUninstall) + u"\\KD", u"DisplayName", u"korvadelin");
  MemoryPage w;
  w.texts[kVersionTextId] = u"Version 2.0.0";
  EXPECT_EQ(VersionPageMessage(p.m(), w, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(w.texts[kVersionTextId], u"Version 2.0.1");
  EXPECT_EQ(VersionPageMessage(p.m(), w, WM_NOTIFY, 0, 0), 0);
  EXPECT_EQ(w.invalidated, 1);

  Plugin q;  // nothing installed: the template's text stays
  MemoryPage v;
  v.texts[kVersionTextId] = u"Version 2.0.0";
  VersionPageMessage(q.m(), v, WM_INITDIALOG, 0, 0);
  EXPECT_EQ(v.texts[kVersionTextId], u"Version 2.0.0");
}

// The sheet callback of the core UI, recording the pages added.
std::vector<PropSheetPageV4> g_added;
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
  EXPECT_EQ(g_added[1].page.hInstance, reinterpret_cast<HINSTANCE>(0x1000));
  EXPECT_EQ(info.Result, 102u);  // the second add's answer

  PROPSHEETUI_INFO_HEADER header{};
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  ASSERT_EQ(hrOEMDevicePropertySheets(p.m(), &info, reinterpret_cast<LPARAM>(&header)), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(header.pTitle)), u"OEM UI Page");
  EXPECT_EQ(info.Result, 1u);
  SETRESULT_INFO result{};
  result.Result = 77;
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  hrOEMDevicePropertySheets(p.m(), &info, reinterpret_cast<LPARAM>(&result));
  EXPECT_EQ(info.Result, 77u);
  info.Reason = PROPSHEETUI_REASON_GET_ICON;
  hrOEMDevicePropertySheets(p.m(), &info, 0);
  EXPECT_EQ(info.Result, 0u);
  info.Version = 0x0200;
  SetLastError(0);
  EXPECT_EQ(hrOEMDevicePropertySheets(p.m(), &info, 0), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Sheets, TheDocumentSheetAddsNoPage) {
  Plugin p;
  g_added.clear();
  PROPSHEETUI_INFO info{};
  info.Version = 0x0100;
  info.pfnComPropSheet = AddPage;
  for (int reason : {int{PROPSHEETUI_REASON_INIT}, int{PROPSHEETUI_REASON_GET_ICON}, 9}) {
    info.Reason = static_cast<WORD>(reason);
    info.Result = 55;
    ASSERT_EQ(hrOEMDocumentPropertySheets(p.m(), &info, 0, nullptr), S_OK);
    EXPECT_EQ(info.Result, 0u) << reason;
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  hrOEMDocumentPropertySheets(p.m(), &info, 0, nullptr);
  EXPECT_EQ(info.Result, 1u);
  EXPECT_TRUE(g_added.empty());
  EXPECT_TRUE(p.Logged(comm::DIAG_LEAVE, u"hrOEMDocumentPropertySheets leave."));
  info.Version = 1;
  EXPECT_EQ(hrOEMDocumentPropertySheets(p.m(), &info, 0, nullptr), E_FAIL);
}

}  // namespace
}  // namespace zev::oemui
