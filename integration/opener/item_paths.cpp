/*
 * Wraps GLib's path functions for the opener, copying each result into a std::string before
 * g_autofree releases GLib's buffer.
 */
#include "integration/opener/item_paths.h"

#include <glib.h>

#include <algorithm>

namespace zm {

std::string absolute_path(std::string_view path, std::string_view base_directory) {
  // A string_view need not end in NUL, so both are copied to strings first.
  g_autofree gchar* canonical =
      g_canonicalize_filename(std::string(path).c_str(), std::string(base_directory).c_str());
  return canonical;
}

std::vector<std::string> distinct_parent_directories(const std::vector<std::string>& absolute_paths) {
  std::vector<std::string> parents;
  for (const std::string& path : absolute_paths) {
    g_autofree gchar* parent = g_path_get_dirname(path.c_str());
    // Keeps first-seen order: /a/x, /b/y, /a/z give /a, /b.
    if (std::find(parents.begin(), parents.end(), parent) == parents.end()) parents.emplace_back(parent);
  }
  return parents;
}

std::string current_directory() {
  g_autofree gchar* directory = g_get_current_dir();
  return directory;
}

}  // namespace zm
