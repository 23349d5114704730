// Registering the printer: the scripts copied, the command lines of both Windows branches and
// of POSIX, how PowerShell is found, how the result logs are judged, the port names refused,
// the time bound, and the messages the dialog shows for each outcome.
#include <fstream>
#include <iterator>
#include <regex>

#include "navi_fixture.h"

namespace zev::navi::testing {
namespace {

using platform::PathStyle;
using platform::testing::FakeScriptHost;

// Where CopyInstallScripts puts the script copies, under the ALLUSERSPROFILE folder set in the
// fixture; the one-line commands name scripts there.
const std::u16string kScriptFolder = u"C:\\ProgramData\\TOVRA\\ZEV\\";
// The one-line script ExecCmd writes into TEMP and hands to PowerShell as its last argument.
const std::u16string kScript = u"C:\\Temp\\install_process.ps1";

// What one run's one-line script held, by run.
class Scripts {
 public:
  // Installs a run handler on the host, so each run records the line its one-line script held,
  // drops that run's logs and returns its exit code.
  explicit Scripts(FakeScriptHost& host) : host_(host) {
    host.on_run = [this](const FakeScriptHost::Run& run) -> std::optional<uint32_t> {
      // The last argument is the one-line script's path; it comes quoted when the folder has a
      // blank, so the quotes are stripped before the file is looked up.
      const std::u16string& script = run.arguments.back();
      lines.push_back(host_.files[script.front() == u'"' ? script.substr(1, script.size() - 2) : script]);
      // The run index is the number of lines recorded, so it keeps growing over several
      // AddPortAndPrinter or ExecCmd calls until lines is cleared.
      const size_t i = lines.size() - 1;
      if (i < logs.size()) {
        // Logs are written into the run's working directory, where the navigator reads them
        // afterwards.
        for (const auto& [name, bytes] : logs[i]) host_.files[run.directory + name] = bytes;
      }
      // Runs beyond the given exit codes end with 0.
      return i < exit_codes.size() ? exit_codes[i] : std::optional<uint32_t>(0);
    };
  }
  // The one-line script's contents per run, in run order.
  std::vector<std::string> lines;
  // For run i: its exit code (nullopt: it never ends) and the logs it leaves.
  std::vector<std::optional<uint32_t>> exit_codes;
  // logs[i] lists the name and bytes of each file run i leaves; an empty entry leaves none.
  std::vector<std::vector<std::pair<std::u16string, std::string>>> logs;

