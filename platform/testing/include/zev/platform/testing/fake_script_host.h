// A scripted stand-in for the registration's files, environment and processes: files and
// folders held in memory, and started processes that do what the test says.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zev/platform/script_host.h"

namespace zev::platform::testing {

class FakeScriptHost final : public ScriptHost {
 public:
  explicit FakeScriptHost(PathStyle style = PathStyle::Windows) : style_(style) {}

  // One started process, as the host saw it.
  struct Run {
    std::u16string application;
    std::vector<std::u16string> arguments;
    std::u16string directory;
    std::u16string output;  // the path its output went to; empty: none
  };

  PathStyle style() const override { return style_; }
  std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name, uint32_t* error) override;
  bool MakeSureDirectoryPathExists(std::u16string_view path) override;
  bool CopyFile(std::u16string_view from, std::u16string_view to) override;
  bool VersionAtLeast(uint32_t major, uint32_t minor) override;
  bool PathFileExists(std::u16string_view path) override;
  Handle CreateFile(std::u16string_view path, uint32_t* error) override;
  bool WriteFile(Handle file, std::string_view bytes, uint32_t* error) override;
  void FlushFileBuffers(Handle) override {}
  void CloseHandle(Handle handle) override;
  Handle CreateProcess(std::u16string_view application, const std::vector<std::u16string>& arguments,
                       std::u16string_view directory, Handle output, uint32_t* error) override;
  Wait WaitForProcess(Handle process, uint32_t timeout_ms) override;
  bool GetExitCodeProcess(Handle process, uint32_t* code) override;
  bool TerminateProcess(Handle process) override;
  std::optional<std::string> ReadFileForUpdate(std::u16string_view path) override;
  std::optional<std::u16string> CreateRunFolder(std::u16string_view parent, uint32_t* error) override;
  bool RemoveRunFolder(std::u16string_view folder) override;
  bool CanCreateFilesIn(std::u16string_view folder) override;
  bool DeleteFile(std::u16string_view path, uint32_t* error) override;
  std::optional<AccessList> GetAccessList(std::u16string_view path, uint32_t* error) override;
  std::u16string CurrentUser() override { return current_user; }

  // The list the installer gives the script folder: the owner Administrators; SYSTEM and
  // Administrators full control, Users read and execute.
  static AccessList InstallerAccessList();

  // Adds a folder and every folder above it.
  void AddFolder(std::u16string_view path);
  // Adds a file (and its folders).
  void AddFile(std::u16string_view path, std::string_view bytes = {});

  std::map<std::u16string, std::u16string> env;
  std::map<std::u16string, std::string> files;  // path -> content
  std::set<std::u16string> folders;             // without a trailing separator
  std::set<std::u16string> read_only;           // files that cannot be opened for update
  std::set<std::u16string> fail_create;         // files that cannot be created
  std::set<std::u16string> read_only_folders;   // folders nobody may create files in
  std::set<std::u16string> undeletable;         // files that cannot be removed
  // Access lists by path (folders without their trailing separator); any other existing
  // path has InstallerAccessList(), and a path in no_access_list none that can be read.
  std::map<std::u16string, AccessList> access_lists;
  std::set<std::u16string> no_access_list;
  std::u16string current_user = u"S-1-5-21-1004336348-1177238915-682003330-500";
  std::vector<std::u16string> deleted;          // by DeleteFile, in order
  bool fail_make_folders = false;
  bool fail_write = false;
  bool fail_start = false;
  uint32_t version_major = 10, version_minor = 0;

  // What a started process does when it is waited for: its exit code, or nullopt for one that
  // never ends. Unset: it ends at once with 0.
  std::function<std::optional<uint32_t>(const Run&)> on_run;
  std::vector<Run> runs;
  std::vector<std::pair<std::u16string, std::u16string>> copies;  // from, to
  std::vector<uint32_t> wait_timeouts;
  std::vector<std::u16string> run_folders;  // made by CreateRunFolder, in order
  int removed_run_folders = 0;
  int terminated = 0;
  int open_handles = 0;

 private:
  struct Process {
    size_t run;
    bool waited = false;
    std::optional<uint32_t> exit_code;
  };
  std::u16string Parent(std::u16string_view path) const;
  char16_t Separator() const { return style_ == PathStyle::Windows ? u'\\' : u'/'; }

  PathStyle style_;
  std::map<Handle, std::u16string> open_files_;
  std::map<Handle, Process> processes_;
  Handle next_ = 100;
};

}  // namespace zev::platform::testing
