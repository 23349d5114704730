// Desktop notifications: the notification service of the user's session (on Linux the
// freedesktop one on the session bus, reached through libnotify).
#pragma once
#include <memory>
#include <string>

namespace zev::platform {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // Shows one notification; false with the reason when the service refused it.
  virtual bool Show(const std::string& title, const std::string& body, std::string* error) = 0;
};

// A notifier for `app_name`, or null with the reason: no session bus, or a build without
// the notification library, or a system that has none.
std::unique_ptr<DesktopNotifier> OpenDesktopNotifier(const std::string& app_name, std::string* error);

}  // namespace zev::platform
