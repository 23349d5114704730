/*
 * Implements ScriptHost with Win32 calls for running a helper process and handling its files:
 * environment lookup, directory paths, copying and deleting files, version checks, starting,
 * waiting for and ending processes, per-run folders and a file's owner and access entries. Each
 * process from CreateProcess is put into a job object kept in jobs_. TerminateProcess uses that
 * job to end everything the process started, and CloseHandle frees the job along with the process
 * handle.
 */
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlwapi.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "zev/platform/script_host.h"

namespace zev::platform {
namespace {

std::wstring Wide(std::u16string_view s) { return std::wstring(s.begin(), s.end()); }

// A SID as its string form ("S-1-5-32-544"); empty when it cannot be written.
std::u16string SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!sid || !::ConvertSidToStringSidW(sid, &text)) return {};
  // ConvertSidToStringSidW allocates the text with LocalAlloc, so it is copied out before
  // LocalFree releases it.
  const std::wstring w(text);
  ::LocalFree(text);
  return std::u16string(w.begin(), w.end());
}
HANDLE H(ScriptHost::Handle h) { return reinterpret_cast<HANDLE>(h); }
ScriptHost::Handle U(HANDLE h) { return reinterpret_cast<ScriptHost::Handle>(h); }

class Win32ScriptHost final : public ScriptHost {
 public:
  PathStyle style() const override { return PathStyle::Windows; }

