#include "integration/opener/open_scope.h"

#include <functional>
#include <string_view>
#include <vector>

#include "integration/opener/item_paths.h"

namespace zm {

namespace {

// Whether an entry's program rule lets it count for this request. Anything
// but the four documented forms is malformed and never counts.
bool program_rule_counts(const Json& entry, const std::optional<std::string>& with) {
  const auto rule = entry.find("app");
  if (rule == entry.end() || rule->is_null()) return !with.has_value();
  if (rule->is_boolean()) return rule->get<bool>();
  if (rule->is_string()) return with.has_value() && rule->get_ref<const std::string&>() == *with;
  return false;
}

using PatternMatch = std::function<bool(std::string_view pattern)>;

// True when an entry of the given shape in any of the lists counts for this
// request. The lists come from the compiled-in tables, but are still read
// without assuming their shape.
bool any_entry_counts(std::initializer_list<const std::vector<Json>*> lists, std::string_view key,
                      const PatternMatch& matches, const std::optional<std::string>& with) {
  for (const std::vector<Json>* list : lists) {
    for (const Json& entry : *list) {
      if (!entry.is_object()) continue;
      const auto pattern = entry.find(key);
      if (pattern == entry.end() || !pattern->is_string()) continue;
      if (program_rule_counts(entry, with) && matches(pattern->get_ref<const std::string&>()))
        return true;
    }
  }
  return false;
}

enum class ScopeVerdict { Denied, Allowed, NotAllowed };

ScopeVerdict judge(const CommandScope& scope, std::string_view key, const PatternMatch& matches,
                   const std::optional<std::string>& with) {
  // The grant's lists come before the group's, though with deny checked
  // across both before any allow the order cannot change the outcome.
  if (any_entry_counts({&scope.deny, &scope.global_deny}, key, matches, with)) return ScopeVerdict::Denied;
  if (any_entry_counts({&scope.allow, &scope.global_allow}, key, matches, with)) return ScopeVerdict::Allowed;
  return ScopeVerdict::NotAllowed;
}

std::string refusal(std::string_view what, const std::string& target, const std::optional<std::string>& with) {
  std::string message = "Not allowed to open ";
  message.append(what).append(" ").append(target);
  if (with) message.append(" with ").append(*with);
  return message;
}

}  // namespace

std::string open_url_refusal(const std::string& url, const std::optional<std::string>& with) {
  return refusal("url", url, with);
}

std::string open_path_refusal(const std::string& path, const std::optional<std::string>& with) {
  return refusal("path", path, with);
}

ScopeDecision decide_open_url(const CommandScope& scope, const std::string& url,
                              const std::optional<std::string>& with) {
  const PatternMatch matches = [&](std::string_view pattern) { return wildcard_matches(pattern, url); };
  if (judge(scope, "url", matches, with) == ScopeVerdict::Allowed) return ScopeAllowed{url};
  return ScopeRefused{open_url_refusal(url, with)};
}

ScopeDecision decide_open_path(const CommandScope& scope, const std::string& path,
                               const std::optional<std::string>& with, const PathScopeRules& rules) {
  // A NUL byte would cut the path short on its way to the C interfaces below
  // and to the desktop, so such a path is never matched.
  if (path.find('\0') != std::string::npos) return ScopeRefused{open_path_refusal(path, with)};
  const std::string absolute = absolute_path(path, rules.base_directory);
  const PatternMatch matches = [&](std::string_view pattern) {
    return path_pattern_matches(pattern, absolute, rules.patterns);
  };
  if (judge(scope, "path", matches, with) == ScopeVerdict::Allowed) return ScopeAllowed{absolute};
  return ScopeRefused{open_path_refusal(path, with)};
}

}  // namespace zm
