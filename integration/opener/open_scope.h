#pragma once

#include <optional>
#include <string>
#include <variant>

#include "integration/opener/scope_pattern.h"
#include "shell/bridge/command.h"

namespace zm {

// Scope entries for the opener come in two shapes:
//   {"url": pattern, "app"?: rule}   counted by open_url, pattern over the whole URL;
//   {"path": pattern, "app"?: rule}  counted by open_path, pattern over the
//                                    absolute, normalised path (see scope_pattern.h).
// The program rule says for which `with` values an entry counts: absent (or
// null) only when no program is given, true always, false never, a string
// when `with` equals it byte for byte. Entries of the other shape, and entries
// whose pattern is not a string or whose rule is of another type, do not count.
//
// A deny entry that counts wins over every allow entry; without one, an allow
// entry that counts admits the target; without either, the target is refused.

// What to open once the scope admits it: the URL as given, or the absolute
// path that the scope was matched against.
struct ScopeAllowed {
  std::string target;
};
struct ScopeRefused {
  std::string message;
};
using ScopeDecision = std::variant<ScopeAllowed, ScopeRefused>;

ScopeDecision decide_open_url(const CommandScope& scope, const std::string& url,
                              const std::optional<std::string>& with);

struct PathScopeRules {
  // Relative paths are taken relative to this directory before matching.
  std::string base_directory;
  PathPatternOptions patterns;
};

ScopeDecision decide_open_path(const CommandScope& scope, const std::string& path,
                               const std::optional<std::string>& with, const PathScopeRules& rules);

// The refusals name the target as the page sent it.
std::string open_url_refusal(const std::string& url, const std::optional<std::string>& with);
std::string open_path_refusal(const std::string& path, const std::optional<std::string>& with);

}  // namespace zm
