/*
 * Reduces addresses to a lower-case scheme or a normalised origin string, using GLib's URI parser,
 * so that callers can compare two origins by plain string equality.
 */
#include "shell/page/web_origin.h"

#include <glib.h>

#include <cstring>
#include <string_view>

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
  // g_uri_parse rejects relative addresses, so past this check the scheme is never null.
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
  // The port is -1 when the address gives none. Port 443 is dropped for https but kept for http,
  // so an origin compares equal with or without its default port.
  if (port > 0 && port != default_port) origin.append(":").append(std::to_string(port));
  return origin;
}

}  // namespace zm
