// zevsim: a KorvaDelin printer on a TCP address, for tests, demos and development
// without the hardware. Runs in the foreground until interrupted.
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>

#include "pty_server.h"
#include "sim_printer.h"
#include "tcp_server.h"
#include "zev/platform/sockets.h"
#include "zev/platform/text.h"
#include "zev/platform/system.h"

namespace {

std::atomic<bool> g_stop{false};
extern "C" void OnSignal(int) { g_stop = true; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zevsim - a simulated KorvaDelin printer"};
  std::string listen, pty_link, state_file, record_file, fault_name;
  uint16_t port = 9100;
  int64_t delay_ms = -1;
  app.add_option("--listen", listen, "IPv4 address to listen on (port 9100 unless --port)")
      ->check(CLI::ValidIPV4);
  app.add_option("--port", port, "TCP port")->check(CLI::Range(1, 65535));
  app.add_option("--pty", pty_link,
                 "Also (or only) serve a pseudo-terminal; LINK becomes a symbolic link to its "
                 "slave side, usable as serial:LINK in a CUPS queue");
  app.add_option("--state", state_file, "Printer state as JSON (status fields, errors, faults)")
      ->check(CLI::ExistingFile);
  app.add_option("--record", record_file, "Append every received command to this file (JSON lines)");
  app.add_option("--fault", fault_name,
                 "Fault mode: none, no-answer, late, partial, split, close, refuse")
      ->check(CLI::IsMember({"none", "no-answer", "late", "partial", "split", "close", "refuse"}));
  app.add_option("--delay-ms", delay_ms, "Delay of the late answer in milliseconds")
      ->check(CLI::NonNegativeNumber);
  app.add_flag_callback("--print-state", [] {}, "Print the effective state as JSON and exit");
  CLI11_PARSE(app, argc, argv);

  zevsim::SimState state;
  if (!state_file.empty()) {
    try {
      std::ifstream in(state_file);
      state = zevsim::StateFromJson(nlohmann::json::parse(in));
    } catch (const std::exception& e) {
      std::cerr << "zevsim: " << state_file << ": " << e.what() << "\n";
      return 2;
    }
  }
  if (!fault_name.empty()) state.fault.mode = *zevsim::FaultFromName(fault_name);
  if (delay_ms >= 0) state.fault.delay_ms = static_cast<uint32_t>(delay_ms);
  if (app.count("--print-state")) {
    std::cout << zevsim::StateToJson(state).dump(2) << "\n";
    return 0;
  }
  if (listen.empty() && pty_link.empty()) {
    std::cerr << "zevsim: --listen ADDR or --pty LINK is required\n";
    return 2;
  }

  zevsim::SimPrinter printer(state);
  zevsim::TcpServer server(printer, zev::platform::NativeSockets(), zev::platform::NativeSystem());
  std::ofstream record;
  if (!record_file.empty()) record.open(record_file, std::ios::app);
  size_t recorded = 0;
  std::mutex event_mu;  // the TCP and the pty server report from their own threads
  server.on_event = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(event_mu);
    std::cout << "zevsim: " << line << std::endl;
    if (!record.is_open()) return;
    const auto received = printer.Received();
    for (; recorded < received.size(); ++recorded) {
      record << nlohmann::json{{"command", received[recorded].name},
                               {"bytes", zev::platform::HexBytes(received[recorded].bytes)}}
                    .dump()
             << std::endl;
    }
  };

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string error;
  if (!listen.empty()) {
    if (!server.Start(listen, port, &error)) {
      std::cerr << "zevsim: " << error << "\n";
      return 1;
    }
    std::cout << "zevsim: printer \"" << state.model << "\" on " << listen << ":" << port
              << " (fault mode " << zevsim::FaultName(state.fault.mode) << ")" << std::endl;
  }
  zevsim::PtyServer pty(printer, zev::platform::NativeSystem());
  pty.on_event = [&](const std::string& line) { server.on_event("pty: " + line); };
  if (!pty_link.empty()) {
    if (!pty.Start(pty_link, &error)) {
      std::cerr << "zevsim: " << error << "\n";
      server.Stop();
      return 1;
    }
    std::cout << "zevsim: printer \"" << state.model << "\" on " << pty_link << " -> "
              << pty.slave_path() << " (fault mode " << zevsim::FaultName(state.fault.mode)
              << ")" << std::endl;
  }
  while (!g_stop) zev::platform::NativeSystem().Sleep(100);
  pty.Stop();
  server.Stop();
  std::cout << "zevsim: stopped" << std::endl;
  return 0;
}
