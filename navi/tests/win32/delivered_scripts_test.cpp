// The delivered .bat files themselves under Wine: run by the registration as the navigator
// runs them (PowerShell's part played by our stand-in, which also stands in for the printing
// part of their .ps1 files), from program folders with blanks and with an ampersand; the logs
// they leave and the exit codes the navigator sees.
#include <gtest/gtest.h>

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


// A number as a log holds it: UTF-16LE, with the byte-order mark when PowerShell wrote it.
std::string Utf16Line(const std::string& number, bool bom) {
  std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char c : number + "\r\n") out += std::string{c, '\0'};
  return out;
}

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

class DeliveredScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t buf[MAX_PATH];
    GetTempPathW(MAX_PATH, buf);
    static int run = 0;
    root_ = std::wstring(buf) + L"zev_navi_bat_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++run) + L"\\";
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root_), ignored);
    const std::wstring v1 = root_ + L"WindowsPowerShell\\v1.0\\";
    std::filesystem::create_directories(std::filesystem::path(v1 + L"Modules"));
    std::filesystem::create_directories(std::filesystem::path(root_ + L"temp"));
    std::filesystem::create_directories(std::filesystem::path(root_ + L"profile"));
    GetModuleFileNameW(nullptr, buf, MAX_PATH);
    const std::wstring self = Folder(buf);
    ASSERT_TRUE(CopyFileW((self + L"stand_in_powershell.exe").c_str(), (v1 + L"powershell.exe").c_str(), FALSE));

    Set(L"PSModulePath", v1 + L"Modules");
    Set(L"TEMP", root_ + L"temp");
    Set(L"ALLUSERSPROFILE", root_ + L"profile");
    // The .bat files call powershell.exe by name: the stand-in comes first.
    Set(L"PATH", v1.substr(0, v1.size() - 1) + L";" + Saved(L"PATH"));
    for (const wchar_t* v : {L"ZEV_STAND_IN_RECORD", L"ZEV_STAND_IN_HANG", L"ZEV_STAND_IN_RESULT",
                             L"ZEV_STAND_IN_RESULT_AddPrinterPort", L"ZEV_STAND_IN_RESULT_AddPrinterName_net"})
      Set(v, L"");

    // The real scripts, delivered beside the test programs.
    delivered_ = self;
    if (GetFileAttributesW((delivered_ + L"AddPrinterPort.bat").c_str()) == INVALID_FILE_ATTRIBUTES) {
      std::string bin = ZEV_BIN_DIR;
      delivered_ = L"Z:" + std::wstring(bin.begin(), bin.end()) + L"\\";
      for (auto& c : delivered_)
        if (c == L'/') c = L'\\';
    }
    ASSERT_NE(GetFileAttributesW((delivered_ + L"AddPrinterPort.bat").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the delivered scripts in " << std::string(delivered_.begin(), delivered_.end());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root_), ignored);
    for (const auto& [name, value] : saved_) SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  std::wstring Saved(const wchar_t* name) {
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    return n && n < 32768 ? std::wstring(buf, n) : std::wstring();
  }
  void Set(const wchar_t* name, const std::wstring& value) {
    if (!saved_.count(name)) saved_[name] = Saved(name);
    SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
  }
  // A program folder holding the delivered scripts, as the installer leaves it.
  std::wstring Program(const std::wstring& name) {
    const std::wstring folder = root_ + name + L"\\";
    std::filesystem::create_directories(std::filesystem::path(folder));
    for (std::u16string_view s : navi::DeliveredScripts(platform::PathStyle::Windows))
      EXPECT_TRUE(CopyFileW((delivered_ + W(s)).c_str(), (folder + W(s)).c_str(), FALSE)) << std::string(s.begin(), s.end());
    return folder;
  }

  // The registration's own runs take the cmdlet branch whatever Windows the prefix reports
  // (Wine's default is 7, whose branch runs prnport.vbs): the real system in everything but
  // the version.
  // The interface was declared before <windows.h> renamed these to their W forms.
#pragma push_macro("CreateFile")
#undef CreateFile
#pragma push_macro("CopyFile")
#undef CopyFile
#pragma push_macro("CreateProcess")
#undef CreateProcess
#pragma push_macro("GetEnvironmentVariable")
#undef GetEnvironmentVariable
#pragma push_macro("DeleteFile")
#undef DeleteFile
  class Windows10Host : public platform::ScriptHost {
   public:
    using Handle = platform::ScriptHost::Handle;
    platform::PathStyle style() const override { return real().style(); }
    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view n, uint32_t* e) override {
      return real().GetEnvironmentVariable(n, e);
    }
    bool MakeSureDirectoryPathExists(std::u16string_view p) override { return real().MakeSureDirectoryPathExists(p); }
    bool CopyFile(std::u16string_view f, std::u16string_view t) override { return real().CopyFile(f, t); }
    bool VersionAtLeast(uint32_t major, uint32_t minor) override { return major < 10 || (major == 10 && minor == 0); }
    bool PathFileExists(std::u16string_view p) override { return real().PathFileExists(p); }
    Handle CreateFile(std::u16string_view p, uint32_t* e) override { return real().CreateFile(p, e); }
    bool WriteFile(Handle f, std::string_view b, uint32_t* e) override { return real().WriteFile(f, b, e); }
    void FlushFileBuffers(Handle f) override { real().FlushFileBuffers(f); }
    void CloseHandle(Handle h) override { real().CloseHandle(h); }
    Handle CreateProcess(std::u16string_view a, const std::vector<std::u16string>& args, std::u16string_view d,
                         Handle o, uint32_t* e) override {
      return real().CreateProcess(a, args, d, o, e);
    }
    Wait WaitForProcess(Handle p, uint32_t t) override { return real().WaitForProcess(p, t); }
    bool GetExitCodeProcess(Handle p, uint32_t* c) override { return real().GetExitCodeProcess(p, c); }
    bool TerminateProcess(Handle p) override { return real().TerminateProcess(p); }
    std::optional<std::u16string> CreateRunFolder(std::u16string_view p, uint32_t* e) override {
      return real().CreateRunFolder(p, e);
    }
    bool RemoveRunFolder(std::u16string_view f) override { return real().RemoveRunFolder(f); }
    bool CanCreateFilesIn(std::u16string_view f) override { return real().CanCreateFilesIn(f); }
    std::optional<std::string> ReadFileForUpdate(std::u16string_view p) override { return real().ReadFileForUpdate(p); }
    bool DeleteFile(std::u16string_view p, uint32_t* e) override { return real().DeleteFile(p, e); }
    std::optional<platform::AccessList> GetAccessList(std::u16string_view p, uint32_t* e) override {
      return real().GetAccessList(p, e);
    }
    std::u16string CurrentUser() override { return real().CurrentUser(); }

   private:
    static platform::ScriptHost& real() { return platform::NativeScriptHost(); }
  };
#pragma pop_macro("CreateFile")
#pragma pop_macro("CopyFile")
#pragma pop_macro("CreateProcess")
#pragma pop_macro("GetEnvironmentVariable")
#pragma pop_macro("DeleteFile")
  Windows10Host windows10_;
  Registration Make(const std::wstring& program) {
    return Registration(diag_, windows10_, platform::NativeSystem(), {U(program), {}, 60 * 1000});
  }
  // Runs one script by cmd in `folder` as its current folder; its exit code.
  DWORD RunIn(const std::wstring& folder, const std::wstring& command) {
    std::wstring line = L"cmd.exe /c " + command;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder.c_str(), &si,
                        &pi))
      return 999;
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, 60 * 1000);
    DWORD code = 998;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
  }
  std::wstring ScriptFolder() const { return root_ + L"profile\\TOVRA\\ZEV\\"; }

  std::wstring root_, delivered_;
  std::map<std::wstring, std::wstring> saved_;
  platform::testing::FakeEventLog log_;
  platform::testing::FakeSystem sys_;
  comm::DiagLog diag_{u"ruroruviro", log_, sys_};
  const std::array<uint8_t, 4> address_{192, 168, 1, 10};
};

