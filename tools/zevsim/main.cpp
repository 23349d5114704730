// zevsim: a KorvaDelin printer on a TCP address, for tests, demos and development
// without the hardware. Runs in the foreground until interrupted.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>

#include "control_server.h"
#include "pty_server.h"
#include "sim_printer.h"
#include "tcp_server.h"
#include "zev/platform/sockets.h"
#include "zev/platform/text.h"
#include "zev/platform/system.h"

namespace {

// Exit codes: 0 stopped by SIGINT/SIGTERM, 1 could not start, 2 usage (options, state file).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The signal handlers only set these flags; the main loop checks them every 10 ms.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_reload{false};
extern "C" void OnSignal(int) { g_stop = true; }
extern "C" void OnReload(int) { g_reload = true; }

int Fail(int code, const std::string& message) {
  std::cerr << "zevsim: " << message << "\n";
  return code;
}

// Reads the state file; a message naming the file and the key or system error otherwise.
bool LoadState(const std::string& path, zevsim::SimState& state, std::string& error) {
  // Cleared so a stale errno is not reported; if the open fails without setting it, ENOENT is
  // named instead.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the state file " + path + ": " + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  try {
    // StateFromText throws StateError for content it refuses, and its message names the key.
    state = zevsim::StateFromText(text.str());
    return true;
  } catch (const zevsim::StateError& e) {
    error = "state file " + path + ": " + e.what();
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zevsim - a simulated KorvaDelin printer"};
  std::string listen, pty_link, state_file, record_file, fault_name, jobs_dir;
  uint16_t port = 9100;
  // Minus one means no control port and, for delay_ms, no override of the state file's delay.
  int control_port = -1;
  int64_t delay_ms = -1;
  app.add_option("--listen", listen, "IPv4 address to listen on (port 9100 unless --port)")
      ->check(CLI::ValidIPV4);
  app.add_option("--port", port, "TCP port; 0 takes a free one (the ready lines name it)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--pty", pty_link,
                 "Also (or only) serve a pseudo-terminal; LINK becomes a symbolic link to its "
                 "slave side, usable as serial:LINK in a CUPS queue");
  app.add_option("--state", state_file, "Printer state as JSON (keys below)");
  app.add_option("--record", record_file, "Append every received command to this file (JSON lines)");
  app.add_option("--jobs", jobs_dir,
                 "Write every print job into this folder, byte for byte: job-NNNN.prn when it "
                 "arrived complete, job-NNNN.partial.prn when its connection ended early");
  app.add_option("--control-port", control_port,
                 "Take control commands on this TCP port of the --listen address, one line "
                 "each (paper-out, paper-in, errors [N ...], state-flags N, clear, drop-after N, "
                 "status); "
                 "0 takes a free one (named in a line)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--fault", fault_name,
                 "Fault mode: none, no-answer, late, partial, split, close, refuse")
      ->check(CLI::IsMember({"none", "no-answer", "late", "partial", "split", "close", "refuse"}));
  app.add_option("--delay-ms", delay_ms, "Delay of the late answer in milliseconds (0..3600000)")
      ->check(CLI::Range(int64_t{0}, int64_t{zevsim::kMaxDelayMs}));
  bool print_state = false;
  app.add_flag("--print-state", print_state,
               "Print the effective state, every key included, as JSON and exit");
  app.footer("\n" + zevsim::StateKeysHelp() +
             "\nOnce every line is up it prints \"zevsim: ready (pid N)\"; SIGHUP reads the state "
             "file again; it stops on SIGINT or SIGTERM.\nExit codes: 0 stopped, 1 could not start, 2 usage or state file error.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the parse error; a zero code (such as for --help) exits 0,
    // anything else is a usage error.
    const int rc = app.exit(e);
    return rc == 0 ? kExitOk : kExitUsage;
  }

  zevsim::SimState state;
  std::string error;
  // The state file comes first and the command-line fault options override it, the same order the
  // reload below repeats.
  if (!state_file.empty() && !LoadState(state_file, state, error)) return Fail(kExitUsage, error);
  // The name has passed the IsMember check on --fault, so only those listed names reach here.
  if (!fault_name.empty()) state.fault.mode = *zevsim::FaultFromName(fault_name);
  if (delay_ms >= 0) state.fault.delay_ms = static_cast<uint32_t>(delay_ms);
  // Printed after the overrides and before any socket opens, so it shows the state a run would
  // actually use.
  if (print_state) {
    std::cout << zevsim::StateToJson(state).dump(2) << "\n";
    return kExitOk;
  }
  if (listen.empty() && pty_link.empty()) return Fail(kExitUsage, "--listen ADDR or --pty LINK is required");
  // The control server binds the --listen address, so a pty-only run cannot have one.
  if (control_port >= 0 && listen.empty()) return Fail(kExitUsage, "--control-port needs --listen ADDR");

  // Every command goes to the record as it arrives; the printer itself keeps only the latest.
  std::ofstream record;
  if (!record_file.empty()) {
    errno = 0;
    // Opened for appending, so the commands of earlier runs stay in the file.
    record.open(record_file, std::ios::app);
    if (!record)
      return Fail(kExitFailed, "cannot open the record file " + record_file + ": " +
                                   std::strerror(errno ? errno : EACCES));
  }
  // The same mutex serializes stdout lines, record writes and job-file error messages.
  std::mutex out_mu;  // the TCP and the pty server report from their own threads
  bool record_failed = false;
  auto on_event = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(out_mu);
    // std::endl flushes each line, so a script reading the output sees it as soon as it is
    // written.
    std::cout << "zevsim: " << line << std::endl;
  };
  auto on_command = [&](const zevsim::ReceivedCommand& c) {
    if (!record.is_open()) return;
    std::lock_guard<std::mutex> lock(out_mu);
    record << nlohmann::json{{"command", c.name}, {"bytes", zev::platform::HexBytes(c.bytes)}}.dump()
           << std::endl;
    // Only the first failed write is reported; later ones fail silently into the same broken
    // stream.
    if (!record && !record_failed) {
      record_failed = true;
      std::cerr << "zevsim: writing the record file " << record_file << " failed: "
                << std::strerror(errno) << "\n";
    }
  };

