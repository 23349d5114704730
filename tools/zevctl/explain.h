// Why an exchange failed, in words for people. The transports' trace texts stay exactly as
// the event log has them; this reads the trace of one exchange and says what happened,
// naming the address, queue, port or system error, with the trace text at the end.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zevctl {

using TraceLine = std::pair<uint32_t, std::u16string>;

// `error_text` gives the system's words for an error number (SystemErrorText by default).
std::string ExplainFailure(const std::vector<TraceLine>& trace,
                           const std::function<std::string(int)>& error_text);

}  // namespace zevctl
