#include "shell/browsing/error_page.h"

#include <gio/gio.h>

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
  const char* button;  // nullptr: no button
};

Wording wording_for(PageTrouble trouble) {
  switch (trouble) {
    case PageTrouble::Untrusted:
      return {"Connection not trusted", "The connection is not trusted",
              "The server did not prove that it is the site at this address, so nothing was loaded "
              "from it. This cannot be bypassed; try again once the site's certificate is in order.",
              "Retry"};
    case PageTrouble::ProcessEnded:
      return {"Page stopped", "This page stopped",
              "The process that shows web pages ended unexpectedly. The page is being reloaded.",
              nullptr};
    case PageTrouble::ProcessEndedAgain:
      return {"Page stopped", "This page stopped again",
              "The process that shows web pages ended unexpectedly twice within a short time, so the "
              "page was not reloaded by itself.",
              "Reload"};
    case PageTrouble::LoadFailed:
      break;
  }
  return {"Page not loaded", "This page could not be loaded",
          "Check the network connection, then try again.", "Retry"};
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
    "button{margin-top:18px;padding:8px 22px;font:inherit;color:#0e0f16;background:#7aa2ff;"
    "border:0;border-radius:8px;cursor:pointer}"
    "button:focus{outline:2px solid #e4e6f0;outline-offset:2px}";

}  // namespace

std::string error_page_html(const ErrorPageText& text) {
  const Wording words = wording_for(text.trouble);
  std::string html;
  html.reserve(2048 + text.engine_message.size() + text.address.size());
  html.append("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
              "<meta name=\"color-scheme\" content=\"dark\"><title>")
      .append(words.title)
      .append("</title><style>")
      .append(kStyle)
      .append("</style></head><body><main><h1>")
      .append(words.heading)
      .append("</h1><p>")
      .append(words.explanation)
      .append("</p>");
  if (!text.engine_message.empty())
    html.append("<p class=\"detail\">").append(escaped(text.engine_message)).append("</p>");
  if (!text.address.empty())
    html.append("<p class=\"address\">").append(escaped(text.address)).append("</p>");
  if (words.button && !text.address.empty()) {
    // The engine reloads a page shown in place of a failed one from its own
    // copy, so the button loads the address afresh. The address travels as
    // an escaped attribute, never as script text. Nothing else is offered.
    html.append("<button id=\"")
        .append(kRetryButtonId)
        .append("\" type=\"button\" autofocus data-address=\"")
        .append(escaped(text.address))
        .append("\" onclick=\"location.assign(this.dataset.address)\">")
        .append(words.button)
        .append("</button>");
  }
  html.append("</main></body></html>\n");
  return html;
}

std::string certificate_problems_text(unsigned flags) {
  struct Problem {
    unsigned flag;
    const char* words;
  };
  static constexpr Problem kProblems[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, "it is not signed by a known authority"},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, "it does not belong to this site"},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
      {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
      {G_TLS_CERTIFICATE_REVOKED, "it has been revoked"},
      {G_TLS_CERTIFICATE_INSECURE, "it uses an insecure algorithm"},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
  };
  std::string text;
  for (const Problem& problem : kProblems) {
    if (!(flags & problem.flag)) continue;
    text.append(text.empty() ? "The site's certificate was refused: " : "; ").append(problem.words);
  }
  return text.empty() ? "The site's certificate was refused." : text + ".";
}

}  // namespace zm
