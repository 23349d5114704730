/*
 * Models a file system as exact path strings: files maps a path to its content and folders holds
 * folder paths, so a path exists only if spelled the same way. Files and processes share one
 * handle counter starting at 100 and one open_handles count. A process does nothing until it is
 * first waited for, when on_run fixes its outcome.
 */
#include "zev/platform/testing/fake_script_host.h"

#include <iterator>
#include <string>

namespace zev::platform::testing {

std::u16string FakeScriptHost::Parent(std::u16string_view path) const {
  const size_t at = path.find_last_of(Separator());
  // No separator gives an empty parent, so "C:\a" has the parent "C:" and "file.txt" has "".
  return at == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, at));
}

void FakeScriptHost::AddFolder(std::u16string_view path) {
  std::u16string p(path);
  while (!p.empty() && p.back() == Separator()) p.pop_back();
  // Starting at 1 skips a leading separator, so "/srv/x" adds "/srv" and "/srv/x" with no empty
  // entry; "C:\a\b" adds "C:", "C:\a" and "C:\a\b".
  for (size_t at = p.find(Separator(), 1); at != std::u16string::npos; at = p.find(Separator(), at + 1))
    folders.insert(p.substr(0, at));
  if (!p.empty()) folders.insert(p);
}

void FakeScriptHost::AddFile(std::u16string_view path, std::string_view bytes) {
  AddFolder(Parent(path));
  files[std::u16string(path)] = std::string(bytes);
}

std::optional<std::u16string> FakeScriptHost::GetEnvironmentVariable(std::u16string_view name,
                                                                     uint32_t* error) {
  const auto it = env.find(std::u16string(name));
  if (it == env.end()) {
    if (error) *error = kErrorEnvvarNotFound;
    return std::nullopt;
  }
  return it->second;
}

bool FakeScriptHost::MakeSureDirectoryPathExists(std::u16string_view path) {
  if (fail_make_folders) return false;
  // Only the part before the last separator is made, so "C:\a\b" creates "C:\a" while "C:\a\b\"
  // creates "C:\a\b".
  AddFolder(Parent(path));
  return true;
}

bool FakeScriptHost::CopyFile(std::u16string_view from, std::u16string_view to) {
  const auto it = files.find(std::u16string(from));
  // The target folder must exist; an existing target is overwritten, and only successful copies
  // are logged.
  if (it == files.end() || !folders.count(Parent(to)) || fail_create.count(std::u16string(to)))
    return false;
  files[std::u16string(to)] = it->second;
  copies.emplace_back(from, to);
  return true;
}

bool FakeScriptHost::VersionAtLeast(uint32_t major, uint32_t minor) {
  if (style_ != PathStyle::Windows) return false;
  return version_major > major || (version_major == major && version_minor >= minor);
}

bool FakeScriptHost::PathFileExists(std::u16string_view path) {
  const std::u16string p(path);
  // An exact match: folders are stored without a trailing separator, so "C:\a\" is not found.
  return files.count(p) > 0 || folders.count(p) > 0;
}

ScriptHost::Handle FakeScriptHost::CreateFile(std::u16string_view path, uint32_t* error) {
  const std::u16string p(path);
  if (fail_create.count(p) || !folders.count(Parent(p))) {
    if (error) *error = 3;  // ERROR_PATH_NOT_FOUND
    return 0;
  }
  // Opening truncates an existing file; read_only is not consulted here.
  files[p].clear();
  const Handle h = next_++;
  open_files_[h] = p;
  ++open_handles;
  return h;
}

bool FakeScriptHost::WriteFile(Handle file, std::string_view bytes, uint32_t* error) {
  const auto it = open_files_.find(file);
  if (fail_write || it == open_files_.end()) {
    if (error) *error = 29;  // ERROR_WRITE_FAULT
    return false;
  }
  files[it->second] += bytes;
  return true;
}

void FakeScriptHost::CloseHandle(Handle handle) {
  // Unknown or already closed handles change nothing, so a second close does not lower
  // open_handles.
  if (open_files_.erase(handle) || processes_.erase(handle)) --open_handles;
}

ScriptHost::Handle FakeScriptHost::CreateProcess(std::u16string_view application,
                                                 const std::vector<std::u16string>& arguments,
                                                 std::u16string_view directory, Handle output,
                                                 uint32_t* error) {
  // The program must be a path in files; a missing one fails like fail_start.
  if (fail_start || !files.count(std::u16string(application))) {
    if (error) *error = 2;  // ERROR_FILE_NOT_FOUND
    return 0;
  }
  const auto out = open_files_.find(output);
  runs.push_back({std::u16string(application), arguments, std::u16string(directory),
                  out == open_files_.end() ? std::u16string() : out->second});
  const Handle h = next_++;
  processes_[h] = Process{runs.size() - 1, false, std::nullopt};
  ++open_handles;
  return h;
}

