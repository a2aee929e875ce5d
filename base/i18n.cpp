/*
 * Picks the translations folder from the running executable's path and binds the gettext domain to
 * it.
 */
#include "base/i18n.h"

#include <glib.h>
#include <libintl.h>

namespace zm {

std::string translations_folder(const std::string& running_binary, const std::string& build_tree_binary,
                                 const std::string& build_tree_folder, const std::string& installed_folder) {
  // An unreadable /proc/self/exe arrives as an empty path, which never counts as a match and so
  // selects the installed folder.
  if (!running_binary.empty() && !build_tree_binary.empty() && running_binary == build_tree_binary &&
      !build_tree_folder.empty())
    return build_tree_folder;
  return installed_folder;
}

void bind_translations(const std::string& folder) {
  bindtextdomain(GETTEXT_PACKAGE, folder.c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
}

std::string running_binary_path() {
  g_autofree gchar* path = g_file_read_link("/proc/self/exe", nullptr);
  return path ? path : "";
}

}  // namespace zm
