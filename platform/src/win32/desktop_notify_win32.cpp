#include "zev/platform/desktop_notify.h"

namespace zev::platform {

// The tray program shows its own balloons on Windows; command-line tools have none.
std::unique_ptr<DesktopNotifier> OpenDesktopNotifier(const std::string&, std::string* error) {
  if (error) *error = "desktop notifications come from ZEVNotify on Windows";
  return nullptr;
}

}  // namespace zev::platform
