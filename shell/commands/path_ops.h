#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Lexical POSIX path operations for the page's path commands. Nothing here
// touches the file system: "a/../b" is "b" whether or not "a" is a symbolic
// link, and no path needs to exist.
namespace zm::path_ops {

// "/" starts an absolute path; several slashes count as one; a trailing slash
// carries no meaning and is dropped from results. An empty path, or one that
// contains a NUL character, is refused by every operation that takes one path.

// Collapses repeated slashes, "." components and each ".." with the component
// before it. ".." above the root is the root; ".." that cannot be resolved in
// a relative path stays. A relative path that collapses to nothing is ".".
Result<std::string> normalize(std::string_view path);

// The last component as written (trailing slashes ignored). The root, ".",
// and ".." have none. `ext` is an extension with or without its leading dot;
// it is removed when the name ends with it and is longer than it.
Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext = {});

// Everything before the last component: "." for a single relative component,
// "/" for a component right under the root. The root has no parent.
Result<std::string> dirname(std::string_view path);

// The last component's extension, without its dot. A name that starts with
// its only dot (".profile") or ends with a dot has none.
Result<std::string> extname(std::string_view path);

bool is_absolute(std::string_view path);

// Joins the segments with "/" and normalizes. Empty segments are skipped; an
// absolute segment after the first does not restart the path.
Result<std::string> join(const std::vector<std::string>& segments);

// The absolute path reached by starting in `cwd` and changing directory
// through each segment in turn: an absolute segment starts afresh.
Result<std::string> resolve(const std::vector<std::string>& segments, std::string_view cwd);

}  // namespace zm::path_ops
