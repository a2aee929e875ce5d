#pragma once

#include <string>

namespace zm {

// What went wrong in a web view, as the shell tells the user in place of the
// page. The engine's text and the address come from the network or from the
// page and may hold markup; the builder escapes both.
enum class PageTrouble {
  LoadFailed,       // the main frame could not be loaded
  Untrusted,        // the server's certificate was refused
  ProcessEnded,     // the web content process ended; the page is being reloaded
  ProcessEndedAgain // it ended again soon after: the user decides when to reload
};

struct ErrorPageText {
  PageTrouble trouble = PageTrouble::LoadFailed;
  std::string engine_message;  // the engine's own description of the failure
  std::string address;         // the address that failed or stopped
};

// A whole HTML document drawn for the dark window. Every kind but
// ProcessEnded has one button that loads the address again (when there is
// one); none offers a way past a refused certificate.
std::string error_page_html(const ErrorPageText& text);

// Words for the problems a certificate check reported, as GIO's certificate
// flags name them, for the page that refuses the connection.
std::string certificate_problems_text(unsigned gio_certificate_flags);

// Id of the button that reloads; the page focuses it so Return retries.
inline constexpr const char* kRetryButtonId = "zm-retry";

}  // namespace zm
