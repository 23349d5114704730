// The navigator's check of who may change its scripts, on the real security calls under Wine:
// Wine keeps no access lists and reports for every file one it makes up (owner and full
// control the running user, SYSTEM full control, Everyone read), which the check accepts, so
// the registrations of the other Wine tests run; the refusals are the fake host's tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "zev/navi/registration.h"
#include "zev/platform/script_host.h"
#include "zev/platform/testing/fake.h"

#include <windows.h>

#include "wide_files.h"

namespace zev::navi::testing {
namespace {

TEST(AccessListUnderWine, TheMadeUpListOfAScriptCopyIsAccepted) {
  wchar_t buf[MAX_PATH];
  GetTempPathW(MAX_PATH, buf);
  const std::wstring root = std::wstring(buf) + L"zev_navi_acl_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(root), ignored);
  std::filesystem::create_directories(std::filesystem::path(root + L"program"));
  for (std::u16string_view s : DeliveredScripts(platform::PathStyle::Windows))
    std::ofstream(std::filesystem::path(root + L"program\\" + W(s))) << "@echo off\r\n";
  SetEnvironmentVariableW(L"ALLUSERSPROFILE", (root + L"profile").c_str());

  platform::ScriptHost& host = platform::NativeScriptHost();
  platform::testing::FakeEventLog log;
  platform::testing::FakeSystem sys;
  comm::DiagLog diag{comm::kSourceNavi, log, sys};
  Registration reg(diag, host, platform::NativeSystem(), {U(root + L"program\\"), {}, 60000});
  ASSERT_TRUE(reg.CopyInstallScripts()) << reg.last_problem();

  const std::u16string user = host.CurrentUser();
  EXPECT_EQ(user.rfind(u"S-1-5-21-", 0), 0u) << "a user's SID";
  for (const std::wstring& path : {root + L"profile\\TOVRA\\ZEV", root + L"profile\\TOVRA\\ZEV\\AddPrinterPort.bat"}) {
    uint32_t error = 0;
    const auto list = host.GetAccessList(U(path), &error);
    ASSERT_TRUE(list) << "error " << error;
    EXPECT_EQ(list->owner, user);
    EXPECT_EQ(OtherWriter(*list, user), std::nullopt);
    // Another user in its place (the list a standard user's planted copy would bring) is refused.
    EXPECT_EQ(OtherWriter(*list, u"S-1-5-21-1-2-3-1001"), std::optional<std::u16string>(user));
  }
  std::filesystem::remove_all(std::filesystem::path(root), ignored);
}

}  // namespace
}  // namespace zev::navi::testing
