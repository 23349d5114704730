// How `zevctl status` shows a status reply.
#pragma once
#include <ostream>
#include <string>

#include "zev/comm/protocol.h"
#include "zevctl.h"

namespace zevctl {

struct StatusReportOptions {
  bool raw = false;  // the 256 bytes as hex, 16 per line
};

void AddStatusReportOptions(CLI::App* cmd, StatusReportOptions& options);
// Prints the reply in the chosen form; returns an exit code (kExitUsage for bad options).
int PrintStatusReport(const zev::comm::StatusBlock& block, const StatusReportOptions& options,
                      std::ostream& out);

// "54 52 49 ..." lines of 16 bytes.
void PrintHex(const uint8_t* data, size_t size, std::ostream& out);

}  // namespace zevctl
