#pragma once

#include <string>

namespace zm {

// What went wrong in a web view, as the shell tells the user in place of the
// page. The engine's text and the address come from the network or from the
// page and may hold markup; the builder escapes both.
enum class PageTrouble {
  LoadFailed,       // the main frame could not be loaded
  Untrusted,        // the server's certificate was refused
  ProcessEndedAgain, // the web content process ended twice soon: the user decides when to reload
  HttpError          // an error status with nothing the engine can show (an empty body, a proxy's refusal)
};

// Whether an HTTP status is an error the server answered with (4xx, 5xx).
bool is_http_error(unsigned status);

// Why a load failed, for the common causes the page explains in the user's
// language; the engine's own text (English) stays beside it as the detail.
// ProxyUnreachable: the connection failed while a proxy server (`proxy`)
// stood between this computer and the site, so it was the proxy that could
// not be reached. CertificateRequired: the site asks for a certificate that
// identifies the user, and none was given; CertificateNotAccepted: the
// secure connection failed after the user's certificate was given.
enum class LoadCause {
  Other,
  Refused,
  NameNotResolved,
  TimedOut,
  Tls,
  Offline,
  ProxyUnreachable,
  CertificateRequired,
  CertificateNotAccepted
};

struct ErrorPageText {
  PageTrouble trouble = PageTrouble::LoadFailed;
  std::string engine_message;  // the engine's own description of the failure
  std::string address;         // the address that failed or stopped
  bool can_go_back = false;    // the window has a page to go back to
  std::string home_address;    // the program's home page ("Go to the Workspace"); empty: none
  LoadCause cause = LoadCause::Other;  // for LoadFailed
  // For HttpError and ProxyUnreachable: the proxy server ("host:port") the
  // address was asked through, which answered in the site's place or could
  // not be reached; empty: no proxy.
  std::string proxy;
  // For Untrusted: what the certificate check found, as GIO's certificate
  // flags; the page says who can mend it (the computer's clock, whoever
  // looks after it, or the site's owner).
  unsigned certificate_problems = 0;
};

// A whole HTML document drawn for the dark window, with a way on: "Go Back"
// when there is history, "Go to the Workspace" when there is a home page
// (unless it is the very address that failed), and one button that loads
// the address again where that can succeed. None offers a way past a refused
// certificate; a refused certificate offers a retry only where the user's
// side can mend it (the computer's clock, a missing authority), and the page
// explains that the site's identity could not be verified.
std::string error_page_html(const ErrorPageText& text);

// Whether the failure an error page tells of may mend when the network comes
// back (a refused or timed-out connection, an unknown name, a proxy's
// refusal): the shell then tries again by itself. A refused certificate or a
// page that stopped is no network's doing.
bool network_may_mend(const ErrorPageText& text);

// Words for the problems a certificate check reported, as GIO's certificate
// flags name them, for the page that refuses the connection.
std::string certificate_problems_text(unsigned gio_certificate_flags);

// Ids of the buttons. The page focuses the retry button where there is one,
// so Return retries, else the first way on.
inline constexpr const char* kRetryButtonId = "zm-retry";
inline constexpr const char* kBackButtonId = "zm-back";
inline constexpr const char* kHomeButtonId = "zm-home";

}  // namespace zm
