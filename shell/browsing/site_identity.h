#pragma once

#include <optional>
#include <string>

namespace zm {

// What a window tells the user about the site its top-level page comes from.
// Everything here is worked out from the engine's committed address and its
// own view of the connection, never from anything the page says.
enum class SiteSecurity {
  Secure,     // https, and the engine reports a certificate without errors
  NotSecure,  // plain http, or https the engine found fault with
};

struct SiteIdentity {
  std::string origin;  // "scheme://host[:port]" in the engine's ASCII form, for comparisons
  std::string shown;   // host, and ":port" when not the scheme's default, in the form shown to people
  SiteSecurity security = SiteSecurity::NotSecure;
};

// The identity of the page at `committed_url` (http or https only; nothing
// for any other scheme). `tls_valid`: the engine holds a certificate for the
// page and reports no error with it.
std::optional<SiteIdentity> site_identity(const std::string& committed_url, bool tls_valid);

// How a host is shown. The engine keeps internationalised names in their
// ASCII (punycode) form; the Unicode form is shown only when the name does
// not mix writing systems in a way used to imitate another name (Latin with
// Cyrillic, Greek with Latin and the like, also across labels). Scripts that are written together (Han with
// Hiragana and Katakana, Han with Hangul, either with Latin) may mix. A name
// that does not convert cleanly is shown as it is.
std::string display_host(const std::string& ascii_host);

// Whether a window whose home is `workspace_origin` ("https://host[:port]")
// is showing a page of another site: any http(s) page of another origin.
// The local app origin, about: documents and the like belong to the program
// and never count.
bool outside_workspace(const std::string& committed_url, const std::string& workspace_origin);

// Whether a document in a window of the description is drawn on the
// engine's default light canvas instead of the window's own colour: a page
// of another site (a partner site, a captive portal) or the workspace's
// answer with an error status (the server's own body after a cancelled
// sign-in) paints no background of its own, and black text on the window's
// dark colour cannot be read. The workspace's ordinary pages, the local
// origin and the shell's own pages keep the window's colour, which they may
// rely on.
bool wants_light_canvas(bool other_site, unsigned http_status, bool shells_own_page);

// The title of a window showing another site's page: the site first, where no
// page can reach it, then the page's title with characters that could reorder
// or hide text removed and cut to a bounded length; the site alone when the
// page has no title. (With the site last, a page titled "Dashboard — <the
// workspace>" would read as the workspace's own.)
std::string foreign_window_title(const std::string& page_title, const std::string& shown_site);

}  // namespace zm
