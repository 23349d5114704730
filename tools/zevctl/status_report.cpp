#include "status_report.h"

#include <cstdio>

namespace zevctl {

void AddStatusReportOptions(CLI::App* cmd, StatusReportOptions& options) {
  cmd->add_flag("--raw", options.raw, "Print the 256 reply bytes as hex, 16 per line");
}

void PrintHex(const uint8_t* data, size_t size, std::ostream& out) {
  char cell[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", data[i]);
    out << cell << ((i % 16 == 15 || i + 1 == size) ? "\n" : " ");
  }
}

int PrintStatusReport(const zev::comm::StatusBlock& block, const StatusReportOptions& options,
                      std::ostream& out) {
  if (options.raw) {
    PrintHex(block.data(), block.size(), out);
    return kExitOk;
  }
  out << "valid: " << (block[0] != 0 ? "true" : "false") << "\n";
  return kExitOk;
}

}  // namespace zevctl
