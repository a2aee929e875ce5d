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
// written: the text goes to a temporary file in the same directory, which is
// flushed to disk and then renamed over the old file. The directory is created
// with its parents first (0777 less the umask); the new file gets 0666 less
// the umask. A failure leaves the previous file untouched.
Result<void> write_store_file(const std::string& directory, const std::string& path,
                              std::string_view text);

}  // namespace zm
