#include "zev/navi/registration.h"

#include <algorithm>
#include <climits>

#include "zev/comm/format.h"
#include "zev/platform/text.h"

namespace zev::navi {
namespace {

using platform::PathStyle;
using platform::ScriptHost;

// The buffers of the registration, terminator included.
constexpr size_t kPathBuffer = 260;       // ALLUSERSPROFILE, command lines, port names
constexpr size_t kVariableBuffer = 520;   // PSModulePath and TEMP, in characters

constexpr std::u16string_view kScriptFolderWindows = u"TOVRA\\ZEV\\";
constexpr std::u16string_view kScriptFolderPosix = u"TOVRA/ZEV/";
constexpr std::u16string_view kPosixShell = u"/bin/sh";

// Pieces of a result log line as a 512-character line buffer takes them.
constexpr size_t kLogPiece = 511;

// UTF-16LE text of a result log: after a UTF-16LE byte-order mark, or without one; UTF-8
// after its byte-order mark. Text mode: CR LF reads as LF and Ctrl-Z ends the text.
std::u16string DecodeLog(std::string_view bytes) {
  std::u16string text;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    text = platform::Utf8ToUtf16(bytes.substr(3));
  } else {
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") bytes.remove_prefix(2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                           (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 0x1A) break;
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

// Optional blanks, an optional sign, decimal digits; anything else ends the number, and no
// digits at all give 0.
long long LeadingInteger(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  long long v = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = std::min<long long>(v * 10 + (s[i] - u'0'), INT_MAX + 1LL);
  return negative ? -v : v;
}

bool IsSuccess(ResultLog log, long long v) {
  return v == 0 || (log == ResultLog::AddPrinterPort && v == 2);
}

// PowerShell takes everything after -File as the script path; a path with a blank (a user
// name with a blank in TEMP) must be quoted to stay one argument.
std::u16string CommandLineArgument(std::u16string_view path) {
  if (path.find_first_of(u" \t") == std::u16string_view::npos) return std::u16string(path);
  return u"\"" + std::u16string(path) + u"\"";
}

}  // namespace

std::vector<std::u16string_view> DeliveredScripts(PathStyle style) {
  if (style == PathStyle::Windows)
    return {u"prnport_vbs_Port.bat", u"printui_dll_net.bat", u"AddPrinterPort.bat",
            u"AddPrinterName_net.bat", u"AddPrinterPort.ps1", u"AddPrinterName_net.ps1"};
  // The queue script gives CUPS the product's PPD, which travels with the scripts.
  return {u"AddPrinterPort.sh", u"AddPrinterName_net.sh", u"KorvaDelin.ppd"};
}

std::u16string_view ResultLogName(ResultLog log) {
  switch (log) {
    case ResultLog::Printui: return u"printui_result.log";
    case ResultLog::AddPrinterPort: return u"AddPrinterPort_result.log";
    case ResultLog::AddPrinterName: return u" AddPrnterName_net_result.log";
  }
  return {};
}

LogVerdict JudgeResultLog(std::string_view bytes, ResultLog log) {
  const std::u16string text = DecodeLog(bytes);
  for (size_t at = 0; at < text.size();) {
    // One piece: through the next line break, at most 511 characters.
    size_t end = text.find(u'\n', at);
    end = end == std::u16string::npos ? text.size() : end + 1;
    end = std::min(end, at + kLogPiece);
    if (!IsSuccess(log, LeadingInteger(std::u16string_view(text).substr(at, end - at))))
      return LogVerdict::Failure;
    at = end;
  }
  return LogVerdict::NoFailure;
}

bool ValidPortName(std::string_view ansi) {
  if (ansi.empty() || ansi.size() >= kPathBuffer || ansi.front() == '.') return false;
  return std::all_of(ansi.begin(), ansi.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
  });
}

bool FolderUsableInCommands(std::u16string_view folder) { return folder.find(u'&') == std::u16string_view::npos; }

std::optional<std::u16string> OtherWriter(const platform::AccessList& list, std::u16string_view current_user) {
  // The rights that change a file's content, replace the file, create files in a folder or
  // change the list itself: write and append data (add file and folder), delete a child,
  // delete, write the list, take ownership, and the generic write and all.
  constexpr uint32_t kChanging = 0x2 | 0x4 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x10000000 | 0x40000000;
  auto trusted = [&](std::u16string_view sid) {
    return sid == u"S-1-5-18" || sid == u"S-1-5-32-544" ||
           sid == u"S-1-5-80-956008885-3434229602-3296225026-2616302986-1886431306" ||
           (!current_user.empty() && sid == current_user);
  };
  if (!list.has_dacl) return u"(no access list)";
  if (!trusted(list.owner)) return list.owner.empty() ? u"(unknown owner)" : list.owner;
  for (const platform::AccessEntry& e : list.entries) {
    if (!e.allow || e.inherit_only || (e.mask & kChanging) == 0) continue;
    if (!trusted(e.sid)) return e.sid.empty() ? u"(unknown)" : e.sid;
  }
  return std::nullopt;
}

std::optional<std::u16string> FindPowerShell(std::u16string_view ps_module_path, ScriptHost& host) {
  auto cut = [](std::u16string& s) {
    const size_t at = s.rfind(u'\\');
    s.resize(at == std::u16string::npos ? 0 : at);
  };
  size_t start = 0;
  for (;;) {
    const size_t semi = ps_module_path.find(u';', start);
    std::u16string entry(ps_module_path.substr(start, semi == std::u16string_view::npos ? semi : semi - start));
    cut(entry);  // the modules folder
    cut(entry);  // the version folder, or whatever stands there
    if (entry.find(u"v1.0") == std::u16string::npos) entry += u"\\v1.0";
    const std::u16string candidate = comm::FormatW(u"%s\\%s", {entry, u"powershell.exe"});
    if (host.PathFileExists(candidate)) return candidate;
    if (semi == std::u16string_view::npos) return std::nullopt;
    start = semi + 1;
  }
}

std::string ShellQuote(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string PrnportCommand(const std::array<uint8_t, 4>& a, std::string_view port) {
  return comm::FormatA(
      "cscript C:\\WINDOWS\\System32\\Printing_Admin_Scripts\\ja-JP\\prnport.vbs -a -h '%d.%d.%d.%d' "
      "-r '%s' -o raw -n 9100",
      {a[0], a[1], a[2], a[3], port});
}

std::string AddPortCommand(PathStyle style, std::string_view folder, const std::array<uint8_t, 4>& a,
                           std::string_view port) {
  if (style == PathStyle::Windows)
    return comm::FormatA("%sAddPrinterPort.bat %d %d %d %d %s", {folder, a[0], a[1], a[2], a[3], port});
  std::string c = ShellQuote(std::string(folder) + "AddPrinterPort.sh");
  for (uint8_t b : a) c += " " + ShellQuote(std::to_string(b));
  return c + " " + ShellQuote(port);
}

std::string AddQueueCommand(PathStyle style, std::string_view folder, std::string_view port) {
  if (style == PathStyle::Windows) return comm::FormatA("%sAddPrinterName_net.bat %s", {folder, port});
  return ShellQuote(std::string(folder) + "AddPrinterName_net.sh") + " " + ShellQuote(port);
}

std::string PrintuiCommand(std::string_view folder, std::string_view port) {
  return comm::FormatA("%sprintui_dll_net.bat %s", {folder, port});
}

// ---- Registration ----

Registration::Registration(comm::DiagLog& diag, ScriptHost& host, platform::System& system, Options options)
    : diag_(diag), host_(host), system_(system), options_(std::move(options)) {}

std::u16string Registration::ResultFolder() const {
  return options_.result_folder.empty() ? options_.program_folder : options_.result_folder;
}

std::u16string Registration::Join(std::u16string_view folder, std::u16string_view name) const {
  return comm::FormatW(host_.style() == PathStyle::Windows ? u"%s\\%s" : u"%s/%s", {folder, name});
}

bool Registration::Fail(std::string problem) {
  last_problem_ = std::move(problem);
  return false;
}

bool Registration::ScriptsProtected(const std::u16string& folder) {
  const std::u16string user = host_.CurrentUser();
  std::u16string bare = folder;
  while (bare.size() > 1 && (bare.back() == u'\\' || bare.back() == u'/')) bare.pop_back();
  std::vector<std::u16string> paths{bare};
  for (std::u16string_view script : DeliveredScripts(host_.style())) {
    const std::u16string path = folder + std::u16string(script);
    if (host_.PathFileExists(path)) paths.push_back(path);
  }
  for (const std::u16string& path : paths) {
    uint32_t error = 0;
    const auto list = host_.GetAccessList(path, &error);
    std::optional<std::u16string> writer;
    if (!list) {
      diag_.WriteDiagEvent(comm::DIAG_ERROR, u"GetNamedSecurityInfo() Error!");
      diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"GetNamedSecurityInfo error:%d.", {error});
    } else {
      writer = OtherWriter(*list, user);
      if (!writer) continue;
    }
    problem_path_ = path;
    if (!list)
      return Fail("who may change " + platform::Utf16ToUtf8(path) + " cannot be read (" +
                  platform::SystemErrorText(static_cast<int>(error)) + "), so its scripts were not run");
    return Fail(platform::Utf16ToUtf8(path) + " may be changed by " + platform::Utf16ToUtf8(*writer) +
                ", not only by administrators, so its scripts were not run");
  }
  return true;
}

bool Registration::RemoveOldLog(ResultLog log) {
  const std::u16string path = ResultFolder() + std::u16string(ResultLogName(log));
  uint32_t error = 0;
  if (host_.DeleteFile(path, &error)) return true;
  diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"DeleteFile error:%d.", {error});
  return Fail("the old result log " + platform::Utf16ToUtf8(path) + " could not be removed: " +
              platform::SystemErrorText(static_cast<int>(error)));
}

