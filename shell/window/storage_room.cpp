/*
 * Reduces the cookie store's state and the disk's free space to simple answers, with no state of
 * its own. An empty result from free_bytes counts as enough room in room_is_low.
 */
#include "shell/window/storage_room.h"

#include <gio/gio.h>

namespace zm {

bool room_is_low(std::optional<std::uint64_t> free_bytes) { return free_bytes && *free_bytes < kLowRoomBytes; }

// The first match wins, and the carry comes before the database: Busy with a Damaged database
// gives CookiesBusy.
StorageTrouble storage_trouble(const CookieStoreChoice& cookies) {
  if (cookies.carry == CookieCarry::NotWritten) return StorageTrouble::CookiesNotCarried;
  if (cookies.carry == CookieCarry::Busy) return StorageTrouble::CookiesBusy;
  if (cookies.database == CookieDatabaseState::Damaged) return StorageTrouble::CookiesDamaged;
  if (cookies.database == CookieDatabaseState::Unopenable) return StorageTrouble::CookiesUnopenable;
  if (cookies.database == CookieDatabaseState::Unwritable) return StorageTrouble::CookiesUnwritable;
  return StorageTrouble::NoTrouble;
}

std::optional<std::uint64_t> free_bytes(const std::string& dir) {
  g_autoptr(GFile) file = g_file_new_for_path(dir.c_str());
  g_autoptr(GFileInfo) info =
      g_file_query_filesystem_info(file, G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, nullptr);
  // An absent attribute would read as 0 and pass for a full disk, so it is checked first.
  if (!info || !g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_FILESYSTEM_FREE)) return std::nullopt;
  return g_file_info_get_attribute_uint64(info, G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
}

}  // namespace zm
