#include "shell/browsing/navigation_rule.h"

#include <glib.h>

#include <optional>
#include <string_view>

#include "shell/browsing/popup_rule.h"

namespace zm {
namespace {

std::string scheme_of(const std::string& url) {
  g_autofree gchar* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return {};
  g_autofree gchar* lower = g_ascii_strdown(scheme, -1);
  return lower;
}

// The origin of any address with a host, the local app origin included, so
// that pages of it are compared like web pages.
std::optional<std::string> origin_of(const std::string& url) {
  if (auto web = web_origin_of(url)) return web;
  g_autoptr(GUri) uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri || !g_uri_get_host(uri) || !*g_uri_get_host(uri)) return std::nullopt;
  g_autofree gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  g_autofree gchar* host = g_ascii_strdown(g_uri_get_host(uri), -1);
  std::string origin = std::string(scheme) + "://" + host;
  if (g_uri_get_port(uri) > 0) origin += ":" + std::to_string(g_uri_get_port(uri));
  return origin;
}

}  // namespace

SchemeClass classify_scheme(const std::string& url) {
  const std::string scheme = scheme_of(url);
  if (scheme == "http" || scheme == "https") return SchemeClass::Web;
  if (scheme == "about" || scheme == "data" || scheme == "blob" || scheme == "javascript")
    return SchemeClass::Engine;
  // Anything that does not parse as an address with a scheme is left to the
  // engine's rules too, as is the program's own origin.
  if (scheme.empty() || scheme == "file" || scheme == "app") return SchemeClass::Local;
  return SchemeClass::External;
}

TopNavigationVerdict decide_top_navigation(const TopNavigation& navigation) {
  if (navigation.redirect || navigation.history) return TopNavigationVerdict::Allow;
  // Only web pages can pass for another site; the engine's documents, files
  // and the local app origin keep the rules they have.
  if (classify_scheme(navigation.target_url) != SchemeClass::Web) return TopNavigationVerdict::Allow;
  // The program's own pages (the local app origin, which hands over to the
  // workspace by script) are not web pages anyone could take over.
  if (classify_scheme(navigation.committed_url) != SchemeClass::Web) return TopNavigationVerdict::Allow;
  const auto current = origin_of(navigation.committed_url);
  // Nothing committed yet (the first load, about:blank): there is no page
  // for anyone to take over.
  if (!current) return TopNavigationVerdict::Allow;
  if (origin_of(navigation.target_url) == current) return TopNavigationVerdict::Allow;
  if (navigation.user_gesture) return TopNavigationVerdict::Allow;
  if (!navigation.referrer.empty() && origin_of(navigation.referrer) == current) return TopNavigationVerdict::Allow;
  return TopNavigationVerdict::Refuse;
}

void UserActivation::note_input(Clock::time_point now) {
  last_input_ = now;
  usable_ = true;
}

bool UserActivation::active(Clock::time_point now) const {
  return usable_ && now >= last_input_ && now - last_input_ < kLifetime;
}

bool UserActivation::consume(Clock::time_point now) {
  if (!active(now)) return false;
  usable_ = false;
  return true;
}

bool may_print(PrintRequest request, bool dialog_open, UserActivation& activation,
               UserActivation::Clock::time_point now) {
  if (dialog_open) return false;
  if (request == PrintRequest::Keyboard) return true;
  return activation.consume(now);
}

}  // namespace zm
