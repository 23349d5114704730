// The registration on the real system calls under Wine: PowerShell found through PSModulePath
// in a v1.0 folder of our own (a stand-in that runs the one-line script through cmd and records
// how it was started), the scripts copied and run, their result logs judged, and the time
// bound for a PowerShell that never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "zev/comm/diag.h"
#include "zev/navi/registration.h"
#include "zev/platform/script_host.h"
#include "zev/platform/testing/fake.h"

#include <windows.h>

#include "wide_files.h"

namespace zev::navi::testing {
namespace {

void WriteAll(const std::wstring& path, const std::string& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

class ExecCmdUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t buf[MAX_PATH];
    GetTempPathW(MAX_PATH, buf);
    static int run = 0;
    root_ = std::wstring(buf) + L"zev_navi_exec_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++run) + L"\\";
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root_), ignored);  // Wine reuses process ids
    const std::wstring v1 = root_ + L"WindowsPowerShell\\v1.0\\";
    for (const std::wstring& d : {root_, root_ + L"WindowsPowerShell\\", v1, v1 + L"Modules\\", root_ + L"temp\\",
                                  root_ + L"profile\\", root_ + L"program\\"})
      CreateDirectoryW(d.c_str(), nullptr);
    // The stand-in lies beside this test program.
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring self(buf);
    self.resize(self.rfind(L'\\') + 1);
    ASSERT_TRUE(CopyFileW((self + L"stand_in_powershell.exe").c_str(), (v1 + L"powershell.exe").c_str(), FALSE));

    // A first entry that leads nowhere, then the v1.0 modules folder.
    Set(L"PSModulePath", root_ + L"Documents\\WindowsPowerShell\\Modules;" + v1 + L"Modules");
    Set(L"TEMP", root_ + L"temp");
    Set(L"ALLUSERSPROFILE", root_ + L"profile");
    Set(L"ZEV_STAND_IN_RECORD", root_ + L"record.txt");
    SetEnvironmentVariableW(L"ZEV_STAND_IN_HANG", nullptr);

    // The delivered scripts, as stand-ins that record their arguments in the folder they run in.
    for (std::u16string_view s : DeliveredScripts(platform::PathStyle::Windows))
      WriteAll(root_ + L"program\\" + W(s), "@echo off\r\nexit /b 0\r\n");
    Port("2");
    WriteAll(root_ + L"program\\AddPrinterName_net.bat",
             "@echo off\r\necho AddPrinterName_net %*>>args.txt\r\necho queue output\r\n"
             "cmd /u /c \">\" AddPrnterName_net_result.log\" echo 0\"\r\nexit /b 5\r\n");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root_), ignored);
    for (const wchar_t* v : {L"PSModulePath", L"TEMP", L"ALLUSERSPROFILE", L"ZEV_STAND_IN_RECORD", L"ZEV_STAND_IN_HANG"})
      SetEnvironmentVariableW(v, saved_[v].empty() ? nullptr : saved_[v].c_str());
  }
  void Set(const wchar_t* name, const std::wstring& value) {
    wchar_t buf[2048];
    const DWORD n = GetEnvironmentVariableW(name, buf, 2048);
    if (!saved_.count(name)) saved_[name] = n && n < 2048 ? std::wstring(buf, n) : std::wstring();
    SetEnvironmentVariableW(name, value.c_str());
  }
  // The port script: records its arguments and leaves `result` in its log (UTF-16 through cmd /u).
  void Port(const std::string& result) {
    WriteAll(root_ + L"program\\AddPrinterPort.bat",
             "@echo off\r\necho AddPrinterPort %*>>args.txt\r\ncmd /u /c \">AddPrinterPort_result.log echo " + result +
                 "\"\r\nexit /b 0\r\n");
  }
  Registration Make(uint32_t timeout_ms = 60 * 1000) {
    return Registration(diag_, platform::NativeScriptHost(), platform::NativeSystem(),
                        {U(root_ + L"program\\"), {}, timeout_ms});
  }
  std::string Args() { return ReadAll(root_ + L"program\\args.txt"); }

  std::wstring root_;
  std::map<std::wstring, std::wstring> saved_;
  platform::testing::FakeEventLog log_;
  platform::testing::FakeSystem sys_;
  comm::DiagLog diag_{u"ruroruviro", log_, sys_};
};

