// The document and printer items: both phases, the texts and types they carry, the heap
// they come from, and the callbacks that move them into the settings, the files and the
// private devmode.
#include "items.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace zev::oemui {
namespace {

using testing::Plugin;

std::u16string Str(const WCHAR* s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"<none>"; }

// One item page as the core UI holds it: the parameter block, its items and its heap.
struct Page {
  // Points the parameter block at the fixture's arena as the OEM heap and at this page's own
  // private and public devmodes. The copy count starts at 5 so that a test can tell whether apply
  // set it to 1 or left it alone.
  explicit Page(Plugin& p, DWORD mode) : plugin(p), mode(mode) {
    param.cbSize = sizeof param;
    param.hOEMHeap = &plugin.arena;
    param.pOEMDM = &dm;
    param.pPublicDM = &pub;
    pub.dmCopies = 5;
  }
  // First phase: the item pointer is still null, so the plug-in only reports in cOEMOptItems how
  // many items it wants.
  HRESULT Request() { return hrOEMPropertyPage(plugin.m(), mode, &param); }
  // Second phase: it sizes the array from the count left by Request and passes it back through the
  // same entry point, so it must run after Request. Otherwise the count is still 0 and the array
  // is empty.
  HRESULT Fill() {
    items.assign(param.cOEMOptItems, OPTITEM{});
    // Every byte starts as 0xCD, so any field the plug-in leaves unset keeps a non-zero pattern.
    // Checks that expect zero or null, such as those on item 10, therefore prove the plug-in wrote
    // that field.
    std::memset(items.data(), 0xCD, items.size() * sizeof(OPTITEM));  // the core's garbage
    param.pOEMOptItems = items.data();
    return hrOEMPropertyPage(plugin.m(), mode, &param);
  }
  // Calls the callback pointer that the plug-in stored in the parameter block during Fill, handing
  // it the whole item array, so it is only usable after Fill.
  LONG Call(WORD reason) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = reason;
    cb.pOptItem = items.data();
    cb.cOptItem = static_cast<WORD>(items.size());
    return param.OEMCUIPCallback(&cb, &param);
  }
  // Collects the option texts from item i's OPTTYPE, which must not be null; items 2 and 10 of the
  // document page have no type.
  std::vector<std::u16string> Choices(int i) const {
    std::vector<std::u16string> out;
    for (WORD k = 0; k < items[i].pOptType->Count; ++k) out.push_back(Str(items[i].pOptType->pOptParam[k].pData));
    return out;
  }
  // Clears kEditChars WCHARs of the item's edit buffer and then copies the text without its
  // terminator. The earlier clearing ends the string, which works only while the text is shorter
  // than kEditChars.
  void Type(int i, const char16_t* text) {
    std::memset(items[i].pSel, 0, kEditChars * sizeof(WCHAR));
    std::memcpy(items[i].pSel, text, std::char_traits<char16_t>::length(text) * sizeof(char16_t));
  }

  Plugin& plugin;
  DWORD mode;
  OEMCUIPPARAM param{};
  // The private devmode that param.pOEMDM points at; apply writes the paper index and the voice
  // guidance value into it.
  OEMDEV dm{};
  DEVMODEW pub{};
  std::vector<OPTITEM> items;
};

// Base-file texts with one and two paper records; the paper count decides whether apply copies the
// speed item into record 0.
const std::string kOnePaper = "[PaperList]\nPaperCount=1\n[Paper-000]\nPaperName=標準用紙\n";
const std::string kTwoPapers =
    "[PaperList]\nPaperCount=2\n[Paper-000]\nPaperName=標準用紙\n[Paper-001]\nPaperName=厚紙\n";
// Uses the same one-decimal form as the stored profile text, so a double can be compared with what
// was written: -5.0 gives "-5.0" and 0.0 gives "0.0".
std::u16string FixedTextForTest(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return platform::Utf8ToUtf16(buf);
}

