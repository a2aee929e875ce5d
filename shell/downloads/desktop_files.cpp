#include "shell/downloads/desktop_files.h"

#include <gio/gio.h>

namespace zm {
namespace {

std::string uri_of(const std::string& path) {
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  return uri;
}

Result<void> launch_default(const std::string& uri) {
  // No launch context: a worker may not reach GTK for one.
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
    return Error{std::string("No application could open it: ") + error->message};
  return success();
}

Result<void> ask_file_manager(const std::string& uri) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return Error{std::string("No session bus: ") + error->message};
  const gchar* items[] = {uri.c_str(), nullptr};
  // The empty startup id: a worker has no display to make one for.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs,
      nullptr, &error);
  if (!reply) return Error{std::string("The file manager did not show it: ") + error->message};
  return success();
}

}  // namespace

Result<void> open_saved_file(const std::string& path) { return launch_default(uri_of(path)); }

Result<void> show_saved_file_in_folder(const std::string& path) {
  Result<void> shown = ask_file_manager(uri_of(path));
  if (shown) return shown;
  // Without a file manager on the bus the folder itself is the next best thing.
  g_autofree gchar* folder = g_path_get_dirname(path.c_str());
  Result<void> opened = launch_default(uri_of(folder));
  if (!opened) return Error{shown.error().message + "; opening the folder failed too: " + opened.error().message};
  return success();
}

}  // namespace zm
