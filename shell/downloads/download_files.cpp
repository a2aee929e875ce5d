#include "shell/downloads/download_files.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "shell/downloads/download_name.h"
#include "base/i18n.h"
#include "base/try.h"

namespace zm {
namespace {

std::string join(const std::string& folder, const std::string& name) {
  g_autofree gchar* path = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  return path;
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// What a person reads when the folder cannot take a download: what happened
// and, where there is one, what to do. The system's own words for other
// errors come after the sentence.
std::string folder_problem(const std::string& folder, int code) {
  const char* format = nullptr;
  switch (code) {
    case EACCES:
    case EPERM: format = _("The download folder %s cannot be written to. Check its permissions."); break;
    case EROFS: format = _("The download folder %s is on a read-only disk."); break;
    case ENOSPC:
    case EDQUOT: format = _("The disk of the download folder %s is full. Free some space and try again."); break;
    case ENOTDIR: format = _("The download folder %s is not a folder."); break;
    default: {
      g_autofree gchar* text =
          g_strdup_printf(_("The download folder %s cannot be used: %s."), folder.c_str(), std::strerror(code));
      return text;
    }
  }
  g_autofree gchar* text = g_strdup_printf(format, folder.c_str());
  return text;
}

// Renames without ever replacing the target. renameat2 refuses atomically;
// file systems without RENAME_NOREPLACE get link + unlink, which refuses just
// as atomically and leaves at worst a second link to a complete file.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::optional<std::string> download_folder(const std::optional<std::string>& xdg_setting,
                                           const std::optional<std::string>& home) {
  if (xdg_setting && !xdg_setting->empty() && xdg_setting->front() == '/') return xdg_setting;
  if (home && !home->empty()) return join(*home, "Downloads");
  return std::nullopt;
}

Result<size_t> prepare_download_folder(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0777) != 0) return Error{folder_problem(folder, errno)};
  errno = 0;
  const long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) return kDefaultNameMax;
  return std::min<size_t>(static_cast<size_t>(name_max), 4096);
}

Result<std::string> create_partial_file(const std::string& folder) {
  std::string path = join(folder, ".download-XXXXXX.part");
  // 0666 less the umask: the finished file gets the permissions any other
  // program's new file would, not mkstemp's private 0600.
  const int fd = g_mkstemp_full(path.data(), O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return Error{folder_problem(folder, errno)};
  close(fd);
  return path;
}

Result<std::string> expected_download_name(const std::string& folder, const std::string& name, size_t name_max,
                                           const ReservedNames& reserved) {
  return first_free_name(
      name,
      [&](const std::string& candidate) {
        return (reserved && reserved(candidate)) || exists(join(folder, candidate));
      },
      name_max);
}

Result<std::string> commit_download(const std::string& partial, const std::string& folder,
                                    const std::string& name, size_t name_max, const ReservedNames& reserved) {
  std::set<std::string> lost_races;
  for (;;) {
    auto free_name = ZM_TRY(first_free_name(
        name,
        [&](const std::string& candidate) {
          return lost_races.contains(candidate) || (reserved && reserved(candidate)) ||
                 exists(join(folder, candidate));
        },
        name_max));
    const std::string target = join(folder, free_name);
    const int code = rename_no_replace(partial, target);
    if (code == 0) return target;
    if (code != EEXIST) {
      g_autofree gchar* text = g_strdup_printf(_("%s could not be saved: %s."), free_name.c_str(), std::strerror(code));
      return Error{text};
    }
    lost_races.insert(free_name);
  }
}

}  // namespace zm