TEST_F(DeliveredScripts, AFolderWithBlanksRegistersAndLeavesBothLogs) {
  const std::wstring program = Program(L"Program Files\\Korva Delin");
  Registration reg = Make(program);
  ASSERT_TRUE(reg.CopyInstallScripts()) << reg.last_problem();
  EXPECT_EQ(reg.AddPortAndPrinter(address_, "192.168.1.10"), Registration::Outcome::Added) << reg.last_problem();
  EXPECT_EQ(ReadAll(program + L"AddPrinterPort_result.log"), Utf16Line("0", true));
  EXPECT_EQ(ReadAll(program + L" AddPrnterName_net_result.log"), Utf16Line("0", true));
}

struct ResultCase {
  const char* name;
  const wchar_t* port_result;
  const wchar_t* queue_result;
  Registration::Outcome outcome;
  const char* port_log;  // what AddPrinterPort_result.log holds afterwards
  bool port_bom;
};

class Results : public DeliveredScripts, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(Results, ReachTheNavigatorThroughExitCodesAndLogs) {
  const ResultCase& c = GetParam();
  const std::wstring program = Program(L"Program Files\\Korva Delin");
  Set(L"ZEV_STAND_IN_RESULT_AddPrinterPort", c.port_result);
  Set(L"ZEV_STAND_IN_RESULT_AddPrinterName_net", c.queue_result);
  Registration reg = Make(program);
  ASSERT_TRUE(reg.CopyInstallScripts());
  EXPECT_EQ(reg.AddPortAndPrinter(address_, "Office-2"), c.outcome) << reg.last_problem();
  EXPECT_EQ(ReadAll(program + L"AddPrinterPort_result.log"), Utf16Line(c.port_log, c.port_bom));
}