std::optional<std::u16string> Registration::ScriptFolder() {
  uint32_t error = 0;
  const auto profile = host_.GetEnvironmentVariable(u"ALLUSERSPROFILE", &error);
  std::string ansi;
  // The value is read into 260 bytes: a longer one is as good as missing.
  if (!profile || profile->empty() || !system_.WideToAnsi(*profile, ansi) || ansi.size() >= kPathBuffer) {
    Fail("the all-users profile folder (ALLUSERSPROFILE) is not set");
    return std::nullopt;
  }
  const std::u16string folder =
      Join(*profile, host_.style() == PathStyle::Windows ? kScriptFolderWindows : kScriptFolderPosix);
  if (!host_.MakeSureDirectoryPathExists(folder)) {
    Fail("the script folder " + platform::Utf16ToUtf8(folder) + " could not be created");
    return std::nullopt;
  }
  return folder;
}

bool Registration::CopyInstallScripts() {
  const auto folder = ScriptFolder();
  if (!folder) return false;
  for (std::u16string_view script : DeliveredScripts(host_.style())) {
    const std::u16string from = options_.program_folder + std::u16string(script);
    if (!host_.CopyFile(from, *folder + std::u16string(script)))
      return Fail("the script " + platform::Utf16ToUtf8(from) + " could not be copied to " +
                  platform::Utf16ToUtf8(*folder));
  }
  return true;
}

