// The scan in the dialog: which slots become rows, the records kept byte for byte behind the
// rows, and the network taken from a selected row.
#include "navi_fixture.h"

namespace zev::navi::testing {
namespace {

using comm::WifiNetworkRecord;

// A record with every field left at its default; in the AllEmpty case five of these give no rows
// at all.
WifiNetworkRecord Empty() { return WifiNetworkRecord{}; }

// One instantiation: the slots the scan answers with, the rows the list must show, and for each
// row the index of the slot whose record must sit at the same position behind it.
struct SlotCase {
  const char* name;
  std::vector<WifiNetworkRecord> slots;
  std::vector<std::string> rows;
  std::vector<size_t> kept;  // which slot each row's record is, in row order
};

class WifiList : public NaviFixture, public ::testing::WithParamInterface<SlotCase> {};

// The slots are set before Open because opening the dialog runs the first scan. Only the first
// rows.size() records are compared, so what lies behind the last row is not checked here.
TEST_P(WifiList, SlotsBecomeRowsAndRecords) {
  const SlotCase& c = GetParam();
  slots = c.slots;
  InstallLocalQueue();
  Open();
  std::vector<std::string> rows;
  for (const auto& r : Rows()) rows.push_back(U8(r));
  EXPECT_EQ(rows, c.rows);
  // Guards the loop below: kept needs exactly one slot index per expected row.
  ASSERT_EQ(c.kept.size(), c.rows.size());
  for (size_t i = 0; i < c.kept.size(); ++i)
    EXPECT_EQ(dialog->NetworkRecords()[i], c.slots[c.kept[i]]) << "record " << i;
  EXPECT_TRUE(Item(IDC_NETWORK_LIST).IsEnabled());
  EXPECT_TRUE(hb.message_boxes.empty()) << "a scan without networks is no failure";
}

// An SSID that fills all 32 bytes of its field, so no terminating zero follows it inside the slot.
std::string Name32(char c) { return std::string(32, c); }

// A row reads "SSID (kind) Lv:" followed by the level and the signal and "db". For example,
// Slot('2', "-80", '3', "Wep") gives "Wep (WEP) Lv:2-80db". A slot with an empty SSID or a zero
// level gets no row, and the rows after it close up.
INSTANTIATE_TEST_SUITE_P(
    Slots, WifiList,
    ::testing::Values(
        SlotCase{"AllEmpty", {Empty(), Empty(), Empty(), Empty(), Empty()}, {}, {}},
        SlotCase{"EmptySsidSkippedWithoutAGap",
                 {Slot('3', "-62", '2', ""), Slot('4', "-70", '2', "Second")},
                 {"Second (WPA/WPA2) Lv:4-70db"},
                 {1}},
        SlotCase{"ZeroLevelIsAnEmptySlot", {Slot('\0', "-62", '2', "Ghost"), Slot('2', "-80", '3', "Wep")},
                 {"Wep (WEP) Lv:2-80db"}, {1}},
        SlotCase{"UnknownSecurityKindHasNoSuffix",
                 {Slot('3', "-62", '\0', "ABC"), Slot('3', "-62", '7', "XYZ"), Slot('1', "-9", '4', "Corp")},
                 {"ABC Lv:3-62db", "XYZ Lv:3-62db", "Corp (Enterprise) Lv:1-9db"},
                 {0, 1, 2}},
        SlotCase{"OneCharacterSignal", {Slot('5', "7", '1', "Near")}, {"Near (Open) Lv:57db"}, {0}},
        SlotCase{"SsidOfAll32Bytes", {Slot('3', "-50", '2', Name32('N'))},
                 {Name32('N') + " (WPA/WPA2) Lv:3-50db"}, {0}},
        SlotCase{"DuplicatesAndOrderKept",
                 {Slot('1', "-90", '2', "Zed"), Slot('9', "-20", '2', "Abe"), Slot('5', "-50", '2', "Zed")},
                 {"Zed (WPA/WPA2) Lv:1-90db", "Abe (WPA/WPA2) Lv:9-20db", "Zed (WPA/WPA2) Lv:5-50db"},
                 {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WifiList, SelectingARowCopiesItsSlotAndShowsItsName) {
  // The first slot has an empty SSID and so gets no row, which leaves row 1 standing for slots[2].
  slots = {Slot('3', "-62", '2', ""), Slot('3', "-62", '2', "ABC"), Slot('4', "-7", '1', Name32('S'))};
  InstallLocalQueue();
  Open();
  PickNetwork(1, u"k");
  EXPECT_EQ(U8(Item(IDC_SSID).Text()), Name32('S')) << "32 characters, no terminator in the slot";
  EXPECT_EQ(dialog->SelectedNetwork(), slots[2]) << "byte for byte, the unread bytes included";
  EXPECT_FALSE(Item(IDC_ADMIN_MODE).IsEnabled());
  EXPECT_EQ(dialog->ref().FocusedId(), IDC_SECURITY_KEY);
}

// The rescan brings one slot where there were three. Record 0 is overwritten, record 1 still holds
// the first scan's "Two", so the records are overwritten in place but never cleared.
TEST_F(WifiList, RescanDeletesTheRowsAndKeepsLaterRecords) {
  slots = {Slot('3', "-62", '2', "One"), Slot('3', "-62", '2', "Two"), Slot('3', "-62", '2', "Three")};
  InstallLocalQueue();
  Open();
  slots = {Slot('5', "-50", '1', "New")};
  ASSERT_TRUE(hb.Click(hwnd(), IDC_RESCAN));
  ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"New (Open) Lv:5-50db"}));
  EXPECT_EQ(dialog->NetworkRecords()[0], slots[0]);
  EXPECT_EQ(dialog->NetworkRecords()[1], Slot('3', "-62", '2', "Two")) << "no row refers to it, it stays";
  // Two scan commands are expected, one sent when the dialog opens and one for the rescan.
  EXPECT_EQ(Received("TRIP \x1b w L"), (std::vector<std::string>{"TRIP \x1b w L", "TRIP \x1b w L"}));
  EXPECT_EQ(hb.wait_cursor_count(), 2) << "a wait cursor for each scan";
  EXPECT_FALSE(hb.wait_cursor());
}

// With the fixture's default answer the first scan gives two rows. A failing rescan must then
// empty the list and show the scan-failed text exactly once.
TEST_F(WifiList, AFailedScanLeavesTheListEmptyAndSaysSo) {
  InstallLocalQueue();
  Open();
  ASSERT_EQ(Rows().size(), 2u);
  answer_scan = false;
  ASSERT_TRUE(hb.Click(hwnd(), IDC_RESCAN));
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Item(IDC_NETWORK_LIST).IsEnabled()) << "its enabled state is not changed";
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_SCAN_FAILED)}));
  ASSERT_TRUE(hb.Click(hwnd(), IDC_RESCAN)) << "and it can be tried again";
}

