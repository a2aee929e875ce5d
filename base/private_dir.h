#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "base/result.h"

namespace zm {

// The mode a directory that holds only one user's data should have instead
// of `mode`, or nothing when it already admits no one else: the owner keeps
// whatever bits they gave themselves, the group and everyone else lose all.
std::optional<mode_t> narrowed_private_mode(mode_t mode);

// Makes `path` a directory only its owner can enter: created 0700 whatever
// the umask when it is missing (missing parents are created as any program
// creates them, 0777 less the umask), and narrowed to the owner's bits when
// it exists with a wider mode. Parents are never changed.
Result<void> make_private_dir(const std::string& path);

// The same narrowing for a directory that may not exist yet; a missing one
// is left to be created by make_private_dir when it is first needed.
Result<void> narrow_private_dir(const std::string& path);

}  // namespace zm