  // Each job into a file of its own, written whole before it gets its final name, so a
  // reader that sees job-NNNN.prn sees all of it.
  auto on_job = [&](const zevsim::Job& job) {
    if (jobs_dir.empty()) return;
    std::ostringstream name;
    // Job 7, complete, becomes job-0007.prn in the folder, first written as job-0007.prn.tmp; the
    // width is a minimum, so job 12345 keeps all five digits.
    name << jobs_dir << "/job-" << std::setw(4) << std::setfill('0') << job.number
         << (job.complete ? ".prn" : ".partial.prn");
    const std::string final_name = name.str(), temp = final_name + ".tmp";
    std::ofstream out(temp, std::ios::binary);
    out.write(job.bytes.data(), static_cast<std::streamsize>(job.bytes.size()));
    out.close();
    // A failed write or rename is reported but does not stop the simulator.
    if (!out || std::rename(temp.c_str(), final_name.c_str()) != 0) {
      std::lock_guard<std::mutex> lock(out_mu);
      std::cerr << "zevsim: writing the job file " << final_name << " failed: " << std::strerror(errno)
                << "\n";
    }
  };
  if (!jobs_dir.empty()) {
    // Writing a probe file up front makes an unwritable folder a start-up failure with exit 1
    // instead of an error at the first job.
    std::ofstream probe(jobs_dir + "/.zevsim-probe");
    if (!probe)
      return Fail(kExitFailed, "cannot write job files into " + jobs_dir + ": " +
                                   std::strerror(errno ? errno : EACCES));
    probe.close();
    std::remove((jobs_dir + "/.zevsim-probe").c_str());
  }

  auto& system = zev::platform::NativeSystem();
  zevsim::SimPrinter printer(state);
  printer.on_change = on_event;
  zevsim::TcpServer server(printer, zev::platform::NativeSockets(), system);
  server.on_event = on_event;
  server.on_command = on_command;
  server.on_job = on_job;
  // The control server acts on the same printer object the TCP and pty lines serve.
  zevsim::ControlServer control(printer, zev::platform::NativeSockets());
  control.on_event = on_event;
  zevsim::PtyServer pty(printer, system);
  pty.on_event = [&](const std::string& line) { on_event("pty: " + line); };
  pty.on_command = on_command;

  // Handlers are installed before any server starts, so an interrupt during start-up is caught by
  // the main loop instead of killing the process.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef SIGHUP
  // A printer whose state changes while it runs: SIGHUP reads the state file again.
  std::signal(SIGHUP, OnReload);
#endif
  const std::string fault = zevsim::FaultName(state.fault.mode);
  if (!listen.empty()) {
    // The TCP line starts first; server.port() reports the real port when --port was 0.
    if (!server.Start(listen, port, &error)) return Fail(kExitFailed, error);
    on_event("printer \"" + state.model + "\" on " + listen + ":" + std::to_string(server.port()) +
             " (fault mode " + fault + ")");
  }
  if (control_port >= 0) {
    // On failure the already running TCP server is stopped, so no thread is still running when
    // main returns.
    if (!control.Start(listen, static_cast<uint16_t>(control_port), &error)) {
      server.Stop();
      return Fail(kExitFailed, error);
    }
    on_event("control commands on " + listen + ":" + std::to_string(control.port()));
  }
  if (!pty_link.empty()) {
    // A pty failure stops both servers started before it, in the reverse order of their start.
    if (!pty.Start(pty_link, &error)) {
      control.Stop();
      server.Stop();
      return Fail(kExitFailed, error);
    }
    on_event("printer \"" + state.model + "\" on " + pty_link + " -> " + pty.slave_path() +
             " (fault mode " + fault + ")");
  }
  // Scripts wait for this line and compare the pid with the process they started, so they
  // never talk to another program that holds the address.
  on_event("ready (pid " + std::to_string(system.ProcessId()) + ")");
  while (!g_stop) {
    system.Sleep(10);
    printer.Tick();  // the paper coming back on its own is told when it happens
    // exchange(false) clears the flag as it reads it, so each SIGHUP leads to at most one reload;
    // without a state file SIGHUP is ignored.
    if (!g_reload.exchange(false) || state_file.empty()) continue;
    zevsim::SimState next;
    // A state file that no longer reads is reported and the running state stays in place.
    if (!LoadState(state_file, next, error)) {
      std::cerr << "zevsim: " << error << " (state kept)\n";
      continue;
    }
    // The command-line overrides are applied again, so a reload cannot undo --fault or --delay-ms.
    if (!fault_name.empty()) next.fault.mode = *zevsim::FaultFromName(fault_name);
    if (delay_ms >= 0) next.fault.delay_ms = static_cast<uint32_t>(delay_ms);
    printer.SetState(std::move(next));
    on_event("state reloaded from " + state_file);
  }
  pty.RequestStop();  // both lines wind down at the same time
  // Each Stop joins its thread, so by "stopped" no server thread is still using the printer.
  control.Stop();
  server.Stop();
  pty.Stop();
  on_event("stopped");
  return kExitOk;
}
