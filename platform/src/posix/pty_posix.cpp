/*
 * Creates a pseudo-terminal pair and publishes its slave side under a symbolic link, so a host can
 * open the link as a serial device. Read and Write use the non-blocking master, while the slave is
 * kept open in raw mode for the object's lifetime. Destroying the object removes the link and
 * closes both ends.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "zev/platform/pty.h"

namespace zev::platform {
namespace {

class PosixPty final : public PseudoTerminal {
 public:
  PosixPty(int master, int slave, std::string slave_path, std::string link)
      : master_(master), slave_(slave), slave_path_(std::move(slave_path)), link_(std::move(link)) {}
  ~PosixPty() override {
    ::unlink(link_.c_str());
    ::close(slave_);
    ::close(master_);
  }
  const std::string& slave_path() const override { return slave_path_; }

  // Waits up to timeout_ms for data and appends at most 1024 bytes per call; a timeout returns
  // true with nothing appended, and only poll or read errors other than EAGAIN and EINTR return
  // false.
  bool Read(std::string& out, int timeout_ms) override {
    pollfd p{master_, POLLIN, 0};
    int n;
    do n = ::poll(&p, 1, timeout_ms);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    if (n == 0) return true;
    char buf[1024];
    const ssize_t got = ::read(master_, buf, sizeof buf);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    out.append(buf, static_cast<size_t>(got));
    return true;
  }

  bool Write(const std::string& bytes, const std::atomic<bool>* stop) override {
    size_t done = 0;
    int waited_ms = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        waited_ms = 0;
      } else if (n < 0 && errno == EAGAIN) {
        // Gives up after about 1000 ms of retries without progress (50 polls of 20 ms) or as soon
        // as stop is set; any progress resets the count.
        if (waited_ms >= 1000 || (stop && *stop)) return false;
        pollfd p{master_, POLLOUT, 0};
        if (::poll(&p, 1, 20) < 0 && errno != EINTR) return false;
        waited_ms += 20;
      } else if (!(n < 0 && errno == EINTR)) {
        return false;
      }
    }
    return true;
  }

 private:
  int master_, slave_;
  std::string slave_path_, link_;
};

}  // namespace

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal(const std::string& link, std::string* error) {
  // Adds strerror of the current errno to the message; the nullptr it returns becomes an empty
  // unique_ptr.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return nullptr;
  };
  struct stat st {};
  // A regular file or folder at the link path is never replaced; an existing symbolic link is
  // removed and replaced below.
  if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    errno = EEXIST;
    return fail(link + " exists and is not a symbolic link");
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) return fail("posix_openpt");
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    // errno is saved across close so the message names the original failure.
    const int e = errno;
    ::close(master);
    errno = e;
    return fail("grantpt/unlockpt");
  }
  const char* name = ::ptsname(master);
  const std::string slave_path = name ? name : "";
  // The simulator keeps the slave open itself, so the line stays up between the host's
  // exchanges (each of which opens and closes the device).
  const int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    const int e = errno;
    ::close(master);
    errno = e;
    return fail("open " + slave_path);
  }
  termios t{};
  if (::tcgetattr(slave, &t) == 0) {
    ::cfmakeraw(&t);  // no echo: the printer must never read its own replies back
    ::tcsetattr(slave, TCSANOW, &t);
  }
  ::unlink(link.c_str());
  if (::symlink(slave_path.c_str(), link.c_str()) != 0) {
    const int e = errno;
    ::close(slave);
    ::close(master);
    errno = e;
    return fail("symlink " + link);
  }
  return std::make_unique<PosixPty>(master, slave, slave_path, link);
}

}  // namespace zev::platform
