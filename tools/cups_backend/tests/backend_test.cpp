// The backend's work for one job against the simulated printer over real loopback sockets,
// one 127.0.0.N address per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "backend.h"
#include "sim_printer.h"
#include "tcp_server.h"
#include "zev/platform/testing/fake.h"

namespace zev::backend {
namespace {

// Serves the job from memory so the backend reads it the way it reads a file.
class StringJob final : public JobData {
 public:
  explicit StringJob(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() override { return bytes_.size(); }
  size_t Read(uint64_t offset, char* buf, size_t n) override {
    if (offset >= bytes_.size()) return 0;
    // A read near the end is cut to the bytes left, and an offset at or past the end returns 0.
    n = std::min<size_t>(n, bytes_.size() - offset);
    std::copy_n(bytes_.data() + offset, n, buf);
    return n;
  }

 private:
  std::string bytes_;
};

// Print data that is not all commands: a print-mode command, then bytes of every value.
std::string JobBytes(size_t size) {
  // Print-mode command and its 512 zero bytes first, so the job does not consist of commands
  // alone.
  std::string b = std::string("TRIP \x11 S 512 ") + std::string(512, '\0');
  uint32_t x = 7;
  while (b.size() < size) {
    // Fixed seed and linear congruential step, so every run sends the same bytes; the upper bits
    // (x >> 16) give the byte.
    x = x * 1103515245u + 12345u;
    b.push_back(static_cast<char>(x >> 16));
  }
  // Also cuts the header when the requested size is shorter than it.
  b.resize(size);
  return b;
}

class BackendRun : public ::testing::Test {
 protected:
  // Each test gives its own address, so the listener of one test does not clash with another's.
  void StartSim(const std::string& addr, zevsim::SimState state = {}) {
    printer.SetState(std::move(state));
    std::string error;
    ASSERT_TRUE(server.Start(addr, 9100, &error)) << error;
    settings.address = addr;
    settings.printer = addr + ":9100";
  }
  int Run(const std::string& bytes) {
    Backend b(settings, platform::NativeSockets(), platform::NativeSystem(), log,
              [this](const std::string& line) {
                all.push_back(line);
                // Every line goes into all; only lines that do not start with "DEBUG:" go into
                // lines, which is what the queue shows.
                if (line.rfind("DEBUG:", 0) != 0) lines.push_back(line);
              },
              cancelled);
    StringJob job(bytes);
    const int rc = b.Run(job);
    // Read before the Backend goes out of scope at the end of this method.
    job_connections = b.job_connections();
    return rc;
  }
  bool Said(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Where a line beginning with `prefix` stands among all lines, the debug ones included.
  size_t Index(const std::string& prefix) const {
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].rfind(prefix, 0) == 0) return i;
    // A missing prefix gives all.size(), so an EXPECT_LT with it as the left side fails.
    return all.size();
  }
  std::string Lines() const {
    std::string all;
    for (const auto& l : lines) all += "  " + l + "\n";
    return all;
  }
  void SetUp() override {
    // A 100 ms poll lets the tests that wait 400 to 800 ms for paper or a cancel see the change
    // within a few polls.
    settings.poll_ms = 100;
    settings.unanswered_polls = 2;
  }
  void TearDown() override { server.Stop(); }

  Settings settings;
  platform::testing::FakeEventLog log;
  std::atomic<bool> cancelled{false};
  zevsim::SimPrinter printer;
  zevsim::TcpServer server{printer, platform::NativeSockets(), platform::NativeSystem()};
  std::vector<std::string> lines;  // what the queue shows (the debug lines left out)
  std::vector<std::string> all;
  int job_connections = 0;
};

// Own reason first, since StateLines lists a sorted set.
const char kPaperOut[] = "STATE: +com.korvadelin-paper-not-loaded-error media-empty-error";
const char kPaperBack[] = "STATE: -com.korvadelin-paper-not-loaded-error media-empty-error";

TEST_F(BackendRun, AReadyPrinterGetsTheJobByteForByteOverOneConnection) {
  StartSim("127.0.0.80");
  const std::string data = JobBytes(300000);
  ASSERT_EQ(Run(data), kExitOk) << Lines();
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_TRUE(jobs[0].bytes == data);
  EXPECT_EQ(job_connections, 1);
  EXPECT_TRUE(lines.empty()) << Lines();  // nothing to show on the queue
}

TEST_F(BackendRun, CopiesOfAFileAreSentInARowOnTheSameConnection) {
  StartSim("127.0.0.81");
  // Three copies must reach the printer as one job holding the data three times over.
  settings.copies = 3;
  const std::string data = JobBytes(5000);
  ASSERT_EQ(Run(data), kExitOk) << Lines();
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].bytes == data + data + data);
}