 private:
  // Held by reference, so the host must outlive this object.
  FakeScriptHost& host_;
};

// A UTF-16LE log with its byte-order mark.
std::string Utf16(std::string_view text) {
  // The UTF-16LE byte-order mark, FF FE.
  std::string out = "\xFF\xFE";
  // Each byte becomes a low byte followed by a zero, which is right only for ASCII text.
  for (char c : text) out += std::string{c, '\0'};
  return out;
}

// ---- the registration on its own ----

class RegistrationTest : public ::testing::Test {
 public:
  // A Windows host with the variables, PowerShell and TEMP folder the registration needs, and
  // every delivered script present in the program folder.
  RegistrationTest() {
    host.env[u"ALLUSERSPROFILE"] = u"C:\\ProgramData";
    host.env[u"TEMP"] = u"C:\\Temp";
    host.env[u"PSModulePath"] = u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules";
    host.AddFile(u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe");
    host.AddFolder(u"C:\\Temp");
    for (std::u16string_view s : DeliveredScripts(PathStyle::Windows)) host.AddFile(kProgram + std::u16string(s));
  }
  // The texts of the diagnostic events logged so far, in order.
  std::vector<std::u16string> DiagTexts() const {
    std::vector<std::u16string> out;
    for (const auto& e : log.events) out.push_back(e.text);
    return out;
  }
  static constexpr char16_t kProgram[] = u"C:\\Program Files\\KorvaDelin\\";

  platform::testing::FakeEventLog log;
  platform::testing::FakeSystem sys;
  comm::DiagLog diag{comm::kSourceNavi, log, sys};
  FakeScriptHost host;
  Scripts scripts{host};
  // The third member is the run timeout, 300000 ms, seen in wait_timeouts; with the second member
  // empty the runs start in the program folder.
  Registration reg{diag, host, sys, {kProgram, {}, 300000}};
  // The address bytes the port command spells out as 192 168 1 10.
  const std::array<uint8_t, 4> address{192, 168, 1, 10};
  // program and port are read only by tests that build their own Registration after changing them.
  std::u16string program = kProgram;
  std::string port = "192.168.1.10";
};

TEST_F(RegistrationTest, Windows10RunsThePortThenTheQueueScript) {
  // With the host's default version the two batch files run, port first, then queue.
  EXPECT_EQ(reg.AddPortAndPrinter(address, "192.168.1.10"), Registration::Outcome::Added);
  EXPECT_EQ(scripts.lines, (std::vector<std::string>{
                               "C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterPort.bat 192 168 1 10 192.168.1.10",
                               "C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterName_net.bat 192.168.1.10"}));
  ASSERT_EQ(host.runs.size(), 2u);
  const auto& run = host.runs[0];
  EXPECT_EQ(run.application, u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe");
  // -File runs the one-line script; -NoExit and the execution policy come before it.
  EXPECT_EQ(run.arguments, (std::vector<std::u16string>{u"-NoExit", u"-ExecutionPolicy", u"Unrestricted", u"-File",
                                                        kScript}));
  // PowerShell's output goes to cmdlog.log in TEMP.
  EXPECT_EQ(run.output, u"C:\\Temp\\cmdlog.log");
  EXPECT_EQ(run.directory, kProgram) << "the scripts leave their logs where the navigator reads them";
  // Each of the two runs is waited for with the configured timeout.
  EXPECT_EQ(host.wait_timeouts, (std::vector<uint32_t>{300000, 300000}));
  EXPECT_EQ(host.open_handles, 0) << "script, output and process handles all closed";
}

TEST_F(RegistrationTest, Windows7UsesPrnportThenPrintui) {
  // Version 6.1 selects the prnport and printui branch.
  host.version_major = 6;
  host.version_minor = 1;
  // In this branch the queue step's log is printui_result.log; the first run leaves no log.
  scripts.logs = {{}, {{u"printui_result.log", Utf16("0\r\n")}}};
  EXPECT_EQ(reg.AddPortAndPrinter(address, "192.168.1.10"), Registration::Outcome::Added);
  EXPECT_EQ(scripts.lines,
            (std::vector<std::string>{
                "cscript C:\\WINDOWS\\System32\\Printing_Admin_Scripts\\ja-JP\\prnport.vbs -a -h '192.168.1.10' "
                "-r '192.168.1.10' -o raw -n 9100",
                "C:\\ProgramData\\TOVRA\\ZEV\\printui_dll_net.bat 192.168.1.10"}));
  // One 3000 ms sleep separates the port step from the queue step in this branch.
  EXPECT_EQ(sys.sleeps, (std::vector<uint32_t>{3000}));
}

TEST_F(RegistrationTest, Windows7PortFailureStopsBeforeTheQueue) {
  host.version_major = 6;
  host.version_minor = 1;
  // The port step fails at once with exit code 1.
  scripts.exit_codes = {1};
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::PortFailed);
  EXPECT_EQ(host.runs.size(), 1u);
  // With the port failed, neither the sleep nor the queue step happens.
  EXPECT_TRUE(sys.sleeps.empty());
}

TEST_F(RegistrationTest, Windows8And6Point0TakeTheCmdletBranch) {
  // 6.2 and 6.0 both go to the batch-file branch; only 6.1 took the other one above.
  for (auto [major, minor] : {std::pair{6u, 2u}, std::pair{6u, 0u}}) {
    host.version_major = major;
    host.version_minor = minor;
    // Clearing lines also restarts the run index the Scripts handler uses, so each pass starts
    // with run 0.
    scripts.lines.clear();
    reg.AddPortAndPrinter(address, "p");
    ASSERT_FALSE(scripts.lines.empty());
    EXPECT_NE(scripts.lines[0].find("AddPrinterPort.bat"), std::string::npos) << major << "." << minor;
  }
}

struct OutcomeCase {
  const char* name;
  std::vector<std::optional<uint32_t>> exit_codes;
  std::vector<std::vector<std::pair<std::u16string, std::string>>> logs;
  Registration::Outcome outcome;
  // How many scripts started: 1 when the port step stops the registration.
  size_t runs;
};

class Outcomes : public RegistrationTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcomes, FollowExitCodesAndLogs) {
  // exit_codes and logs go to the Scripts handler, indexed by run.
  scripts.exit_codes = GetParam().exit_codes;
  scripts.logs = GetParam().logs;
  EXPECT_EQ(reg.AddPortAndPrinter(address, "192.168.1.10"), GetParam().outcome);
  EXPECT_EQ(host.runs.size(), GetParam().runs);
}

// The port step's result log name in the program folder.
const std::u16string kPortLog = u"AddPrinterPort_result.log";
// The queue step's log name as the navigator reads it, leading blank included; a file without the
// blank is not read, as the case QueueLogWithoutItsBlankIsNotRead shows.
const std::u16string kQueueLog = u" AddPrnterName_net_result.log";

// No log means no failure; a port log of 2 counts as success and any other nonzero value fails the
// port; a queue log of 0 outweighs the queue script's exit code, while a port exit code of 1 fails
// even with a 0 log.
INSTANTIATE_TEST_SUITE_P(
    Registration, Outcomes,
    ::testing::Values(
        OutcomeCase{"NoLogsAtAll", {}, {}, Registration::Outcome::Added, 2},
        OutcomeCase{"PortLogTwoIsSuccess", {}, {{{kPortLog, Utf16("2\r\n")}}}, Registration::Outcome::Added, 2},
        OutcomeCase{"PortLogOtherValue", {}, {{{kPortLog, Utf16("5\r\n")}}}, Registration::Outcome::PortFailed, 1},
        OutcomeCase{"PortScriptExitCode", {1}, {{{kPortLog, Utf16("0\r\n")}}}, Registration::Outcome::PortFailed, 1},
        OutcomeCase{"PortScriptNeverEnds", {std::nullopt}, {}, Registration::Outcome::PortFailed, 1},
        OutcomeCase{"QueueLogOne", {}, {{}, {{kQueueLog, Utf16("1\r\n")}}}, Registration::Outcome::QueueFailed, 2},
        OutcomeCase{"QueueExitCodeIgnored", {0, 7}, {{}, {{kQueueLog, Utf16("0\r\n")}}},
                    Registration::Outcome::Added, 2},
        OutcomeCase{"QueueLogWithoutItsBlankIsNotRead", {}, {{}, {{u"AddPrnterName_net_result.log", Utf16("1")}}},
                    Registration::Outcome::Added, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, APortLogThatCannotBeOpenedIsAFailure) {
  // The Scripts handler writes this log, and the wrapper then marks it read-only, so it exists but
  // cannot be opened.
  scripts.logs = {{{kPortLog, Utf16("0")}}};
  // The handler from Scripts is kept and called first, so the log is still written.
  host.on_run = [this, inner = host.on_run](const FakeScriptHost::Run& run) {
    const auto code = inner(run);
    host.read_only.insert(std::u16string(kProgram) + kPortLog);
    return code;
  };
  // A log that exists but cannot be opened counts as a port failure, not as a missing log.
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::PortFailed);
}

TEST_F(RegistrationTest, ExecCmdTracesItsRun) {
  scripts.exit_codes = {3};
  // Exit code 3 makes ExecCmd return false.
  EXPECT_FALSE(reg.ExecCmd("x"));
  // The trace opens with the same enter text on success and on failure; only the leave line tells
  // them apart.
  EXPECT_EQ(DiagTexts(), (std::vector<std::u16string>{u"ExecCmd() error enter.", u"Process exit code:3.",
                                                      u"ExecCmd() error leave."}));
  log.events.clear();
  // The second call is run index 1, so its code is the 0 at position 1.
  scripts.exit_codes = {3, 0};
  EXPECT_TRUE(reg.ExecCmd("x"));
  EXPECT_EQ(DiagTexts(), (std::vector<std::u16string>{u"ExecCmd() error enter.", u"Process exit code:0.",
                                                      u"ExecCmd() leave."}));
  EXPECT_EQ(host.files[kScript], "x") << "exactly the command's bytes, no line end";
}

TEST_F(RegistrationTest, AScriptThatNeverEndsIsStoppedAndFails) {
  // nullopt makes the run never end, so the wait times out.
  scripts.exit_codes = {std::nullopt};
  EXPECT_FALSE(reg.ExecCmd("x"));
  // The process is terminated once, after the single 300000 ms wait.
  EXPECT_EQ(host.terminated, 1);
  EXPECT_EQ(host.wait_timeouts, (std::vector<uint32_t>{300000}));
  EXPECT_EQ(log.Texts(comm::DIAG_ERROR), (std::vector<std::u16string>{u"Process timeout:300000 ms."}));
  // The problem text gives the timeout in seconds: 300000 ms as 300 s.
  EXPECT_NE(reg.last_problem().find("did not end within 300 s"), std::string::npos) << reg.last_problem();
}

struct FailureCase {
  const char* name;
  std::function<void(FakeScriptHost&)> setup;
  std::vector<std::u16string> trace;
};

class ExecCmdFailures : public RegistrationTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExecCmdFailures, RunNothing) {
  GetParam().setup(host);
  // A typical port command; each case stops before any process starts.
  EXPECT_FALSE(reg.ExecCmd("C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterPort.bat 1 2 3 4 p"));
  EXPECT_TRUE(host.runs.empty());
  // Each case's diagnostic trace in order; the two cases where powershell.exe is not found end
  // without a leave line.
  EXPECT_EQ(DiagTexts(), GetParam().trace);
  EXPECT_FALSE(reg.last_problem().empty());
}

// PSModulePathOver519 shows a 520-character value refused like a missing variable, but with its
// own error number.
INSTANTIATE_TEST_SUITE_P(
    ExecCmd, ExecCmdFailures,
    ::testing::Values(
        FailureCase{"NoPSModulePath", [](FakeScriptHost& h) { h.env.erase(u"PSModulePath"); },
                    {u"ExecCmd() error enter.", u"GetEnvironmentVariable error:203.", u"ExecCmd() error leave."}},
        FailureCase{"PSModulePathOver519", [](FakeScriptHost& h) { h.env[u"PSModulePath"] = std::u16string(520, u'x'); },
                    {u"ExecCmd() error enter.", u"GetEnvironmentVariable error:122.", u"ExecCmd() error leave."}},
        FailureCase{"NoV1Folder",
                    [](FakeScriptHost& h) { h.env[u"PSModulePath"] = u"C:\\Program Files\\WindowsPowerShell\\Modules"; },
                    {u"ExecCmd() error enter.", u"powershell.exe not exists."}},
        FailureCase{"NoPowerShellInIt",
                    [](FakeScriptHost& h) { h.files.erase(u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"); },
                    {u"ExecCmd() error enter.", u"powershell.exe not exists."}},
        FailureCase{"NoTemp", [](FakeScriptHost& h) { h.env.erase(u"TEMP"); },
                    {u"ExecCmd() error enter.", u"GetEnvironmentVariable error:203.", u"ExecCmd() error leave."}},
        FailureCase{"ScriptNotCreatable", [](FakeScriptHost& h) { h.fail_create.insert(kScript); },
                    {u"ExecCmd() error enter.", u"CreateFile error:3.", u"ExecCmd() error leave."}},
        FailureCase{"ScriptNotWritable", [](FakeScriptHost& h) { h.fail_write = true; },
                    {u"ExecCmd() error enter.", u"WriteFile error:29.", u"ExecCmd() error leave."}},
        FailureCase{"ProcessNotStarted", [](FakeScriptHost& h) { h.fail_start = true; },
                    {u"ExecCmd() error enter.", u"CreateProcess error:2.", u"ExecCmd() error leave."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, WithoutAnOutputFileTheScriptStillRuns) {
  // Only the output file cannot be created.
  host.fail_create.insert(u"C:\\Temp\\cmdlog.log");
  EXPECT_TRUE(reg.ExecCmd("x"));
  ASSERT_EQ(host.runs.size(), 1u);
  // An empty output path starts the run without redirecting its output.
  EXPECT_EQ(host.runs[0].output, u"");
  // The creation failure is logged as detail, not as an error.
  EXPECT_EQ(log.Texts(comm::DIAG_DETAIL), (std::vector<std::u16string>{u"CreateFile error:3."}));
}

TEST_F(RegistrationTest, ACommandOver259BytesIsNeverRun) {
  // 260 bytes are refused and 259 accepted: a command may be at most 259 bytes.
  EXPECT_FALSE(reg.ExecCmd(std::string(260, 'x')));
  EXPECT_TRUE(host.runs.empty());
  EXPECT_TRUE(reg.ExecCmd(std::string(259, 'x')));
}

TEST_F(RegistrationTest, ATempFolderWithABlankIsQuotedForPowerShell) {
  // A TEMP folder with a blank in it.
  host.env[u"TEMP"] = u"C:\\Users\\Jo Ann\\AppData\\Local\\Temp";
  host.AddFolder(host.env[u"TEMP"]);
  EXPECT_TRUE(reg.ExecCmd("x"));
  // The whole path is wrapped in quotes as one argument, which Scripts strips again to find the
  // file.
  EXPECT_EQ(host.runs[0].arguments.back(), u"\"C:\\Users\\Jo Ann\\AppData\\Local\\Temp\\install_process.ps1\"");
}

TEST_F(RegistrationTest, WithoutTheProfileFolderNothingRuns) {
  // Without ALLUSERSPROFILE the script folder cannot be formed.
  host.env.erase(u"ALLUSERSPROFILE");
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::NotRun);
  host.env[u"ALLUSERSPROFILE"] = u"C:\\ProgramData";
  // fail_make_folders makes creating the script folder fail.
  host.fail_make_folders = true;
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::NotRun);
  // Neither refusal started a run.
  EXPECT_TRUE(host.runs.empty());
}

TEST_F(RegistrationTest, CopyInstallScriptsInOrderUntilOneFails) {
  // Each copy goes from the program folder to the script folder under the same name.
  EXPECT_TRUE(reg.CopyInstallScripts());
  std::vector<std::u16string> copied;
  for (const auto& [from, to] : host.copies) {
    EXPECT_EQ(to, kScriptFolder + from.substr(std::u16string(kProgram).size()));
    copied.push_back(from.substr(std::u16string(kProgram).size()));
  }
  // The six scripts are copied in this fixed order.
  EXPECT_EQ(copied, (std::vector<std::u16string>{u"prnport_vbs_Port.bat", u"printui_dll_net.bat", u"AddPrinterPort.bat",
                                                 u"AddPrinterName_net.bat", u"AddPrinterPort.ps1",
                                                 u"AddPrinterName_net.ps1"}));
  host.copies.clear();
  // Removes the third script from the program folder.
  host.files.erase(std::u16string(kProgram) + u"AddPrinterPort.bat");
  EXPECT_FALSE(reg.CopyInstallScripts());
  // The copying stops at the missing third script, after copying the first two.
  EXPECT_EQ(host.copies.size(), 2u);
}

// ---- PowerShell through PSModulePath ----

struct SearchCase {
  // path is the PSModulePath value, existing the files present, found the expected result or
  // nullopt.
  const char* name;
  std::u16string path;
  std::vector<std::u16string> existing;
  std::optional<std::u16string> found;
};

class PowerShellSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PowerShellSearch, TakesTheFirstCandidateThatExists) {
  FakeScriptHost host;
  for (const auto& f : GetParam().existing) host.AddFile(f);
  // FindPowerShell takes the variable's value and asks the host which candidate exists.
  EXPECT_EQ(FindPowerShell(GetParam().path, host), GetParam().found);
}

// Entries are split at ';' and tried in order; one under a user's Documents folder yields no file
// and the search goes on; a trailing backslash is tolerated; pwsh.exe in a version 7 folder is not
// found.
INSTANTIATE_TEST_SUITE_P(
    PSModulePath, PowerShellSearch,
    ::testing::Values(
        SearchCase{"SystemModulesFolder", u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules",
                   {u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"},
                   u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        SearchCase{"UserFolderFirstGivesNothing",
                   u"C:\\Users\\me\\Documents\\WindowsPowerShell\\Modules;C:\\Program Files\\WindowsPowerShell\\Modules;"
                   u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules",
                   {u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"},
                   u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe"},
        SearchCase{"FirstExistingWins", u"D:\\a\\v1.0\\Modules;E:\\b\\v1.0\\Modules",
                   {u"D:\\a\\v1.0\\powershell.exe", u"E:\\b\\v1.0\\powershell.exe"}, u"D:\\a\\v1.0\\powershell.exe"},
        SearchCase{"TrailingBackslash", u"C:\\ps\\v1.0\\Modules\\", {u"C:\\ps\\v1.0\\powershell.exe"},
                   u"C:\\ps\\v1.0\\powershell.exe"},
        SearchCase{"EntryWithoutBackslash", u"Modules", {u"\\v1.0\\powershell.exe"}, u"\\v1.0\\powershell.exe"},
        SearchCase{"NothingExists", u"C:\\Windows\\system32\\WindowsPowerShell\\v1.0\\Modules", {}, std::nullopt},
        SearchCase{"OnlyOtherVersions", u"C:\\Program Files\\PowerShell\\7\\Modules",
                   {u"C:\\Program Files\\PowerShell\\7\\pwsh.exe"}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- judging result logs ----

struct LogCase {
  const char* name;
  std::string bytes;
  // Which log is judged: for AddPrinterPort a line of 2 also counts as success.
  ResultLog log;
  LogVerdict verdict;
};

class ResultLogs : public ::testing::TestWithParam<LogCase> {};

TEST_P(ResultLogs, AreJudgedLineByLine) {
  // JudgeResultLog takes the raw bytes; without a mark they are read as UTF-16LE, so a UTF-16 log
  // without its mark still fails on 1 while ANSI text yields no digits.
  EXPECT_EQ(JudgeResultLog(GetParam().bytes, GetParam().log), GetParam().verdict);
}

// The same UTF-16LE bytes without the two-byte mark.
std::string Utf16NoBom(std::string_view text) { return Utf16(text).substr(2); }

// Every line's leading number counts: 0 passes, 2 passes only the port log, anything else fails;
// blanks and a sign may precede it, text may follow, a line without one reads as 0, and Ctrl+Z
// ends the text. Per the case names, a number is read afresh at each 512-unit piece: a 5 after 511
// blanks is seen, and 600 zeros read as 0.
INSTANTIATE_TEST_SUITE_P(
    Logs, ResultLogs,
    ::testing::Values(
        LogCase{"Utf16Zero", Utf16("0\r\n"), ResultLog::AddPrinterName, LogVerdict::NoFailure},
        LogCase{"Utf16One", Utf16("1\r\n"), ResultLog::AddPrinterName, LogVerdict::Failure},
        LogCase{"Utf16WithoutMark", Utf16NoBom("1\r\n"), ResultLog::Printui, LogVerdict::Failure},
        LogCase{"Utf8WithMark", "\xEF\xBB\xBF" "0\n", ResultLog::Printui, LogVerdict::NoFailure},
        LogCase{"Utf8WithMarkFailing", "\xEF\xBB\xBF" "0\n3\n", ResultLog::Printui, LogVerdict::Failure},
        LogCase{"TwoCountsForThePortOnly", Utf16("2\r\n"), ResultLog::AddPrinterPort, LogVerdict::NoFailure},
        LogCase{"TwoFailsTheQueue", Utf16("2\r\n"), ResultLog::AddPrinterName, LogVerdict::Failure},
        LogCase{"EveryLineCounts", Utf16("0\r\n0\r\n2\r\n-1\r\n"), ResultLog::AddPrinterPort, LogVerdict::Failure},
        LogCase{"TextAfterTheNumberIgnored", Utf16("0 port created\r\n"), ResultLog::Printui, LogVerdict::NoFailure},
        LogCase{"BlanksAndSignBeforeTheNumber", Utf16("  +2\r\n"), ResultLog::AddPrinterPort, LogVerdict::NoFailure},
        LogCase{"ALineWithoutANumberIsZero", Utf16("done\r\n\r\n"), ResultLog::AddPrinterName,
                LogVerdict::NoFailure},
        LogCase{"EmptyFile", "", ResultLog::AddPrinterName, LogVerdict::NoFailure},
        LogCase{"Piece512StartsANewNumber", Utf16(std::string(511, ' ') + "5\r\n"), ResultLog::Printui,
                LogVerdict::Failure},
        LogCase{"AFullPieceOfZerosAndItsRest", Utf16(std::string(600, '0') + "\r\n"), ResultLog::Printui,
                LogVerdict::NoFailure},
        LogCase{"CtrlZEndsTheText", Utf16("0\r\n\x1A" "1\r\n"), ResultLog::Printui, LogVerdict::NoFailure},
        // An ANSI log read as UTF-16 gives characters that are no digits: 0 each.
        LogCase{"AnsiTextReadAsUtf16", "1\r\n", ResultLog::AddPrinterName, LogVerdict::NoFailure}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- registrations whose logs could not be trusted ----

struct RefusalCase {
  // arrange changes the fixture before a Registration is built from its program and port.
  const char* name;
  std::function<void(RegistrationTest&)> arrange;
  Registration::Outcome outcome;
};

class RegistrationRefusals : public RegistrationTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RegistrationRefusals, RunNothing) {
  GetParam().arrange(*this);
  // Built here, after arrange, so a changed program folder takes effect.
  Registration with{diag, host, sys, {program, {}, 300000}};
  // The copy result is ignored: the refusal must come from AddPortAndPrinter itself.
  with.CopyInstallScripts();  // as at start-up, whatever its outcome
  EXPECT_EQ(with.AddPortAndPrinter(address, port), GetParam().outcome);
  if (GetParam().outcome == Registration::Outcome::FolderTooLong) {
    // The folder named in the problem is the script folder: ALLUSERSPROFILE followed by its two
    // subfolders.
    EXPECT_EQ(with.problem_path(), host.env[u"ALLUSERSPROFILE"] + u"\\TOVRA\\ZEV\\");
  }
  EXPECT_TRUE(host.runs.empty()) << "nothing ran, so no missing log can pass for a success";
  EXPECT_FALSE(with.last_problem().empty());
}

// For Windows 10, a 243-character ALLUSERSPROFILE gives a 254-character folder path; with
// AddPrinterPort.bat and the address that is 286 bytes before any port name, so no name can fit.
INSTANTIATE_TEST_SUITE_P(
    Registration, RegistrationRefusals,
    ::testing::Values(
        // Running as the invoker under Program Files: the scripts could not leave their logs.
        RefusalCase{"ProgramFolderNotWritable",
                    [](RegistrationTest& t) { t.host.read_only_folders.insert(u"C:\\Program Files\\KorvaDelin"); },
                    Registration::Outcome::FolderNotWritable},
        // cmd splits the scripts' lines at '&', also inside the log's path.
        RefusalCase{"AmpersandInTheProgramFolder",
                    [](RegistrationTest& t) {
                      // The program folder holds the ampersand and exists, so its name alone
                      // causes the refusal.
                      t.program = u"C:\\A&B\\";
                      t.host.AddFolder(u"C:\\A&B");
                    },
                    Registration::Outcome::FolderNameUnusable},
        RefusalCase{"AmpersandInTheScriptFolder",
                    [](RegistrationTest& t) { t.host.env[u"ALLUSERSPROFILE"] = u"C:\\Data&Co"; },
                    Registration::Outcome::FolderNameUnusable},
        // Windows 7: prnport.vbs would run and then printui_dll_net.bat be refused as too long.
        RefusalCase{"Windows7SecondCommandTooLong",
                    [](RegistrationTest& t) {
                      t.host.version_major = 6;
                      t.host.version_minor = 1;
                      // 193 characters of ALLUSERSPROFILE, 11 for the subfolders, 19 for
                      // printui_dll_net.bat, a blank and the 40-byte port name make 264 bytes,
                      // over the 259 limit.
                      t.host.env[u"ALLUSERSPROFILE"] = u"C:\\" + std::u16string(190, u'd');
                      t.port = std::string(40, 'p');
                      // The prnport command names no folder, so it stays under 260 bytes; the
                      // second command is refused before the first runs.
                      ASSERT_LT(PrnportCommand(t.address, t.port).size(), 260u);
                    },
                    Registration::Outcome::CommandTooLong},
        RefusalCase{"Windows10CommandTooLong",
                    [](RegistrationTest& t) {
                      // 204 characters of folder path, 18 for AddPrinterPort.bat, 14 for the
                      // address with its blanks and 40 for the port make 276 bytes; a one-letter
                      // port name would make 237 and fit.
                      t.host.env[u"ALLUSERSPROFILE"] = u"C:\\" + std::u16string(190, u'd');
                      t.port = std::string(40, 'p');
                    },
                    Registration::Outcome::CommandTooLong},
        // Not even a one-letter port name would fit: the folder is what is too long.
        RefusalCase{"Windows10FolderTooLong",
                    [](RegistrationTest& t) { t.host.env[u"ALLUSERSPROFILE"] = u"C:\\" + std::u16string(240, u'd'); },
                    Registration::Outcome::FolderTooLong},
        RefusalCase{"Windows7FolderTooLong",
                    [](RegistrationTest& t) {
                      t.host.version_major = 6;
                      t.host.version_minor = 1;
                      // A 254-character folder path plus printui_dll_net.bat is 273 bytes before
                      // any port name, so the Windows 7 branch cannot fit either.
                      t.host.env[u"ALLUSERSPROFILE"] = u"C:\\" + std::u16string(240, u'd');
                    },
                    Registration::Outcome::FolderTooLong},
        RefusalCase{"AScriptOthersMayChange",
                    [](RegistrationTest& t) {
                      // The host reports an access list naming the users group for one copied
                      // script, and the registration then runs no script at all.
                      t.host.access_lists[kScriptFolder + u"AddPrinterPort.bat"] =
                          platform::AccessList{u"S-1-5-32-545", true, {}};
                    },
                    Registration::Outcome::ScriptsNotProtected}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, AQueueScriptThatNeverStartedIsAFailure) {
  // The port step runs; then PowerShell cannot be started for the queue step.
  host.on_run = [this](const FakeScriptHost::Run&) -> std::optional<uint32_t> {
    // The first run turns start failures on, so the port step succeeds and PowerShell cannot start
    // for the queue step.
    host.fail_start = true;
    return 0;
  };
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::QueueFailed);
  // Only the port step's run was recorded.
  EXPECT_EQ(host.runs.size(), 1u);
}

TEST_F(RegistrationTest, AQueueScriptThatEndedWithAnErrorAndLeftNoLogFailed) {
  // The queue run ends with 7 and writes no log, so that exit code decides.
  scripts.exit_codes = {0, 7};
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::QueueFailed);
  EXPECT_EQ(host.runs.size(), 2u);
  EXPECT_NE(reg.last_problem().find("left no result log"), std::string::npos) << reg.last_problem();
  // On Windows 7 the same for printui_dll_net.bat.
  scripts.exit_codes = {0, 7, 0, 7};
  host.version_major = 6;
  host.version_minor = 1;
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::QueueFailed);
  // Two more runs, four in all.
  EXPECT_EQ(host.runs.size(), 4u);
}

TEST_F(RegistrationTest, AQueueScriptThatEndedWellWithoutALogCountsAsDone) {
  scripts.exit_codes = {0, 0};
  // With a 0 exit code and no log, the queue step counts as done.
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::Added);
}

// Logs an earlier registration left behind: each goes before its step runs, so that a step
// that did not do its work never reads an old "0", and an old failure never fails a new run.
TEST_F(RegistrationTest, AnEarlierRunsLogsAreRemovedBeforeEachStep) {
  // A success log from an earlier run, left in the program folder.
  host.AddFile(program + kPortLog, Utf16("0\r\n"));
  host.AddFile(program + kQueueLog, Utf16("0\r\n"));
  std::vector<std::vector<std::u16string>> deleted_before_run;
  // Takes a snapshot of the deleted paths as each run starts, then runs the Scripts handler.
  host.on_run = [&, inner = host.on_run](const FakeScriptHost::Run& run) {
    deleted_before_run.push_back(host.deleted);
    return inner(run);
  };
  scripts.exit_codes = {0, 1};  // the queue script fails before it writes its log
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::QueueFailed);
  // Before the port run only the port log is gone; before the queue run the queue log is gone too.
  EXPECT_EQ(deleted_before_run, (std::vector<std::vector<std::u16string>>{
                                    {program + kPortLog}, {program + kPortLog, program + kQueueLog}}));
}

TEST_F(RegistrationTest, AnEarlierFailureLogDoesNotFailANewRun) {
  host.AddFile(program + kPortLog, Utf16("5\r\n"));
  host.AddFile(program + kQueueLog, Utf16("1\r\n"));
  // Both old failure logs are removed before their steps, and the new runs leave none, so this run
  // succeeds.
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::Added);
}

TEST_F(RegistrationTest, Windows7RemovesPrintuisOldLogBeforeItRuns) {
  host.version_major = 6;
  host.version_minor = 1;
  host.AddFile(program + u"printui_result.log", Utf16("0\r\n"));
  scripts.exit_codes = {0, 1};
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::QueueFailed);
  // Only the printui log existed, and it is removed before the queue step.
  EXPECT_EQ(host.deleted, (std::vector<std::u16string>{program + u"printui_result.log"}));
}

TEST_F(RegistrationTest, ALogThatCannotBeRemovedStopsItsStepBeforeItRuns) {
  host.AddFile(program + kPortLog, Utf16("0\r\n"));
  // undeletable makes the deletion fail.
  host.undeletable.insert(program + kPortLog);
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::PortFailed);
  // The port step stops before its run.
  EXPECT_TRUE(host.runs.empty());
  // The failed deletion is logged as detail with its error number.
  EXPECT_EQ(log.Texts(comm::DIAG_DETAIL), (std::vector<std::u16string>{u"DeleteFile error:5."}));
  host.undeletable.clear();
  host.AddFile(program + kQueueLog, Utf16("0\r\n"));
  host.undeletable.insert(program + kQueueLog);
  // This time the port step runs; the undeletable queue log stops the queue step.
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::QueueFailed);
  EXPECT_EQ(host.runs.size(), 1u) << "the port step ran, the queue step did not";
}

// ---- scripts that others may change are never run ----

// A list of the well-known kinds: (SID, rights) entries and an owner.
platform::AccessList List(std::u16string owner, std::vector<std::pair<std::u16string, uint32_t>> allowed) {
  // Each pair becomes an allowing entry that is not inherit-only, with the given rights mask.
  platform::AccessList list;
  list.owner = std::move(owner);
  for (auto& [sid, mask] : allowed) list.entries.push_back({true, false, mask, sid});
  return list;
}
// Rights masks by the names given to them, used in the lists below.
constexpr uint32_t kFull = 0x1f01ff, kModify = 0x1301bf, kReadExecute = 0x1200a9, kRead = 0x120089;
// The SIDs of the local system account, the administrators group and the users group.
const std::u16string kSystem = u"S-1-5-18", kAdmins = u"S-1-5-32-544", kUsers = u"S-1-5-32-545";
// The SID of some user other than the one running.
const std::u16string kOtherUser = u"S-1-5-21-1004336348-1177238915-682003330-1001";
// The script folder without its trailing backslash; its own list is checked too.
const std::u16string kFolder = u"C:\\ProgramData\\TOVRA\\ZEV";

struct AccessCase {
  const char* name;
  std::u16string path;  // whose list is set; empty: none
  // Builds the list from the host, so a case can name the host's current user.
  std::function<platform::AccessList(const FakeScriptHost&)> list;
  bool refused;
};

class ScriptAccess : public RegistrationTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(ScriptAccess, OnlyAdministratorsSystemAndTheRunningUserMayChangeTheScripts) {
  // The copies exist first, so the list set next applies to a real copy.
  ASSERT_TRUE(reg.CopyInstallScripts());
  // Only this one path gets the case's list; every other path keeps what the host gives.
  if (!GetParam().path.empty()) host.access_lists[GetParam().path] = GetParam().list(host);
  const auto outcome = reg.AddPortAndPrinter(address, "p");
  if (GetParam().refused) {
    EXPECT_EQ(outcome, Registration::Outcome::ScriptsNotProtected);
    EXPECT_TRUE(host.runs.empty()) << "nothing ran";
    // problem_path names the path whose list was refused.
    EXPECT_EQ(reg.problem_path(), GetParam().path);
    EXPECT_NE(reg.last_problem().find("not only by administrators"), std::string::npos) << reg.last_problem();
  } else {
    EXPECT_EQ(outcome, Registration::Outcome::Added) << reg.last_problem();
  }
}

// Refused cases give the users group or another user an allowing entry beyond kRead or
// kReadExecute on a script or the folder, let another user own a script, or have no DACL; accepted
// cases keep others to kRead or kReadExecute, an inherit-only entry, or a deny entry.
INSTANTIATE_TEST_SUITE_P(
    Registration, ScriptAccess,
    ::testing::Values(
        AccessCase{"AsTheInstallerSetsThem", {}, nullptr, false},
        // A copy a standard user planted before the first copy keeps its list when overwritten.
        AccessCase{"AScriptUsersMayModify", kScriptFolder + u"AddPrinterPort.bat",
                   [](const FakeScriptHost&) {
                     return List(kAdmins, {{kSystem, kFull}, {kAdmins, kFull}, {kUsers, kModify}});
                   },
                   true},
        // The batch file runs the PowerShell script beside it.
        AccessCase{"APowerShellScriptAnotherUserMayWrite", kScriptFolder + u"AddPrinterPort.ps1",
                   [](const FakeScriptHost&) {
                     return List(kAdmins, {{kSystem, kFull}, {kAdmins, kFull}, {kOtherUser, 0x2}});
                   },
                   true},
        AccessCase{"AScriptAStandardUserOwns", kScriptFolder + u"AddPrinterName_net.bat",
                   [](const FakeScriptHost&) {
                     return List(kOtherUser, {{kSystem, kFull}, {kAdmins, kFull}, {kUsers, kReadExecute}});
                   },
                   true},
        // ProgramData's own list, inherited: users may create files in the folder.
        AccessCase{"TheFolderWithProgramDatasList", kFolder,
                   [](const FakeScriptHost&) {
                     return List(kSystem, {{kSystem, kFull}, {kAdmins, kFull}, {kUsers, kReadExecute}, {kUsers, 0x116}});
                   },
                   true},
        AccessCase{"NoAccessListAtAll", kScriptFolder + u"printui_dll_net.bat",
                   [](const FakeScriptHost&) {
                     platform::AccessList l = List(kAdmins, {});
                     // With has_dacl false there are no entries to look at, and the case is
                     // refused.
                     l.has_dacl = false;
                     return l;
                   },
                   true},
        AccessCase{"TheListThatOnlyDeletingGivesAway", kScriptFolder + u"AddPrinterName_net.ps1",
                   [](const FakeScriptHost&) { return List(kAdmins, {{kAdmins, kFull}, {kUsers, 0x10000}}); },
                   true},
        // What Wine reports for every file: owner and full control the running user, SYSTEM
        // full control, Everyone read.
        AccessCase{"WhatWineMakesUp", kScriptFolder + u"AddPrinterPort.bat",
                   [](const FakeScriptHost& h) {
                     // The current user is owner with full control, the system has full control
                     // and everyone (S-1-1-0) kRead; this is accepted.
                     return List(h.current_user, {{kSystem, kFull}, {h.current_user, kFull}, {u"S-1-1-0", kRead}});
                   },
                   false},
        AccessCase{"OnlyInheritedByNewChildrenOrDenied", kFolder,
                   [](const FakeScriptHost&) {
                     platform::AccessList l = List(kAdmins, {{kSystem, kFull}, {kAdmins, kFull}});
                     l.entries.push_back({true, true, kFull, u"S-1-3-0"});  // CREATOR OWNER, inherit only
                     // A deny entry for the users group grants nothing, so it leads to no refusal.
                     l.entries.push_back({false, false, kFull, kUsers});
                     return l;
                   },
                   false},
        AccessCase{"TrustedInstallerOwnsIt", kScriptFolder + u"AddPrinterPort.bat",
                   [](const FakeScriptHost&) {
                     // An owner that is neither administrators, the system nor a user account,
                     // with users kept to kReadExecute: accepted.
                     return List(u"S-1-5-80-956008885-3434229602-3296225026-2616302986-1886431306",
                                 {{kSystem, kFull}, {kUsers, kReadExecute}});
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, AnAccessListThatCannotBeReadIsNotTakenForSafe) {
  ASSERT_TRUE(reg.CopyInstallScripts());
  // The host cannot produce the list for this copy.
  host.no_access_list.insert(kScriptFolder + u"AddPrinterPort.bat");
  EXPECT_EQ(reg.AddPortAndPrinter(address, "p"), Registration::Outcome::ScriptsNotProtected);
  EXPECT_TRUE(host.runs.empty());
  // Logged as an error, with the error number as detail.
  EXPECT_EQ(log.Texts(comm::DIAG_ERROR), (std::vector<std::u16string>{u"GetNamedSecurityInfo() Error!"}));
  EXPECT_EQ(log.Texts(comm::DIAG_DETAIL), (std::vector<std::u16string>{u"GetNamedSecurityInfo error:5."}));
}

// ---- port names ----

// The port-name rule by example: what the navigator takes, and what it refuses.
const char* const kGoodPortNames[] = {"192.168.1.10", "IP_192.168.1.10", "Korva-1", "host:9100", "A", "a.",
                                      "a..b", "-x", ":x"};
// Refused: the empty name, blanks, quotes, shell and path marks, a tab, non-ASCII bytes, and any
// name starting with a dot.
const char* const kBadPortNames[] = {"", "a b", "a\"b", "a'b", "a&b", "100%", "a;b", "a|b", "a\\b", "a/b", "a$b",
                                     "a`b", "a\tb", "\xE3\x81\x82", ".", "..", ".hidden", "..x"};

TEST(PortNames, OnlyLettersDigitsAndFourMarks) {
  for (const char* ok : kGoodPortNames) EXPECT_TRUE(ValidPortName(ok)) << ok;
  for (const char* bad : kBadPortNames) EXPECT_FALSE(ValidPortName(bad)) << bad;
  // The length limit: 259 characters pass, 260 do not.
  EXPECT_TRUE(ValidPortName(std::string(259, 'p')));
  EXPECT_FALSE(ValidPortName(std::string(260, 'p')));
}

// The delivered PowerShell scripts check the port name again with a pattern of their own
// ("$PortName -notmatch '...'", which ignores case): it must take and refuse what the rule does.
// The length limit is the navigator's buffer, which the scripts do not share.
TEST(PortNames, TheWindowsScriptsPatternAgreesWithTheRule) {
  for (const char* script : {"AddPrinterPort.ps1", "AddPrinterName_net.ps1"}) {
    // ZEV_NAVI_SCRIPTS_SOURCE is the build's path to the delivered scripts' sources.
    std::string path = std::string(ZEV_NAVI_SCRIPTS_SOURCE) + "/windows/" + script;
#ifdef _WIN32
    path = "Z:" + path;  // the build's Unix path, through Wine's drive for the whole file system
#endif
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The pattern lies between "-notmatch '" and the next apostrophe.
    const size_t at = text.find("-notmatch '");
    ASSERT_NE(at, std::string::npos) << script << " checks no port name";
    // 11 is the length of "-notmatch '", so the search for the closing apostrophe starts right
    // after the opening one.
    const size_t end = text.find('\'', at + 11);
    ASSERT_NE(end, std::string::npos) << script;
    // icase because -notmatch ignores case; a regex_search match means the script takes the name.
    const std::regex pattern(text.substr(at + 11, end - at - 11), std::regex::ECMAScript | std::regex::icase);
    for (const char* ok : kGoodPortNames) EXPECT_TRUE(std::regex_search(ok, pattern)) << script << " refuses " << ok;
    for (const char* bad : kBadPortNames) EXPECT_FALSE(std::regex_search(bad, pattern)) << script << " takes " << bad;
  }
}

// ---- POSIX ----

TEST(PosixRegistration, QuotesEveryValueAndRunsTheShell) {
  platform::testing::FakeEventLog log;
  platform::testing::FakeSystem sys;
  comm::DiagLog diag{comm::kSourceNavi, log, sys};
  FakeScriptHost host(PathStyle::Posix);
  // An apostrophe in the profile path exercises the shell quoting.
  host.env[u"ALLUSERSPROFILE"] = u"/home/jo's/.local/share";
  host.env[u"TEMP"] = u"/tmp";
  host.AddFile(u"/bin/sh");
  host.AddFolder(u"/tmp");
  host.AddFolder(u"/var/k");  // where the scripts leave their logs
  for (std::u16string_view s : DeliveredScripts(PathStyle::Posix)) host.AddFile(u"/opt/k/" + std::u16string(s));
  Scripts scripts(host);
  // Runs start in /var/k/, the second member, and are waited for up to 1000 ms.
  Registration reg{diag, host, sys, {u"/opt/k/", u"/var/k/", 1000}};
  ASSERT_TRUE(reg.CopyInstallScripts());
  // On POSIX the copying also places a PPD file in the script folder.
  EXPECT_TRUE(host.files.count(u"/home/jo's/.local/share/TOVRA/ZEV/KorvaDelin.ppd"));
  EXPECT_EQ(reg.AddPortAndPrinter({10, 0, 0, 1}, "my-port"), Registration::Outcome::Added);
  // Every value is wrapped in single quotes, and an apostrophe inside one becomes '\'': close,
  // escaped apostrophe, reopen.
  EXPECT_EQ(scripts.lines,
            (std::vector<std::string>{
                "'/home/jo'\\''s/.local/share/TOVRA/ZEV/AddPrinterPort.sh' '10' '0' '0' '1' 'my-port'",
                "'/home/jo'\\''s/.local/share/TOVRA/ZEV/AddPrinterName_net.sh' 'my-port'"}));
  ASSERT_EQ(host.runs.size(), 2u);
  // The one-line script runs under /bin/sh instead of PowerShell.
  EXPECT_EQ(host.runs[0].application, u"/bin/sh");
  // Each run's one-line script and output in a folder of its own, gone afterwards.
  EXPECT_EQ(host.runs[0].arguments, (std::vector<std::u16string>{u"/tmp/run1/install_process.sh"}));
  EXPECT_EQ(host.runs[0].directory, u"/var/k/");
  EXPECT_EQ(host.runs[0].output, u"/tmp/run1/cmdlog.log");
  EXPECT_EQ(host.runs[1].output, u"/tmp/run2/cmdlog.log");
  // Both run folders were removed, run1 among them.
  EXPECT_EQ(host.removed_run_folders, 2);
  EXPECT_FALSE(host.folders.count(u"/tmp/run1"));
}

// ---- the add-printer button ----

class AddPrinter : public NaviFixture {
 protected:
  // Opened as the program starts, which already copied the scripts; start-up messages are
  // forgotten.
  void SetUp() override {
    InstallLocalQueue();
    Open();
    hb.message_boxes.clear();
  }
  // A DHCP connect to the first network fills the address and proposed port name; its message is
  // forgotten.
  void Connected() {
    PickNetwork(0, u"k");
    ASSERT_TRUE(hb.SelectItem(hwnd(), IDC_ADDRESS_MODE, 0));
    ASSERT_TRUE(hb.Click(hwnd(), IDC_CONNECT));
    hb.message_boxes.clear();
  }
  // Administrator mode lets the address and port name be typed without a connect.
  void Admin(std::u16string_view address, std::u16string_view port) {
    ASSERT_TRUE(hb.Click(hwnd(), IDC_ADMIN_MODE));
    hb.Type(hwnd(), IDC_IP_ADDRESS, address);
    hb.Type(hwnd(), IDC_PORT_NAME, port);
  }
  void Add() { ASSERT_TRUE(hb.Click(hwnd(), IDC_ADD_PRINTER)) << Describe(); }
};

TEST_F(AddPrinter, AfterAConnectWithTheProposedPortName) {
  Connected();
  Add();
  ASSERT_EQ(scripts.runs.size(), 2u);
  // The last one-line script written is the queue step's, with the proposed port name.
  EXPECT_EQ(scripts.files[kScript], "C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterName_net.bat 192.168.1.10");
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_PRINTER_ADDED)}));
  // The wait cursor is gone once the registration has finished.
  EXPECT_FALSE(hb.wait_cursor());
}

TEST_F(AddPrinter, AnEmptiedPortNameGetsTheAddressBack) {
  Connected();
  hb.Type(hwnd(), IDC_PORT_NAME, u"");
  Add();
  // The emptied name is replaced by the address before the scripts run.
  EXPECT_EQ(U8(Item(IDC_PORT_NAME).Text()), "192.168.1.10");
  ASSERT_EQ(scripts.runs.size(), 2u);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_PRINTER_ADDED)}));
}

