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

// What may keep the saved sign-in in the web view data directory from being
// kept.
enum class StorageTrouble {
  NoTrouble,
  CookiesDamaged,     // set aside; the user signs in again
  CookiesUnopenable,  // left as it is; sign-ins of this run may not be kept
  CookiesUnwritable,  // reads, takes no change: left as it is; sign-ins of this run are not kept
  CookiesNotCarried,  // no room for the carry: the old file stays in use
  CookiesBusy,        // another start was carrying: the old file stays in use for this run
};

// The sign-in's trouble worth telling the user about.
StorageTrouble storage_trouble(const CookieStoreChoice& cookies);

// Whether the room is too little for the engine's databases. A file system
// that cannot say is taken at its word that there is room. The window
// watches it all the time (WebViewBehaviour), so a full disk is told apart
// from the sign-in's troubles and never hides them.
bool room_is_low(std::optional<std::uint64_t> free_bytes);

// Bytes an unprivileged writer may still use on the file system of `dir`;
// nothing when it cannot be told.
std::optional<std::uint64_t> free_bytes(const std::string& dir);

}  // namespace zm
