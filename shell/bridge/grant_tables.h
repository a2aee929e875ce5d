#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "shell/bridge/permission_catalog_types.h"

namespace zm {

// A glob over labels or URLs ('*' any run, '?' one character), compiled once
// when the tables are built so that a decision only matches.
class GlobPattern {
 public:
  explicit GlobPattern(std::string text);
  GlobPattern(const GlobPattern& other);
  GlobPattern& operator=(const GlobPattern& other);
  GlobPattern(GlobPattern&&) noexcept = default;
  GlobPattern& operator=(GlobPattern&&) noexcept = default;
  ~GlobPattern() = default;

  bool matches(const std::string& subject) const;
  const std::string& text() const { return text_; }
  bool operator==(const GlobPattern& other) const { return text_ == other.text_; }

 private:
  struct SpecFree {
    void operator()(GPatternSpec* spec) const { g_pattern_spec_free(spec); }
  };
  std::string text_;
  std::unique_ptr<GPatternSpec, SpecFree> spec_;
};

// A page of the shell's own local app origin.
struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};

// A page of any other origin whose URL matches the pattern.
struct RemoteOrigin {
  GlobPattern url;
  bool operator==(const RemoteOrigin&) const = default;
};

using OriginClass = std::variant<LocalOrigin, RemoteOrigin>;

// One way in which a command is allowed (or, in the denial table, refused).
struct GrantEntry {
  std::optional<uint64_t> scope_id{};  // a key of the command-scope table
  std::vector<GlobPattern> window_patterns{};
  std::vector<GlobPattern> webview_patterns{};
  OriginClass origin{};
  bool operator==(const GrantEntry&) const = default;
};

struct ScopeLists {
  std::vector<nlohmann::json> allow{};
  std::vector<nlohmann::json> deny{};
};

// Everything the access decision reads. Built once before the window shell
// exists and never changed afterwards, so references into it stay valid for
// the whole run.
struct GrantTables {
  // Full command name ("plugin:window|title") to the entries that allow it.
  std::map<std::string, std::vector<GrantEntry>, std::less<>> grants;
  std::map<std::string, std::vector<GrantEntry>, std::less<>> denials;
  std::map<uint64_t, ScopeLists> command_scopes;
  // Command group key to the scope that applies to all of its commands.
  std::map<std::string, ScopeLists, std::less<>> global_scopes;
  PermissionCatalog manifests;
};

// A grant as written: which windows and web views, which origins, and which
// permissions or sets of the catalog ("<group key>:<identifier>").
struct Capability {
  std::vector<std::string> windows{};      // glob patterns over window labels
  std::vector<std::string> webviews{};     // glob patterns over web view labels
  bool local = true;                       // pages of the local app origin
  std::vector<std::string> remote_urls{};  // glob patterns; empty: no remote page
  std::vector<std::string> permissions{};
};

// "plugin:" + group key without a leading "core:" + "|" + command.
std::string full_command_name(std::string_view group_key, std::string_view command);

// Resolves the capabilities through the catalog's sets into the grant tables.
// A reference that names no group, set or permission, or a set that reaches
// itself, is an error; the catalog is copied into the result.
Result<GrantTables> resolve_grants(const PermissionCatalog& catalog,
                                   std::span<const Capability> capabilities);

}  // namespace zm
