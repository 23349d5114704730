// On Windows the same scripts are linked into resource-only DLLs; the system's own loader
// must find exactly the texts our reader finds in the compiled tables.
#include <gtest/gtest.h>

#include "zev/platform/language.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"
#include "zev/resources/strings.h"

namespace zev::resources {
namespace {

#ifdef _WIN32
std::u16string BesideTest(std::u16string_view file) {
  std::u16string path = platform::NativeSystem().ModulePath();
  path.resize(path.find_last_of(u"\\/") + 1);
  return path + std::u16string(file);
}

TEST(SystemLoader, AgreesWithOurReaderForEveryId) {
  // The delivered libraries sit in the build's bin folder, the test-only ones beside us.
  const std::pair<Module, const char16_t*> dlls[] = {
      {Module::Zev80ui, u"zev_res_zev80ui.dll"},
      {Module::Notify, u"zev_res_notify.dll"},
      {Module::NotifyCn, u"..\\bin\\ZEVNotify_CN.dll"},
      {Module::NotifyEn, u"..\\bin\\ZEVNotify_EN.dll"},
  };
  for (const auto& [module, dll] : dlls) {
    const auto system = platform::SystemLoadLibraryStrings(BesideTest(dll));
    ASSERT_TRUE(system) << platform::Utf16ToUtf8(dll) << " does not load";
    const auto& ours = BuiltinStrings(module).all();
    EXPECT_EQ(system->size(), ours.size()) << ModuleName(module);
    for (const auto& [id, text] : ours) {
      auto it = system->find(id);
      ASSERT_NE(it, system->end()) << ModuleName(module) << " id " << id;
      EXPECT_EQ(it->second, text) << ModuleName(module) << " id " << id;
    }
  }
}

TEST(SystemLoader, MissingLibraryIsReported) {
  EXPECT_FALSE(platform::SystemLoadLibraryStrings(BesideTest(u"no_such_library.dll")));
}
#else
TEST(SystemLoader, PosixHasNoSystemLoader) {
  EXPECT_FALSE(platform::SystemLoadLibraryStrings(u"/nonexistent"));
}
#endif

}  // namespace
}  // namespace zev::resources
