// The local port as a character device: the queue's serial:PATH or parallel:PATH device URI,
// opened for each exchange (a tty in raw mode). A read that times out briefly is the
// monitor's empty read.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "zev/platform/device_uri.h"
#include "zev/platform/local_port.h"
#include "zev/platform/text.h"

namespace zev::platform {
namespace {

speed_t Speed(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
  }
}

// Printer commands go only to a line a printer can sit on: a terminal (serial ports and
// pseudo-terminals), a parallel port (lp) or a USB printer-class device (usblp). A queue that
// names an ordinary file, a folder, a pipe or any other device is refused before a byte is
// written.
constexpr unsigned kParallelMajor = 6;
constexpr unsigned kUsbMajor = 180;
constexpr unsigned kUsbPrinterMinors = 16;

bool IsPrinterLine(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  if (::isatty(fd)) return true;
  const unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
  return maj == kParallelMajor || (maj == kUsbMajor && min < kUsbPrinterMinors);
}

struct Port {
  std::string path;
  long baud = 0;  // 0: leave the line speed as it is
  int fd = -1;
};

class PosixLocalPort final : public LocalPortMonitor {
 public:
  bool LoadLibrary() override { return true; }
  bool FindInitializePrintMonitor2() override { return true; }
  bool OpenRegistryRoot() override {
    root_open_ = true;
    return true;
  }
  bool RegistryRootOpen() const override { return root_open_; }
  void CloseRegistryRoot() override { root_open_ = false; }
  bool InitializePrintMonitor2() override { return true; }
  void ForgetMonitor() override {}

  bool OpenPort(std::u16string_view port_name, Handle* port) override {
    const DeviceUri uri = ParseDeviceUri(port_name);
    if (uri.port_class != PortClass::COM && uri.port_class != PortClass::LPT) return false;
    Port p;
    p.path = Utf16ToUtf8(uri.device);
    p.baud = uri.baud;
    struct stat st{};
    if (p.path.empty() || ::stat(p.path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    *port = ++next_;
    ports_[*port] = p;
    return true;
  }

  bool StartDocPort(Handle port, std::u16string_view, uint32_t, const DocInfo1&) override {
    const auto it = ports_.find(port);
    if (it == ports_.end()) return false;
    Port& p = it->second;
    p.fd = ::open(p.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (p.fd < 0) return false;
    // The path may have been replaced since OpenPort looked at it: judge what was opened.
    if (!IsPrinterLine(p.fd)) {
      ::close(p.fd);
      p.fd = -1;
      return false;
    }
    if (::isatty(p.fd)) {
      termios t{};
      if (tcgetattr(p.fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (const speed_t s = Speed(p.baud)) {
          cfsetispeed(&t, s);
          cfsetospeed(&t, s);
        }
        tcsetattr(p.fd, TCSANOW, &t);
      }
      // A reply that came after an earlier exchange gave up must not pass for this one's.
      tcflush(p.fd, TCIFLUSH);
    }
    return true;
  }

  bool WritePort(Handle port, const uint8_t* data, uint32_t size, uint32_t* written) override {
    *written = 0;
    Port* p = Find(port);
    if (!p) return false;
    while (*written < size) {
      const ssize_t n = ::write(p->fd, data + *written, size - *written);
      if (n > 0) {
        *written += static_cast<uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        pollfd pf{p->fd, POLLOUT, 0};
        if (::poll(&pf, 1, kWriteTimeoutMs) > 0) continue;
      }
      break;  // what went out counts; the caller compares it with the size
    }
    return *written > 0 || size == 0;
  }

  bool ReadPort(Handle port, uint8_t* data, uint32_t size, uint32_t* read) override {
    *read = 0;
    Port* p = Find(port);
    if (!p) return false;
    pollfd pf{p->fd, POLLIN, 0};
    int n;
    do n = ::poll(&pf, 1, read_timeout_ms_);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    if (n == 0) return true;  // the empty read
    const ssize_t got = ::read(p->fd, data, size);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    *read = static_cast<uint32_t>(got);
    return true;
  }

  bool EndDocPort(Handle port) override {
    Port* p = Find(port);
    if (!p) return false;
    if (p->fd >= 0) ::close(p->fd);
    p->fd = -1;
    return true;
  }

  bool ClosePort(Handle port) override { return ports_.erase(port) == 1; }

 private:
  static constexpr int kWriteTimeoutMs = 2000;
  Port* Find(Handle port) {
    const auto it = ports_.find(port);
    return it == ports_.end() || it->second.fd < 0 ? nullptr : &it->second;
  }
  bool root_open_ = false;
  Handle next_ = 0;
  std::map<Handle, Port> ports_;
  int read_timeout_ms_ = [] {
    // How long one read waits before it counts as empty.
    const char* v = std::getenv("ZEV_LOCAL_READ_TIMEOUT_MS");
    const long ms = v ? std::strtol(v, nullptr, 10) : 0;
    return ms > 0 && ms < 60000 ? static_cast<int>(ms) : 200;
  }();
};

}  // namespace

LocalPortMonitor& NativeLocalPortMonitor() {
  static PosixLocalPort instance;
  return instance;
}

}  // namespace zev::platform