bool Registration::ExecCmd(std::string_view command) {
  last_problem_.clear();
  last_output_.clear();
  diag_.WriteDiagEvent(comm::DIAG_ENTRY, u"ExecCmd() error enter.");
  const auto interpreter = FindInterpreter();
  if (!interpreter) return false;
  // The run's own folder, where it has one, goes again when the run ends, however it ends.
  std::optional<std::u16string> run_folder;
  struct RunFolder {
    ScriptHost& host;
    const std::optional<std::u16string>& path;
    ~RunFolder() {
      if (path) host.RemoveRunFolder(*path);
    }
  } remove_afterwards{host_, run_folder};
  const auto files = WriteScript(command, run_folder);
  if (!files) return false;
  return RunAndWait(*interpreter, *files);
}

bool Registration::FailLeaving(std::string problem) {
  diag_.WriteDiagEvent(comm::DIAG_ERROR_LEAVE, u"ExecCmd() error leave.");
  return Fail(std::move(problem));
}

// A variable read into its 520-character buffer: missing, or longer than the buffer.
std::optional<std::u16string> Registration::Variable(std::u16string_view name) {
  uint32_t error = 0;
  auto value = host_.GetEnvironmentVariable(name, &error);
  if (value && value->size() >= kVariableBuffer) {
    value.reset();
    error = ScriptHost::kErrorInsufficientBuffer;
  }
  if (!value) diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"GetEnvironmentVariable error:%d.", {error});
  return value;
}

