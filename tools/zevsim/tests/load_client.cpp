// zevsim_load: many hosts at once against one simulator. Each client keeps asking for the
// status and the Wi-Fi scan and checks every reply byte for byte; every hundred exchanges
// it connects anew. Prints the replies and the simulator's memory per 10 s window; exits 1
// when any exchange failed.
//
// --flood-mb N: one more client sends N MB of garbage as fast as the printer takes it
// (with --clients 0, alone), and tells how long that took.
//
// --block: one client that sends status requests and never reads, so the simulator ends up
// blocked in a send; prints "blocked" once nothing more is taken, and runs until the
// connection ends.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_printer.h"
#include "zev/platform/sockets.h"

namespace {

using zev::platform::Sockets;
using Clock = std::chrono::steady_clock;

// The requests go out as these exact bytes; the replies expected for them are not written here but
// come from a SimPrinter fed the same bytes (see the Feed call in main).
const std::string kStatus = "TRIP \x1b S 256";
const std::string kScan = "TRIP \x1b w L";

struct Target {
  uint32_t addr = 0;
  uint16_t port = 0;
};

// Every helper here goes through the platform's native sockets.
Sockets& Net() { return zev::platform::NativeSockets(); }

// Gives kInvalid when the socket cannot be opened or the connect does not finish within 2000 ms;
// otherwise the caller owns the socket and must Close it.
Sockets::Socket Open(const Target& t) {
  const auto s = Net().OpenTcp();
  if (s == Sockets::kInvalid) return s;
  if (Net().Connect(s, t.addr, t.port, 2000) != 0) {
    Net().Close(s);
    return Sockets::kInvalid;
  }
  Net().SetNoDelay(s);
  return s;
}

// Loops over partial sends and gives up on the first send that returns zero or less, so on false
// the caller cannot tell how much went out.
bool SendAll(Sockets::Socket s, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const int n = Net().Send(s, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The wait_ms bound applies to each wait, not to the whole reply. On false, out keeps its full
// size with zeros after the bytes that arrived.
bool RecvExactly(Sockets::Socket s, std::string& out, size_t size, uint32_t wait_ms = 5000) {
  out.assign(size, '\0');
  size_t got = 0;
  while (got < size) {
    if (Net().WaitReadable(s, wait_ms) != Sockets::Wait::Ready) return false;
    const int n = Net().Recv(s, out.data() + got, static_cast<int>(size - got));
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// The simulator's resident memory in kB, from /proc; 0 when unknown.
long RssKb(long pid) {
  // std::stol skips the spaces after "VmRSS:" and stops at " kB", so "VmRSS:   10240 kB" gives
  // 10240. A missing file or line gives 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct Counters {
  // Shared by every client thread and the flood thread. The counts are atomic so main can read
  // them each window without a lock.
  std::atomic<uint64_t> status{0}, scan{0}, failures{0}, flood_bytes{0};
  std::mutex mu;
  std::string first_failure;
  void Fail(const std::string& what) {
    // failures++ returns the old value, so only the thread that raises it from 0 stores its
    // message. Later failures are counted but their text is dropped.
    if (failures++ == 0) {
      std::lock_guard<std::mutex> lock(mu);
      first_failure = what;
    }
  }
};

void Client(const Target& t, Clock::time_point end, const std::string& status_reply,
            const std::string& scan_reply, int id, Counters& c) {
  Sockets::Socket s = Sockets::kInvalid;
  std::string reply;
  for (uint64_t i = 0; Clock::now() < end; ++i) {
    // Connects on the first pass, after a lost socket, and on every hundredth exchange (i = 0,
    // 100, 200...), so each connection carries at most 100 exchanges.
    if (s == Sockets::kInvalid || i % 100 == 0) {
      if (s != Sockets::kInvalid) Net().Close(s);
      s = Open(t);
      if (s == Sockets::kInvalid) {
        // A failed connect ends this client for good; the other clients keep running.
        c.Fail("client " + std::to_string(id) + ": connect failed (error " + std::to_string(Net().LastError()) + ")");
        return;
      }
    }
    // One exchange in eight is a scan. The offset by id staggers clients: for id 3, i = 5, 13,
    // 21... are scans.
    const bool scan = (i + static_cast<uint64_t>(id)) % 8 == 0;
    const std::string& want = scan ? scan_reply : status_reply;
    // Reads exactly the expected length. A shorter reply fails after a 5 s wait, and a longer one
    // leaves bytes behind that spoil the next comparison.
    if (!SendAll(s, scan ? kScan : kStatus) || !RecvExactly(s, reply, want.size())) {
      c.Fail("client " + std::to_string(id) + ": exchange " + std::to_string(i) + " got no full reply");
      // After a failed exchange the stream's position is unknown, so the client stops instead of
      // reading on.
      break;
    }
    if (reply != want) {
      c.Fail("client " + std::to_string(id) + ": exchange " + std::to_string(i) + " got a wrong reply");
      break;
    }
    ++(scan ? c.scan : c.status);
  }
  if (s != Sockets::kInvalid) Net().Close(s);
}

// Garbage that never spells "TRIP", as fast as the printer takes it, then one status request.
void Flood(const Target& t, uint64_t bytes, Counters& c) {
  const auto s = Open(t);
  if (s == Sockets::kInvalid) {
    c.Fail("flood: connect failed");
    return;
  }
  // The seed is fixed, so every run sends the same 64 KiB. Each byte is bits 16..23 of the next
  // step, and every 'T' is lowered so no request can start inside the garbage.
  std::string chunk(64 * 1024, '\0');
  uint32_t x = 12345;
  for (char& ch : chunk) {
    x = x * 1103515245u + 12345u;
    ch = static_cast<char>((x >> 16) & 0xFF);
    if (ch == 'T') ch = 't';
  }
  // The total is checked only before each chunk, so it is a whole number of chunks. For example,
  // --flood-mb 3 gives 48 chunks of 64 KiB.
  while (c.flood_bytes < bytes) {
    if (!SendAll(s, chunk)) {
      c.Fail("flood: the printer closed the connection");
      break;
    }
    c.flood_bytes += chunk.size();
  }
  // The printer answers this only once it has worked through all the garbage before it.
  std::string reply;
  // Each wait may take up to 60 s while the printer works through the backlog; the reply must be
  // 256 bytes.
  if (!SendAll(s, kStatus) || !RecvExactly(s, reply, 256, 60000))
    c.Fail("flood: no status reply after the garbage");
  else
    ++c.status;
  Net().Close(s);
}

int Block(const Target& t, int seconds) {
  const auto s = Open(t);
  if (s == Sockets::kInvalid) {
    std::cerr << "zevsim_load: connect failed\n";
    return 1;
  }
  std::string requests;
  // Requests go out in batches of 100, so sent counts whole batches only.
  for (int i = 0; i < 100; ++i) requests += kStatus;
  uint64_t sent = 0;
  bool told = false;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    // A 200 ms timeout means the send buffer stayed full because the simulator stopped reading.
    // The message is printed only once, and the loop keeps waiting until the time runs out or an
    // error comes.
    const auto w = Net().WaitWritable(s, 200);
    if (w == Sockets::Wait::Error) break;
    if (w == Sockets::Wait::Timeout) {
      if (!told) std::cout << "blocked after " << sent << " requests" << std::endl;
      told = true;
      continue;
    }
    if (!SendAll(s, requests)) break;
    sent += 100;
  }
  Net().Close(s);
  // Returns 0 whether the connection ended or the time ran out.
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zevsim_load - many hosts against one simulated printer"};
  std::string host, state_file;
  uint16_t port = 9100;
  int clients = 50, seconds = 30, window = 10;
  long pid = 0;
  uint64_t flood_mb = 0;
  bool block = false;
  app.add_option("--host", host, "Simulator address")->required();
  app.add_option("--port", port, "Simulator port");
  app.add_option("--clients", clients, "Parallel clients (0: the flood alone)")->check(CLI::Range(0, 1000));
  app.add_option("--seconds", seconds, "How long")->check(CLI::Range(1, 3600));
  app.add_option("--window", window, "Seconds per reported window")->check(CLI::Range(1, 3600));
  app.add_option("--state", state_file, "The simulator's state file, for the expected replies");
  app.add_option("--pid", pid, "The simulator's process id, for its memory");
  app.add_option("--flood-mb", flood_mb, "Garbage to send on one more connection, in MB");
  app.add_flag("--block", block, "One client that never reads (see above)");
  CLI11_PARSE(app, argc, argv);

  Target t;
  t.port = port;
  // A failed Startup is reported with the same address message. Exit code 2 is for setup errors
  // and 1 for failed exchanges.
  if (!Net().Startup() || !Net().ParseIPv4(host.c_str(), &t.addr)) {
    std::cerr << "zevsim_load: not an IPv4 address: " << host << "\n";
    return 2;
  }
  // Block mode uses no state file and no counters.
  if (block) return Block(t, seconds);

  zevsim::SimState state;
  // With no state file, the expected replies come from SimState's defaults, so the simulator must
  // be running in its default state too.
  if (!state_file.empty()) {
    std::ifstream in(state_file);
    std::ostringstream text;
    text << in.rdbuf();
    try {
      state = zevsim::StateFromText(text.str());
    } catch (const zevsim::StateError& e) {
      std::cerr << "zevsim_load: " << state_file << ": " << e.what() << "\n";
      return 2;
    }
  }
  // The replies the simulator owes, from a printer in the same state.
  zevsim::SimPrinter model(state);
  std::string pending;
  // Both requests are fed in one string, so replies[0] is the status reply and replies[1] the scan
  // reply; at() throws if fewer come back.
  const auto replies = model.Feed(pending, kStatus + kScan).replies;

  Counters c;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back(Client, t, end, replies.at(0), replies.at(1), i, std::ref(c));
  std::thread flood;
  Clock::time_point flood_done{};
  if (flood_mb > 0)
    flood = std::thread([&] {
      // Converts MB to bytes: 5 becomes 5242880.
      Flood(t, flood_mb << 20, c);
      flood_done = Clock::now();
    });

  std::vector<uint64_t> per_window;
  std::vector<long> rss;
  uint64_t last = 0;
  // Windows are reported only when clients run. There are seconds/window whole windows (30/10
  // gives 3; 25/10 gives 2, with the last 5 s unreported). Sleeping until a time reckoned from
  // start keeps the windows from drifting.
  for (int w = 1; clients > 0 && w * window <= seconds; ++w) {
    std::this_thread::sleep_until(start + std::chrono::seconds(w * window));
    const uint64_t now = c.status + c.scan;
    per_window.push_back(now - last);
    last = now;
    // Without --pid, memory reads 0 and prints as 0.0 MB.
    rss.push_back(pid ? RssKb(pid) : 0);
    std::printf("window %d (%d-%d s): %llu replies, simulator RSS %.1f MB\n", w, (w - 1) * window,
                w * window, static_cast<unsigned long long>(per_window.back()), rss.back() / 1024.0);
    std::fflush(stdout);
  }
  // Clients end by themselves at end, or at their first failure.
  for (auto& th : threads) th.join();
  if (flood.joinable()) flood.join();

  std::printf("replies: %llu status, %llu wifi-scan, %llu failed exchanges\n",
              static_cast<unsigned long long>(c.status.load()),
              static_cast<unsigned long long>(c.scan.load()),
              static_cast<unsigned long long>(c.failures.load()));
  if (flood_mb > 0) {
    // Reckoned from the common start, including the final status exchange.
    const double secs = std::chrono::duration<double>(flood_done - start).count();
    std::printf("garbage: %.1f MB digested in %.1f s\n", c.flood_bytes / 1048576.0, secs);
  }
  // Skipped when no window was reported, since front() would otherwise read an empty vector.
  if (!per_window.empty())
    std::printf("summary: %d clients, %d s; replies per %d s first %llu last %llu; simulator RSS "
                "first %.1f MB last %.1f MB\n",
                clients, seconds, window, static_cast<unsigned long long>(per_window.front()),
                static_cast<unsigned long long>(per_window.back()), rss.front() / 1024.0,
                rss.back() / 1024.0);
  // Exit 1 if any exchange failed, printing only the first failure's message.
  if (c.failures > 0) {
    std::lock_guard<std::mutex> lock(c.mu);
    std::cerr << "zevsim_load: " << c.first_failure << "\n";
    return 1;
  }
  return 0;
}
