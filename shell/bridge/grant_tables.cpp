/*
 * Compiles capabilities into the tables that the access decision reads. For each capability a
 * Resolver follows its references through the catalog, descending into sets until it reaches
 * single permissions, and apply turns those into grant and denial entries plus scopes. Both kinds
 * of entry carry the capability's window, web view and origin patterns. The tables are shared by
 * the resolvers of one run, while the record of what was visited belongs to one capability. The
 * first error abandons the whole result.
 */
#include "shell/bridge/grant_tables.h"

#include <set>
#include <utility>

#include "base/try.h"

namespace zm {

GlobPattern::GlobPattern(std::string text)
    : text_(std::move(text)), spec_(g_pattern_spec_new(text_.c_str())) {}

// The compiled form has a single owner, so a copy needs its own; copying a moved-from pattern
// keeps the null.
GlobPattern::GlobPattern(const GlobPattern& other)
    : text_(other.text_), spec_(other.spec_ ? g_pattern_spec_copy(other.spec_.get()) : nullptr) {}

GlobPattern& GlobPattern::operator=(const GlobPattern& other) {
  // Assigning from a temporary selects the move assignment, so this does not recurse, and the old
  // value stays intact until the copy is complete.
  if (this != &other) *this = GlobPattern(other);
  return *this;
}

bool GlobPattern::matches(const std::string& subject) const {
  // A moved-from pattern has no compiled form and matches nothing.
  return spec_ && g_pattern_spec_match_string(spec_.get(), subject.c_str());
}

std::string full_command_name(std::string_view group_key, std::string_view command) {
  constexpr std::string_view kCorePrefix = "core:";
  // `core:window` with `title` gives `plugin:window|title`; a key without the prefix, such as
  // `opener`, is used whole.
  if (group_key.starts_with(kCorePrefix)) group_key.remove_prefix(kCorePrefix.size());
  std::string name = "plugin:";
  name.append(group_key).append("|").append(command);
  return name;
}

namespace {

// Walks one capability's references through the catalog and writes what they
// reach into the tables.
class Resolver {
 public:
  Resolver(const PermissionCatalog& catalog, const Capability& capability, GrantTables& tables)
      : catalog_(catalog), capability_(capability), tables_(tables) {}

  Result<void> resolve_all() {
    for (const std::string& reference : capability_.permissions) {
      // A capability has no group of its own, so its references must be
      // qualified.
      if (reference.find(':') == std::string::npos)
        return Error{"Permission reference \"" + reference + "\" names no group"};
      if (Result<void> done = resolve(reference, {}); !done) return done;
    }
    return success();
  }

 private:
  Result<void> resolve(std::string_view reference, std::string_view current_group) {
    std::string_view group_key = current_group;
    std::string_view identifier = reference;
    // The last colon splits, because group keys may contain one: `core:window:default` is
    // `default` in `core:window`. A bare identifier stays in the group of the set that names it.
    if (size_t colon = reference.rfind(':'); colon != std::string_view::npos) {
      group_key = reference.substr(0, colon);
      identifier = reference.substr(colon + 1);
    }
    auto manifest = catalog_.find(group_key);
    if (manifest == catalog_.end())
      return Error{"Permission group \"" + std::string(group_key) + "\" not found"};

    std::string qualified = std::string(group_key) + ":" + std::string(identifier);
    // in_progress_ holds the sets on the path down to this reference, so meeting one again is a
    // cycle, as when A includes B and B includes A.
    if (in_progress_.contains(qualified))
      return Error{"Permission set \"" + qualified + "\" includes itself"};
    // Something reached by two paths is applied once per capability; otherwise its group-wide
    // scope lists would be appended twice.
    if (done_.contains(qualified)) return success();

    const PermissionSet* set = nullptr;
    // Lookup order matters: the default set, then named sets, then permissions, so a set hides a
    // permission with the same identifier.
    if (identifier == kDefaultSetIdentifier && manifest->second.default_set) {
      set = &*manifest->second.default_set;
    } else if (auto other = manifest->second.other_sets.find(identifier);
               other != manifest->second.other_sets.end()) {
      set = &other->second;
    }

    if (set) {
      in_progress_.insert(qualified);
      for (const std::string& inner : set->permissions) {
        if (Result<void> done = resolve(inner, group_key); !done) return done;
      }
      in_progress_.erase(qualified);
    } else if (auto permission = manifest->second.permissions.find(identifier);
               permission != manifest->second.permissions.end()) {
      apply(group_key, permission->second);
    } else {
      return Error{"Permission \"" + qualified + "\" not found"};
    }
    done_.insert(std::move(qualified));
    return success();
  }

