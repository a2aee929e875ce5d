#include "shell/bridge/access_decision.h"

#include <algorithm>
#include <cstring>

#include <glib.h>

namespace zm {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool origin_matches(const GrantEntry& entry, PageOrigin origin, const std::string& page_url) {
  if (std::holds_alternative<LocalOrigin>(entry.origin)) return origin == PageOrigin::Local;
  return origin == PageOrigin::Remote && std::get<RemoteOrigin>(entry.origin).url.matches(page_url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, const std::string& subject) {
  return std::ranges::any_of(patterns,
                             [&](const GlobPattern& pattern) { return pattern.matches(subject); });
}

}  // namespace

PageOrigin classify_page_url(const std::string& url) {
  // The engine writes a frame's URL with the scheme and host in lower case,
  // no user info, no default or empty port and no escapes in the host. Only
  // that exact form is ours: a host that would decode to "localhost", or one
  // with a port or user info, names some other origin and is remote.
  const std::string authority = std::string(kLocalScheme) + "://" + std::string(kLocalHost);
  if (!url.starts_with(authority)) return PageOrigin::Remote;
  if (url.size() > authority.size() && !std::strchr("/?#", url[authority.size()]))
    return PageOrigin::Remote;
  // The rest must still be a URL, which the parser decides.
  if (!g_uri_is_valid(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr)) return PageOrigin::Remote;
  return PageOrigin::Local;
}

PageOrigin classify_caller(const std::string& frame_url, const std::string& top_url, bool local_secret) {
  if (!local_secret || classify_page_url(top_url) != PageOrigin::Local) return PageOrigin::Remote;
  return classify_page_url(frame_url);
}

std::optional<CommandName> split_command_name(std::string_view full_name) {
  if (!full_name.starts_with(kPluginPrefix)) return std::nullopt;
  std::string_view rest = full_name.substr(kPluginPrefix.size());
  size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return CommandName{rest, {}};
  return CommandName{rest.substr(0, bar), rest.substr(bar + 1)};
}

std::string echoed_name(std::string_view name) {
  if (name.size() <= kMaxEchoedNameBytes) return std::string(name);
  size_t cut = kMaxEchoedNameBytes;
  // Back off over UTF-8 continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "…";
}

std::string refusal_message(std::string_view command) {
  std::string message = "Command ";
  message.append(echoed_name(command)).append(" not allowed by ACL");
  return message;
}

std::string group_not_found_message(std::string_view group) {
  std::string message = "plugin ";
  message.append(echoed_name(group)).append(" not found");
  return message;
}

std::string command_not_found_message(std::string_view command) {
  std::string message = "Command ";
  message.append(echoed_name(command)).append(" not found");
  return message;
}

Decision decide_access(const GrantTables& tables, std::string_view command,
                       const std::string& window_label, const std::string& webview_label,
                       const std::string& page_url, const std::string& top_url, bool local_secret) {
  if (command == kChannelFetchCommand) return Allowed{};

  PageOrigin origin = classify_caller(page_url, top_url, local_secret);
  // The program declares no permissions for its own commands, so a local
  // page may call them unchecked; a remote page may call nothing ungranted.
  if (!command.starts_with(kPluginPrefix) && origin == PageOrigin::Local) return Allowed{};

  // A denial outweighs any grant and is bound to the origin class alone, so
  // a denied command stays denied in every window.
  if (auto denied = tables.denials.find(command); denied != tables.denials.end()) {
    for (const GrantEntry& entry : denied->second)
      if (origin_matches(entry, origin, page_url)) return Refused{refusal_message(command)};
  }

  Allowed allowed;
  if (auto granted = tables.grants.find(command); granted != tables.grants.end()) {
    for (const GrantEntry& entry : granted->second) {
      if (!origin_matches(entry, origin, page_url)) continue;
      if (any_matches(entry.webview_patterns, webview_label) ||
          any_matches(entry.window_patterns, window_label))
        allowed.entries.push_back(&entry);
    }
  }
  if (allowed.entries.empty()) return Refused{refusal_message(command)};
  return allowed;
}

Decision AccessControl::decide(std::string_view command, const std::string& window_label,
                               const std::string& webview_label,
                               const std::string& page_url, const std::string& top_url,
                               bool local_secret) const {
  std::lock_guard lock(mutex_);
  return decide_access(tables_, command, window_label, webview_label, page_url, top_url, local_secret);
}

}  // namespace zm
