#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace zm {

// The largest image file `from_path` reads.
inline constexpr size_t kMaxImageFileBytes = 32 * 1024 * 1024;

// Reads a whole regular file of at most `max_bytes` for decoding. Runs on a
// worker of the shared task pool, which a read that never ends would take
// away from every other request: the file is opened without blocking and
// refused unless it is a regular file (a FIFO, device, socket or directory
// could block, never end, or mean nothing as an image). The type is checked
// on the opened file, so a path swapped after the check cannot slip one in.
Result<std::vector<uint8_t>> read_image_file(const std::string& path, size_t max_bytes = kMaxImageFileBytes);

}  // namespace zm