  void apply(std::string_view group_key, const Permission& permission) {
    // Presence is what counts: a scope list that is present but empty still makes the permission a
    // scoped one.
    bool has_scope = permission.scope_allow || permission.scope_deny;
    bool has_commands = !permission.allowed_commands.empty() || !permission.denied_commands.empty();
    ScopeLists lists{permission.scope_allow.value_or(std::vector<nlohmann::json>{}),
                     permission.scope_deny.value_or(std::vector<nlohmann::json>{})};

    std::optional<uint64_t> scope_id;
    if (has_scope && has_commands) {
      // Ids start at 1 and follow resolution order, so the tables come out the
      // same on every start.
      scope_id = tables_.command_scopes.size() + 1;
      // The id is the table's size plus one, so after two scopes the next is 3. This stays unique
      // only as long as no scope is removed. Allowed and denied commands of the permission share
      // it.
      tables_.command_scopes.emplace(*scope_id, std::move(lists));
    } else if (has_scope) {
      // A permission that names no command scopes its whole group.
      ScopeLists& global = tables_.global_scopes[std::string(group_key)];
      global.allow.insert(global.allow.end(), lists.allow.begin(), lists.allow.end());
      global.deny.insert(global.deny.end(), lists.deny.begin(), lists.deny.end());
    }

    for (const std::string& command : permission.allowed_commands)
      add_entries(tables_.grants, full_command_name(group_key, command), scope_id);
    for (const std::string& command : permission.denied_commands)
      add_entries(tables_.denials, full_command_name(group_key, command), scope_id);
  }

  void add_entries(std::map<std::string, std::vector<GrantEntry>, std::less<>>& table,
                   std::string name, std::optional<uint64_t> scope_id) {
    // Indexing creates the key even if no origin adds an entry; resolve_grants removes such empty
    // keys at the end.
    std::vector<GrantEntry>& entries = table[std::move(name)];
    auto add = [&](OriginClass origin) {
      GrantEntry entry{.scope_id = scope_id, .origin = std::move(origin)};
      for (const std::string& pattern : capability_.windows) entry.window_patterns.emplace_back(pattern);
      for (const std::string& pattern : capability_.webviews) entry.webview_patterns.emplace_back(pattern);
      // The same command reached twice through one capability grants nothing
      // more; one entry is enough.
      for (const GrantEntry& existing : entries)
        if (existing == entry) return;
      entries.push_back(std::move(entry));
    };
    // One entry is made per origin: a local capability with two remote URLs yields three, with the
    // same patterns and scope id.
    if (capability_.local) add(LocalOrigin{});
    for (const std::string& url : capability_.remote_urls) add(RemoteOrigin{GlobPattern(url)});
  }

  const PermissionCatalog& catalog_;
  const Capability& capability_;
  GrantTables& tables_;
  std::set<std::string, std::less<>> in_progress_;
  std::set<std::string, std::less<>> done_;
};

}  // namespace

Result<GrantTables> resolve_grants(const PermissionCatalog& catalog,
                                   std::span<const Capability> capabilities) {
  GrantTables tables;
  for (const Capability& capability : capabilities) {
    // Each capability needs a fresh resolver, or a permission already visited for one would be
    // skipped for the next and its windows never granted.
    Resolver resolver(catalog, capability, tables);
    ZM_TRY(resolver.resolve_all());
  }
  // Entries with no origin at all could never match; they are dropped so that
  // every key in the tables means something.
  std::erase_if(tables.grants, [](const auto& item) { return item.second.empty(); });
  std::erase_if(tables.denials, [](const auto& item) { return item.second.empty(); });
  tables.manifests = catalog;
  return tables;
}

}  // namespace zm
