#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/bridge/grant_tables.h"

namespace zm {

// The bridge's internal request by which a page collects data the host
// streamed to it. It carries nothing of its own to protect, so no decision
// applies to it.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__CHANNEL__|fetch";

// The shell's own origin: pages served from it are local, all others remote.
inline constexpr std::string_view kLocalScheme = "app";
inline constexpr std::string_view kLocalHost = "localhost";

enum class PageOrigin { Local, Remote };

// Decides from the URL the engine reports for the calling frame. Only a URL
// whose origin is written exactly "app://localhost" is local; anything else,
// including about:srcdoc and about:blank frames, is remote: trust is never
// assumed.
PageOrigin classify_page_url(const std::string& url);

// Decides for a calling frame. Its URL comes from our relay inside the web
// process, which a compromised process can make say anything; the window's
// top-level address is the web view's committed one, as the shell's own
// process recorded it. A frame is local only when both are on the local app
// origin and the message carried the secret the shell handed to the current
// local top document (`local_secret`): a remote page's process that is
// still alive after the window went local knows no secret, so its claim of a
// local frame is not believed; no local page framed by a remote one is ever
// judged local.
PageOrigin classify_caller(const std::string& frame_url, const std::string& top_url, bool local_secret);

// The parts of a "plugin:<group>|<command>" name, split at the first "|".
// Names without the prefix are application commands and yield nothing; a
// name without "|" yields its whole rest as the group and an empty command.
struct CommandName {
  std::string_view group;
  std::string_view command;
};
std::optional<CommandName> split_command_name(std::string_view full_name);

// The entries point into the tables the decision was made from, which live,
// unchanged, for the whole run. An invocation to which no decision applies
// (the channel fetch, an application command from a local page) is allowed
// with no entries.
struct Allowed {
  std::vector<const GrantEntry*> entries;
};
struct Refused {
  std::string message;
};
using Decision = std::variant<Allowed, Refused>;

// `page_url` is the calling frame's URL, `top_url` the window's committed
// top-level address, `local_secret` whether the message held the local
// document's secret (see classify_caller); remote grants match `page_url`.
Decision decide_access(const GrantTables& tables, std::string_view command,
                       const std::string& window_label, const std::string& webview_label,
                       const std::string& page_url, const std::string& top_url, bool local_secret);

// The answers a page gets, with the name exactly as the page sent it, up to
// kMaxEchoedNameBytes: a page may send a name of any length, and an answer
// that repeated it would cost the main thread its copy and its serialising.
inline constexpr size_t kMaxEchoedNameBytes = 256;
// At most kMaxEchoedNameBytes of a name, cut at a character boundary and
// marked with "…" when something was left out.
std::string echoed_name(std::string_view name);
std::string refusal_message(std::string_view command);
std::string group_not_found_message(std::string_view group);
std::string command_not_found_message(std::string_view command);

// The holder of the tables the bridge consults. Decisions may come from the
// main thread and from workers at once; each takes the lock for the decision
// only, and the lock is released before the invocation is dispatched.
class AccessControl {
 public:
  explicit AccessControl(GrantTables tables) : tables_(std::move(tables)) {}
  AccessControl(const AccessControl&) = delete;
  AccessControl& operator=(const AccessControl&) = delete;

  Decision decide(std::string_view command, const std::string& window_label,
                  const std::string& webview_label, const std::string& page_url,
                  const std::string& top_url, bool local_secret) const;

  const GrantTables& tables() const { return tables_; }

 private:
  const GrantTables tables_;
  mutable std::mutex mutex_;
};

}  // namespace zm