TEST_F(AddPrinter, MessagesForThePortAndTheQueueStep) {
  Connected();
  scripts.on_run = [this](const FakeScriptHost::Run& run) -> std::optional<uint32_t> {
    // This replaces the host's handler; runs already holds the current run, so size 2 picks the
    // queue step, which leaves a failing log.
    if (scripts.runs.size() == 2) scripts.files[run.directory + u" AddPrnterName_net_result.log"] = Utf16("1\r\n");
    return 0;
  };
  Add();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_PRINTER_ADD_FAILED)}));
  // Every run now exits with 1, so the port step fails first.
  scripts.on_run = [](const FakeScriptHost::Run&) -> std::optional<uint32_t> { return 1; };
  Add();
  ASSERT_EQ(hb.message_boxes.size(), 1u);
  EXPECT_EQ(hb.message_boxes[0].icon, ui::mb::IconError);
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_PORT_ADD_FAILED)}));
}

TEST_F(AddPrinter, WithoutPowerShellOnWindows10ThePortFails) {
  Connected();
  // Only a user module folder is left, so no powershell.exe is found and nothing runs.
  scripts.env[u"PSModulePath"] = u"C:\\Users\\me\\Documents\\WindowsPowerShell\\Modules";
  Add();
  EXPECT_TRUE(scripts.runs.empty());
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_PORT_ADD_FAILED)}));
}

