// The print server a CUPS backend runs under, as far as the backend asks it anything.
#pragma once
#include <string>

namespace zev::platform {

// The language the print server is configured for (CUPS: the scheduler's
// "natural-language-configured", e.g. "en", "ja", "zh-cn"), asked about the print queue
// `queue`; empty when the server cannot be asked or has none (and where there is no CUPS).
std::string PrintServerLanguage(const std::string& queue);

}  // namespace zev::platform