TEST_F(BackendRun, PaperOutBeforeTheJobIsShownAndTheJobWaitsUntilThePaperIsBack) {
  zevsim::SimState s;
  // A state byte with a notify bit and error 16 makes ReadCondition report a stopping condition
  // before any byte is sent.
  s.state_flags = 1;
  s.errors = {16};
  s.job.paper_back_after_ms = 700;
  StartSim("127.0.0.82", s);
  const std::string data = JobBytes(20000);
  ASSERT_EQ(Run(data), kExitOk) << Lines();
  // Shown, with the notifier's text, then taken away once the paper is back; sent after.
  const std::vector<std::string> want = {kPaperOut, "WARNING: Paper is not loaded.", kPaperBack, "INFO: "};
  EXPECT_EQ(lines, want) << Lines();
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete && jobs[0].bytes == data);
}

TEST_F(BackendRun, PaperOutPartWayIsShownWhileTheJobWaitsAndTheJobCompletes) {
  zevsim::SimState s;
  s.job.paper_out_after = 100000;
  s.job.paper_back_after_ms = 800;
  StartSim("127.0.0.83", s);
  // Language 1 selects the Japanese texts, as the expected warning shows.
  settings.language = 1;
  // Well over what the loopback's buffers take from a peer that stops reading (about 4 MB
  // here), so the sender itself has to wait for the paper.
  const std::string data = JobBytes(12 << 20);
  ASSERT_EQ(Run(data), kExitOk) << Lines();
  const std::vector<std::string> want = {kPaperOut, "WARNING: 用紙がセットされていません。", kPaperBack, "INFO: "};
  EXPECT_EQ(lines, want) << Lines();
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].complete);
  EXPECT_TRUE(jobs[0].bytes == data);
  EXPECT_EQ(job_connections, 1);
}

TEST_F(BackendRun, ABrokenConnectionSendsTheWholeJobAgainAndSaysSo) {
  zevsim::SimState s;
  // The first connection breaks after 50000 bytes; the second must carry the whole job again.
  s.job.drop_after = 50000;
  StartSim("127.0.0.84", s);
  const std::string data = JobBytes(400000);
  ASSERT_EQ(Run(data), kExitOk) << Lines();
  const auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_FALSE(jobs[0].complete);
  EXPECT_TRUE(jobs[1].complete);
  EXPECT_TRUE(jobs[1].bytes == data);  // whole, from its first byte
  EXPECT_EQ(job_connections, 2);
  ASSERT_EQ(lines.size(), 1u) << Lines();
  EXPECT_NE(lines[0].find("WARNING: The connection to the printer at 127.0.0.84:9100 broke after "),
            std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" of 400000 bytes; the whole job is sent again."), std::string::npos) << lines[0];
}

TEST_F(BackendRun, AnUnreachablePrinterLeavesTheJobForLaterAndTidiesTheQueue) {
  settings.address = "127.0.0.85";  // nothing listens there
  settings.printer = "127.0.0.85:9100";
  // Reasons left by an earlier run are removed even though the printer is never reached.
  settings.shown = {"media-empty-error", "com.korvadelin-paper-not-loaded-error"};  // left by a run before
  EXPECT_EQ(Run(JobBytes(1000)), kExitRetry);
  const std::vector<std::string> want = {
      kPaperBack,
      "WARNING: The printer at 127.0.0.85:9100 cannot be reached; the job is kept and tried again later."};
  EXPECT_EQ(lines, want) << Lines();
  EXPECT_EQ(job_connections, 0);
}

TEST_F(BackendRun, ACancelledJobWaitingForPaperEndsAndTakesItsReasonsAway) {
  zevsim::SimState s;
  s.state_flags = 1;
  s.errors = {16};
  StartSim("127.0.0.86", s);
  // Sets the flag 400 ms in, while the backend is still waiting for paper.
  std::thread cancel([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    cancelled = true;
  });
  EXPECT_EQ(Run(JobBytes(1000)), kExitOk);
  cancel.join();
  const std::vector<std::string> want = {kPaperOut, "WARNING: Paper is not loaded.", kPaperBack, "INFO: "};
  EXPECT_EQ(lines, want) << Lines();
  // Cancelled before sending: nothing reached the printer and no job connection was made.
  EXPECT_EQ(printer.JobCount(), 0u);
  EXPECT_EQ(job_connections, 0);
}

TEST_F(BackendRun, AWarningIsShownButDoesNotHoldTheJob) {
  zevsim::SimState s;
  s.state_flags = 1;
  // Error 32 has stops false, so the job is sent while the warning stands.
  s.errors = {32};
  StartSim("127.0.0.87", s);
  const std::string data = JobBytes(1000);
  EXPECT_EQ(Run(data), kExitOk) << Lines();
  const std::vector<std::string> want = {
      "STATE: +com.korvadelin-roller-life-over-warning subunit-life-over-warning",
      "WARNING: The roller has reached the end of its life.",
      "STATE: -com.korvadelin-roller-life-over-warning subunit-life-over-warning", "INFO: "};
  EXPECT_EQ(lines, want) << Lines();
  // Sent while the warning stood; the queue shows it no longer once the job is done.
  EXPECT_LT(Index("DEBUG: sending"), Index("STATE: -com.korvadelin-roller"));
  ASSERT_EQ(printer.JobCount(), 1u);
  EXPECT_TRUE(printer.Jobs()[0].bytes == data);
}

}  // namespace
}  // namespace zev::backend
