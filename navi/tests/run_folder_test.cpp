// The registration's one-line script and output on a POSIX system, where the temporary folder
// is shared by every user: a link planted under the names a run uses is never written
// through, two runs at once keep apart, and nothing of a run stays behind.
#ifndef _WIN32
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "zev/comm/diag.h"
#include "zev/navi/registration.h"
#include "zev/platform/script_host.h"
#include "zev/platform/testing/fake.h"
#include "zev/platform/text.h"

namespace zev::navi::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PosixRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "zev-run-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    root_ = t;
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "program");
    const char* old = std::getenv("TEMP");
    had_temp_ = old != nullptr;
    if (old) old_temp_ = old;
    setenv("TEMP", (root_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    if (had_temp_) setenv("TEMP", old_temp_.c_str(), 1);
    else unsetenv("TEMP");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // What the temporary folder holds, by name.
  std::vector<std::string> TempEntries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_ / "tmp")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  Registration::Options Options() const {
    return {platform::Utf8ToUtf16((root_ / "program").string() + "/"), {}, 60 * 1000};
  }

  fs::path root_;
  bool had_temp_ = false;
  std::string old_temp_;
  platform::testing::FakeEventLog log_;
  platform::testing::FakeSystem sys_;
};

TEST_F(PosixRun, PlantedLinksAreLeftAloneAndTheirTargetsUnchanged) {
  // Another user's links under the names that runs once used, pointing at a file of ours.
  const fs::path victim = root_ / "victim";
  std::ofstream(victim) << "precious\n";
  for (const char* name : {"install_process.sh", "cmdlog.log"}) fs::create_symlink(victim, root_ / "tmp" / name);

  comm::DiagLog diag{comm::kSourceNavi, log_, sys_};
  Registration reg(diag, platform::NativeScriptHost(), platform::NativeSystem(), Options());
  // The script reports the mode of the folder it lies in.
  ASSERT_TRUE(reg.ExecCmd("stat -c %a \"$(dirname \"$0\")\"; echo from the script")) << reg.last_problem();
  EXPECT_EQ(reg.last_output(), "700\nfrom the script\n");

  EXPECT_EQ(ReadAll(victim), "precious\n");
  for (const char* name : {"install_process.sh", "cmdlog.log"}) {
    EXPECT_TRUE(fs::is_symlink(root_ / "tmp" / name)) << name;
    EXPECT_EQ(fs::read_symlink(root_ / "tmp" / name), victim) << name;
  }
  EXPECT_EQ(TempEntries(), (std::vector<std::string>{"cmdlog.log", "install_process.sh"}))
      << "the run's own folder is gone";
}

TEST_F(PosixRun, TwoRunsAtOnceBothSucceedAndLeaveNothing) {
  std::string outputs[2];
  bool ok[2] = {false, false};
  auto run = [&](int i) {
    platform::testing::FakeEventLog log;
    platform::testing::FakeSystem sys;
    comm::DiagLog diag{comm::kSourceNavi, log, sys};
    Registration reg(diag, platform::NativeScriptHost(), platform::NativeSystem(), Options());
    // Both scripts are on disk at the same time, each long enough for the other to start.
    ok[i] = reg.ExecCmd("sleep 0.3; echo run " + std::to_string(i));
    outputs[i] = reg.last_output();
  };
  std::thread first(run, 0), second(run, 1);
  first.join();
  second.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  EXPECT_EQ(outputs[0], "run 0\n");
  EXPECT_EQ(outputs[1], "run 1\n");
  EXPECT_TRUE(TempEntries().empty());
}

TEST_F(PosixRun, AFailedRunLeavesNothingEither) {
  comm::DiagLog diag{comm::kSourceNavi, log_, sys_};
  Registration reg(diag, platform::NativeScriptHost(), platform::NativeSystem(), Options());
  EXPECT_FALSE(reg.ExecCmd("echo no >&2; exit 3"));
  EXPECT_EQ(reg.last_output(), "no\n");
  EXPECT_TRUE(TempEntries().empty());
}

// What the probe answers for `folder` when its owner may write into it and when it may not,
// asked as a user without privileges: root writes into any folder, so as root (how CI runs)
// the questions go to a child process that has become "nobody" and owns the folder.
struct ProbeAnswers {
  bool writable = false, read_only = true;
};
std::optional<ProbeAnswers> AskAsUnprivileged(const fs::path& parent, const fs::path& folder) {
  const auto ask = [&folder] {
    ProbeAnswers a;
    const std::u16string name = platform::Utf8ToUtf16(folder.string() + "/");
    fs::permissions(folder, fs::perms::owner_all);
    a.writable = platform::NativeScriptHost().CanCreateFilesIn(name);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    a.read_only = platform::NativeScriptHost().CanCreateFilesIn(name);
    fs::permissions(folder, fs::perms::owner_all);
    return a;
  };
  if (geteuid() != 0) return ask();
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  if (chown(folder.c_str(), uid, gid) != 0 || chmod(parent.c_str(), 0711) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0) _exit(3);
    const ProbeAnswers a = ask();
    _exit((a.writable ? 1 : 0) | (a.read_only ? 2 : 0) | 4);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || !(WEXITSTATUS(status) & 4)) return std::nullopt;
  return ProbeAnswers{(WEXITSTATUS(status) & 1) != 0, (WEXITSTATUS(status) & 2) != 0};
}

TEST_F(PosixRun, WhetherAFolderTakesFilesIsAskedByMakingOne) {
  EXPECT_TRUE(platform::NativeScriptHost().CanCreateFilesIn(Options().program_folder));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "program"), fs::directory_iterator()), 0)
      << "the probe is gone";
  EXPECT_FALSE(platform::NativeScriptHost().CanCreateFilesIn(platform::Utf8ToUtf16((root_ / "missing/").string())));
  const std::optional<ProbeAnswers> a = AskAsUnprivileged(root_, root_ / "program");
  ASSERT_TRUE(a.has_value()) << "could not ask as an unprivileged user (as root: a child process as nobody)";
  EXPECT_TRUE(a->writable) << "the folder's owner may write into it";
  EXPECT_FALSE(a->read_only) << "a folder its user may not write into takes no files";
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "program"), fs::directory_iterator()), 0)
      << "the probe is gone";
}

}  // namespace
}  // namespace zev::navi::testing
#endif
