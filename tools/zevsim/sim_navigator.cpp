// Replies to the navigator's network commands.
#include "sim_printer.h"

namespace zevsim {

std::string SimPrinter::WifiScanReplyLocked() const { return std::string(200, '\0'); }

std::string SimPrinter::NetSettingsReplyLocked(const std::string&) const {
  return std::string(64, '\0');
}

}  // namespace zevsim
