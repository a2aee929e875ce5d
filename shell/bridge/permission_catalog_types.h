#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zm {

// The vocabulary in which grants are written: for every command group a page
// can reach through the bridge, the permissions that exist and the group's
// default set. The catalog grants nothing by itself; only the resolved grant
// tables (shell/bridge/grant_tables.h) do. The shell owns
// these types; the program writes its own catalog in them (config/).

enum class TargetPlatform { Linux, Windows, MacOS, Android, IOS };

struct PermissionSet {
  std::string identifier{};
  std::string description{};
  // Bare identifiers name a permission or set of the same group; references
  // across groups are "<group key>:<identifier>".
  std::vector<std::string> permissions{};
};

struct Permission {
  std::optional<uint64_t> version{};  // a positive integer when present
  std::string identifier{};
  std::optional<std::string> description{};
  std::vector<std::string> allowed_commands{};
  std::vector<std::string> denied_commands{};
  std::optional<std::vector<nlohmann::json>> scope_allow{};
  std::optional<std::vector<nlohmann::json>> scope_deny{};
  // Absent means the permission applies on every platform.
  std::optional<std::vector<TargetPlatform>> platforms{};
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set{};
  std::map<std::string, Permission, std::less<>> permissions{};
  std::map<std::string, PermissionSet, std::less<>> other_sets{};
  std::optional<nlohmann::json> global_scope_schema{};
};

// Group key ("core:window", "opener", ...) to its manifest, ordered by key.
using PermissionCatalog = std::map<std::string, PermissionManifest, std::less<>>;

inline constexpr std::string_view kDefaultSetIdentifier = "default";

// The identifier of the allow or deny permission of one command: the prefix
// ("allow" or "deny"), a hyphen, and the command with every underscore turned
// into a hyphen.
std::string allow_permission_name(std::string_view command);
std::string deny_permission_name(std::string_view command);

}  // namespace zm
