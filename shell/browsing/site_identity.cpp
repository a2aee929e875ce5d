#include "shell/browsing/site_identity.h"

#include <glib.h>

#include <cstring>
#include <set>
#include <vector>

#include "shell/browsing/popup_rule.h"

namespace zm {
namespace {

// The scripts a label is written in, leaving out those every script shares
// (digits, hyphen, combining marks).
std::set<GUnicodeScript> scripts_of(const char* label, const char* end) {
  std::set<GUnicodeScript> scripts;
  for (const char* p = label; p < end; p = g_utf8_next_char(p)) {
    const GUnicodeScript script = g_unichar_get_script(g_utf8_get_char(p));
    if (script == G_UNICODE_SCRIPT_COMMON || script == G_UNICODE_SCRIPT_INHERITED) continue;
    scripts.insert(script);
  }
  return scripts;
}

// Mixes that writing systems use themselves: Japanese (Han, Hiragana,
// Katakana), Korean (Han, Hangul) and Chinese with Bopomofo, each with or
// without Latin. Anything else with more than one script is suspect.
bool accepted_mix(const std::set<GUnicodeScript>& scripts) {
  if (scripts.size() <= 1) return true;
  const std::vector<std::set<GUnicodeScript>> families = {
      {G_UNICODE_SCRIPT_LATIN, G_UNICODE_SCRIPT_HAN, G_UNICODE_SCRIPT_HIRAGANA, G_UNICODE_SCRIPT_KATAKANA},
      {G_UNICODE_SCRIPT_LATIN, G_UNICODE_SCRIPT_HAN, G_UNICODE_SCRIPT_HANGUL},
      {G_UNICODE_SCRIPT_LATIN, G_UNICODE_SCRIPT_HAN, G_UNICODE_SCRIPT_BOPOMOFO},
  };
  for (const auto& family : families) {
    bool inside = true;
    for (GUnicodeScript script : scripts) inside = inside && family.contains(script);
    if (inside) return true;
  }
  return false;
}

// Characters a title may not carry into the window's title: controls, and
// the formatting characters that reorder or hide text (bidirectional
// overrides and isolates, zero-width joiners and the like).
bool hidden_or_reordering(gunichar c) {
  const GUnicodeType type = g_unichar_type(c);
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || type == G_UNICODE_LINE_SEPARATOR ||
         type == G_UNICODE_PARAGRAPH_SEPARATOR;
}

constexpr glong kMaxTitleChars = 80;

}  // namespace

std::string display_host(const std::string& ascii_host) {
  if (!g_hostname_is_ascii_encoded(ascii_host.c_str())) return ascii_host;
  g_autofree gchar* unicode = g_hostname_to_unicode(ascii_host.c_str());
  if (!unicode || !g_utf8_validate(unicode, -1, nullptr)) return ascii_host;
  // Back to the same ASCII form, or the conversion is not to be trusted.
  g_autofree gchar* again = g_hostname_to_ascii(unicode);
  if (!again || g_ascii_strcasecmp(again, ascii_host.c_str()) != 0) return ascii_host;
  // The whole name, not label by label: a Cyrillic name under a Latin
  // top-level domain ("аррӏе.com") imitates a Latin one just as well.
  if (!accepted_mix(scripts_of(unicode, unicode + std::strlen(unicode)))) return ascii_host;
  return unicode;
}

std::optional<SiteIdentity> site_identity(const std::string& committed_url, bool tls_valid) {
  auto origin = web_origin_of(committed_url);
  if (!origin) return std::nullopt;
  SiteIdentity identity;
  identity.origin = *origin;
  const bool https = origin->starts_with("https://");
  std::string authority = origin->substr(origin->find("://") + 3);
  // Split off a port, minding the brackets of an IPv6 literal.
  std::string host = authority, port;
  if (auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  identity.shown = (host.starts_with("[") ? host : display_host(host)) + port;
  identity.security = https && tls_valid ? SiteSecurity::Secure : SiteSecurity::NotSecure;
  return identity;
}

bool outside_workspace(const std::string& committed_url, const std::string& workspace_origin) {
  auto origin = web_origin_of(committed_url);
  return origin && *origin != workspace_origin;
}

std::string foreign_window_title(const std::string& page_title, const std::string& shown_site) {
  std::string clean;
  glong kept = 0;
  bool space = false;
  const char* text = page_title.c_str();
  const char* end = nullptr;
  g_autofree gchar* valid = nullptr;
  if (!g_utf8_validate(text, -1, &end)) {
    valid = g_utf8_make_valid(text, -1);
    text = valid;
  }
  bool cut = false;
  for (const char* p = text; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (kept >= kMaxTitleChars) {
      cut = true;
      break;
    }
    if (hidden_or_reordering(c)) continue;
    if (g_unichar_isspace(c)) {
      space = !clean.empty();
      continue;
    }
    if (space) clean += ' ', ++kept;
    space = false;
    char bytes[6];
    clean.append(bytes, g_unichar_to_utf8(c, bytes));
    ++kept;
  }
  if (clean.empty()) return shown_site;
  if (cut) clean += "…";
  return shown_site + " — " + clean;
}

bool wants_light_canvas(bool other_site, unsigned http_status, bool shells_own_page) {
  if (shells_own_page) return false;
  return other_site || (http_status >= 400 && http_status <= 599);
}

}  // namespace zm