std::optional<std::u16string> Registration::FindInterpreter() {
  if (host_.style() == PathStyle::Windows) {
    const auto modules = Variable(u"PSModulePath");
    if (!modules) {
      FailLeaving("PSModulePath is not set (or too long), so PowerShell cannot be found");
      return std::nullopt;
    }
    auto found = FindPowerShell(*modules, host_);
    if (!found) {
      diag_.WriteDiagEvent(comm::DIAG_ERROR_LEAVE, u"powershell.exe not exists.");
      Fail("no powershell.exe was found through PSModulePath");
    }
    return found;
  }
  std::u16string shell(kPosixShell);
  if (!host_.PathFileExists(shell)) {
    diag_.WriteDiagEvent(comm::DIAG_ERROR_LEAVE, u"sh not exists.");
    Fail("there is no /bin/sh to run the scripts");
    return std::nullopt;
  }
  return shell;
}

std::optional<Registration::ScriptFiles> Registration::WriteScript(std::string_view command,
                                                                  std::optional<std::u16string>& run_folder) {
  const bool windows = host_.style() == PathStyle::Windows;
  const auto temp = Variable(u"TEMP");
  if (!temp) {
    FailLeaving("TEMP is not set (or too long)");
    return std::nullopt;
  }

  // Every command is formatted into 260 bytes; one that does not fit is never cut and run.
  if (command.size() >= kPathBuffer) {
    diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"Command line too long:%d.", {static_cast<int>(command.size())});
    FailLeaving("the command line is longer than 259 bytes");
    return std::nullopt;
  }

  uint32_t error = 0;
  // Windows keeps TEMP per user. Elsewhere it is shared by everyone, and a name fixed there
  // could be a link that another user planted: the run's files go into a folder of its own,
  // which goes again when the run ends, so two runs never meet either.
  std::u16string folder = *temp;
  if (!windows) {
    run_folder = host_.CreateRunFolder(*temp, &error);
    if (!run_folder) {
      diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"CreateDirectory error:%d.", {error});
      FailLeaving("no folder of the run's own could be made in " + platform::Utf16ToUtf8(*temp) + ": " +
                  platform::SystemErrorText(static_cast<int>(error)));
      return std::nullopt;
    }
    folder = *run_folder;
  }

  ScriptFiles files{Join(folder, windows ? u"install_process.ps1" : u"install_process.sh"),
                    Join(folder, u"cmdlog.log")};
  const ScriptHost::Handle file = host_.CreateFile(files.script, &error);
  if (file == 0) {
    diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"CreateFile error:%d.", {error});
    FailLeaving("the script " + platform::Utf16ToUtf8(files.script) + " could not be created");
    return std::nullopt;
  }
  if (!host_.WriteFile(file, command, &error)) {
    diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"WriteFile error:%d.", {error});
    host_.CloseHandle(file);
    FailLeaving("the script " + platform::Utf16ToUtf8(files.script) + " could not be written");
    return std::nullopt;
  }
  host_.CloseHandle(file);
  return files;
}

