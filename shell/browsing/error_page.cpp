#include "shell/browsing/error_page.h"

#include <gio/gio.h>

#include "base/i18n.h"

namespace zm {
namespace {

std::string escaped(const std::string& text) {
  // The engine's messages are UTF-8, but an address can carry anything the
  // page put in it: invalid sequences are replaced before escaping.
  g_autofree gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  g_autofree gchar* markup = g_markup_escape_text(valid, -1);
  return markup;
}

struct Wording {
  const char* title;
  const char* heading;
  const char* explanation;
  const char* button;  // nullptr: no retry button
};

const char* cause_explanation(LoadCause cause) {
  switch (cause) {
    case LoadCause::Refused:
      return _("The server refused the connection. It may be down or restarting; try again in a moment.");
    case LoadCause::NameNotResolved:
      return _("The server's name could not be found. Check the network connection and the address, then try "
               "again.");
    case LoadCause::TimedOut:
      return _("The server took too long to answer. Check the network connection, then try again.");
    case LoadCause::Tls:
      return _("A secure connection to the server could not be set up. Try again later.");
    case LoadCause::Offline:
      return _("This computer is not connected to a network. Connect it; the page loads by itself once it can.");
    case LoadCause::CertificateRequired:
      return _("The site asks for a certificate that identifies you, and none was given. Try again to choose one; "
               "if you have none, ask whoever runs the site for one.");
    case LoadCause::CertificateNotAccepted:
      return _("The secure connection failed after your certificate was given: the site may not accept it. Try "
               "again to choose another; if none works, ask whoever runs the site.");
    case LoadCause::ProxyUnreachable:  // worded with the proxy's name
    case LoadCause::Other:
      break;
  }
  return nullptr;
}

Wording wording_for(PageTrouble trouble) {
  switch (trouble) {
    case PageTrouble::Untrusted:
      return {_("Connection not trusted"), _("This site's identity could not be verified"),
              _("The server did not prove that it is the site at this address, so nothing was loaded "
                "from it. This cannot be bypassed; the site's owner has to fix its certificate."),
              nullptr};
    case PageTrouble::ProcessEndedAgain:
      return {_("Page stopped"), _("This page stopped again"),
              _("The process that shows web pages ended unexpectedly twice within a short time, so the "
                "page was not reloaded by itself."),
              _("Reload")};
    case PageTrouble::HttpError:
      return {_("Page not loaded"), _("The site sent an error instead of this page"),
              _("The server answered with an error and sent nothing to show. Try again later, or go on "
                "elsewhere."),
              _("Try Again")};
    case PageTrouble::LoadFailed:
      break;
  }
  return {_("Page not loaded"), _("This page could not be loaded"),
          _("Check the network connection, then try again."), _("Try Again")};
}

// Who can mend a refused certificate, from what the check found: a clock
// that is wrong makes every certificate look expired or not yet valid, so
// the date comes first; then an authority the computer lacks (an
// institution's own, which whoever looks after the computer installs); what
// is left is the site owner's to fix.
void word_untrusted(Wording& words, unsigned problems) {
  constexpr unsigned kDates = G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED;
  if (problems & kDates) {
    words.explanation = _("The site's certificate is not valid at this computer's date and time, so nothing was "
                          "loaded from it. Check that the computer's date and clock are right, then try again; if "
                          "they are, the site's owner has to renew its certificate.");
    words.button = _("Try Again");
  } else if (problems & G_TLS_CERTIFICATE_UNKNOWN_CA) {
    words.explanation = _("The site's certificate was issued by an authority this computer does not know, so "
                          "nothing was loaded from it. If your organisation uses its own certificate authority, ask "
                          "whoever looks after this computer to install it, then try again; otherwise the site's "
                          "owner has to fix its certificate.");
    words.button = _("Try Again");
  } else if (problems & G_TLS_CERTIFICATE_BAD_IDENTITY) {
    words.explanation = _("The site's certificate belongs to another site, so nothing was loaded from it. This "
                          "cannot be bypassed; the site's owner has to fix its certificate.");
  }
}

void append_button(std::string& html, const char* id, const char* label, const char* onclick,
                   const std::string& address, bool focus) {
  html.append("<button id=\"").append(id).append("\" type=\"button\"");
  if (focus) html.append(" autofocus");
  if (!address.empty()) html.append(" data-address=\"").append(escaped(address)).append("\"");
  html.append(" onclick=\"").append(onclick).append("\">").append(escaped(label)).append("</button>");
}

// Colours of the window: its 0E0F16 background and the dashboard's own text
// colours, so a failure looks like part of the program.
constexpr const char* kStyle =
    "html,body{margin:0;min-height:100%;background:#0e0f16;color:#e4e6f0;"
    "font:15px/1.5 \"Cantarell\",\"Inter\",\"DejaVu Sans\",sans-serif}"
    "main{max-width:640px;margin:0 auto;padding:96px 40px}"
    "h1{margin:0 0 14px;font-size:24px;font-weight:600}"
    "p{margin:0 0 10px}"
    ".detail{color:#f2c46d}"
    ".address{color:#8a8fa8;font-family:\"DejaVu Sans Mono\",monospace;font-size:13px;"
    "word-break:break-all}"
    ".actions{display:flex;flex-wrap:wrap;gap:10px;margin-top:18px}"
    "button{padding:8px 22px;font:inherit;color:#e4e6f0;background:#2c2f45;"
    "border:0;border-radius:8px;cursor:pointer}"
    "button#zm-retry{color:#0e0f16;background:#7aa2ff}"
    "button:focus{outline:2px solid #e4e6f0;outline-offset:2px}";

}  // namespace

std::string error_page_html(const ErrorPageText& text) {
  Wording words = wording_for(text.trouble);
  if (text.trouble == PageTrouble::LoadFailed)
    if (const char* because = cause_explanation(text.cause)) words.explanation = because;
  if (text.trouble == PageTrouble::Untrusted) word_untrusted(words, text.certificate_problems);
  if (text.trouble == PageTrouble::LoadFailed && text.cause == LoadCause::CertificateRequired)
    words.heading = _("This site needs a certificate");
  if (text.trouble == PageTrouble::LoadFailed && text.cause == LoadCause::CertificateNotAccepted)
    words.heading = _("The site did not accept your certificate");
  // The proxy's answer is not the site's: the user is told who answered, and
  // whom to ask.
  g_autofree gchar* proxy_explanation = nullptr;
  if (text.trouble == PageTrouble::LoadFailed && text.cause == LoadCause::ProxyUnreachable) {
    words.heading = _("Your network's proxy server could not be reached");
    // Translators: %s is the proxy server's host and port, such as proxy.example.org:3128.
    proxy_explanation = g_strdup_printf(_("This computer reaches the web through the proxy server %s, which did not "
                                          "answer. Check the network connection; if it keeps happening, ask whoever "
                                          "looks after your network."),
                                        text.proxy.c_str());
    words.explanation = proxy_explanation;
  }
  if (text.trouble == PageTrouble::HttpError && !text.proxy.empty()) {
    words.heading = _("Your network's proxy server did not let this page through");
    // Translators: %s is the proxy server's host and port, such as proxy.example.org:3128.
    proxy_explanation = g_strdup_printf(_("The proxy server %s answered in place of the site. Try again later; if it "
                                          "keeps happening, ask whoever looks after your network."),
                                        text.proxy.c_str());
    words.explanation = proxy_explanation;
  }
  std::string html;
  html.reserve(2048 + text.engine_message.size() + 2 * text.address.size() + text.home_address.size());
  // No color-scheme of its own: with one declared, the engine (2.50) paints
  // the page the user goes back to, if it has no background of its own, on
  // white instead of the window's colour. The page's colours are all set.
  // Translators: the language code of this translation, for the error pages' HTML.
  html.append("<!doctype html><html lang=\"").append(escaped(_("en")))
      .append("\"><head><meta charset=\"utf-8\"><title>")
      .append(escaped(words.title))
      .append("</title><style>")
      .append(kStyle)
      .append("</style></head><body><main><h1>")
      .append(escaped(words.heading))
      .append("</h1><p>")
      .append(escaped(words.explanation))
      .append("</p>");
  if (!text.engine_message.empty())
    html.append("<p class=\"detail\">").append(escaped(text.engine_message)).append("</p>");
  if (!text.address.empty())
    html.append("<p class=\"address\">").append(escaped(text.address)).append("</p>");
  // The engine reloads a page shown in place of a failed one from its own
  // copy, so retrying loads the address afresh. Addresses travel as escaped
  // attributes, never as script text.
  const bool retry = words.button && !text.address.empty();
  html.append("<div class=\"actions\">");
  if (retry) append_button(html, kRetryButtonId, words.button, "location.assign(this.dataset.address)", text.address, true);
  if (text.can_go_back) append_button(html, kBackButtonId, _("Go Back"), "history.back()", {}, !retry);
  // No button that only asks for the very address that failed: that is
  // Try Again's job where trying again can help, and nobody's where it
  // cannot.
  if (!text.home_address.empty() && text.home_address != text.address)
    append_button(html, kHomeButtonId, _("Go to the Workspace"), "location.assign(this.dataset.address)",
                  text.home_address, !retry && !text.can_go_back);
  html.append("</div></main></body></html>\n");
  return html;
}

bool is_http_error(unsigned status) { return status >= 400 && status <= 599; }

bool network_may_mend(const ErrorPageText& text) {
  if (text.trouble == PageTrouble::HttpError) return !text.proxy.empty();
  return text.trouble == PageTrouble::LoadFailed && text.cause != LoadCause::Tls &&
         text.cause != LoadCause::CertificateRequired && text.cause != LoadCause::CertificateNotAccepted;
}

std::string certificate_problems_text(unsigned flags) {
  struct Problem {
    unsigned flag;
    const char* words;
  };
  // Translators: each completes "The site's certificate was refused: …".
  static constexpr Problem kProblems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, N_("it is not signed by a known authority")},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, N_("it does not belong to this site")},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, N_("it is not valid yet")},
      {G_TLS_CERTIFICATE_EXPIRED, N_("it has expired")},
      {G_TLS_CERTIFICATE_REVOKED, N_("it has been revoked")},
      {G_TLS_CERTIFICATE_INSECURE, N_("it uses an insecure algorithm")},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, N_("it could not be checked")},
  };
  std::string problems;
  for (const Problem& problem : kProblems) {
    if (!(flags & problem.flag)) continue;
    // Translators: the separator between two problems of a certificate.
    if (!problems.empty()) problems.append(_("; "));
    problems.append(_(problem.words));
  }
  if (problems.empty()) return _("The site's certificate was refused.");
  // Translators: %s lists the problems, e.g. "it has expired; it does not belong to this site".
  g_autofree gchar* text = g_strdup_printf(_("The site's certificate was refused: %s."), problems.c_str());
  return text;
}

}  // namespace zm
