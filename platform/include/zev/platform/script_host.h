// The file, environment and process calls of the printer registration, one call per Windows
// call, so that its sequence, branches and log texts stay in portable code.
//
// Windows: GetEnvironmentVariableW, MakeSureDirectoryPathExists, CopyFileW, VerifyVersionInfoW,
// PathFileExistsW, CreateFileW / WriteFile / FlushFileBuffers / CloseHandle, CreateProcessW
// (CREATE_NO_WINDOW, handles inherited), WaitForSingleObject, GetExitCodeProcess,
// TerminateProcess, _wfopen_s for reading and update, DeleteFileW, GetNamedSecurityInfoW and
// the process token's user.
// POSIX: the same on POSIX files and posix_spawn, and the owner and mode bits for the access
// list. There is no system-wide profile folder or
// TEMP variable: ALLUSERSPROFILE falls back to the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share) and TEMP to $TMPDIR, else /tmp. No Windows version is ever reported.
// The temporary folder is shared by every user there, so each run of the one-line script
// gets a folder of its own in it (mode 0700) and its files are created exclusively, never
// through a link.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The window system's own header maps these names to its A/W functions by macro; a file that
// needs that header includes it first, and the macros end here.
#ifdef _WIN32
#undef GetEnvironmentVariable
#undef CopyFile
#undef CreateFile
#undef CreateProcess
#undef DeleteFile
#endif

namespace zev::platform {

// How paths are spelled where the scripts run.
enum class PathStyle { Windows, Posix };

// Who may do what to a file or folder, as its security descriptor says. Principals are SID
// strings ("S-1-5-32-544"); POSIX reports root as SYSTEM ("S-1-5-18"), other users and groups
// as "S-1-22-1-UID" and "S-1-22-2-GID", and everyone else as Everyone ("S-1-1-0"), with the
// mode bits as the matching file rights.
struct AccessEntry {
  bool allow = true;          // an allowing entry; else a denying one
  bool inherit_only = false;  // applies only to what a folder's new children inherit
  uint32_t mask = 0;          // access rights, Windows' bits
  std::u16string sid;
};
struct AccessList {
  std::u16string owner;  // the owner may always change the list itself
  bool has_dacl = true;  // false: no list at all, so everyone may do everything
  std::vector<AccessEntry> entries;
};

class ScriptHost {
 public:
  using Handle = uintptr_t;  // 0: none
  enum class Wait { Ended, TimedOut, Failed };

  // Win32 error numbers the callers log or branch on.
  static constexpr uint32_t kErrorEnvvarNotFound = 203;
  static constexpr uint32_t kErrorInsufficientBuffer = 122;

  virtual ~ScriptHost() = default;
  virtual PathStyle style() const = 0;

  // The variable's value; nullopt with *error set (kErrorEnvvarNotFound) when it is missing.
  virtual std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name,
                                                               uint32_t* error) = 0;
  // Creates every missing folder of `path`; its last component counts as a folder only when
  // the path ends with a separator.
  virtual bool MakeSureDirectoryPathExists(std::u16string_view path) = 0;
  // Copies a file, replacing an existing copy.
  virtual bool CopyFile(std::u16string_view from, std::u16string_view to) = 0;
  // The system is at least version major.minor with service pack 0 (never true off Windows).
  virtual bool VersionAtLeast(uint32_t major, uint32_t minor) = 0;
  // A file or folder of that name exists.
  virtual bool PathFileExists(std::u16string_view path) = 0;

  // A new, empty file for reading and writing, shared for both, whose handle a started process
  // inherits; 0 with *error set when it cannot be created. Windows replaces an existing file;
  // POSIX creates it exclusively (an existing file or link of that name is an error).
  virtual Handle CreateFile(std::u16string_view path, uint32_t* error) = 0;
  virtual bool WriteFile(Handle file, std::string_view bytes, uint32_t* error) = 0;
  virtual void FlushFileBuffers(Handle file) = 0;
  virtual void CloseHandle(Handle handle) = 0;

  // Starts `application` with `arguments` (on Windows joined by blanks into the command line,
  // exactly as given; elsewhere handed over one by one), without a window, in `directory`
  // (empty: ours), with standard output and error going to `output` when it is not 0.
  // The process handle, or 0 with *error set.
  virtual Handle CreateProcess(std::u16string_view application,
                               const std::vector<std::u16string>& arguments,
                               std::u16string_view directory, Handle output, uint32_t* error) = 0;
  virtual Wait WaitForProcess(Handle process, uint32_t timeout_ms) = 0;
  virtual bool GetExitCodeProcess(Handle process, uint32_t* code) = 0;
  // Ends the process and whatever it started.
  virtual bool TerminateProcess(Handle process) = 0;

  // A new folder of this run's own inside `parent`, only its owner may enter it (POSIX: mode
  // 0700, unique name); its path without a trailing separator, or nullopt with *error set.
  virtual std::optional<std::u16string> CreateRunFolder(std::u16string_view parent,
                                                        uint32_t* error) = 0;
  // Removes a folder made by CreateRunFolder with the files in it, following no link.
  virtual bool RemoveRunFolder(std::u16string_view folder) = 0;
  // Whether this process can create files in `folder` (checked by creating and removing one).
  virtual bool CanCreateFilesIn(std::u16string_view folder) = 0;

  // Opens the file for reading and update and returns every byte; nullopt when it cannot be
  // opened so (missing, a folder, not writable).
  virtual std::optional<std::string> ReadFileForUpdate(std::u16string_view path) = 0;
  // Removes a file; true when it is gone, also when there was none.
  virtual bool DeleteFile(std::u16string_view path, uint32_t* error) = 0;

  // The owner and access list of a file or folder (Windows: GetNamedSecurityInfoW); nullopt
  // with *error set when they cannot be read.
  virtual std::optional<AccessList> GetAccessList(std::u16string_view path, uint32_t* error) = 0;
  // The SID of the user this process runs as (Windows: its token's user).
  virtual std::u16string CurrentUser() = 0;
};

ScriptHost& NativeScriptHost();

}  // namespace zev::platform
