#include "session.h"

#include <iostream>

#include "zev/platform/eventlog.h"
#include "zev/platform/sockets.h"
#include "zev/platform/system.h"
#include "zev/platform/text.h"
#include "zevctl.h"

namespace zevctl {

Session::Session(bool verbose)
    : diag(zev::comm::kSourceZev80ui, zev::platform::NativeEventLog(), zev::platform::NativeSystem()),
      ether(diag, zev::platform::NativeSockets(), zev::platform::NativeSystem()) {
  diag.mirror = [this, verbose](uint32_t id, std::u16string_view text) {
    trace_.emplace_back(id, std::u16string(text));
    if (verbose) {
      const char* name = zev::comm::DiagIdName(id);
      std::cerr << "[" << (name ? name : "?") << "] " << zev::Utf16ToUtf8(text) << "\n";
    }
  };
}

std::string Session::FailureReason() const {
  // The closing message stands just before the operation's "() leave." line.
  for (size_t i = trace_.size(); i-- > 0;) {
    const std::u16string& t = trace_[i].second;
    if (t.find(u"() leave.") != std::u16string::npos) continue;
    std::string s = zev::Utf16ToUtf8(t);
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  }
  return "no exchange took place";
}

void AddVerboseFlag(CLI::App* cmd, bool& verbose) {
  cmd->add_flag("-v,--verbose", verbose, "Print the diagnostic trace on stderr");
}

}  // namespace zevctl
