#pragma once

#include <string>
#include <string_view>

#include "integration/window_state/geometry_record.h"
#include "base/result.h"

namespace zm {

// Reads and parses the whole file. A missing, unreadable or invalid file is a
// failure of the whole file; callers that load at start-up treat every failure
// as an empty store and leave the file as it is.
Result<GeometryRecords> read_store_file(const std::string& path);

// Replaces the file with the given text so that it is never seen half
// written: the text goes to a temporary file beside the file it replaces,
// which is flushed to disk and then renamed over it. When `path` is a
// symbolic link, the file it finally points to is the one replaced, in its own
// directory, and the link stays. An existing file's permission bits carry
// over to the replacement; a new file gets 0666 less the umask. The identifier
// directory is created with its parents first (0777 less the umask). A
// failure leaves the previous file untouched, except in one case: when no
// temporary file may be made beside the file (a directory the user cannot
// write to), the file itself is rewritten in place, which a crash or a full
// disk can leave half written. A replaced file is a new inode, so a hard link
// to the old one keeps the old text.
Result<void> write_store_file(const std::string& directory, const std::string& path,
                              std::string_view text);

}  // namespace zm
