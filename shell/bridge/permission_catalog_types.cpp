/*
 * Builds permission identifiers from command names: `set_title` becomes `allow-set-title` or
 * `deny-set-title`. Commands differing only in `_` against `-` therefore share an identifier.
 */
#include "shell/bridge/permission_catalog_types.h"

namespace zm {

namespace {

std::string hyphenated(std::string_view prefix, std::string_view command) {
  std::string name;
  name.reserve(prefix.size() + 1 + command.size());
  name.append(prefix).push_back('-');
  for (char c : command) name.push_back(c == '_' ? '-' : c);
  return name;
}

}  // namespace

std::string allow_permission_name(std::string_view command) { return hyphenated("allow", command); }

std::string deny_permission_name(std::string_view command) { return hyphenated("deny", command); }

}  // namespace zm