ScriptHost::Wait FakeScriptHost::WaitForProcess(Handle process, uint32_t timeout_ms) {
  const auto it = processes_.find(process);
  if (it == processes_.end()) return Wait::Failed;
  wait_timeouts.push_back(timeout_ms);
  Process& p = it->second;
  // on_run is called once per process, at its first wait. timeout_ms is only recorded, so a
  // process on_run calls never-ending reports TimedOut on every wait until TerminateProcess gives
  // it a code.
  if (!p.waited) {
    p.waited = true;
    p.exit_code = on_run ? on_run(runs[p.run]) : std::optional<uint32_t>(0);
  }
  return p.exit_code ? Wait::Ended : Wait::TimedOut;
}

bool FakeScriptHost::GetExitCodeProcess(Handle process, uint32_t* code) {
  const auto it = processes_.find(process);
  // Before the first wait, or while never-ending, there is no code, and code is left untouched.
  if (it == processes_.end() || !it->second.exit_code) return false;
  *code = *it->second.exit_code;
  return true;
}

bool FakeScriptHost::TerminateProcess(Handle process) {
  const auto it = processes_.find(process);
  if (it == processes_.end()) return false;
  ++terminated;
  // Sets exit code 1 even for a process that already ended; before the first wait, on_run's answer
  // replaces it.
  it->second.exit_code = 1;
  return true;
}

std::optional<std::string> FakeScriptHost::ReadFileForUpdate(std::u16string_view path) {
  const std::u16string p(path);
  const auto it = files.find(p);
  if (it == files.end() || read_only.count(p)) return std::nullopt;
  return it->second;
}

std::optional<std::u16string> FakeScriptHost::CreateRunFolder(std::u16string_view parent, uint32_t* error) {
  std::u16string p(parent);
  while (!p.empty() && p.back() == Separator()) p.pop_back();
  if (!folders.count(p) || read_only_folders.count(p)) {
    if (error) *error = 5;  // ERROR_ACCESS_DENIED
    return std::nullopt;
  }
  // N counts every run folder made, and run_folders never shrinks, so names are not reused: the
  // parent "C:\Zev\" gives "C:\Zev\run1", then "C:\Zev\run2".
  const std::string n = std::to_string(run_folders.size() + 1);
  p += Separator();
  p += u"run";
  p += std::u16string(n.begin(), n.end());
  AddFolder(p);
  run_folders.push_back(p);
  return p;
}

bool FakeScriptHost::RemoveRunFolder(std::u16string_view folder) {
  const std::u16string prefix = std::u16string(folder) + Separator();
  for (auto it = files.begin(); it != files.end();)
    it = it->first.compare(0, prefix.size(), prefix) == 0 ? files.erase(it) : std::next(it);
  // The folder must be given without a trailing separator; the files below it are erased even when
  // this fails.
  if (!folders.erase(std::u16string(folder))) return false;
  ++removed_run_folders;
  return true;
}

bool FakeScriptHost::CanCreateFilesIn(std::u16string_view folder) {
  std::u16string p(folder);
  while (!p.empty() && p.back() == Separator()) p.pop_back();
  return folders.count(p) > 0 && !read_only_folders.count(p);
}

bool FakeScriptHost::DeleteFile(std::u16string_view path, uint32_t* error) {
  const std::u16string p(path);
  if (undeletable.count(p)) {
    if (error) *error = 5;  // ERROR_ACCESS_DENIED
    return false;
  }
  // A missing file still succeeds; only real removals are logged in deleted.
  if (files.erase(p)) deleted.push_back(p);
  return true;
}

AccessList FakeScriptHost::InstallerAccessList() {
  AccessList list;
  list.owner = u"S-1-5-32-544";
  list.entries = {{true, false, 0x1f01ff, u"S-1-5-18"},
                  {true, false, 0x1f01ff, u"S-1-5-32-544"},
                  {true, false, 0x1200a9, u"S-1-5-32-545"}};
  return list;
}

std::optional<AccessList> FakeScriptHost::GetAccessList(std::u16string_view path, uint32_t* error) {
  std::u16string p(path);
  while (p.size() > 1 && p.back() == Separator()) p.pop_back();
  if (no_access_list.count(p) || (!files.count(p) && !folders.count(p))) {
    // no_access_list is checked first, so such a path reports access denied even if it does not
    // exist.
    if (error) *error = no_access_list.count(p) ? 5 : 2;  // ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND
    return std::nullopt;
  }
  const auto it = access_lists.find(p);
  return it == access_lists.end() ? InstallerAccessList() : it->second;
}

}  // namespace zev::platform::testing
