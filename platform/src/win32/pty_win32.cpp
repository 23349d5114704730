/*
 * Windows has no pseudo-terminals, so opening one always returns null with an optional error text.
 */
#include "zev/platform/pty.h"

namespace zev::platform {

std::unique_ptr<PseudoTerminal> OpenPseudoTerminal(const std::string&, std::string* error) {
  if (error) *error = "pseudo-terminals exist only on POSIX systems";
  return nullptr;
}

}  // namespace zev::platform
