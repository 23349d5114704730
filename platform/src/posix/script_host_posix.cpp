/*
 * Implements the script host on POSIX: environment lookups with POSIX fallbacks, file and folder
 * operations, spawning and reaping scripts, and a Windows-style view of file ownership built from
 * mode bits. Files travel as descriptor-based handles, while processes live in a mutex-guarded map
 * under handles from a separate high range. CreateProcess adds an entry, WaitForProcess or
 * TerminateProcess records the exit code, GetExitCodeProcess reads it and CloseHandle drops the
 * entry. Whole-file copies go through a temporary file and rename so readers never see a partial
 * file.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "zev/platform/script_host.h"
#include "zev/platform/text.h"

// The spawned child inherits this process's environment through it.
extern char** environ;

namespace zev::platform {
namespace {

std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Windows' names for whom a mode bit speaks of: root is the system's own account.
std::u16string UserSid(uid_t uid) {
  // uid 1000 gives S-1-22-1-1000; uid 0 maps to a fixed name instead.
  return Utf8ToUtf16(uid == 0 ? std::string("S-1-5-18") : "S-1-22-1-" + std::to_string(uid));
}
// gid 100 gives S-1-22-2-100.
std::u16string GroupSid(gid_t gid) { return Utf8ToUtf16("S-1-22-2-" + std::to_string(gid)); }

// The file rights that a triple of mode bits (read, write, execute) grants.
uint32_t Rights(mode_t bits) {
  uint32_t mask = 0;
  // Bits combine: 6 (read and write) ORs the read and write masks, and 0 grants nothing.
  if (bits & 4) mask |= 0x120089;  // FILE_GENERIC_READ
  if (bits & 2) mask |= 0x120116 | 0x40 | 0x10000;  // FILE_GENERIC_WRITE, DELETE_CHILD, DELETE
  if (bits & 1) mask |= 0x1200a0;  // FILE_GENERIC_EXECUTE
  return mask;
}

// File descriptors travel as handles one above their number, so that 0 stays "none".
int Fd(ScriptHost::Handle h) { return static_cast<int>(h) - 1; }
// Descriptor 0 becomes handle 1, and handle 0 maps back to descriptor -1.
ScriptHost::Handle FromFd(int fd) { return static_cast<ScriptHost::Handle>(fd + 1); }

class PosixScriptHost final : public ScriptHost {
 public:
  PathStyle style() const override { return PathStyle::Posix; }

  std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name, uint32_t* error) override {
    const std::string n = U8(name);
    // A variable that is set but empty counts as unset, so the fallbacks below apply.
    if (const char* v = std::getenv(n.c_str()); v && *v) return Utf8ToUtf16(v);
    // The places a POSIX system keeps for what Windows finds through these two variables.
    if (n == "ALLUSERSPROFILE") {
      // Only absolute values are used: HOME=/home/u gives /home/u/.local/share; otherwise the
      // variable is reported missing.
      if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') return Utf8ToUtf16(d);
      if (const char* h = std::getenv("HOME"); h && *h == '/') return Utf8ToUtf16(std::string(h) + "/.local/share");
    } else if (n == "TEMP") {
      const char* t = std::getenv("TMPDIR");
      // TEMP never fails: an unset or relative TMPDIR falls back to /tmp.
      return Utf8ToUtf16(t && *t == '/' ? t : "/tmp");
    }
    if (error) *error = kErrorEnvvarNotFound;
    return std::nullopt;
  }

  bool MakeSureDirectoryPathExists(std::u16string_view path) override {
    const std::string p = U8(path);
    // Every level up to the last separator; what follows it is a file name.
    for (size_t at = p.find('/', 1); at != std::string::npos; at = p.find('/', at + 1)) {
      // For /a/b/c.txt the levels are /a and /a/b; the search starts at index 1 so the root is
      // skipped, and a path with no slash creates nothing and succeeds.
      const std::string level = p.substr(0, at);
      // An existing level is accepted, but the stat below requires it to be a directory.
      if (mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return false;
      struct stat st{};
      if (stat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    return true;
  }

  bool CopyFile(std::u16string_view from, std::u16string_view to) override {
    const int in = open(U8(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st{};
    fstat(in, &st);
    // A new file beside the target replaces it whole, so no reader sees half a script.
    const std::string target = U8(to), temp = target + ".tmp";
    // The copy keeps the source's permission bits; the fixed .tmp name beside the target is
    // truncated if it already exists.
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    bool ok = out >= 0;
    char buf[16384];
    for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
      if (n < 0) {
        ok = errno == EINTR;
        continue;
      }
      // A short write counts as a failure.
      ok = write(out, buf, static_cast<size_t>(n)) == n;
    }
    close(in);
    if (out >= 0 && close(out) != 0) ok = false;
    // Only a complete copy is renamed over the target; on any failure the temporary file is
    // removed.
    if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
  }

  // Always reports the version as too old.
  bool VersionAtLeast(uint32_t, uint32_t) override { return false; }

  bool PathFileExists(std::u16string_view path) override {
    struct stat st{};
    // stat follows links, so a link that points at nothing counts as absent.
    return stat(U8(path).c_str(), &st) == 0;
  }

  Handle CreateFile(std::u16string_view path, uint32_t* error) override {
    // Never through a link or into a file someone else made: the folder may be shared.
    const int fd = open(U8(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // The error is the raw errno, for example EEXIST when the file is already there.
      if (error) *error = static_cast<uint32_t>(errno);
      return 0;
    }
    return FromFd(fd);
  }

  bool WriteFile(Handle file, std::string_view bytes, uint32_t* error) override {
    while (!bytes.empty()) {
      const ssize_t n = write(Fd(file), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns 0 is reported as EIO, so the caller always gets a nonzero error.
        if (error) *error = static_cast<uint32_t>(n < 0 ? errno : EIO);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  void FlushFileBuffers(Handle file) override { fsync(Fd(file)); }

  void CloseHandle(Handle handle) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Process handles are checked first, and a match only drops the record; anything else is
      // taken as a file handle and its descriptor is closed.
      const auto it = processes_.find(handle);
      if (it != processes_.end()) {
        processes_.erase(it);
        return;
      }
    }
    close(Fd(handle));
  }

  Handle CreateProcess(std::u16string_view application, const std::vector<std::u16string>& arguments,
                       std::u16string_view directory, Handle output, uint32_t* error) override {
    const std::string app = U8(application), dir = U8(directory);
    std::vector<std::string> args{app};
    for (const auto& a : arguments) args.push_back(U8(a));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null; stdout and stderr go to output when one is given, else they
    // stay the parent's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != 0) {
      posix_spawn_file_actions_adddup2(&actions, Fd(output), 1);
      posix_spawn_file_actions_adddup2(&actions, Fd(output), 2);
    }
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // A group of its own, so that ending it ends whatever the script started too.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child lead a new group whose id is its pid, which TerminateProcess signals
    // as -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    // posix_spawn takes app as a path with no PATH search, and the application is also argv[0].
    const int rc = posix_spawn(&pid, app.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      // rc is posix_spawn's own error number; no handle is made.
      if (error) *error = static_cast<uint32_t>(rc);
      return 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const Handle h = next_process_++;
    processes_[h] = {pid, false, 0};
    return h;
  }

  Wait WaitForProcess(Handle process, uint32_t timeout_ms) override {
    Process* found = Lookup(process);
    if (!found) return Wait::Failed;
    Process& p = *found;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!p.ended) {
      int status = 0;
      // Polls every 10 ms instead of blocking, so the timeout holds; a timeout of 100 allows about
      // ten checks.
      const pid_t r = waitpid(p.pid, &status, WNOHANG);
      if (r == p.pid) {
        p.ended = true;
        // A normal exit gives its status; death by a signal gives 128 plus the signal number, so
        // SIGKILL gives 137.
        p.exit_code = WIFEXITED(status) ? static_cast<uint32_t>(WEXITSTATUS(status))
                                        : 128u + static_cast<uint32_t>(WTERMSIG(status));
        break;
      }
      if (r < 0 && errno != EINTR) return Wait::Failed;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const int64_t waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      // A timeout of 0 makes one check, then reports TimedOut if the process still runs.
      if (waited >= timeout_ms) return Wait::TimedOut;
      timespec step{0, 10 * 1000000L};
      nanosleep(&step, nullptr);
    }
    return Wait::Ended;
  }

  bool GetExitCodeProcess(Handle process, uint32_t* code) override {
    const Process* p = Lookup(process);
    if (!p || !p->ended) return false;
    *code = p->exit_code;
    return true;
  }

  bool TerminateProcess(Handle process) override {
    Process* found = Lookup(process);
    if (!found) return false;
    Process& p = *found;
    // A process already reaped is not signalled again.
    if (p.ended) return true;
    // SIGKILL goes to the whole group; the blocking waitpid then reaps the leader.
    kill(-p.pid, SIGKILL);
    int status = 0;
    while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    p.ended = true;
    p.exit_code = 128 + SIGKILL;
    return true;
  }

  std::optional<std::u16string> CreateRunFolder(std::u16string_view parent, uint32_t* error) override {
    std::string p = U8(parent);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string name = p + "/zev-navi.XXXXXX";
    if (!mkdtemp(name.data())) {  // mode 0700, a name nobody had
      if (error) *error = static_cast<uint32_t>(errno);
      return std::nullopt;
    }
    return Utf8ToUtf16(name);
  }

  bool RemoveRunFolder(std::u16string_view folder) override {
    const std::string path = U8(folder);
    // O_NOFOLLOW refuses a folder path that is itself a symbolic link.
    const int dfd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return false;
    DIR* dir = fdopendir(dfd);
    if (!dir) {
      close(dfd);
      return false;
    }
    bool ok = true;
    // unlinkat removes a link itself, never what it points to.
    while (const dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      // Files and links go with the first unlinkat; a subfolder is removed only if it is empty,
      // since contents are not recursed into.
      if (unlinkat(dfd, n.c_str(), 0) != 0 && unlinkat(dfd, n.c_str(), AT_REMOVEDIR) != 0) ok = false;
    }
    closedir(dir);
    // True only when every entry and the folder itself were removed.
    return rmdir(path.c_str()) == 0 && ok;
  }

  bool CanCreateFilesIn(std::u16string_view folder) override {
    std::string name = U8(folder);
    if (name.empty() || name.back() != '/') name += '/';
    name += ".zev-probe.XXXXXX";
    // A probe file with a unique name is created and deleted at once; whether that works is the
    // answer.
    const int fd = mkstemp(name.data());
    if (fd < 0) return false;
    close(fd);
    unlink(name.c_str());
    return true;
  }

  std::optional<std::string> ReadFileForUpdate(std::u16string_view path) override {
    // Opening read-write means a file that can be read but not written gives nullopt; an empty
    // file gives an empty string.
    const int fd = open(U8(path).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        close(fd);
        return std::nullopt;
      }
      bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
  }

  bool DeleteFile(std::u16string_view path, uint32_t* error) override {
    // A file that is already gone counts as deleted.
    if (unlink(U8(path).c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = static_cast<uint32_t>(errno);
    return false;
  }

  std::optional<AccessList> GetAccessList(std::u16string_view path, uint32_t* error) override {
    // What a link points to is what a script run through it would read.
    struct stat st{};
    if (stat(U8(path).c_str(), &st) != 0) {
      if (error) *error = static_cast<uint32_t>(errno);
      return std::nullopt;
    }
    AccessList list;
    list.owner = UserSid(st.st_uid);
    // One entry per mode triple, for owner, group and everyone else: mode 0754 gives the rights of
    // rwx, r-x and r--.
    list.entries = {{true, false, Rights((st.st_mode >> 6) & 7), UserSid(st.st_uid)},
                    {true, false, Rights((st.st_mode >> 3) & 7), GroupSid(st.st_gid)},
                    {true, false, Rights(st.st_mode & 7), u"S-1-1-0"}};
    return list;
  }

  // Uses the effective uid, so a setuid run reports the account it runs as.
  std::u16string CurrentUser() override { return UserSid(geteuid()); }

 private:
  struct Process {
    pid_t pid;
    bool ended;
    uint32_t exit_code;
  };
  // The lock covers only the lookup; the returned pointer still points at the entry afterwards
  // because map entries do not move.
  Process* Lookup(Handle process) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = processes_.find(process);
    return it == processes_.end() ? nullptr : &it->second;
  }

  // Two registrations may run at once (threads of one test, say); a map's entries stay where
  // they are while others come and go.
  std::mutex mutex_;
  // Process handles live far above any file descriptor.
  Handle next_process_ = 0x40000000;
  // Keyed by handle; each entry holds the pid and, once reaped, the exit code.
  std::map<Handle, Process> processes_;
};

}  // namespace

ScriptHost& NativeScriptHost() {
  static PosixScriptHost instance;
  return instance;
}

}  // namespace zev::platform
