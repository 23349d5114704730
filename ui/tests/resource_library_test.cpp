// Choosing the resource library: the order of the candidates per language, the program's
// folder as the only place looked in.
#include <gtest/gtest.h>

#include "zev/platform/text.h"
#include "zev/resources/res_image.h"
#include "zev/ui/application.h"
#include "zev/ui/headless.h"
#include "zev/ui/resource_library.h"

namespace zev::resources::embedded {
extern const uint8_t ui_test[];
extern const size_t ui_test_size;
}  // namespace zev::resources::embedded

namespace zev::ui {
namespace {

// The folder is everything up to and including the last separator, slash or backslash. With no
// separator the result is empty, even when a drive prefix is present.
TEST(ProgramFolder, DriveAndDirectoryWithTheirSeparator) {
  EXPECT_EQ(ProgramFolder(u"C:\\Program Files\\KorvaDelin\\ZEVNotify.exe"), u"C:\\Program Files\\KorvaDelin\\");
  EXPECT_EQ(ProgramFolder(u"/opt/korvadelin/bin/zevnotify"), u"/opt/korvadelin/bin/");
  EXPECT_EQ(ProgramFolder(u"C:/mixed\\sep/prog.exe"), u"C:/mixed\\sep/");
  EXPECT_EQ(ProgramFolder(u"ZEVNotify.exe"), u"");
  EXPECT_EQ(ProgramFolder(u"C:ZEVNotify.exe"), u"") << "a drive with no folder is no folder";
  EXPECT_EQ(ProgramFolder(u""), u"");
}

// Chinese language ids give the CN library, then the EN one. Japanese gives no candidates, leaving
// the program's own resources. Every other language shown gets only the EN library.
TEST(ResourceLibraryCandidates, ByPrimaryLanguage) {
  struct Case {
    uint16_t lang;
    std::vector<std::u16string> want;
  } cases[] = {
      {0x0804, {u"ZEVNotify_CN.dll", u"ZEVNotify_EN.dll"}},  // Chinese, PRC
      {0x0404, {u"ZEVNotify_CN.dll", u"ZEVNotify_EN.dll"}},  // Chinese, Taiwan
      {0x0C04, {u"ZEVNotify_CN.dll", u"ZEVNotify_EN.dll"}},  // Chinese, Hong Kong
      {0x0411, {}},                                            // Japanese
      {0x0409, {u"ZEVNotify_EN.dll"}},
      {0x0407, {u"ZEVNotify_EN.dll"}},  // German
      {0x0412, {u"ZEVNotify_EN.dll"}},  // Korean
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResourceLibraryCandidates(u"ZEVNotify", c.lang, u".dll"), c.want) << std::hex << c.lang;
}

// The loader gives an image only for paths listed in present, so each test decides which library
// files exist. The backend records every requested path in library_requests.
class Selection : public ::testing::Test {
 protected:
  Selection() {
    // The lambda captures this and reads present only when called, by which time every member is
    // constructed.
    hb.library_loader = [this](std::u16string_view path) -> std::shared_ptr<const resources::ResImage> {
      for (const auto& p : present)
        if (p == path) return resources::ResImage::FromStatic({resources::embedded::ui_test, resources::embedded::ui_test_size});
      return nullptr;
    };
  }
  HeadlessBackend hb{resources::ResImage::FromStatic({resources::embedded::ui_test, resources::embedded::ui_test_size})};
  Application app{hb};
  std::vector<std::u16string> present;
};

TEST_F(Selection, ChineseFallsBackToEnglishThenToTheProgramsOwn) {
  present = {u"/p/ZEVNotify_EN.so"};
  // The CN library is requested and missing, then EN loads. The result is the file name without
  // the folder, and the application's resource module moves off the program's own.
  EXPECT_EQ(SelectResourceLibrary(app, u"/p/", u"ZEVNotify", 0x0804, u".so"), u"ZEVNotify_EN.so");
  EXPECT_EQ(hb.library_requests, (std::vector<std::u16string>{u"/p/ZEVNotify_CN.so", u"/p/ZEVNotify_EN.so"}));
  EXPECT_NE(app.resource_module(), hb.ProgramModule());

  // A fresh application with no libraries present gets an empty result and keeps the program
  // module.
  Application fresh(hb);
  present.clear();
  EXPECT_EQ(SelectResourceLibrary(fresh, u"/p/", u"ZEVNotify", 0x0804, u".so"), u"");
  EXPECT_EQ(fresh.resource_module(), hb.ProgramModule());
}

TEST_F(Selection, JapaneseLoadsNothingEvenWhenLibrariesAreThere) {
  present = {u"/p/ZEVNotify_CN.so", u"/p/ZEVNotify_EN.so"};
  // Japanese has no candidates, so nothing is requested even though both files exist.
  EXPECT_EQ(SelectResourceLibrary(app, u"/p/", u"ZEVNotify", 0x0411, u".so"), u"");
  EXPECT_TRUE(hb.library_requests.empty());
  EXPECT_EQ(app.resource_module(), hb.ProgramModule());
}

TEST_F(Selection, NoFolderMeansNoBareNameIsEverLoaded) {
  present = {u"ZEVNotify_EN.so"};  // what a search of the current directory would find
  // An empty folder means no path is requested at all, so a file that only a current-directory
  // search would find is never loaded.
  EXPECT_EQ(SelectResourceLibrary(app, u"", u"ZEVNotify", 0x0409, u".so"), u"");
  EXPECT_TRUE(hb.library_requests.empty());
}

}  // namespace
}  // namespace zev::ui
