// Registering the printer on this computer: a raw TCP/IP port on 9100 for its address and a
// print queue on that port, made by the delivered scripts. The navigator copies them to its
// script folder, runs each through a one-line script of the system's interpreter (Windows
// PowerShell; /bin/sh elsewhere) and judges the outcome by the exit code and by the result
// logs the scripts leave behind.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zev/comm/diag.h"
#include "zev/platform/script_host.h"
#include "zev/platform/system.h"

namespace zev::navi {

// The scripts delivered beside the program, in the order they are copied.
std::vector<std::u16string_view> DeliveredScripts(platform::PathStyle style);

// The result logs the scripts leave, and what each counts as success.
enum class ResultLog {
  Printui,         // "printui_result.log": 0
  AddPrinterPort,  // "AddPrinterPort_result.log": 0 or 2
  AddPrinterName,  // " AddPrnterName_net_result.log" (leading blank, "Prnter"): 0
};
std::u16string_view ResultLogName(ResultLog log);

enum class LogVerdict { NoFailure, Failure };
// A result log's bytes judged: read as UTF-16LE (or UTF-8 after its byte-order mark) text
// with CR LF taken as LF, in pieces of at most 511 characters that each end at a line break;
// the leading integer of every piece (0 when there is none) must be a success value.
LogVerdict JudgeResultLog(std::string_view bytes, ResultLog log);

// A port name may hold letters, digits, '.', '-', '_' and ':' only, may not begin with '.'
// (so neither "." nor ".." nor a hidden name, which the scripts' files would take), and must
// fit the 260-byte command buffer: anything else could change the commands it enters. The
// delivered scripts check the same rule.
bool ValidPortName(std::string_view ansi);

// A folder that the Windows scripts' command lines can carry: cmd splits a line at '&' even
// inside a path, so the script would run only half and leave no result log.
bool FolderUsableInCommands(std::u16string_view folder);

// Someone other than the system's own accounts (SYSTEM, Administrators, TrustedInstaller) and
// `current_user` who may change the file or folder that `list` protects, or replace its list:
// their SID, "(no access list)" when there is no list at all; nullopt when there is nobody.
// The user the navigator runs as may: the scripts run with that user's own rights, and Wine,
// which keeps no access lists, reports that user as the owner with full control.
std::optional<std::u16string> OtherWriter(const platform::AccessList& list, std::u16string_view current_user);

// The first "<entry less two components>[\v1.0]\powershell.exe" of PSModulePath that exists.
std::optional<std::u16string> FindPowerShell(std::u16string_view ps_module_path,
                                             platform::ScriptHost& host);

// The commands of the registration, as their one-line script holds them. `folder` is the
// script folder with its trailing separator.
std::string PrnportCommand(const std::array<uint8_t, 4>& a, std::string_view port);
std::string AddPortCommand(platform::PathStyle style, std::string_view folder,
                           const std::array<uint8_t, 4>& a, std::string_view port);
std::string AddQueueCommand(platform::PathStyle style, std::string_view folder, std::string_view port);
std::string PrintuiCommand(std::string_view folder, std::string_view port);
// A value as one argument of a POSIX shell, whatever it holds.
std::string ShellQuote(std::string_view value);

class Registration {
 public:
  struct Options {
    // Where the delivered scripts are (with its trailing separator).
    std::u16string program_folder;
    // Where the scripts leave their result logs, and so where they run; empty: the program
    // folder.
    std::u16string result_folder;
    // How long a script may run before it is ended and counts as failed.
    uint32_t timeout_ms = 5 * 60 * 1000;
  };

  Registration(comm::DiagLog& diag, platform::ScriptHost& host, platform::System& system,
               Options options);

  // Copies the delivered scripts to the script folder, replacing older copies; false at the
  // first one that fails.
  bool CopyInstallScripts();
  // Runs one command line (ANSI) through the interpreter; true when it ran and ended with 0.
  bool ExecCmd(std::string_view command);
  LogVerdict CheckScriptResultLog(ResultLog log);

  enum class Outcome {
    NotRun,              // no script folder: nothing was run
    FolderNotWritable,   // the scripts could not leave their logs: nothing was run
    FolderNameUnusable,  // a folder's name would break the command lines: nothing was run
    CommandTooLong,      // with this port name a command does not fit: nothing was run
    FolderTooLong,       // the script folder's path leaves no room for any port name: nothing was run
    ScriptsNotProtected, // others may change a script or its folder: nothing was run
    PortFailed,          // the port step failed
    QueueFailed,         // the queue step did not start, or its log reports a failure
    Added,
  };
  // Steps 4 to 7 of adding the printer: the script folder, then the Windows 7 branch or the
  // other one, for a port name already checked with ValidPortName.
  Outcome AddPortAndPrinter(const std::array<uint8_t, 4>& address, std::string_view port_name);

  // The script folder ("%ALLUSERSPROFILE%\TOVRA\ZEV\"), created when missing; nullopt when
  // the variable is missing or the folder cannot be made.
  std::optional<std::u16string> ScriptFolder();

  // What went wrong last, in words for people (the trace keeps the system's texts).
  const std::string& last_problem() const { return last_problem_; }
  // The folder or file that the last refusal was about (FolderTooLong, ScriptsNotProtected).
  const std::u16string& problem_path() const { return problem_path_; }
  const Options& options() const { return options_; }
  std::u16string ResultFolder() const;
  // What the last script printed (standard output and error), as far as it was kept.
  const std::string& last_output() const { return last_output_; }

 private:
  std::u16string Join(std::u16string_view folder, std::u16string_view name) const;
  bool Fail(std::string problem);
  // The script folder and every script in it may be changed by nobody but the system's own
  // accounts and the user running the registration.
  bool ScriptsProtected(const std::u16string& folder);
  // Removes a step's result log before the step runs, so that only what this run writes is
  // judged; false when an old one stays.
  bool RemoveOldLog(ResultLog log);

  // ExecCmd in its three steps: find the interpreter, write the one-line script (into the
  // run's own folder where there is one, which the caller removes), run it and wait for it.
  struct ScriptFiles {
    std::u16string script;  // the one-line script
    std::u16string output;  // what the interpreter prints
  };
  std::optional<std::u16string> FindInterpreter();
  std::optional<ScriptFiles> WriteScript(std::string_view command, std::optional<std::u16string>& run_folder);
  bool RunAndWait(const std::u16string& interpreter, const ScriptFiles& files);
  // An environment variable as ExecCmd reads it; a failure to read it is logged.
  std::optional<std::u16string> Variable(std::u16string_view name);
  // Logs ExecCmd's error leave and records the problem; false.
  bool FailLeaving(std::string problem);

  comm::DiagLog& diag_;
  platform::ScriptHost& host_;
  platform::System& system_;
  Options options_;
  std::string last_problem_;
  std::string last_output_;
  std::u16string problem_path_;
};

}  // namespace zev::navi