TEST_F(ExecCmdUnderWine, CopiesRunsAndJudgesTheScripts) {
  Registration reg = Make();
  ASSERT_TRUE(reg.CopyInstallScripts()) << reg.last_problem();
  const std::wstring folder = root_ + L"profile\\TOVRA\\ZEV\\";
  for (std::u16string_view s : DeliveredScripts(platform::PathStyle::Windows))
    EXPECT_NE(GetFileAttributesW((folder + W(s)).c_str()), INVALID_FILE_ATTRIBUTES) << std::string(s.begin(), s.end());
  const std::string folder_ansi(folder.begin(), folder.end());

  // The copy in the script folder runs, in the program folder, with its arguments one by one;
  // its log says 2 (the port was there already), a success.
  EXPECT_TRUE(reg.ExecCmd(AddPortCommand(platform::PathStyle::Windows, folder_ansi, {192, 168, 1, 10}, "192.168.1.10")))
      << reg.last_problem();
  EXPECT_EQ(ReadAll(root_ + L"program\\AddPrinterPort_result.log"), std::string("2\0\r\0\n\0", 6));
  EXPECT_EQ(reg.CheckScriptResultLog(ResultLog::AddPrinterPort), LogVerdict::NoFailure);
  // The queue script ends with 5, which ExecCmd reports; its log says 0.
  EXPECT_FALSE(reg.ExecCmd(AddQueueCommand(platform::PathStyle::Windows, folder_ansi, "192.168.1.10")));
  EXPECT_EQ(reg.CheckScriptResultLog(ResultLog::AddPrinterName), LogVerdict::NoFailure);
  EXPECT_EQ(Args(), "AddPrinterPort 192 168 1 10 192.168.1.10\r\nAddPrinterName_net 192.168.1.10\r\n");

  // PowerShell started twice with the one-line script in TEMP; its output went to cmdlog.log.
  EXPECT_EQ(ReadAll(root_ + L"temp\\install_process.ps1"), folder_ansi + "AddPrinterName_net.bat 192.168.1.10");
  std::string script(root_.begin(), root_.end());
  script += "temp\\install_process.ps1";
  const std::string started = "-NoExit -ExecutionPolicy Unrestricted -File " + script + "\r\n";
  EXPECT_EQ(ReadAll(root_ + L"record.txt"), started + started);
  EXPECT_NE(ReadAll(root_ + L"temp\\cmdlog.log").find("queue output"), std::string::npos);
}

TEST_F(ExecCmdUnderWine, APortLogWithAFailureIsAFailure) {
  Port("1");
  Registration reg = Make();
  ASSERT_TRUE(reg.CopyInstallScripts());
  const std::wstring folder = root_ + L"profile\\TOVRA\\ZEV\\";
  EXPECT_TRUE(reg.ExecCmd(AddPortCommand(platform::PathStyle::Windows, std::string(folder.begin(), folder.end()),
                                         {10, 0, 0, 200}, "Office")));
  EXPECT_EQ(reg.CheckScriptResultLog(ResultLog::AddPrinterPort), LogVerdict::Failure);
  EXPECT_EQ(Args(), "AddPrinterPort 10 0 0 200 Office\r\n");
}

TEST_F(ExecCmdUnderWine, WithoutPowerShellInAV1FolderNothingRuns) {
  Set(L"PSModulePath", root_ + L"Documents\\WindowsPowerShell\\Modules");
  Registration reg = Make();
  ASSERT_TRUE(reg.CopyInstallScripts());
  EXPECT_FALSE(reg.ExecCmd("echo x"));
  EXPECT_EQ(GetFileAttributesW((root_ + L"record.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ExecCmdUnderWine, APowerShellThatNeverEndsIsStoppedAndFails) {
  Set(L"ZEV_STAND_IN_HANG", L"1");
  Registration reg = Make(1500);
  ASSERT_TRUE(reg.CopyInstallScripts());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(reg.ExecCmd("echo never"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_NE(reg.last_problem().find("was stopped"), std::string::npos) << reg.last_problem();
}

}  // namespace
}  // namespace zev::navi::testing
