// The resource libraries: what they hold, word for word where the texts are given, and the
// check the build runs over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zev/comm/status.h"
#include "zev/platform/resource_library.h"
#include "zev/platform/text.h"
#include "zev/resources/manifest.h"
#include "zev/resources/notify_ids.h"
#include "zev/resources/res_image.h"
#include "zev/resources/strings.h"

namespace zev::resources::embedded {
// The setup library's image is linked in as a byte array with its length and is checked alongside
// the built-in modules.
extern const uint8_t setup_cn[];
extern const size_t setup_cn_size;
}  // namespace zev::resources::embedded

namespace zev::resources {
namespace {

// Texts are compared as UTF-8, so expected values can be written as ordinary string literals.
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Returns the built-in image of a module. A null result means its bytes failed to parse as entries
// or strings.
std::shared_ptr<const ResImage> Image(Module m) { return ResImage::FromStatic(BuiltinRes(m)); }
std::shared_ptr<const ResImage> SetupCn() {
  return ResImage::FromStatic({embedded::setup_cn, embedded::setup_cn_size});
}

// id -> text of every control, and the dialog's caption under id 0.
std::map<int32_t, std::string> Texts(const DialogTemplate& t) {
  // The caption takes key 0. Controls with id -1 are skipped, and a later control with a repeated
  // id overwrites the earlier text.
  std::map<int32_t, std::string> out{{0, U8(t.title)}};
  for (const DialogItem& i : t.items)
    if (i.id != -1) out[i.id] = U8(ResIdText(i.title));
  return out;
}

// The unnumbered texts of a dialog; hidden static labels, which only name a list for a
// screen reader, are left out.
std::vector<std::string> FrameTexts(const DialogTemplate& t) {
  std::vector<std::string> out;
  for (const DialogItem& i : t.items)
    if (i.id == -1 && !ResIdText(i.title).empty() &&
        !(i.window_class == ResId(uint16_t{0x82}) && !(i.style & 0x10000000u)))
      out.push_back(U8(ResIdText(i.title)));
  return out;
}

// Both require the id to be present in the dialog. Visible tests the style bit 0x10000000, and
// Enabled tests that bit 0x08000000 is clear.
bool Visible(const DialogTemplate& t, int32_t id) { return (t.Item(id)->style & 0x10000000u) != 0; }
bool Enabled(const DialogTemplate& t, int32_t id) { return (t.Item(id)->style & 0x08000000u) == 0; }

std::vector<std::string> MenuTexts(const MenuTemplate& m) {
  // Takes the first top-level item as the menu's title and lists its children. Separators print as
  // --- so their positions are compared too. at(0) throws on a menu with no items.
  std::vector<std::string> out{U8(m.items.at(0).text)};
  for (const MenuItem& i : m.items.at(0).children) out.push_back(i.separator ? "---" : U8(i.text));
  return out;
}

TEST(NotifierModules, EveryModuleCarriesWhatTheProgramLoads) {
  // Each of the three notifier modules must pass the same required-resource check that the build
  // runs.
  for (Module m : {Module::Notify, Module::NotifyCn, Module::NotifyEn}) {
    const auto image = Image(m);
    ASSERT_TRUE(image) << ModuleName(m);
    const auto problems = CheckResources(*image, NotifyRequiredResources());
    EXPECT_TRUE(problems.empty()) << ModuleName(m) << ": " << problems.front();
  }
}

TEST(NotifierModules, TheListCoversTheProgramsTables) {
  // Every message and label id the decoding hands the notifier is in the list the build
  // checks, so the check cannot fall behind the code.
  std::vector<uint16_t> strings;
  for (const RequiredResource& r : NotifyRequiredResources())
    if (r.kind == RequiredResource::Kind::String) strings.push_back(r.id);
  // Only string entries of the required list count here. Menus, dialogs, icons and bitmaps are
  // left to the check itself.
  auto listed = [&](uint16_t id) { return std::find(strings.begin(), strings.end(), id) != strings.end(); };
  for (int e = 0; e < comm::kErrorCount; ++e)
    EXPECT_TRUE(listed(*comm::MessageId(e, comm::MessageColumn::Notifier))) << "error " << e;
  for (auto f : comm::kRevisionFields)
    EXPECT_TRUE(listed(comm::RevisionLabelId(f, comm::MessageColumn::Notifier)));
  EXPECT_TRUE(listed(IDS_APP_TITLE));
}

TEST(NotifierModules, TheCheckNamesWhatALibraryLacks) {
  // The setup library is checked against the notifier's list on purpose, so the check must report
  // each kind of gap in a fixed wording.
  const auto problems = CheckResources(*SetupCn(), NotifyRequiredResources());
  auto has = [&](const std::string& p) {
    return std::find(problems.begin(), problems.end(), p) != problems.end();
  };
  // The menu problem joins the resource name with the error text that ResImage::Menu writes, "no
  // menu " plus the id.
  EXPECT_TRUE(has("menu 131: no menu 131")) << problems.front();
  EXPECT_TRUE(has("dialog 102 has no control 1002"));
  EXPECT_TRUE(has("string 500 is missing"));
  EXPECT_TRUE(has("bitmap 112 is missing"));
  // The icon passes here, so HasIcon found the group and every image it lists.
  EXPECT_FALSE(has("icon 128 is missing or incomplete")) << "the setup library has the icon";
}

TEST(NotifierCn, DialogsAndMenusAsGiven) {
  const auto image = Image(Module::NotifyCn);
  const auto about = image->Dialog(IDD_ABOUTBOX);
  ASSERT_TRUE(about);
  EXPECT_EQ(U8(about->title), "关于 \"KorvaDelin Notify\"");
  EXPECT_EQ(Texts(*about)[1], "OK");
  const auto frames = FrameTexts(*about);
  EXPECT_NE(std::find(frames.begin(), frames.end(), "KorvaDelin Notify (版本 01-00-01)"), frames.end());
  // The about box's first control is a static icon whose title is the icon's number rather than
  // text.
  EXPECT_EQ(about->items[0].window_class, ResId(uint16_t{0x82})) << "the icon";
  EXPECT_EQ(ResIdNumber(about->items[0].title), IDR_MAINFRAME);

  const auto status = image->Dialog(IDD_STATUS);
  ASSERT_TRUE(status);
  auto texts = Texts(*status);
  EXPECT_EQ(texts[0], "KorvaDelin 打印机状态");
  EXPECT_EQ(texts[1], "关闭");
  EXPECT_EQ(texts[IDC_ERROR_CONFIRM], "错误确认");
  // The error-confirm button exists with its text but is hidden in the template.
  EXPECT_FALSE(Visible(*status, IDC_ERROR_CONFIRM));
  // The two group-box labels, spaces included. Hidden static labels are left out by FrameTexts.
  EXPECT_EQ(FrameTexts(*status), (std::vector<std::string>{" 错误信息 ", " 版本信息 "}));
  EXPECT_EQ(status->cx, 304);
  EXPECT_EQ(status->cy, 228);

  EXPECT_EQ(MenuTexts(*image->Menu(IDR_TRAY_RIGHT)),
            (std::vector<std::string>{"トレイ右クリック", "状态表示(&S)", "关于(&A)...", "---", "关闭(&X)"}));
  EXPECT_EQ(MenuTexts(*image->Menu(IDR_TRAY_LEFT)), (std::vector<std::string>{"トレイ左クリック", "关闭(&X)"}));
  const auto& s = image->strings();
  // These ids resolve through the string table built at load, which confirms the block and
  // position arithmetic on real data.
  EXPECT_EQ(U8(*s.Load(ID_SHOW_STATUS)), "表示打印机的状态");
  EXPECT_EQ(U8(*s.Load(ID_APP_ABOUT)), "表示版本信息");
  EXPECT_EQ(U8(*s.Load(300)), "类型名称");
  EXPECT_EQ(U8(*s.Load(302)), "制造日期");
  EXPECT_EQ(U8(*s.Load(304)), "Firmware Rev");
  EXPECT_EQ(U8(*s.Load(306)), "Wi-Fi MAC地址");
  EXPECT_EQ(U8(*s.Load(600)), "20170616");
}

TEST(NotifierJa, DialogsAndMenusAsGiven) {
  const auto image = Image(Module::Notify);
  const auto status = image->Dialog(IDD_STATUS);
  ASSERT_TRUE(status);
  EXPECT_EQ(U8(status->title), "KorvaDelin プリンターステータス");
  EXPECT_EQ(U8(status->typeface), "MS UI Gothic");
  // The face name and point size are read only when the set-font style is present, so these values
  // show that branch ran.
  EXPECT_EQ(status->point_size, 14);
  EXPECT_EQ(Texts(*status)[1], "閉じる");
  EXPECT_EQ(Texts(*status)[IDC_ERROR_CONFIRM], "エラー確認");
  EXPECT_FALSE(Visible(*status, IDC_ERROR_CONFIRM));
  EXPECT_EQ(FrameTexts(*status), (std::vector<std::string>{" エラー情報 ", " リビジョン情報 "}));
  const DialogItem* list = status->Item(IDC_ERROR_LIST);
  EXPECT_EQ(list->x, 16);
  EXPECT_EQ(list->cx, 274);
  // Exact dialog units of the list controls and the status mark, as stored in the template.
  EXPECT_EQ(status->Item(IDC_REVISION_LIST)->cx, 273);
  EXPECT_EQ(status->Item(IDC_STATUS_MARK)->cx, 9);
  const auto about = image->Dialog(IDD_ABOUTBOX);
  EXPECT_EQ(U8(about->title), "バージョン情報 KorvaDelin Notify");
  EXPECT_EQ(about->cx, 300);
  EXPECT_EQ(about->cy, 62);
  EXPECT_EQ(about->point_size, 9);
  EXPECT_EQ(MenuTexts(*image->Menu(IDR_TRAY_RIGHT)),
            (std::vector<std::string>{"トレイ右クリック", "ステータス表示(&S)", "バージョン情報(&A)...", "---", "終了(&X)"}));
  // Every bitmap id from IDB_PAPER_PATH through IDB_OUTPUT_TRAY must parse as a bitmap header.
  for (uint16_t id = IDB_PAPER_PATH; id <= IDB_OUTPUT_TRAY; ++id) EXPECT_TRUE(image->Bitmap(id)) << id;
}

TEST(SetupCn, DialogsAsListed) {
  const auto image = SetupCn();
  ASSERT_TRUE(image);
  const auto about = image->Dialog(100);
  EXPECT_EQ(U8(about->title), "版本信息 KorvaDelin 装置");
  const auto frames = FrameTexts(*about);
  EXPECT_NE(std::find(frames.begin(), frames.end(), "KorvaDelin ,装置 Version  (Version 01-00-01)"), frames.end());

  const auto main = image->Dialog(102);
  EXPECT_EQ(main->cx, 273);
  EXPECT_EQ(main->cy, 140);
  auto t = Texts(*main);
  EXPECT_EQ(t[0], "KorvaDelin 装置");
  EXPECT_EQ(t[1030], "设置打印机\n（安装）");
  EXPECT_EQ(t[1007], "删除打印机\n（卸载）");
  EXPECT_EQ(t[1], "关闭");
  EXPECT_EQ(t[1009], "USBドライバ");
  EXPECT_EQ(t[1005], "プリンター");
  EXPECT_EQ(t[1010], "再検索");
  // Each of these controls is both hidden and disabled in the template.
  for (int32_t hidden : {1009, 1005, 1000, 1010}) {
    EXPECT_FALSE(Visible(*main, hidden)) << hidden;
    EXPECT_FALSE(Enabled(*main, hidden)) << hidden;
  }
  // Edit style bits: 0x0800 is read-only and 0x0004 is multi-line, as the messages say.
  EXPECT_NE(main->Item(1034)->style & 0x0800u, 0u) << "read-only";
  EXPECT_NE(main->Item(1034)->style & 0x0004u, 0u) << "multi-line";
  // Classes other than the small built-in numbers are stored as text names.
  EXPECT_EQ(U8(ResIdText(main->Item(1006)->window_class)), "MSCTLS_PROGRESS32");
  EXPECT_EQ(FrameTexts(*main), (std::vector<std::string>{"装置", "COMポート"}));
  bool word_mark = false;
  for (const DialogItem& i : main->items)
    if (ResIdNumber(i.title) == 133) word_mark = !(i.style & 0x10000000u) && (i.style & 0x08000000u);
  EXPECT_TRUE(word_mark) << "bitmap 133, hidden and disabled";
  EXPECT_TRUE(image->Bitmap(133));

  const auto settings = image->Dialog(129);
  EXPECT_EQ(settings->cx, 309);
  EXPECT_EQ(settings->cy, 266);
  t = Texts(*settings);
  EXPECT_EQ(t[0], "プリンター設定");
  EXPECT_EQ(t[1], "保存して終了");
  EXPECT_EQ(t[2], "破棄");
  EXPECT_EQ(t[1004], "適用");
  EXPECT_EQ(t[1011], "ユーザー確認");
  EXPECT_EQ(t[1012], "エラー時再印刷");
  EXPECT_EQ(t[1013], "用紙検出");
  EXPECT_EQ(t[1014], "左右反転");
  EXPECT_EQ(FrameTexts(*settings),
            (std::vector<std::string>{"動作モード", "音声ガイダンス", "点字コード", "点字コマンドモード"}));
  EXPECT_EQ(U8(ResIdText(settings->Item(1015)->window_class)), "SYSTABCONTROL32");

  const auto page = image->Dialog(131);
  EXPECT_EQ(page->cx, 312);
  EXPECT_EQ(page->cy, 136);
  t = Texts(*page);
  // Each of the four value fields starts with the text 000.
  for (int32_t value : {1026, 1027, 1028, 1029}) EXPECT_EQ(t[value], "000") << value;
  for (int32_t bar : {1018, 1019, 1020, 1022})
    EXPECT_EQ(U8(ResIdText(page->Item(bar)->window_class)), "MSCTLS_TRACKBAR32") << bar;
  for (int32_t updown : {1021, 1023, 1024, 1025})
    EXPECT_EQ(U8(ResIdText(page->Item(updown)->window_class)), "MSCTLS_UPDOWN32") << updown;
  EXPECT_EQ(FrameTexts(*page), (std::vector<std::string>{"印刷速度設定", "印字温度設定", "℃", "印字Density設定", "%",
                                                         "印字速度設定", "×0.1mm/S", "プラテンローラー設定"}));

  const auto restart = image->Dialog(132);
  t = Texts(*restart);
  EXPECT_EQ(t[1], "立即重新启动");
  EXPECT_EQ(t[2], "稍后再重新启动");
  // The low four bits of a button style select its kind, and 1 marks the default push button.
  EXPECT_EQ((restart->Item(2)->style & 0xF), 1u) << "the default button";
  EXPECT_EQ(t[1032],
            "需要重新启动计算机完成打印机USB驱动程序的安装。\n重新启动前，请保存所有打开的文件，\n关闭所有应用程序。\n"
            "是否重新启动？\n重新启动后，请按安装按钮继续安装。");
  const auto removed = image->Dialog(133);
  t = Texts(*removed);
  EXPECT_EQ(t[2], "稍后再重新启动");
  EXPECT_EQ(t[1027], "打印机卸载完毕。\n\n需要重新启动计算机完成卸载。\n重新启动前，请保存所有打开的文件，\n关闭所有应用程序。\n是否重新启动？");
  // The setup library must also pass its own required-resource list.
  EXPECT_TRUE(CheckResources(*image, SetupCnRequiredResources()).empty());
}

TEST(SetupCn, StringsAsListed) {
  const char* want[] = {
      "关于 ZEVComSetting(&A)...", "打印机驱动设置失败", "Windows套接字初始化失败", "请选择连接到打印机的COM号",
      "确定要卸载打印机吗？", "打印机安装成功", "打印机卸载成功", "确定要安装打印机吗？", "打印机安装失败",
      "打印机卸载失败", "确定要改变打印机的模式吗？", "打印机的模式被改变了", "打印机的模式变更失败", "标准纸张",
      "高速", "标准", "ON", "OFF", "OFF", "小", "中", "高", "Unicode (Braille Patterns)", "JBCC", "NABCC(6点)",
      "确定要安装打印机的USB驱动程序吗？",
      "打印机的USB驱动程序安装成功。\r\n请用USB线连接打印机和计算机，并打开打印机电源开关",
      "打印机的USB驱动程序安装失败", "打印机的USB驱动程序安装失败。\r\n找不到COM接口", "内部处理错误(-1)",
      "COM端口（流控制）设置失败。\r\n请手动设置com端口（流控制）。\r\n继续处理。"};
  const auto image = SetupCn();
  // Ids 101 to 131 are contiguous, so want[id - 101] pairs each id with its text. The size check
  // then shows the table holds no other strings.
  for (uint16_t id = 101; id <= 131; ++id) EXPECT_EQ(U8(*image->LoadString(id)), want[id - 101]) << id;
  EXPECT_EQ(image->strings().all().size(), 31u);
}

#ifndef _WIN32
TEST(ResourceObjects, CarryTheSameImageAsTheProgramsTables) {
  // The loadable resource objects beside the binaries must match the built-in images byte for
  // byte.
  const std::pair<const char*, Module> objects[] = {{"ZEVNotify_CN.so", Module::NotifyCn},
                                                    {"ZEVNotify_EN.so", Module::NotifyEn}};
  for (const auto& [file, module] : objects) {
    std::string error;
    const auto bytes = platform::LoadResourceObject(platform::Utf8ToUtf16(std::string(ZEV_BIN_DIR) + "/" + file), &error);
    ASSERT_TRUE(bytes) << error;
    const auto builtin = BuiltinRes(module);
    EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), builtin.begin(), builtin.end())) << file;
  }
  // The setup object is compared with the embedded array by size only.
  const auto setup = platform::LoadResourceObject(platform::Utf8ToUtf16(std::string(ZEV_BIN_DIR) + "/ZEVSetup_CN.so"));
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->size(), embedded::setup_cn_size);
  std::string error;
  // A missing file must fail and fill the error text.
  EXPECT_FALSE(platform::LoadResourceObject(u"/nonexistent/ZEVNotify_CN.so", &error));
  EXPECT_FALSE(error.empty());
}
#endif

}  // namespace
}  // namespace zev::resources
