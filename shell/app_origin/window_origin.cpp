#include "shell/app_origin/window_origin.h"

#include <glib.h>

#include <array>
#include <optional>

namespace zm {

namespace {

constexpr std::string_view kOpaqueOrigin = "null";

struct TupleScheme {
  std::string_view scheme;
  int default_port;
};

constexpr std::array kTupleSchemes{
    TupleScheme{"http", 80}, TupleScheme{"https", 443}, TupleScheme{"ws", 80},
    TupleScheme{"wss", 443}, TupleScheme{"ftp", 21},
};

std::optional<TupleScheme> tuple_scheme(std::string_view scheme) {
  for (const TupleScheme& row : kTupleSchemes) {
    if (row.scheme == scheme) return row;
  }
  return std::nullopt;
}

// The caller owns the returned URI; nothing when the text is no URL.
GUri* parse(std::string_view url) {
  const std::string text(url);
  return g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
}

std::string tuple_origin(GUri* uri) {
  // GUri always reports the scheme in lower case.
  const auto known = tuple_scheme(g_uri_get_scheme(uri));
  const char* host = g_uri_get_host(uri);
  if (!known || host == nullptr || *host == '\0') return std::string(kOpaqueOrigin);

  // Host names compare without case in URLs; the origin is written in the
  // lower-case form the engine itself reports. An IPv6 literal gets back the
  // brackets that GUri strips.
  g_autofree char* lower_host = g_ascii_strdown(host, -1);
  const bool ipv6 = std::string_view(lower_host).find(':') != std::string_view::npos;
  std::string origin(known->scheme);
  origin += "://";
  if (ipv6) origin += '[';
  origin += lower_host;
  if (ipv6) origin += ']';

  const int port = g_uri_get_port(uri);
  if (port != -1 && port != known->default_port) {
    origin += ':';
    origin += std::to_string(port);
  }
  return origin;
}

}  // namespace

std::string window_origin_for(std::string_view url) {
  // A NUL cannot be part of a URL and would cut the C string short.
  if (url.find('\0') != std::string_view::npos) return std::string(kOpaqueOrigin);
  g_autoptr(GUri) uri = parse(url);
  if (!uri) return std::string(kOpaqueOrigin);

  if (std::string_view(g_uri_get_scheme(uri)) == "blob") {
    // A blob URL belongs to the page that made it: its path is that page's
    // URL. Only an http(s) page gives it a tuple origin.
    g_autoptr(GUri) inner = parse(g_uri_get_path(uri));
    if (!inner) return std::string(kOpaqueOrigin);
    const std::string_view inner_scheme = g_uri_get_scheme(inner);
    if (inner_scheme != "http" && inner_scheme != "https") return std::string(kOpaqueOrigin);
    return tuple_origin(inner);
  }
  return tuple_origin(uri);
}

}  // namespace zm
