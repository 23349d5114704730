// korvadelin: the CUPS backend of the KorvaDelin printer, for device URIs
// korvadelin://HOST[:PORT] (port 9100 unless given). Run by the scheduler; run without
// arguments it lists itself.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "backend.h"
#include "reasons.h"
#include "zev/platform/device_uri.h"
#include "zev/platform/language.h"
#include "zev/platform/print_server.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"

namespace {

using namespace zev;

std::atomic<bool> g_cancelled{false};
extern "C" void OnCancel(int) { g_cancelled = true; }

// The job's bytes in a file that can be read again from its start.
class FileJob final : public backend::JobData {
 public:
  explicit FileJob(std::FILE* f) : f_(f) {}
  ~FileJob() override { std::fclose(f_); }
  uint64_t Size() override {
    if (std::fseek(f_, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(f_);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
  }
  size_t Read(uint64_t offset, char* buf, size_t n) override {
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return std::fread(buf, 1, n, f_);
  }

 private:
  std::FILE* f_;
};

// Standard input copied into a temporary file, so the whole job can be sent again.
std::FILE* SpoolStdin() {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  char buf[64 * 1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    if (std::fwrite(buf, 1, n, f) != n) {
      std::fclose(f);
      return nullptr;
    }
  }
  if (std::ferror(stdin) || std::fflush(f) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

// The scheduler stores the events of the status requests in its log at the debug level only.
class NoEventLog final : public platform::EventLog {
 public:
  Handle RegCreateKey(std::u16string_view) override { return 1; }
  bool RegSetExpandString(Handle, std::u16string_view, const char16_t*, size_t) override { return true; }
  bool RegSetDword(Handle, std::u16string_view, uint32_t) override { return true; }
  void RegCloseKey(Handle) override {}
  Handle RegisterEventSource(std::u16string_view) override { return 1; }
  bool ReportEvent(Handle, uint16_t, uint16_t, uint32_t, std::u16string_view, const void*, size_t) override {
    return true;
  }
  void DeregisterEventSource(Handle) override {}
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void Line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// The status request's period: the notifier's 10 s; KORVADELIN_BACKEND_POLL_MS (100 to
// 600000) shortens it for tests, set by the print server's SetEnv.
uint32_t PollMs() {
  const std::string v = Env("KORVADELIN_BACKEND_POLL_MS");
  char* end = nullptr;
  const long ms = v.empty() ? 0 : std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end != '\0' || ms < 100 || ms > 600000) return 10000;
  return static_cast<uint32_t>(ms);
}

std::string Dotted(uint32_t addr) {  // network byte order
  const auto* b = reinterpret_cast<const unsigned char*>(&addr);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
         std::to_string(b[3]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    // Listed as a scheme: any korvadelin://HOST[:PORT] is ours.
    std::printf("network korvadelin \"KorvaDelin\" \"KorvaDelin printer with its status (korvadelin://HOST)\"\n");
    return backend::kExitOk;
  }
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return backend::kExitFailed;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGTERM, OnCancel);  // the job was cancelled: stop and tidy the queue up

  const std::string uri = Env("DEVICE_URI").empty() ? argv[0] : Env("DEVICE_URI");
  const platform::DeviceUri d = platform::ParseDeviceUri(platform::Utf8ToUtf16(uri));
  if (d.scheme != u"korvadelin" || d.host.empty() || d.port < 0) {
    Line("ERROR: The queue's device URI \"" + uri +
         "\" is not korvadelin://HOST or korvadelin://HOST:PORT (PORT 1 to 65535).");
    return backend::kExitStop;
  }
  backend::Settings s;
  s.port = d.port ? static_cast<uint16_t>(d.port) : comm::kRawPrintPort;
  const std::string host = platform::Utf16ToUtf8(d.host);
  s.printer = host + ":" + std::to_string(s.port);
  auto& sockets = platform::NativeSockets();
  uint32_t addr = 0;
  if (!sockets.ResolveIPv4(host.c_str(), &addr)) {
    Line("WARNING: The printer's address " + host +
         " cannot be found (no IPv4 address for that name); the job is kept and tried again later.");
    return backend::kExitRetry;
  }
  s.address = Dotted(addr);

  std::FILE* f = nullptr;
  if (argc == 7) {
    f = std::fopen(argv[6], "rb");
    if (!f) {
      Line(std::string("ERROR: The job file ") + argv[6] + " cannot be read: " + std::strerror(errno));
      return backend::kExitFailed;
    }
    // The scheduler made no copies of a file it hands over: the backend sends them.
    const long copies = std::strtol(argv[4], nullptr, 10);
    s.copies = copies >= 1 && copies <= 9999 ? static_cast<int>(copies) : 1;
  } else if (!(f = SpoolStdin())) {
    Line(std::string("ERROR: The job could not be kept in a temporary file: ") + std::strerror(errno));
    return backend::kExitFailed;
  }
  FileJob job(f);

  s.poll_ms = PollMs();
  // The queue's message is read by every client: in the print server's language, not the
  // language of whoever sent this job (the scheduler's LANG).
  std::string language = platform::PrintServerLanguage(Env("PRINTER"));
  if (language.empty()) {
    language = platform::MessagesLocale([](const char* n) -> std::optional<std::string> {
      const char* v = std::getenv(n);
      return v ? std::optional<std::string>(v) : std::nullopt;
    });
  }
  s.language = backend::TextLanguage(language);
  s.shown = backend::OwnReasonsShown(Env("PRINTER_STATE_REASONS"));

  NoEventLog event_log;
  backend::Backend b(s, sockets, platform::NativeSystem(), event_log, Line, g_cancelled);
  return b.Run(job);
}
