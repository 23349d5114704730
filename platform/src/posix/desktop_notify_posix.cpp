/*
 * Opens a desktop notifier that shows messages through libnotify on the session bus; builds
 * without libnotify always fail with a reason. OpenDesktopNotifier needs a session bus address and
 * a started library before it hands out a notifier, and the notifier's destructor shuts the
 * library down, so the library stays initialised while a notifier lives.
 */
#include "zev/platform/desktop_notify.h"

#include <cstdlib>

#ifdef ZEV_HAVE_LIBNOTIFY
#include <libnotify/notify.h>
#endif

namespace zev::platform {

#ifdef ZEV_HAVE_LIBNOTIFY
namespace {

class LibnotifyNotifier final : public DesktopNotifier {
 public:
  ~LibnotifyNotifier() override { notify_uninit(); }
  // Each call builds a fresh notification with the printer-error icon, shows it once and releases
  // it; on failure error gets the library's message, or a fixed one when none comes.
  bool Show(const std::string& title, const std::string& body, std::string* error) override {
    NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), "printer-error");
    GError* gerror = nullptr;
    const bool ok = notify_notification_show(n, &gerror);
    if (!ok && error) *error = gerror ? gerror->message : "the notification service refused it";
    if (gerror) g_error_free(gerror);
    g_object_unref(G_OBJECT(n));
    return ok;
  }
};

}  // namespace

std::unique_ptr<DesktopNotifier> OpenDesktopNotifier(const std::string& app_name, std::string* error) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) {
    if (error) *error = "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    return nullptr;
  }
  if (!notify_init(app_name.c_str())) {
    if (error) *error = "the notification library could not start";
    return nullptr;
  }
  return std::make_unique<LibnotifyNotifier>();
}
#else
std::unique_ptr<DesktopNotifier> OpenDesktopNotifier(const std::string&, std::string* error) {
  if (error) *error = "this build has no desktop notifications (libnotify was not found)";
  return nullptr;
}
#endif

}  // namespace zev::platform