INSTANTIATE_TEST_SUITE_P(
    Bat, Results,
    ::testing::Values(
        ResultCase{"PortAlreadyThere", L"2", L"0", Registration::Outcome::Added, "2", true},
        ResultCase{"PortFailed", L"1", L"0", Registration::Outcome::PortFailed, "1", true},
        // The printing part never ran: the .bat's own first line stays, and its exit code fails.
        ResultCase{"PortPartNeverRan", L"none", L"0", Registration::Outcome::PortFailed, "1", false},
        ResultCase{"QueueFailed", L"0", L"1", Registration::Outcome::QueueFailed, "0", true},
        ResultCase{"QueuePartNeverRan", L"0", L"none", Registration::Outcome::QueueFailed, "0", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeliveredScripts, AnAmpersandInTheProgramFolderIsRefusedBeforeAnythingRuns) {
  const std::wstring program = Program(L"A&B Co");
  Registration reg = Make(program);
  ASSERT_TRUE(reg.CopyInstallScripts());
  EXPECT_EQ(reg.AddPortAndPrinter(address_, "192.168.1.10"), Registration::Outcome::FolderNameUnusable);
  EXPECT_EQ(GetFileAttributesW((program + L"AddPrinterPort_result.log").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((root_ + L"temp\\install_process.ps1").c_str()), INVALID_FILE_ATTRIBUTES);
}

struct FolderCase {
  const char* name;
  const wchar_t* folder;
};

class RunByHand : public DeliveredScripts, public ::testing::WithParamInterface<FolderCase> {};

// Run by hand from a folder with blanks or an ampersand, each script still leaves its log in
// that folder: its own first "1" when its printing part does not run, else that part's number.
TEST_P(RunByHand, EachScriptLeavesItsLogInTheCurrentFolder) {
  const std::wstring here = Program(GetParam().folder);
  Set(L"ZEV_STAND_IN_RESULT", L"none");
  EXPECT_EQ(RunIn(here, L"AddPrinterPort.bat 10 0 0 7 p7"), 1u);
  EXPECT_EQ(ReadAll(here + L"AddPrinterPort_result.log"), Utf16Line("1", false));
  EXPECT_EQ(RunIn(here, L"AddPrinterName_net.bat p7"), 1u);
  EXPECT_EQ(ReadAll(here + L" AddPrnterName_net_result.log"), Utf16Line("1", false));

  Set(L"ZEV_STAND_IN_RESULT", L"2");
  EXPECT_EQ(RunIn(here, L"AddPrinterPort.bat 10 0 0 7 p7"), 0u) << "2 (the port is there) is a success";
  EXPECT_EQ(ReadAll(here + L"AddPrinterPort_result.log"), Utf16Line("2", true));
  // A port name the script's own check refuses: its 1, whatever the printing cmdlets would say.
  EXPECT_EQ(RunIn(here, L"AddPrinterPort.bat 10 0 0 7 .hidden"), 1u);
  EXPECT_EQ(ReadAll(here + L"AddPrinterPort_result.log"), Utf16Line("1", true));

  // Without arguments: the usage, a failure, and the log says so.
  EXPECT_EQ(RunIn(here, L"AddPrinterName_net.bat"), 1u);
  EXPECT_EQ(ReadAll(here + L" AddPrnterName_net_result.log"), Utf16Line("1", false));

  // Windows 7's queue script: Wine adds no queue through printui, which the script notices.
  EXPECT_EQ(RunIn(here, L"printui_dll_net.bat p7"), 1u);
  EXPECT_EQ(ReadAll(here + L"printui_result.log"), Utf16Line("1", false));
}

INSTANTIATE_TEST_SUITE_P(Folders, RunByHand,
                         ::testing::Values(FolderCase{"Blanks", L"Program Files\\Korva Delin"},
                                           FolderCase{"Ampersand", L"A&B Co"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zev::navi::testing
