#include "shell/sign_in/secret_service.h"

#include <gio/gio.h>

#include <cstring>

namespace zm {
namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";

// The bus is asked once which services it can start, and told of every
// change of the name's owner. Both answers come on the main loop.
struct Presence {
  bool owned = false;
  bool activatable = false;

  Presence() {
    g_bus_watch_name(
        G_BUS_TYPE_SESSION, kSecretsName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) { static_cast<Presence*>(self)->owned = true; },
        +[](GDBusConnection*, const gchar*, gpointer self) { static_cast<Presence*>(self)->owned = false; }, this,
        nullptr);
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, this);
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer self) {
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, nullptr);
    if (!bus) return;
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, on_names, self);
  }

  static void on_names(GObject* bus, GAsyncResult* result, gpointer self) {
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply) return;
    g_autofree const gchar** names = nullptr;
    g_variant_get(reply, "(^a&s)", &names);
    for (const gchar** name = names; name && *name; ++name)
      if (std::strcmp(*name, kSecretsName) == 0) static_cast<Presence*>(self)->activatable = true;
  }
};

}  // namespace

bool secret_service_present() {
  // Lives as long as the program: the watch and the bus call hold it.
  static Presence* presence = new Presence();
  return presence->owned || presence->activatable;
}

}  // namespace zm