bool Registration::RunAndWait(const std::u16string& interpreter, const ScriptFiles& files) {
  std::vector<std::u16string> arguments;
  if (host_.style() == PathStyle::Windows)
    arguments = {u"-NoExit", u"-ExecutionPolicy", u"Unrestricted", u"-File", CommandLineArgument(files.script)};
  else
    arguments = {files.script};

  uint32_t error = 0;
  const ScriptHost::Handle out = host_.CreateFile(files.output, &error);
  if (out == 0) diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"CreateFile error:%d.", {error});

  const ScriptHost::Handle process = host_.CreateProcess(interpreter, arguments, ResultFolder(), out, &error);
  if (process == 0) {
    diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"CreateProcess error:%d.", {error});
    if (out) host_.CloseHandle(out);
    return FailLeaving(platform::Utf16ToUtf8(interpreter) + " could not be started: " +
                       platform::SystemErrorText(static_cast<int>(error)));
  }
  bool ended = true;
  switch (host_.WaitForProcess(process, options_.timeout_ms)) {
    case ScriptHost::Wait::Ended: break;
    case ScriptHost::Wait::TimedOut:
      // A script that never ends (PowerShell stays with -NoExit when a script forgets to exit)
      // would hold the window for good: it is ended and counts as failed.
      diag_.WriteDiagEventF(comm::DIAG_ERROR, u"Process timeout:%d ms.", {options_.timeout_ms});
      host_.TerminateProcess(process);
      ended = false;
      break;
    case ScriptHost::Wait::Failed:
      diag_.WriteDiagEvent(comm::DIAG_ERROR, u"WaitForSingleObject() Error!");
      host_.TerminateProcess(process);
      ended = false;
      break;
  }
  uint32_t code = 1;
  if (!host_.GetExitCodeProcess(process, &code)) code = 1;
  diag_.WriteDiagEventF(comm::DIAG_DATA, u"Process exit code:%d.", {static_cast<int>(code)});
  host_.CloseHandle(process);
  if (out) {
    host_.FlushFileBuffers(out);
    host_.CloseHandle(out);
    if (auto printed = host_.ReadFileForUpdate(files.output)) last_output_ = std::move(*printed);
  }
  if (ended && code == 0) {
    diag_.WriteDiagEvent(comm::DIAG_LEAVE, u"ExecCmd() leave.");
    return true;
  }
  diag_.WriteDiagEvent(comm::DIAG_ERROR_LEAVE, u"ExecCmd() error leave.");
  if (!ended)
    return Fail("the script did not end within " + std::to_string(options_.timeout_ms / 1000) +
                " s and was stopped");
  return Fail("the script ended with exit code " + std::to_string(static_cast<int>(code)));
}

LogVerdict Registration::CheckScriptResultLog(ResultLog log) {
  const std::u16string name(ResultLogName(log));
  const std::u16string path = ResultFolder() + name;
  if (!host_.PathFileExists(path)) return LogVerdict::NoFailure;
  const auto bytes = host_.ReadFileForUpdate(path);
  if (!bytes) {
    Fail("the result log \"" + platform::Utf16ToUtf8(name) + "\" could not be opened");
    return LogVerdict::Failure;
  }
  if (JudgeResultLog(*bytes, log) == LogVerdict::Failure) {
    Fail("the result log \"" + platform::Utf16ToUtf8(name) + "\" reports a failure");
    return LogVerdict::Failure;
  }
  return LogVerdict::NoFailure;
}

