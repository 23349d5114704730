// Who may change a file, as the native script host reads it: on POSIX the owner and mode bits
// in Windows' terms; on Windows (under Wine) the security descriptor. Wine keeps no access
// lists and reports one it makes up, owned by the user the process runs as.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "zev/platform/script_host.h"
#include "zev/platform/text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zev::platform {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWriteData = 0x2;

class NativeAccessList : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this run's own: other builds of the same tests may run beside it.
    std::random_device random;
    do {
      root_ = fs::temp_directory_path() / ("zev-acl-" + std::to_string(random()));
    } while (!fs::create_directory(root_));
    std::ofstream(root_ / "script.bat") << "rem\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::u16string Path(const char* name) const { return Utf8ToUtf16((root_ / name).string()); }
  // The rights the list gives `sid` (0: no entry).
  static uint32_t RightsOf(const AccessList& list, std::u16string_view sid) {
    uint32_t mask = 0;
    for (const auto& e : list.entries)
      if (e.allow && !e.inherit_only && e.sid == sid) mask |= e.mask;
    return mask;
  }

  fs::path root_;
  ScriptHost& host_ = NativeScriptHost();
};

TEST_F(NativeAccessList, TheProcessOwnsWhatItCreates) {
  uint32_t error = 0;
  const auto list = host_.GetAccessList(Path("script.bat"), &error);
  ASSERT_TRUE(list) << error;
  EXPECT_TRUE(list->has_dacl);
  EXPECT_EQ(list->owner, host_.CurrentUser());
  EXPECT_NE(RightsOf(*list, host_.CurrentUser()) & kWriteData, 0u);
}

TEST_F(NativeAccessList, AMissingFileHasNoListAndDeletingItSucceeds) {
  uint32_t error = 0;
  EXPECT_FALSE(host_.GetAccessList(Path("missing.bat"), &error));
  EXPECT_NE(error, 0u);
  EXPECT_TRUE(host_.DeleteFile(Path("missing.bat"), &error));
  EXPECT_TRUE(host_.DeleteFile(Path("script.bat"), &error));
  EXPECT_FALSE(fs::exists(root_ / "script.bat"));
}

#ifdef _WIN32
// What Wine makes up for every file: SYSTEM and the current user full control, Everyone
// read; the navigator's check accepts it since only the running user and SYSTEM may write.
TEST_F(NativeAccessList, WineReportsItsMadeUpList) {
  uint32_t error = 0;
  const auto list = host_.GetAccessList(Path("script.bat"), &error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(list->owner.rfind(u"S-1-5-21-", 0), 0u) << Utf16ToUtf8(list->owner);
  EXPECT_EQ(RightsOf(*list, u"S-1-5-18") & kWriteData, kWriteData);
  EXPECT_EQ(RightsOf(*list, u"S-1-1-0") & kWriteData, 0u);
}
#else
TEST_F(NativeAccessList, ModeBitsBecomeTheOwnersTheGroupsAndEveryonesRights) {
  const fs::path file = root_ / "script.bat";
  chmod(file.c_str(), 0755);
  uint32_t error = 0;
  auto list = host_.GetAccessList(Path("script.bat"), &error);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->entries.size(), 3u);
  const std::u16string group = list->entries[1].sid;
  EXPECT_EQ(group, Utf8ToUtf16("S-1-22-2-" + std::to_string(getegid())));
  EXPECT_EQ(RightsOf(*list, group) & kWriteData, 0u);
  EXPECT_EQ(RightsOf(*list, u"S-1-1-0") & kWriteData, 0u);
  EXPECT_NE(RightsOf(*list, u"S-1-1-0") & 0x20, 0u) << "everyone may execute";

  chmod(file.c_str(), 0775);
  list = host_.GetAccessList(Path("script.bat"), &error);
  EXPECT_NE(RightsOf(*list, group) & kWriteData, 0u);
  chmod(file.c_str(), 0757);
  list = host_.GetAccessList(Path("script.bat"), &error);
  EXPECT_NE(RightsOf(*list, u"S-1-1-0") & kWriteData, 0u);
}

TEST_F(NativeAccessList, RootIsTheSystemAccountAndOthersAreUnixSids) {
  EXPECT_EQ(host_.CurrentUser(),
            geteuid() == 0 ? u"S-1-5-18" : Utf8ToUtf16("S-1-22-1-" + std::to_string(geteuid())));
}

// A script run through a link runs what the link points to: that is whose list counts.
TEST_F(NativeAccessList, ALinkReportsWhatItPointsTo) {
  chmod((root_ / "script.bat").c_str(), 0757);
  fs::create_symlink(root_ / "script.bat", root_ / "link.bat");
  uint32_t error = 0;
  const auto list = host_.GetAccessList(Path("link.bat"), &error);
  ASSERT_TRUE(list);
  EXPECT_NE(RightsOf(*list, u"S-1-1-0") & kWriteData, 0u);
}
#endif

}  // namespace
}  // namespace zev::platform
