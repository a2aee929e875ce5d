#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/window/cookie_store.h"

namespace zm {

// Below this much free space the engine's databases cannot be counted on to
// take a write: a cookie change or a storage transaction needs its journal
// beside the database, and the engine drops what it cannot write.
inline constexpr std::uint64_t kLowRoomBytes = 4 * 1024 * 1024;

// What may keep the web view data directory from holding the user's sign-in.
enum class StorageTrouble {
  NoTrouble,
  DiskFull,
  CookiesDamaged,     // set aside; the user signs in again
  CookiesUnopenable,  // left as it is; sign-ins of this run may not be kept
  CookiesNotCarried,  // no room for the carry: the old file stays in use
  CookiesBusy,        // another start was carrying: the old file stays in use for this run
};

// The trouble worth telling the user about, the most pressing first: with
// no room nothing else can be mended.
StorageTrouble storage_trouble(std::optional<std::uint64_t> free_bytes, const CookieStoreChoice& cookies);

// Bytes an unprivileged writer may still use on the file system of `dir`;
// nothing when it cannot be told.
std::optional<std::uint64_t> free_bytes(const std::string& dir);

}  // namespace zm
