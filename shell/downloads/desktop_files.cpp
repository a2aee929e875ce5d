#include "shell/downloads/desktop_files.h"

#include <gio/gio.h>

#include "base/desktop_launcher.h"

namespace zm {

Result<void> open_saved_file(const std::string& path) {
  return open_with_default_handler(file_uri_for_path(path));
}

Result<void> show_saved_file_in_folder(const std::string& path) {
  Result<void> shown = show_items_in_file_manager({file_uri_for_path(path)});
  if (shown) return shown;
  // Without a file manager on the bus the folder itself is the next best thing.
  g_autofree gchar* folder = g_path_get_dirname(path.c_str());
  Result<void> opened = open_with_default_handler(file_uri_for_path(folder));
  if (!opened) return Error{shown.error().message + "; opening the folder failed too: " + opened.error().message};
  return success();
}

}  // namespace zm
