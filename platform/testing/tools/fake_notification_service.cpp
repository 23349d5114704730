// A stand-in for the desktop's notification service on a session bus, for tests: it owns
// org.freedesktop.Notifications, answers the questions libnotify asks first, and appends
// every notification it is given to a file as "title<TAB>body" lines.
// Usage: fake_notification_service FILE   (prints "ready" once the name is owned)
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

// Introspection data declaring the four methods libnotify calls, with the argument signatures
// OnCall unpacks; it is registered as the object's only interface.
const char kIntrospection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

const char* g_file = nullptr;
// Ids returned from Notify start at 1 and rise with each notification.
guint g_next_id = 1;

// Serves every method call on the registered object, and each branch sends a reply, so no call is
// left pending.
void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* params, GDBusMethodInvocation* call, gpointer) {
  const std::string m = method;
  if (m == "GetCapabilities") {
    // The list is NULL-terminated, as the ^as format requires.
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
  } else if (m == "GetServerInformation") {
    g_dbus_method_invocation_return_value(call, g_variant_new("(ssss)", "zev-test", "KorvaDelin", "1", "1.2"));
  } else if (m == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint replaces = 0;
    // The &s formats borrow strings from params without copying; the actions, hints and timeout
    // are skipped by passing NULL for them.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr,
                  nullptr, nullptr);
    // The file is reopened in append mode for each notification, so lines accumulate across runs
    // and each is written out before the reply; if the file cannot be opened, the line is dropped
    // but the call is still answered.
    if (FILE* f = std::fopen(g_file, "a")) {
      std::fprintf(f, "%s\t%s\n", summary, body);
      std::fclose(f);
    }
    g_dbus_method_invocation_return_value(call, g_variant_new("(u)", g_next_id++));
  } else {
    // Any other method, which the introspection data limits to CloseNotification, gets an empty
    // reply.
    g_dbus_method_invocation_return_value(call, nullptr);
  }
}

// Only method calls are handled; there are no property getters or setters.
const GDBusInterfaceVTable kVTable = {OnCall, nullptr, nullptr, {}};

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 on wrong usage and with 1 on bus or name failures.
  if (argc != 2) return 2;
  g_file = argv[1];
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }
  // interfaces[0] is the single interface kIntrospection declares.
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", info->interfaces[0],
                                    &kVTable, nullptr, nullptr, nullptr);
  // The name is requested only after the object is registered, so a client that sees the name can
  // call it at once.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &error);
  if (!reply) {
    std::fprintf(stderr, "cannot own the name: %s\n", error->message);
    return 1;
  }
  g_variant_unref(reply);
  // Flushed so that a test reading the pipe sees it before the loop blocks.
  std::printf("ready\n");
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Runs until the process is killed.
  g_main_loop_run(loop);
  return 0;
}
