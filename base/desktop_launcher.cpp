#include "base/desktop_launcher.h"

#include <gio/gio.h>

#include "base/user_dirs.h"

namespace zm {

std::string file_uri_for_path(const std::string& absolute_path) {
  g_autoptr(GFile) file = g_file_new_for_path(absolute_path.c_str());
  g_autofree gchar* uri = g_file_get_uri(file);
  return uri;
}

namespace {

// The programs the desktop starts for the user keep their caches where they
// always do, not in this program's own cache directory.
void restore_cache_home(GAppLaunchContext* context) {
  if (const auto& home = started_cache_home()) g_app_launch_context_setenv(context, "XDG_CACHE_HOME", home->c_str());
  else g_app_launch_context_unsetenv(context, "XDG_CACHE_HOME");
}

GStrv desktop_environment() {
  gchar** environment = g_get_environ();
  if (const auto& home = started_cache_home())
    return g_environ_setenv(environment, "XDG_CACHE_HOME", home->c_str(), TRUE);
  return g_environ_unsetenv(environment, "XDG_CACHE_HOME");
}

}  // namespace

Result<void> open_with_default_handler(const std::string& uri) {
  // GIO's own launch context, not the toolkit's: a worker may not reach GTK,
  // and startup notification is a nicety the opened application does without.
  g_autoptr(GAppLaunchContext) context = g_app_launch_context_new();
  restore_cache_home(context);
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context, &error))
    return Error{"Failed to open " + uri + ": " + error->message};
  return success();
}

Result<void> open_with_program(const std::string& program, const std::string& target) {
  // A NUL byte would silently cut an argument short on its way to exec.
  if (program.find('\0') != std::string::npos || target.find('\0') != std::string::npos)
    return Error{"Failed to open " + target + " with " + program + ": an argument holds a NUL byte"};
  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib starts the program through an
  // intermediate child that it waits for at once, so the program is adopted
  // by init and never lingers as our zombie, whatever thread starts it.
  const gchar* argv[] = {program.c_str(), target.c_str(), nullptr};
  g_auto(GStrv) environment = desktop_environment();
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), environment, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                     nullptr, &error))
    return Error{"Failed to open " + target + " with " + program + ": " + error->message};
  return success();
}

Result<void> show_items_in_file_manager(const std::vector<std::string>& uris) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) return Error{std::string("No session bus: ") + error->message};

  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE_STRING_ARRAY);
  for (const std::string& uri : uris) g_variant_builder_add(&items, "s", uri.c_str());
  // The empty startup id: a worker has no display to make one for.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
      kFileManagerTimeoutMs, nullptr, &error);
  if (!reply) return Error{std::string("The file manager did not show the items: ") + error->message};
  return success();
}

}  // namespace zm
