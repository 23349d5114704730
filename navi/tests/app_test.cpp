// The program as a whole on the headless backend: the resource library of the user's
// language, the dialog from template 102 run modally, its icon, and how it ends.
#include "navi_fixture.h"
#include "zev/navi/app.h"
#include "zev/ui/resource_library.h"

namespace zev::navi::testing {
namespace {

// Fixture for whole-program runs. It points the module path at the program's folder, serves
// library loads from `present`, and installs a local queue, so start-up finds a printer and scans.
class App : public NaviFixture {
 protected:
  // A library file name as this platform spells it (".dll" or ".so").
  static std::u16string Lib(std::u16string_view base) { return std::u16string(base) + std::u16string(ui::kLibrarySuffix); }
  // Matches the folder of `sys.module_path`. The expected library request paths are built as
  // `kFolder` plus a file name from `Lib`.
  static inline const std::u16string kFolder = u"C:\\Program Files\\KorvaDelin\\";

  App() {
    // Library requests are expected under this path's folder, which is the folder in `kFolder`.
    sys.module_path = u"C:\\Program Files\\KorvaDelin\\ZEVNavi.exe";
    // The libraries that "exist" in the program's folder.
    hb.library_loader = [this](std::u16string_view path) -> std::shared_ptr<const resources::ResImage> {
      // A library exists only when the requested path is the program's folder plus the file name
      // of an entry in `present`. Tests erase entries from `present` to make a library missing.
      for (const auto& [file, module] : present)
        if (path == u"C:\\Program Files\\KorvaDelin\\" + file)
          return resources::ResImage::FromStatic(resources::BuiltinRes(module));
      // Any other path loads nothing, and the program then tries its next choice or keeps its own
      // resources.
      return nullptr;
    };
    InstallLocalQueue();
  }
  // Runs the program; `person` acts while the dialog waits, then the dialog is closed by 閉じる.
  void Run(std::function<void(ui::Hwnd)> person = {}) {
    // The hook runs once the dialog of template 102 is up modally. The caption is recorded before
    // `person` acts, so it shows the resources chosen at start-up.
    hb.OnModal(IDD_RURORUVIRO_DIALOG, [this, person](ui::Hwnd d) {
      caption = U8(hb.GetWindowText(d));
      if (person) person(d);
      // `person` may already have closed the dialog, as the Escape test does. Clicking 閉じる then
      // would hit a window that no longer exists.
      if (hb.IsWindow(d)) {
        EXPECT_TRUE(hb.Click(d, IDC_CLOSE));
      }
    });
    // Every run expects `InitInstance` to return false once the modal dialog has ended.
    EXPECT_FALSE(application.InitInstance());
  }