TEST(DocumentPage, RequestsElevenAndFillsTenInJapanese) {
  Plugin p;
  p.Base(kTwoPapers);
  // Values chosen to test display: X axis -10.0 needs the full edit buffer, Y origin 2.25 comes
  // out of "%.1f" as "2.2", and DiffSpeed 9 is above step 6, the highest of the seven choices.
  p.Setting("[Setting]\nImageAdjustmentXAxis=-10.0\nImageAdjustmentOrgY=2.25\n[Paper-000]\nDiffSpeed=9\n");
  Page page(p, OEMCUIP_DOCPROP);
  ASSERT_EQ(page.Request(), S_OK);
  EXPECT_EQ(page.param.cOEMOptItems, 11u);
  ASSERT_EQ(page.Fill(), S_OK);
  const auto& it = page.items;
  EXPECT_EQ(Str(it[0].pName), u"画像変換");
  EXPECT_EQ(page.Choices(0), (std::vector<std::u16string>{u"OFF", u"ON"}));
  EXPECT_EQ(it[0].Sel, 1);
  EXPECT_EQ(Str(it[1].pName), u"立体最適化");
  EXPECT_EQ(Str(it[2].pName), u"位置補正");
  EXPECT_EQ(it[2].pOptType, nullptr);
  EXPECT_EQ(Str(it[3].pName), u"原点(X座標) 範囲：-5.0～5.0mm");
  EXPECT_EQ(Str(it[6].pName), u"Y軸位置調整(左端) 範囲：0.0～10.0mm");
  EXPECT_EQ(it[3].pOptType->Type, TVOT_EDITBOX);
  EXPECT_EQ(it[3].pOptType->pOptParam[1].IconID, 6u);
  EXPECT_EQ(Str(it[5].pSel), u"-10.0");  // five characters and the terminator fit
  EXPECT_EQ(Str(it[4].pSel), u"2.2");    // one decimal, as "%.1f" rounds
  EXPECT_EQ(page.Choices(8), (std::vector<std::u16string>{u"標準用紙", u"厚紙"}));
  EXPECT_EQ(Str(it[9].pName), u"印刷速度");
  EXPECT_EQ(page.Choices(9)[0], u"0(遅い)");
  EXPECT_EQ(page.Choices(9)[6], u"6(速い)");
  EXPECT_EQ(it[9].Sel, 6);  // 9 is shown as step 6 ...
  EXPECT_EQ(p.s().Paper[0].DiffSpeed, 6);  // ... and stored back
  EXPECT_TRUE(p.Logged(comm::DIAG_ITEM_LABEL, u"CompName (印刷速度)"));
  // The ten filled items share one header: cbSize set, only OPTIF_COLLAPSE in Flags, and no
  // binding to a public devmode field.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(it[i].cbSize, sizeof(OPTITEM)) << i;
    EXPECT_EQ(it[i].Flags, static_cast<DWORD>(OPTIF_COLLAPSE)) << i;
    EXPECT_EQ(it[i].DMPubID, DMPUB_NONE) << i;
  }
  // The eleventh item keeps only its size.
  EXPECT_EQ(it[10].cbSize, sizeof(OPTITEM));
  EXPECT_EQ(it[10].pName, nullptr);
  EXPECT_EQ(it[10].pOptType, nullptr);
  EXPECT_EQ(it[10].Sel, 0);
  // Every name, buffer and type lives in the heap handed in.
  for (int i = 0; i < 10; ++i) {
    // Freeing the arena must release every label and type, so none may come from another
    // allocator.
    EXPECT_TRUE(p.arena.Owns(it[i].pName)) << i;
    if (it[i].pOptType) {
      EXPECT_TRUE(p.arena.Owns(it[i].pOptType)) << i;
      EXPECT_TRUE(p.arena.Owns(it[i].pOptType->pOptParam)) << i;
    }
  }
  EXPECT_TRUE(p.arena.Owns(it[3].pSel));
  // 12 bytes is six UTF-16 units, the room the check on item 5 relies on.
  EXPECT_EQ(p.arena.BlockSize(it[3].pSel), 12u);
}

