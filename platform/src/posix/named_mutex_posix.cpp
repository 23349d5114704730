/*
 * Emulates a named mutex with an exclusive, non-blocking flock on a per-user lock file, held while
 * the descriptor stays open. When another holder already has the lock, the attempt is reported as
 * the mutex already existing.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "zev/platform/named_mutex.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

// "Korva Delin Notify" -> "<runtime dir>/Korva_Delin_Notify.lock"
std::string LockPath(std::u16string_view name) {
  // Given "Print Notify" and uid 1000 with XDG_RUNTIME_DIR unset, the path is
  // /tmp/Print_Notify.1000.lock; the uid keeps users apart in a shared /tmp.
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string file;
  for (char c : Utf16ToUtf8(name)) file += (c == '/' || c == ' ') ? '_' : c;
  const std::string base = dir && *dir ? dir : "/tmp";
  return base + "/" + file + "." + std::to_string(getuid()) + ".lock";
}

class PosixNamedMutex final : public NamedMutex {
 public:
  Handle CreateMutex(std::u16string_view name, bool* already_existed) override {
    *already_existed = false;
    const int fd = ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) *already_existed = errno == EWOULDBLOCK;
    // Descriptor plus one, so descriptor 0 still gives a nonzero handle and 0 means failure; the
    // handle is returned even when the lock was refused.
    return static_cast<Handle>(fd) + 1;
  }
  // The mutex is never owned (it is made "not initially owned"): nothing to release.
  bool ReleaseMutex(Handle) override { return false; }
  void CloseHandle(Handle handle) override {
    if (handle) ::close(static_cast<int>(handle - 1));
  }
};

}  // namespace

NamedMutex& NativeNamedMutex() {
  static PosixNamedMutex instance;
  return instance;
}

}  // namespace zev::platform