  // The Chinese library is first on purpose: `present.erase(present.begin())` in the fallback test
  // removes exactly that one.
  std::vector<std::pair<std::u16string, resources::Module>> present = {
      {Lib(u"ZEVNavi_CN"), resources::Module::NaviCn}, {Lib(u"ZEVNavi_EN"), resources::Module::NaviEn}};
  CRuroruViroApp application{hb, platform_};
  std::string caption;
};

// Japanese requests no library at all, and the caption comes from the program's own resources.
TEST_F(App, JapaneseKeepsTheProgramsOwnResources) {
  language.user = 0x0411;
  Run();
  EXPECT_TRUE(hb.library_requests.empty());
  EXPECT_EQ(caption, "KorvaDelin プリンターナビゲーター");
  EXPECT_EQ(hb.init_common_controls, 0xFFu);
}

TEST_F(App, ChineseTakesTheChineseLibrary) {
  language.user = 0x0804;
  Run([this](ui::Hwnd d) { EXPECT_EQ(U8(hb.Items(d, IDC_ADDRESS_MODE)[0]), "使用DHCP"); });
  EXPECT_EQ(application.resource_library(), Lib(u"ZEVNavi_CN"));
  EXPECT_EQ(caption, "KorvaDelin 打印机导航");
}

// Without the Chinese file, two requests are made in order, Chinese then English. The English
// caption shows that the second load was taken.
TEST_F(App, ChineseWithoutItsLibraryFallsBackToEnglish) {
  language.user = 0x0404;
  present.erase(present.begin());
  Run();
  EXPECT_EQ(hb.library_requests, (std::vector<std::u16string>{kFolder + Lib(u"ZEVNavi_CN"),
                                                               kFolder + Lib(u"ZEVNavi_EN")}));
  EXPECT_EQ(caption, "KorvaDelin Printer Navigator");
}

// With no library present, English is requested and fails. The caption then stays Japanese, so a
// failed load leaves the program's own resources in use.
TEST_F(App, OtherLanguagesTakeEnglishOrStayJapanese) {
  language.user = 0;
  language.system = 0x0407;  // no user language: the system's, German
  present.clear();
  Run();
  EXPECT_EQ(hb.library_requests, (std::vector<std::u16string>{kFolder + Lib(u"ZEVNavi_EN")}));
  EXPECT_EQ(caption, "KorvaDelin プリンターナビゲーター");
}

// Both the message text and its caption are English, so message strings come from the loaded
// library and not from the program.
TEST_F(App, MessagesComeFromTheLibraryInUse) {
  language.user = 0x0409;
  spooler.queues.clear();  // no printer: message 114
  Run();
  ASSERT_EQ(hb.message_boxes.size(), 1u);
  EXPECT_EQ(U8(hb.message_boxes[0].text), "Please install the KorvaDelin printer.");
  EXPECT_EQ(U8(hb.message_boxes[0].caption), "KorvaDelin Printer Navigator");
  EXPECT_EQ(hb.message_boxes[0].icon, ui::mb::IconError);
}

TEST_F(App, TheDialogFromTemplate102WithItsIcon) {
  Run([this](ui::Hwnd d) {
    EXPECT_EQ(hb.TemplateOf(d), IDD_RURORUVIRO_DIALOG);
    EXPECT_EQ(hb.StyleOf(d) & ui::ws::SysMenu, 0u) << "no system menu";
    EXPECT_EQ(hb.Items(d, IDC_ADDRESS_MODE),
              (std::vector<std::u16string>{u"ＤＨＣＰを使う", u"固定ＩＰアドレスを手動で設定"}));
    // The list already holds two rows before `person` acts, because the start-up scan fills it.
    EXPECT_EQ(hb.Items(d, IDC_NETWORK_LIST).size(), 2u) << "the first scan ran at start-up";
  });
  ASSERT_EQ(hb.dialogs.size(), 1u);
  EXPECT_TRUE(hb.dialogs[0].modal);
  EXPECT_TRUE(hb.complaints.empty()) << ::testing::PrintToString(hb.complaints);
}

// Escape is pressed once as the dialog opens and once with the list focused, and neither press
// closes the dialog. Because `person` closes it here, `Run` skips its own click.
TEST_F(App, EscapeNeverClosesTheDialogCloseAlwaysDoes) {
  bool open_after_escape = false;
  Run([&](ui::Hwnd d) {
    hb.PressKey(ui::vk::Escape);
    hb.FocusControl(d, IDC_NETWORK_LIST);
    hb.PressKey(ui::vk::Escape);
    open_after_escape = hb.IsWindow(d);
    EXPECT_TRUE(hb.Click(d, IDC_CLOSE));
    EXPECT_FALSE(hb.IsWindow(d));
  });
  EXPECT_TRUE(open_after_escape);
  EXPECT_TRUE(hb.complaints.empty()) << ::testing::PrintToString(hb.complaints);
}

// Six copies are expected. The first goes from the program's folder to the shared data folder
// under the same file name.
TEST_F(App, TheScriptsAreCopiedFromTheProgramsFolder) {
  Run();
  ASSERT_EQ(scripts.copies.size(), 6u);
  EXPECT_EQ(scripts.copies[0].first, u"C:\\Program Files\\KorvaDelin\\prnport_vbs_Port.bat");
  EXPECT_EQ(scripts.copies[0].second, u"C:\\ProgramData\\TOVRA\\ZEV\\prnport_vbs_Port.bat");
}

}  // namespace
}  // namespace zev::navi::testing