struct BadPortCase {
  const char* name;
  std::u16string port;
};

class BadPortNames : public AddPrinter, public ::testing::WithParamInterface<BadPortCase> {};

TEST_P(BadPortNames, AreRefusedInAdministratorMode) {
  // In administrator mode the refusal shows the port-name message and focuses the field.
  Admin(u"192.168.1.20", GetParam().port);
  Add();
  EXPECT_TRUE(scripts.runs.empty());
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_ENTER_PORT_NAME)}));
  EXPECT_EQ(dialog->ref().FocusedId(), IDC_PORT_NAME);
}

TEST_P(BadPortNames, StopSilentlyAfterAConnect) {
  Connected();
  // After a connect a bad name stops the add without any message.
  hb.Type(hwnd(), IDC_PORT_NAME, GetParam().port);
  Add();
  EXPECT_TRUE(scripts.runs.empty());
  EXPECT_TRUE(hb.message_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ports, BadPortNames,
                         ::testing::Values(BadPortCase{"Blank", u"my port"}, BadPortCase{"Quote", u"my\"port"},
                                           BadPortCase{"Apostrophe", u"my'port"},
                                           BadPortCase{"Ampersand", u"a&calc.exe"}, BadPortCase{"Percent", u"%TEMP%"},
                                           BadPortCase{"Semicolon", u"p;rm"}, BadPortCase{"Dot", u"."},
                                           BadPortCase{"DotDot", u".."}, BadPortCase{"Hidden", u".hidden"},
                                           BadPortCase{"TooLong", std::u16string(260, u'p')}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddPrinter, AdministratorModeAsksForTheAddressFirstThenThePortName) {
  // The address has empty pieces and the port name is empty; the address is asked for first.
  Admin(u"192.168..", u"");
  Add();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_ENTER_IP_ADDRESS)}));
  EXPECT_EQ(dialog->ref().FocusedId(), IDC_IP_ADDRESS);
  hb.Type(hwnd(), IDC_IP_ADDRESS, u"192.168.1.20");
  // With a valid address the empty port name is asked for next.
  Add();
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_ENTER_PORT_NAME)}));
  hb.Type(hwnd(), IDC_PORT_NAME, u"Korva_2F");
  Add();
  // The typed port name replaces the address in the queue command.
  EXPECT_EQ(scripts.files[kScript], "C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterName_net.bat Korva_2F");
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{Text(IDS_PRINTER_ADDED)}));
  EXPECT_TRUE(scripts.runs.size() == 2u);
}

