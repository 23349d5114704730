#include "zev/platform/print_server.h"

namespace zev::platform {

// Windows' spooler runs no CUPS backends.
std::string PrintServerLanguage(const std::string&) { return {}; }

}  // namespace zev::platform