TEST_F(WifiList, ScanAsThePrinterReceivesIt) {
  InstallLocalQueue();
  Open();
  // The exact ten bytes the scan sends to the port.
  EXPECT_EQ(port.written, std::string("\x54\x52\x49\x50\x20\x1B\x20\x77\x20\x4C", 10));
  // The first read asks the port for 200 bytes.
  EXPECT_EQ(port.read_sizes.front(), 200u);
  EXPECT_EQ(port.doc_name, u"RuroruViro");
}

// A library that fails to load, and then an entry point that cannot be found, each show the
// load-failed message before the scan-failed one.
TEST_F(WifiList, AMissingPortMonitorLibrarySaysSoFirst) {
  InstallLocalQueue();
  port.fail_load = true;
  Open();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_DLL_LOAD_FAILED), Text(IDS_SCAN_FAILED)}));
  port.fail_load = false;
  port.fail_proc = true;
  ASSERT_TRUE(hb.Click(hwnd(), IDC_RESCAN));
  ASSERT_EQ(hb.message_boxes.size(), 2u);
  EXPECT_EQ(hb.message_boxes[0].icon, ui::mb::IconError);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_DLL_LOAD_FAILED), Text(IDS_SCAN_FAILED)}));
}

}  // namespace
}  // namespace zev::navi::testing
