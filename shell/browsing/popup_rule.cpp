#include "shell/browsing/popup_rule.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

namespace zm {

std::optional<std::string> scheme_of(const std::string& url) {
  g_autofree gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return std::nullopt;
  g_autofree gchar* lower = g_ascii_strdown(scheme, -1);
  return std::string(lower);
}

std::optional<std::string> web_origin_of(const std::string& url) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) return std::nullopt;
  g_autofree gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  const std::string_view name(scheme);
  if (name != "http" && name != "https") return std::nullopt;
  const char* host = g_uri_get_host(uri);
  if (!host || !*host) return std::nullopt;
  g_autofree gchar* lower_host = g_ascii_strdown(host, -1);
  std::string origin = std::string(name) + "://";
  // GUri hands IPv6 literals back without their brackets.
  if (std::strchr(lower_host, ':')) origin.append("[").append(lower_host).append("]");
  else origin.append(lower_host);
  const int port = g_uri_get_port(uri);
  const int default_port = name == "https" ? 443 : 80;
  if (port > 0 && port != default_port) origin.append(":").append(std::to_string(port));
  return origin;
}

PopupVerdict decide_popup(const PopupRequest& request, const std::vector<std::string>& allowed_origins,
                          std::size_t max_open) {
  auto opener = web_origin_of(request.opener_url);
  if (!opener || std::ranges::find(allowed_origins, *opener) == allowed_origins.end())
    return PopupVerdict::RefusedOpener;
  if (request.link_click) return PopupVerdict::RefusedLink;
  if (!web_origin_of(request.target_url)) return PopupVerdict::RefusedAddress;
  if (request.open_now >= max_open) return PopupVerdict::RefusedLimit;
  return PopupVerdict::Open;
}

bool popup_may_navigate(const std::string& url) {
  auto scheme = scheme_of(url);
  if (!scheme) return false;
  if (*scheme == "http" || *scheme == "https") return web_origin_of(url).has_value();
  return *scheme == "about" || *scheme == "data" || *scheme == "blob";
}

}  // namespace zm
