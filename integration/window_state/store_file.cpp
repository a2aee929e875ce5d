#include "integration/window_state/store_file.h"

#include <cerrno>

#include <glib.h>

#include "integration/window_state/store_format.h"

namespace zm {

Result<GeometryRecords> read_store_file(const std::string& path) {
  g_autofree gchar* contents = nullptr;
  gsize length = 0;
  g_autoptr(GError) error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) return Error{error->message};
  return parse_store_text(std::string_view(contents, length));
}

Result<void> write_store_file(const std::string& directory, const std::string& path,
                              std::string_view text) {
  if (g_mkdir_with_parents(directory.c_str(), 0777) != 0) {
    const int saved_errno = errno;
    return Error{"Couldn't create directory " + directory + ": " + g_strerror(saved_errno)};
  }
  // GLib writes a temporary sibling opened with the given mode (so the umask
  // applies exactly as for a plain create), fsyncs it because of DURABLE, and
  // renames it over the target because of CONSISTENT; on failure it removes
  // the temporary file.
  g_autoptr(GError) error = nullptr;
  const auto flags =
      static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()), flags,
                                0666, &error))
    return Error{error->message};
  return success();
}

}  // namespace zm
