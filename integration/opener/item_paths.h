#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zm {

// The absolute, normalised form of a path given by a page: relative paths are
// taken relative to base_directory, and ".", ".." and doubled separators are
// resolved by text alone (symbolic links are not followed, so the result is
// the path the desktop will be handed, not wherever a link leads).
std::string absolute_path(std::string_view path, std::string_view base_directory);

// The folders holding the given absolute paths, each once, in the order in
// which they first appear. The root is its own folder.
std::vector<std::string> distinct_parent_directories(const std::vector<std::string>& absolute_paths);

// The process's current directory, against which a page's relative paths are
// resolved.
std::string current_directory();

}  // namespace zm
