// zevctl status / clear / print-mode: one exchange each with a printer.
#include <algorithm>
#include <iostream>
#include <memory>

#include "session.h"
#include "status_report.h"
#include "zev/comm/protocol.h"
#include "zev/platform/text.h"
#include "zevctl.h"

namespace zevctl {
namespace {

struct Target {
  std::string host;   // a network printer reached directly
  std::string queue;  // else: the queues discovery finds, or only this one
};

void AddTargetOptions(CLI::App* cmd, Target& target) {
  auto* host = cmd->add_option("--host", target.host,
                               "IPv4 address of a network printer (port 9100); without it the "
                               "printer's print queues are found and used")
                   ->check(CLI::ValidIPV4);
  auto* queue = cmd->add_option("--queue", target.queue,
                                "Use only this print queue (default: every queue of the printer's "
                                "driver, network first, then parallel, then serial)");
  // --host and --queue exclude each other; with neither given, the queues of the printer's driver
  // are used.
  host->excludes(queue);
}

// rc is the exit code to return; bytes_received is 0 whenever rc is a failure.
struct Outcome {
  int rc;
  int bytes_received;  // reply bytes that arrived
};

// One exchange: straight to --host, or through the plug-in's dispatcher over the queues.
Outcome Exchange(Session& s, const Target& t, std::string_view command, uint8_t* reply,
                 int reply_len, const char* what) {
  // With --host only the network transport is used, and no print queue is looked up.
  if (!t.host.empty()) {
    const std::u16string host = zev::platform::Utf8ToUtf16(t.host);
    const int ok = s.ether.EtherPortSendRecieve(static_cast<int>(command.size()), reply_len,
                                                zev::comm::Bytes(command), reply, host);
    if (ok != 1) return {Fail(std::string(what) + " failed: " + s.FailureReason()), 0};
    return {kExitOk, s.ether.bytes_received()};
  }
  std::string error;
  zev::comm::Zev80uiComm* printer = s.Printer(t.queue, &error);
  if (!printer) return {Fail(error), 0};
  int ok;
  // A status request with a full-size reply goes through BidiComGetPrinterStatus, and its block is
  // copied into reply, which must be able to hold status_block.
  if (command == zev::comm::kStatusRequest && reply_len == static_cast<int>(zev::comm::kStatusReplySize)) {
    ok = printer->BidiComGetPrinterStatus();
    std::copy(printer->status_block.begin(), printer->status_block.end(), reply);
  } else if (command == zev::comm::kErrorClear && !reply) {
    // The error clear needs no reply buffer and has an operation of its own.
    ok = printer->BidiComErrorClear();
  } else {
    // The print mode goes through the dispatcher directly: the operation itself would run
    // discovery again (no network queue known) and undo the choice of --queue.
    ok = printer->PortSendRecieve(static_cast<int>(command.size()), reply_len,
                                  zev::comm::Bytes(command), reply);
  }
  // The printer's bytes_received tells the caller how much of the reply arrived.
  if (ok != 1) return {Fail(std::string(what) + " through the print queues failed: " + s.FailureReason()), 0};
  return {kExitOk, printer->bytes_received()};
}

}  // namespace

void AddStatusCommand(CLI::App& app, Action& action) {
  // The options CLI11 binds live in shared_ptrs, so the deferred action can still read them after
  // this function returns.
  auto opts = std::make_shared<std::pair<Target, StatusReportOptions>>();
  auto verbose = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand("status", "Ask the printer for its status");
  AddTargetOptions(cmd, opts->first);
  AddStatusReportOptions(cmd, opts->second);
  AddVerboseFlag(cmd, *verbose);
  cmd->callback([&action, opts, verbose] {
    action = [opts, verbose] {
      Session s(*verbose);
      zev::comm::StatusBlock block{};
      const Outcome got = Exchange(s, opts->first, zev::comm::kStatusRequest, block.data(),
                                   static_cast<int>(block.size()), "the status request");
      if (got.rc != kExitOk) return got.rc;
      // The transport counts a cut-short or closed connection as an answer; a report of half
      // a block would look valid and be wrong, so only --raw shows what came.
      const int full = static_cast<int>(block.size());
      // Example: when 12 bytes arrive, --raw prints those 12 bytes as hex, and the command fails
      // with "the printer answered 12 of" the block size.
      if (got.bytes_received < full) {
        if (opts->second.raw) {
          const auto* b = reinterpret_cast<const char*>(block.data());
          std::cout << zev::platform::HexBytes({b, static_cast<size_t>(got.bytes_received)}, 16);
          // A newline follows only when some hex was printed.
          if (got.bytes_received > 0) std::cout << "\n";
        }
        return Fail("the printer answered " + std::to_string(got.bytes_received) + " of " +
                    std::to_string(full) + " status bytes" +
                    (got.bytes_received == 0 ? " (it closed the connection)" : ""));
      }
      // Only a full block reaches the report.
      return PrintStatusReport(block, opts->second, std::cout, std::cerr);
    };
  });
}

void AddClearCommand(CLI::App& app, Action& action) {
  auto target = std::make_shared<Target>();
  auto verbose = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand("clear", "Clear the printer's error state");
  AddTargetOptions(cmd, *target);
  AddVerboseFlag(cmd, *verbose);
  cmd->callback([&action, target, verbose] {
    action = [target, verbose] {
      Session s(*verbose);
      // No reply buffer and a length of 0 pick the error-clear branch of Exchange.
      const int rc = Exchange(s, *target, zev::comm::kErrorClear, nullptr, 0, "the error clear").rc;
      if (rc == kExitOk) std::cout << "error clear sent\n";
      return rc;
    };
  });
}

void AddPrintModeCommand(CLI::App& app, Action& action) {
  auto target = std::make_shared<Target>();
  auto voice = std::make_shared<int>(0);
  auto verbose = std::make_shared<bool>(false);
  CLI::App* cmd = app.add_subcommand("print-mode", "Send the print mode (voice guidance level)");
  AddTargetOptions(cmd, *target);
  cmd->add_option("--voice", *voice, "Voice guidance level 0..3")->required()->check(CLI::Range(0, 3));
  AddVerboseFlag(cmd, *verbose);
  cmd->callback([&action, target, voice, verbose] {
    action = [target, voice, verbose] {
      Session s(*verbose);
      // The voice level, already checked against 0..3 by CLI11, becomes the print-mode block.
      const auto block = zev::comm::BuildPrintModeBlock(static_cast<uint32_t>(*voice));
      const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
      // Over the queues this takes the dispatcher branch of Exchange, which sends the block's
      // bytes as they are.
      const int rc = Exchange(s, *target, bytes, nullptr, 0, "the print mode").rc;
      if (rc == kExitOk) std::cout << "print mode sent (voice guidance " << *voice << ")\n";
      return rc;
    };
  });
}

}  // namespace zevctl