  std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name, uint32_t* error) override {
    const std::wstring n = Wide(name);
    ::SetLastError(0);
    // Because the last error was cleared first, a zero result that sets no error still reports
    // kErrorEnvvarNotFound instead of 0; need counts the terminator.
    const DWORD need = ::GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (need == 0) {
      if (error) *error = ::GetLastError() ? ::GetLastError() : kErrorEnvvarNotFound;
      return std::nullopt;
    }
    std::wstring value(need, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(n.c_str(), value.data(), need);
    // When the value fits, got is need minus the terminator: "abc" gives need 4 and got 3. A got
    // of need or more means the value grew between the calls, and an empty string comes back.
    value.resize(got < need ? got : 0);
    return std::u16string(value.begin(), value.end());
  }

  bool MakeSureDirectoryPathExists(std::u16string_view path) override {
    // Each level up to the last separator in turn, as the dbghelp function of that name does
    // it, but on wide paths; a drive ("C:") or a share root is taken as it is.
    const std::wstring p = Wide(path);
    for (size_t at = p.find_first_of(L"\\/"); at != std::wstring::npos;
         at = p.find_first_of(L"\\/", at + 1)) {
      // No level is made at a leading separator, after a drive colon or after another separator.
      // So "C:\a\b\f.txt" creates "C:\a" and then "C:\a\b", and the part after the last separator
      // is never created.
      if (at == 0 || p[at - 1] == L':' || p[at - 1] == L'\\' || p[at - 1] == L'/') continue;
      const std::wstring level = p.substr(0, at);
      // A level that already exists is fine; any other failure stops at once and leaves the levels
      // already made.
      if (!::CreateDirectoryW(level.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    }
    return true;
  }

  bool CopyFile(std::u16string_view from, std::u16string_view to) override {
    // FALSE lets CopyFileW overwrite an existing target.
    return ::CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
  }

  bool VersionAtLeast(uint32_t major, uint32_t minor) override {
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    v.wServicePackMajor = 0;
    ULONGLONG mask = 0;
    mask = ::VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return ::VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != 0;
  }

  bool PathFileExists(std::u16string_view path) override {
    return ::PathFileExistsW(Wide(path).c_str()) != 0;
  }

  Handle CreateFile(std::u16string_view path, uint32_t* error) override {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};  // inherited by the started process
    // CREATE_ALWAYS empties an existing file; shared read and write let other handles use it
    // meanwhile.
    HANDLE h = ::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = ::GetLastError();
      return 0;
    }
    return U(h);
  }

  bool WriteFile(Handle file, std::string_view bytes, uint32_t* error) override {
    DWORD written = 0;
    // A write that stores fewer bytes than asked counts as a failure.
    if (!::WriteFile(H(file), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
      if (error) *error = ::GetLastError();
      return false;
    }
    return true;
  }

  void FlushFileBuffers(Handle file) override { ::FlushFileBuffers(H(file)); }

  void CloseHandle(Handle handle) override {
    // A process from CreateProcess has a jobs_ entry. It is closed and erased before the handle,
    // so a later process that reuses the handle value cannot find a stale entry.
    const auto it = jobs_.find(handle);
    if (it != jobs_.end()) {
      if (it->second) ::CloseHandle(it->second);
      jobs_.erase(it);
    }
    ::CloseHandle(H(handle));
  }

  Handle CreateProcess(std::u16string_view application, const std::vector<std::u16string>& arguments,
                       std::u16string_view directory, Handle output, uint32_t* error) override {
    // Arguments are joined with single spaces and no quoting, so an element that contains spaces
    // must arrive already quoted.
    std::wstring command;
    for (const auto& a : arguments) {
      if (!command.empty()) command += L' ';
      command += Wide(a);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // With an output handle, stdout and stderr both go to it; handle inheritance is on below,
    // which is why CreateFile makes its handles inheritable.
    if (output != 0) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = H(output);
      si.hStdError = H(output);
    }
    const std::wstring app = Wide(application), dir = Wide(directory);
    PROCESS_INFORMATION pi{};
    // Started held, so that it joins its job before it can start anything of its own.
    if (!::CreateProcessW(app.c_str(), command.data(), nullptr, nullptr, TRUE,
                          CREATE_NO_WINDOW | NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr,
                          dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
      if (error) *error = ::GetLastError();
      return 0;
    }
    // If no job can be made or the process cannot join one, the process still runs, jobs_ holds
    // null for it, and the thread is resumed only after this.
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job && !::AssignProcessToJobObject(job, pi.hProcess)) {
      ::CloseHandle(job);
      job = nullptr;
    }
    ::ResumeThread(pi.hThread);
    ::CloseHandle(pi.hThread);
    // Only the process handle is kept; it is returned and keys its jobs_ entry until CloseHandle.
    jobs_[U(pi.hProcess)] = job;
    return U(pi.hProcess);
  }

  Wait WaitForProcess(Handle process, uint32_t timeout_ms) override {
    // timeout_ms goes straight to WaitForSingleObject; any result other than signalled or timed
    // out is Failed.
    switch (::WaitForSingleObject(H(process), timeout_ms)) {
      case WAIT_OBJECT_0: return Wait::Ended;
      case WAIT_TIMEOUT: return Wait::TimedOut;
      default: return Wait::Failed;
    }
  }

  bool GetExitCodeProcess(Handle process, uint32_t* code) override {
    DWORD c = 0;
    if (!::GetExitCodeProcess(H(process), &c)) return false;
    *code = c;
    return true;
  }

  bool TerminateProcess(Handle process) override {
    // The whole job where there is one: PowerShell, the command interpreter it started and
    // whatever that started in turn.
    const auto it = jobs_.find(process);
    // The job is ended first, then the process itself with exit code 1 for the case of no job. The
    // wait of up to 5 seconds lets it finish exiting, its outcome is ignored, and only
    // TerminateProcess decides the result.
    if (it != jobs_.end() && it->second) ::TerminateJobObject(it->second, 1);
    const BOOL ok = ::TerminateProcess(H(process), 1);
    ::WaitForSingleObject(H(process), 5000);
    return ok != 0;
  }

  std::optional<std::u16string> CreateRunFolder(std::u16string_view parent, uint32_t* error) override {
    std::wstring base = Wide(parent);
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    for (unsigned tries = 0; tries < 100; ++tries) {
      // Names look like "zev-navi.4321.100007": the process id, then the tick count plus tries. A
      // taken name moves on to the next value; any other failure ends the loop.
      const std::wstring name = base + L"zev-navi." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                                std::to_wstring(::GetTickCount() + tries);
      if (::CreateDirectoryW(name.c_str(), nullptr)) return std::u16string(name.begin(), name.end());
      if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    // After 100 taken names this reports ERROR_ALREADY_EXISTS.
    if (error) *error = ::GetLastError();
    return std::nullopt;
  }

  bool RemoveRunFolder(std::u16string_view folder) override {
    const std::wstring dir = Wide(folder);
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((dir + L"\\*").c_str(), &found);
    bool ok = true;
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring n = found.cFileName;
        // Only plain files are deleted: a subfolder fails DeleteFileW, which makes the result
        // false and keeps the folder from being removed.
        if (n == L"." || n == L"..") continue;
        if (!::DeleteFileW((dir + L"\\" + n).c_str())) ok = false;
      } while (::FindNextFileW(find, &found));
      ::FindClose(find);
    }
    // Removal is tried even after a failed delete; true needs every delete and the removal to
    // succeed.
    return ::RemoveDirectoryW(dir.c_str()) != 0 && ok;
  }

  bool CanCreateFilesIn(std::u16string_view folder) override {
    wchar_t name[MAX_PATH + 16];
    // With unique 0, GetTempFileNameW creates an empty file, so success shows that files can be
    // made here; the file is deleted at once.
    if (::GetTempFileNameW(Wide(folder).c_str(), L"zev", 0, name) == 0) return false;
    ::DeleteFileW(name);
    return true;
  }

  std::optional<std::string> ReadFileForUpdate(std::u16string_view path) override {
    FILE* f = nullptr;
    // "rb+" also needs write access, so a file that can only be read gives no value.
    if (_wfopen_s(&f, Wide(path).c_str(), L"rb+") != 0 || !f) return std::nullopt;
    std::string bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
  }

  bool DeleteFile(std::u16string_view path, uint32_t* error) override {
    // A file or path that is already gone counts as deleted.
    if (::DeleteFileW(Wide(path).c_str())) return true;
    const DWORD e = ::GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
    if (error) *error = e;
    return false;
  }

  std::optional<AccessList> GetAccessList(std::u16string_view path, uint32_t* error) override {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // owner and dacl point into sd, which is freed only after every SID has been turned into text.
    const DWORD rc = ::GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                             nullptr, &dacl, nullptr, &sd);
    if (rc != ERROR_SUCCESS) {
      if (error) *error = rc;
      return std::nullopt;
    }
    AccessList list;
    list.owner = SidText(owner);
    // A null DACL grants everyone full access and shows as has_dacl false with no entries.
    list.has_dacl = dacl != nullptr;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!::GetAce(dacl, i, &ace)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(ace);
      AccessEntry entry;
      entry.inherit_only = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
      if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
        const auto* a = static_cast<const ACCESS_ALLOWED_ACE*>(ace);  // both share the layout
        entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        entry.mask = a->Mask;
        // SidStart is the first field of the SID stored inside the entry, so its address is the
        // SID.
        entry.sid = SidText(const_cast<DWORD*>(&a->SidStart));
      } else {
        // A kind this reader does not take apart (object or conditional entries): it counts
        // as granting everything to someone unknown, so it is never taken for safe.
        entry.mask = GENERIC_ALL;
      }
      list.entries.push_back(std::move(entry));
    }
    ::LocalFree(sd);
    return list;
  }

  std::u16string CurrentUser() override {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size ? size : 1);
    std::u16string sid;
    if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
      sid = SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    ::CloseHandle(token);
    // Empty when the token or its user cannot be read.
    return sid;
  }

 private:
  std::map<Handle, HANDLE> jobs_;  // process -> its job (null when it has none)
};

}  // namespace

ScriptHost& NativeScriptHost() {
  static Win32ScriptHost instance;
  return instance;
}

}  // namespace zev::platform