struct RefusalMessageCase {
  const char* name;
  std::function<void(FakeScriptHost&)> arrange;
  uint32_t message;
  std::u16string names = {};  // what the message names in its %s; empty: it has none
};

class RefusalMessages : public AddPrinter, public ::testing::WithParamInterface<RefusalMessageCase> {};

TEST_P(RefusalMessages, SayWhyNothingWasAdded) {
  Connected();
  // The change is made after the connect, so only the add sees it.
  GetParam().arrange(scripts);
  Add();
  ASSERT_EQ(hb.message_boxes.size(), 1u);
  EXPECT_EQ(hb.message_boxes[0].icon, ui::mb::IconError);
  std::string text = Text(GetParam().message);
  if (!GetParam().names.empty()) {
    ASSERT_NE(text.find("%s"), std::string::npos);
    // The first %s in the message text is replaced by the named path.
    text.replace(text.find("%s"), 2, U8(GetParam().names));
  }
  EXPECT_EQ(TakeMessages(), (std::vector<std::string>{text}));
}

INSTANTIATE_TEST_SUITE_P(
    AddPrinter, RefusalMessages,
    ::testing::Values(
        RefusalMessageCase{"ProgramFolderNotWritable",
                           [](FakeScriptHost& h) { h.read_only_folders.insert(u"C:\\Program Files\\KorvaDelin"); },
                           IDS_LOG_FOLDER_NOT_WRITABLE},
        RefusalMessageCase{"AmpersandInAFolder",
                           [](FakeScriptHost& h) { h.env[u"ALLUSERSPROFILE"] = u"C:\\Data&Co"; },
                           IDS_FOLDER_NAME_UNUSABLE},
        // With the proposed port name "192.168.1.10" the port command is 263 bytes; with a
        // one-letter name it would fit.
        RefusalMessageCase{"CommandTooLongForThePortName",
                           [](FakeScriptHost& h) { h.env[u"ALLUSERSPROFILE"] = u"C:\\" + std::u16string(205, u'd'); },
                           IDS_COMMAND_TOO_LONG},
        // No port name would fit: the message names the folder, not the port name.
        RefusalMessageCase{"CommandTooLongForTheFolder",
                           [](FakeScriptHost& h) { h.env[u"ALLUSERSPROFILE"] = u"C:\\" + std::u16string(240, u'd'); },
                           IDS_FOLDER_TOO_LONG, u"C:\\" + std::u16string(240, u'd') + u"\\TOVRA\\ZEV\\"},
        // A script copy that a standard user may change (planted before the first copy, whose
        // overwriting keeps its list) is never run.
        RefusalMessageCase{"AScriptCopyAStandardUserMayChange",
                           [](FakeScriptHost& h) {
                             platform::AccessList l = FakeScriptHost::InstallerAccessList();
                             // The installer's list with an added allowing entry for the users
                             // group.
                             l.entries.push_back({true, false, 0x1301bf, u"S-1-5-32-545"});
                             h.access_lists[u"C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterPort.bat"] = l;
                           },
                           IDS_SCRIPTS_NOT_PROTECTED, u"C:\\ProgramData\\TOVRA\\ZEV\\AddPrinterPort.bat"},
        RefusalMessageCase{"QueueScriptNeverStarted",
                           [](FakeScriptHost& h) {
                             // Start failures are on from the first run, so the queue step cannot
                             // start.
                             h.on_run = [&h](const FakeScriptHost::Run&) -> std::optional<uint32_t> {
                               h.fail_start = true;
                               return 0;
                             };
                           },
                           IDS_PRINTER_ADD_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddPrinter, TheScriptsWereCopiedAtStartUp) {
  // Create already copied all six scripts into the script folder.
  EXPECT_EQ(scripts.copies.size(), 6u);
  EXPECT_TRUE(scripts.files.count(kScriptFolder + u"AddPrinterName_net.ps1"));
}

}  // namespace
}  // namespace zev::navi::testing
