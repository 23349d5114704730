// The notifier's language: the real resource libraries of this build placed (or not) in a
// program folder, chosen by the UI language, and never taken from anywhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "zev/comm/dispatch.h"
#include "zev/notify/app.h"
#include "zev/notify/tray_wnd.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/testing/fake_spooler.h"
#include "zev/platform/testing/language_fake.h"
#include "zev/platform/named_mutex.h"
#include "zev/platform/text.h"
#include "zev/resources/notify_ids.h"
#include "zev/resources/res_image.h"
#include "zev/resources/strings.h"
#include "zev/ui/headless.h"
#include "zev/ui/menu.h"

namespace zev::notify {
namespace {

#ifndef _WIN32
namespace fs = std::filesystem;

class NoMutex final : public platform::NamedMutex {
 public:
  Handle CreateMutex(std::u16string_view, bool* existed) override {
    *existed = false;
    return 1;
  }
  bool ReleaseMutex(Handle) override { return false; }
  void CloseHandle(Handle) override {}
};

struct Case {
  const char* name;
  uint16_t user, system;
  std::vector<const char*> in_folder;  // libraries beside the program
  const char* loaded;                  // "" for the program's own resources
  const char* paper_out;               // string 220 as the program then shows it
  const char* first_item;              // the right-click menu's first item
};

class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("zevnotify_lang_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(root);
    fs::create_directories(root / "cwd");
    old_cwd = fs::current_path();
    // Both libraries lie in the current directory; the program must not look there.
    for (const char* lib : {"ZEVNotify_CN.so", "ZEVNotify_EN.so"})
      fs::copy_file(fs::path(ZEV_BIN_DIR) / lib, root / "cwd" / lib);
    fs::current_path(root / "cwd");
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    fs::remove_all(root);
  }
  // Starts the program from `folder` with the libraries named there.
  void Check(const Case& c, const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* lib : c.in_folder) fs::copy_file(fs::path(ZEV_BIN_DIR) / lib, folder / lib);
    platform::testing::FakeEventLog log;
    platform::testing::FakeSystem system;
    platform::testing::FakeSockets sockets;
    platform::testing::FakeSpooler spooler;
    platform::testing::FakeLocalPort local;
    platform::testing::FakeLanguageSource language(c.user, c.system);
    NoMutex mutex;
    system.module_path = platform::Utf8ToUtf16((folder / "ZEVNotify").string());
    comm::NotifyComm comm(comm::CommPlatform{log, system, sockets, spooler, local});
    ui::HeadlessBackend hb(resources::ResImage::FromStatic(resources::BuiltinRes(resources::Module::Notify)));
    CZadavoVavuduApp app(hb, NotifyPlatform{comm, system, language, mutex});
    ASSERT_TRUE(app.InitInstance()) << c.name;
    EXPECT_EQ(platform::Utf16ToUtf8(app.resource_library()), c.loaded) << c.name;
    EXPECT_EQ(platform::Utf16ToUtf8(app.LoadString(220).value_or(u"?")), c.paper_out) << c.name;
    {
      ui::Menu menu(app, IDR_TRAY_RIGHT);
      hb.menu_choices = {0};
      hb.TrackPopupMenu(menu.SubMenu(0), 0, 0, 0, app.tray_window()->hwnd());
      ASSERT_FALSE(hb.menus.empty());
      EXPECT_EQ(platform::Utf16ToUtf8(hb.menus.back().items[0].text), c.first_item) << c.name;
    }
    for (const auto& request : hb.library_requests)
      EXPECT_EQ(fs::path(platform::Utf16ToUtf8(request)).parent_path(), folder) << c.name;
    // The tray tip is the title of the library in use.
    EXPECT_EQ(platform::Utf16ToUtf8(hb.tray_icons().at(0).tip), "KorvaDelin Notify");
    app.ExitInstance();
    fs::remove_all(folder);
  }
  fs::path root, old_cwd;
};

TEST_F(Language, ChoiceByUiLanguageFromTheProgramsFolderOnly) {
  const char* ja = "用紙がセットされていません。";
  const char* zh = "无纸";
  const char* en = "Paper is not loaded.";
  const Case cases[] = {
      {"Chinese (PRC), both there", 0x0804, 0x0411, {"ZEVNotify_CN.so", "ZEVNotify_EN.so"},
       "ZEVNotify_CN.so", zh, "状态表示(&S)"},
      {"Chinese (Taiwan), only the English one", 0x0404, 0x0411, {"ZEVNotify_EN.so"},
       "ZEVNotify_EN.so", en, "&Status"},
      {"Chinese, neither", 0x0804, 0x0804, {}, "", ja, "ステータス表示(&S)"},
      {"Japanese with both there", 0x0411, 0x0409, {"ZEVNotify_CN.so", "ZEVNotify_EN.so"}, "", ja,
       "ステータス表示(&S)"},
      {"English", 0x0409, 0x0411, {"ZEVNotify_CN.so", "ZEVNotify_EN.so"}, "ZEVNotify_EN.so", en,
       "&Status"},
      {"German, only the Chinese one", 0x0407, 0x0407, {"ZEVNotify_CN.so"}, "", ja,
       "ステータス表示(&S)"},
      {"no user language: the system's", 0, 0x0804, {"ZEVNotify_CN.so"}, "ZEVNotify_CN.so", zh,
       "状态表示(&S)"},
      {"libraries only in the current directory", 0x0804, 0x0804, {}, "", ja, "ステータス表示(&S)"},
  };
  // A folder of its own each time: the system loader knows a loaded library by its path.
  int n = 0;
  for (const Case& c : cases) Check(c, root / ("prog" + std::to_string(n++)));
}

TEST_F(Language, APathTooLongForTheSystemsBufferLoadsNoLibrary) {
  const fs::path deep = root / std::string(200, 'a') / std::string(60, 'b');
  ASSERT_GE(deep.string().size() + std::string("/ZEVNotify").size(), 260u);
  Check({"long path", 0x0804, 0x0804, {"ZEVNotify_CN.so"}, "", "用紙がセットされていません。",
         "ステータス表示(&S)"},
        deep);
}
#endif

}  // namespace
}  // namespace zev::notify