// Both Chinese ids expect the same texts, and the last two ids both expect the English ones.
TEST(DocumentPage, LabelsInChineseAndEnglish) {
  const struct {
    uint16_t lang;
    std::u16string conversion, origin, speed0;
  } cases[] = {
      {0x0804, u"图像调节", u"打印机原点X轴范围调整: -5.0～5.0mm", u"0(慢)"},
      {0x0404, u"图像调节", u"打印机原点X轴范围调整: -5.0～5.0mm", u"0(慢)"},
      {0x0409, u"Image correction", u"X-axis print origin adjustment: -5.0–5.0mm", u"0(Slow)"},
      {0x0412, u"Image correction", u"X-axis print origin adjustment: -5.0–5.0mm", u"0(Slow)"},
  };
  for (const auto& c : cases) {
    Plugin p;
    p.language.user = c.lang;
    Page page(p, OEMCUIP_DOCPROP);
    ASSERT_EQ(page.Request(), S_OK);
    ASSERT_EQ(page.Fill(), S_OK);
    EXPECT_EQ(Str(page.items[0].pName), c.conversion) << std::hex << c.lang;
    EXPECT_EQ(Str(page.items[3].pName), c.origin) << std::hex << c.lang;
    EXPECT_EQ(page.Choices(9)[0], c.speed0) << std::hex << c.lang;
  }
}

// With ALLUSERSPROFILE gone the settings cannot be read, and the first phase fails and reports
// zero items.
TEST(DocumentPage, SettingsThatCannotBeReadGiveNoItems) {
  Plugin p;
  p.system.env.erase(u"ALLUSERSPROFILE");
  Page page(p, OEMCUIP_DOCPROP);
  EXPECT_EQ(page.Request(), E_INVALIDARG);
  EXPECT_EQ(page.param.cOEMOptItems, 0u);
  // Forcing the count to 11 makes Fill pass a real array, which shows that the second phase
  // refuses too instead of filling from empty settings.
  page.param.cOEMOptItems = 11;
  EXPECT_EQ(page.Fill(), E_INVALIDARG);
}

TEST(DocumentPage, ATypeThatCannotBeAllocatedStopsTheFill) {
  Plugin p;
  Page page(p, OEMCUIP_DOCPROP);
  ASSERT_EQ(page.Request(), S_OK);
  p.arena.fail_after = 3;  // item 0's label (allocated, shrunk) and its OPTTYPE; then no more
  // Fill stops with E_OUTOFMEMORY at the first failed allocation, the OPTPARAM array, instead of
  // skipping that item.
  EXPECT_EQ(page.Fill(), E_OUTOFMEMORY);
  EXPECT_TRUE(p.LoggedAnywhere(u"CreateOptType() failed to allocate memory for OPTPARAMs!"));
  EXPECT_EQ(p.arena.live_blocks(), 1u);  // the label; the type went back
}

TEST(DocumentPage, ApplyStoresParsesAndWrites) {
  // Item 3 is the X origin, range -5.0 to 5.0 mm. "-5" is in range and stored as -5.0, while "7.5"
  // lies outside and is stored as 0.0. With one paper, record 0 keeps the speed 3 it already had,
  // even though speed choice 6 is selected.
  const struct {
    const char* name;
    const std::string& base;
    const char16_t* typed;
    double stored;
    int paper_sel;
    LONG speed_sel;
    int record0_speed;  // DiffSpeed of paper record 0 after apply
  } cases[] = {
      {"one paper: the speed item is not copied", kOnePaper, u"-5", -5.0, 0, 6, 3},
      {"two papers: the speed item goes to record 0", kTwoPapers, u"7.5", 0.0, 1, 6, 6},
      {"text that is no number reads 0.0", kTwoPapers, u"x", 0.0, 0, 2, 2},
  };
  for (const auto& c : cases) {
    Plugin p;
    p.Base(c.base);
    // A stored 1.0 differs from every case's result, so each apply must overwrite it both in
    // memory and in the file.
    p.Setting("[Setting]\nImageAdjustmentOrgX=1.0\n");
    Page page(p, OEMCUIP_DOCPROP);
    ASSERT_EQ(page.Request(), S_OK);
    ASSERT_EQ(page.Fill(), S_OK);
    page.Type(3, c.typed);
    // Item 0 was filled with 1, so setting 0 here is a change that ImageConversion must reflect.
    page.items[0].Sel = 0;
    page.items[8].Sel = c.paper_sel;
    page.items[9].Sel = c.speed_sel;
    EXPECT_EQ(page.Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE) << c.name;
    EXPECT_EQ(p.s().ImageAdjustmentOrgX, c.stored) << c.name;
    EXPECT_EQ(p.Read(u"Setting", u"ImageAdjustmentOrgX"), FixedTextForTest(c.stored)) << c.name;
    EXPECT_EQ(p.s().ImageConversion, 0) << c.name;
    EXPECT_EQ(p.s().PaperNo, c.paper_sel) << c.name;
    EXPECT_EQ(p.s().Paper[0].DiffSpeed, c.record0_speed) << c.name;
    EXPECT_EQ(page.pub.dmCopies, 1) << c.name;  // the copy count is 1 whatever it was
    // The chosen paper index also goes into the private devmode, not only into the settings.
    EXPECT_EQ(page.dm.dmPaperNo, c.paper_sel) << c.name;
    EXPECT_TRUE(p.Logged(comm::DIAG_CALLBACK, u"OEMDocUICallBack() leave.")) << c.name;
  }
}