Registration::Outcome Registration::AddPortAndPrinter(const std::array<uint8_t, 4>& a,
                                                      std::string_view port) {
  problem_path_.clear();
  const auto folder = ScriptFolder();
  if (!folder) return Outcome::NotRun;
  std::string folder_ansi;
  if (!system_.WideToAnsi(*folder, folder_ansi)) {
    Fail("the script folder's name cannot be written as a command");
    return Outcome::NotRun;
  }
  const PathStyle style = host_.style();
  // A log that the scripts cannot write would read as missing, which counts as success: the
  // registration is refused before anything runs instead.
  if (style == PathStyle::Windows) {
    for (const std::u16string& f : {*folder, ResultFolder()}) {
      if (!FolderUsableInCommands(f)) {
        Fail("the folder " + platform::Utf16ToUtf8(f) + " has an '&' in its name, which the scripts' commands cannot carry");
        return Outcome::FolderNameUnusable;
      }
    }
  }
  if (!host_.CanCreateFilesIn(ResultFolder())) {
    Fail("the scripts cannot write their result logs into " + platform::Utf16ToUtf8(ResultFolder()));
    return Outcome::FolderNotWritable;
  }
  // Windows 7 (6.1, not 6.2) has no printing cmdlets: its port comes from prnport.vbs.
  const bool windows7 = host_.VersionAtLeast(6, 1) && !host_.VersionAtLeast(6, 2);
  auto commands = [&](std::string_view p) -> std::vector<std::string> {
    if (windows7) return {PrnportCommand(a, p), PrintuiCommand(folder_ansi, p)};
    return {AddPortCommand(style, folder_ansi, a, p), AddQueueCommand(style, folder_ansi, p)};
  };
  const std::vector<std::string> run = commands(port);
  // Both commands of a branch are checked before the first runs: a second one refused after
  // the first ran would leave no log behind it. When not even a one-letter port name would
  // fit, the script folder's path is what is too long, and shortening the name cannot help.
  for (const std::string& c : run) {
    if (c.size() < kPathBuffer) continue;
    diag_.WriteDiagEventF(comm::DIAG_DETAIL, u"Command line too long:%d.", {static_cast<int>(c.size())});
    for (const std::string& shortest : commands("p")) {
      if (shortest.size() < kPathBuffer) continue;
      problem_path_ = *folder;
      Fail("the script folder " + platform::Utf16ToUtf8(*folder) + " is too long for the scripts' commands");
      return Outcome::FolderTooLong;
    }
    Fail("a command of the registration is longer than 259 bytes; a shorter port name would fit");
    return Outcome::CommandTooLong;
  }
  // The scripts run with this process's rights: nobody else may have changed them.
  if (!ScriptsProtected(*folder)) return Outcome::ScriptsNotProtected;

  // A step whose script the interpreter ended with an error and that left no log did not do
  // its work; its exit code alone is not looked at.
  auto queue_step = [&](ResultLog log, const std::string& command) {
    if (!RemoveOldLog(log)) return Outcome::QueueFailed;
    const bool exited_ok = ExecCmd(command);
    if (!exited_ok && !host_.PathFileExists(ResultFolder() + std::u16string(ResultLogName(log)))) {
      last_problem_ += "; it left no result log";
      return Outcome::QueueFailed;
    }
    last_problem_.clear();
    return CheckScriptResultLog(log) == LogVerdict::Failure ? Outcome::QueueFailed : Outcome::Added;
  };
  if (windows7) {
    if (!ExecCmd(run[0])) return Outcome::PortFailed;
    system_.Sleep(3000);
    return queue_step(ResultLog::Printui, run[1]);
  }
  if (!RemoveOldLog(ResultLog::AddPrinterPort)) return Outcome::PortFailed;
  if (!ExecCmd(run[0]) || CheckScriptResultLog(ResultLog::AddPrinterPort) == LogVerdict::Failure)
    return Outcome::PortFailed;
  return queue_step(ResultLog::AddPrinterName, run[1]);
}

}  // namespace zev::navi
