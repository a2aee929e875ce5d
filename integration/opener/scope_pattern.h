#pragma once

#include <string_view>

namespace zm {

// Whole-string wildcard matching for the opener's scope entries: "*" stands
// for any run of characters, "/" included, "?" for exactly one character, and
// everything else, letters included, matches only itself. There is no escape.
// Text that is not valid UTF-8 or holds a NUL byte matches nothing, since it
// could not be handed to the desktop intact anyway.
bool wildcard_matches(std::string_view pattern, std::string_view text);

struct PathPatternOptions {
  // When set, a "*" or "?" never stands for the dot that begins a file or
  // folder name: hidden items such as "/home/u/.ssh/id" are reached only by
  // patterns that spell that dot out ("/home/u/.ssh/*"), never by "/home/u/*".
  bool literal_leading_dot = true;
};

// Matches a path pattern against an absolute, normalised path (no "." or ".."
// components, no doubled "/"). Patterns are absolute paths with wildcards;
// they are not normalised themselves, so a relative pattern matches nothing.
bool path_pattern_matches(std::string_view pattern, std::string_view absolute_path,
                          PathPatternOptions options);

}  // namespace zm