TEST(DocumentPage, ThreePapersNeverTakeASpeedFromTheReservedItem) {
  Plugin p;
  // Papers 1 and 2 have no names, but their records still exist and keep their own speed steps.
  p.Base("[PaperList]\nPaperCount=3\n");
  p.Setting("[Paper-001]\nDiffSpeed=5\n");
  Page page(p, OEMCUIP_DOCPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  // Apply copies speed step 4 into record 0 only.
  page.items[9].Sel = 4;
  EXPECT_EQ(page.Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
  EXPECT_EQ(p.s().Paper[0].DiffSpeed, 4);
  // The eleventh item is never filled, so using it for record 1 would have reset that record to
  // step 0.
  EXPECT_EQ(p.s().Paper[1].DiffSpeed, 5);  // kept, not step 0
  EXPECT_EQ(p.Read(u"Paper-001", u"DiffSpeed"), u"5");
}

TEST(DocumentPage, ActivateAndLeaveWithThreeOrMorePapersTouchOnlyTheSpeedItem) {
  for (int papers : {3, 7}) {
    Plugin p;
    p.Base("[PaperList]\nPaperCount=" + std::to_string(papers) + "\n");
    p.Setting("[Paper-000]\nDiffSpeed=2\n[Paper-001]\nDiffSpeed=5\n[Paper-002]\nDiffSpeed=4\n");
    Page page(p, OEMCUIP_DOCPROP);
    ASSERT_EQ(page.Request(), S_OK);
    ASSERT_EQ(page.Fill(), S_OK);
    ASSERT_EQ(page.items.size(), 11u);
    // Right after Fill the items already mirror the settings, so the first activation reports no
    // change.
    EXPECT_EQ(page.Call(CPSUICB_REASON_SETACTIVE), CPSUICB_ACTION_NONE) << papers;
    // Activate: record 0 into the speed item; the reserved last item stays as it was.
    p.s().Paper[0].DiffSpeed = 6;
    // Record 1 changes too, yet activation must leave the reserved item 10 untouched.
    p.s().Paper[1].DiffSpeed = 1;
    EXPECT_EQ(page.Call(CPSUICB_REASON_SETACTIVE), CPSUICB_ACTION_OPTIF_CHANGED) << papers;
    EXPECT_EQ(page.items[9].Sel, 6) << papers;
    EXPECT_TRUE(page.items[9].Flags & OPTIF_CHANGED) << papers;
    EXPECT_EQ(page.items[10].Sel, 0) << papers;
    EXPECT_EQ(page.items[10].Flags, 0u) << papers;
    EXPECT_EQ(page.items[10].pOptType, nullptr) << papers;
    // Leave: the speed item into record 0 only; records 1 and on keep their steps.
    const int before = p.profiles.writes;
    page.items[9].Sel = 3;
    EXPECT_EQ(page.Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE) << papers;
    // Leaving with a changed speed writes the files, and records 1 and 2 are written with their
    // in-memory steps: record 1 gets the 1 set directly above it.
    EXPECT_GT(p.profiles.writes, before) << papers;
    EXPECT_EQ(p.s().Paper[0].DiffSpeed, 3) << papers;
    EXPECT_EQ(p.s().Paper[1].DiffSpeed, 1) << papers;
    EXPECT_EQ(p.s().Paper[2].DiffSpeed, 4) << papers;
    EXPECT_EQ(p.Read(u"Paper-000", u"DiffSpeed"), u"3") << papers;
    EXPECT_EQ(p.Read(u"Paper-001", u"DiffSpeed"), u"1") << papers;
    EXPECT_EQ(p.Read(u"Paper-002", u"DiffSpeed"), u"4") << papers;
    // Nothing differs now: leaving again writes nothing.
    const int after = p.profiles.writes;
    EXPECT_EQ(page.Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE) << papers;
    EXPECT_EQ(p.profiles.writes, after) << papers;
  }
}

TEST(DocumentPage, ApplyFailureKeepsTheValuesAndTheCopyCount) {
  Plugin p;
  p.Base(kTwoPapers);
  Page page(p, OEMCUIP_DOCPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  page.items[8].Sel = 1;
  // The next profile write fails, so the first write of the apply is the one that fails.
  p.profiles.fail_write = p.profiles.writes + 1;
  EXPECT_EQ(page.Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
  // The in-memory paper choice already holds, but the failure stops the callback before the copy
  // count is reset and before the leave message is logged.
  EXPECT_EQ(p.s().PaperNo, 1);
  EXPECT_EQ(page.pub.dmCopies, 5);
  EXPECT_TRUE(p.Logged(comm::DIAG_ERROR, u"CPSUICB_REASON_APPLYNOW error."));
  EXPECT_FALSE(p.Logged(comm::DIAG_CALLBACK, u"OEMDocUICallBack() leave."));
}

TEST(DocumentPage, ActivatePushesTheSettingsIntoTheItems) {
  Plugin p;
  p.Base(kTwoPapers);
  Page page(p, OEMCUIP_DOCPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  // Fill left items and settings equal, so there is nothing to push yet.
  EXPECT_EQ(page.Call(CPSUICB_REASON_SETACTIVE), CPSUICB_ACTION_NONE);  // nothing differs
  p.s().ImageAdjustmentXAxis = -10.0;
  p.s().PaperNo = 1;
  EXPECT_EQ(page.Call(CPSUICB_REASON_SETACTIVE), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(Str(page.items[5].pSel), u"-10.0");
  EXPECT_EQ(page.items[8].Sel, 1);
  EXPECT_TRUE(page.items[5].Flags & OPTIF_CHANGED);
  EXPECT_TRUE(page.items[8].Flags & OPTIF_CHANGED);
  // Only items whose value differs get OPTIF_CHANGED; item 0 still matches its setting.
  EXPECT_FALSE(page.items[0].Flags & OPTIF_CHANGED);
}

TEST(DocumentPage, LeavingWritesOnlyWhenSomethingChanged) {
  Plugin p;
  p.Base(kTwoPapers);
  Page page(p, OEMCUIP_DOCPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  const int before = p.profiles.writes;
  EXPECT_EQ(page.Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
  EXPECT_EQ(p.profiles.writes, before);
  page.Type(7, u"12");  // above 10: 0.0, which equals the stored value
  EXPECT_EQ(page.Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
  // No write happens because the parsed value compares equal to the stored one, not because
  // nothing was typed.
  EXPECT_EQ(p.profiles.writes, before);
  page.Type(7, u"3.5");
  EXPECT_EQ(page.Call(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
  EXPECT_GT(p.profiles.writes, before);
  EXPECT_EQ(p.Read(u"Setting", u"ImageAdjustmentYAxisRight"), u"3.5");
  // The document page answers both a selection change and an unknown reason 9 with no action.
  EXPECT_EQ(page.Call(CPSUICB_REASON_SEL_CHANGED), CPSUICB_ACTION_NONE);
  EXPECT_EQ(page.Call(9), CPSUICB_ACTION_NONE);
}

// The printer page wants six items. The voice item offers four levels and starts at 1, the paper
// item lists the two papers of the base file, and the speed item has seven steps.
TEST(PrinterPage, ItemsInEachLanguage) {
  const struct {
    uint16_t lang;
    std::vector<std::u16string> voice;
    std::u16string heading;
  } cases[] = {
      {0x0411, {u"OFF", u"小", u"中", u"高"}, u"簡易設定"},
      {0x0C04, {u"静音", u"小", u"中", u"大"}, u"简单设置"},
      {0x0407, {u"OFF", u"low", u"middle", u"High"}, u"Simple setting"},
  };
  for (const auto& c : cases) {
    Plugin p;
    p.language.user = c.lang;
    p.Base(kTwoPapers);
    Page page(p, OEMCUIP_PRNPROP);
    ASSERT_EQ(page.Request(), S_OK);
    EXPECT_EQ(page.param.cOEMOptItems, 6u);
    ASSERT_EQ(page.Fill(), S_OK);
    EXPECT_EQ(Str(page.items[0].pName), c.heading);
    EXPECT_EQ(page.Choices(2), c.voice);
    EXPECT_EQ(page.items[2].Sel, 1);
    EXPECT_EQ(page.items[4].pOptType->Count, 2);
    EXPECT_EQ(page.items[5].pOptType->Count, 7);
    EXPECT_TRUE(p.Logged(comm::DIAG_UI_ENTRY, u"Set Item 5."));
  }
}

TEST(PrinterPage, SelectingAnotherPaper) {
  Plugin p;
  p.Base(kTwoPapers);
  Page page(p, OEMCUIP_PRNPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  // Nothing has been selected yet, so the callback reports no change.
  EXPECT_EQ(page.Call(CPSUICB_REASON_SEL_CHANGED), CPSUICB_ACTION_NONE);
  page.items[4].Sel = 1;
  // Choosing paper 1 updates PaperNo at once, without an apply, and marks items as changed.
  EXPECT_EQ(page.Call(CPSUICB_REASON_SEL_CHANGED), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(p.s().PaperNo, 1);
  // The same selection again differs from nothing, so no change is reported.
  EXPECT_EQ(page.Call(CPSUICB_REASON_SEL_CHANGED), CPSUICB_ACTION_NONE);
  EXPECT_EQ(p.log.Texts(comm::DIAG_CALLBACK_2).back(), u"CPSUICB_REASON_SEL_CHANGED success.");
}

TEST(PrinterPage, ApplyWritesThenSendsOnePrintModeBlock) {
  Plugin p;
  p.Base(kTwoPapers);
  Page page(p, OEMCUIP_PRNPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  // Registers a network queue with a host name, so the printer discovery that runs before the send
  // can find a target.
  p.spooler.AddQueue(u"KorvaDelin", u"IP_10.0.0.5");
  p.spooler.SetHostName(u"IP_10.0.0.5", u"10.0.0.5");
  page.items[2].Sel = 3;
  page.items[5].Sel = 0;
  EXPECT_EQ(page.Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_ITEMS_APPLIED);
  EXPECT_EQ(p.Read(u"Setting", u"VoiceGuidance"), u"3");
  // Speed choice 0 is written as step "0" for record 0.
  EXPECT_EQ(p.Read(u"Paper-000", u"DiffSpeed"), u"0");
  EXPECT_EQ(page.dm.dmVoiceGuidance, 3);
  ASSERT_EQ(p.sockets.sent.size(), 525u);
  // The voice choice 3 travels in the block as the byte at offset 21.
  EXPECT_EQ(static_cast<uint8_t>(p.sockets.sent[21]), 3);
  EXPECT_TRUE(p.Logged(comm::DIAG_CALLBACK_2, u"CPSUICB_REASON_APPLYNOW success."));

  // A failed write sends nothing.
  p.sockets.sent.clear();
  // The write fails before any send, so a failed apply leaves the socket untouched and reports no
  // action.
  p.profiles.fail_write = p.profiles.writes + 1;
  EXPECT_EQ(page.Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
  EXPECT_TRUE(p.sockets.sent.empty());
}

// There is no queue, so discovery finds no printer, and apply still reports the items as applied.
TEST(PrinterPage, ApplyWithoutAPrinterStillApplies) {
  Plugin p;
  Page page(p, OEMCUIP_PRNPROP);
  ASSERT_EQ(page.Request(), S_OK);
  ASSERT_EQ(page.Fill(), S_OK);
  p.s().wFlipHorizontal = 1;
  EXPECT_EQ(page.Call(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_ITEMS_APPLIED);
  EXPECT_EQ(p.s().wFlipHorizontal, 0);  // no flag in the base file
  EXPECT_TRUE(p.LoggedAnywhere(u"GetPrinterName() entry."));  // discovery before the send
}

}  // namespace
}  // namespace zev::oemui
