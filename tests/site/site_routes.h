#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Request rules of the local workspace test site. Nothing here touches the
// network or the file system: the server glue asks these functions what a
// request means and does the I/O itself, so every rule is unit-tested.
namespace zm::site {

// The file names, relative to the pages directory, that may answer a request
// for `raw_path` (still percent-encoded, as it came off the wire), most
// specific first: "/a/b" may be answered by "a/b" or "a/b.html". The path
// comes from whoever connects to the site, so anything that could leave the
// pages directory (dot segments, hidden names, encoded slashes, backslashes,
// NULs, empty segments) yields no candidate at all.
std::vector<std::string> page_candidates(std::string_view raw_path);

// The Content-Type to send for a file, chosen by its extension; pages without
// one are HTML, since that is what test fixtures nearly always are.
std::string_view content_type_for(std::string_view file_name);

// `/slow?ms=N&page=P`: answer with page P (default: the built-in blank page)
// after N milliseconds.
struct SlowRequest {
  unsigned delay_ms = 0;
  std::string page;  // absolute path, "/blank" when the query named none
};
inline constexpr unsigned kMaxDelayMs = 600000;
Result<SlowRequest> parse_slow_query(std::string_view raw_query);

// `/status?code=N`: an empty answer with HTTP status N (200-599).
Result<unsigned> parse_status_query(std::string_view raw_query);

// `--slow PATH=MS` on the command line: every request for PATH is held back
// MS milliseconds before it is answered.
struct DelayRule {
  std::string path;
  unsigned delay_ms = 0;
};
Result<DelayRule> parse_delay_rule(std::string_view option);

// `/set-cookie?name=value`: the Set-Cookie header value that makes the
// browser keep name=value for a day on the whole site. The query must hold
// exactly one pair whose name is an HTTP token and whose value is made of
// cookie octets; anything else is refused rather than sent half-formed.
inline constexpr int kCookieMaxAgeSeconds = 86400;
Result<std::string> set_cookie_header(std::string_view raw_query);

// `/download?name=ENCODED[&bytes=N][&chunks=C&ms=M]`: a file download of N
// bytes (default 1024), sent in C chunks M milliseconds apart (default: all
// at once), whose suggested name is ENCODED, a percent-encoded UTF-8 name that is
// passed to the client as it stands in `filename*`, so a test can suggest any
// bytes at all (%2F, %00, control characters). ENCODED must hold only the
// characters `filename*` allows and well-formed escapes.
inline constexpr size_t kMaxDownloadBytes = 64u << 20;
struct DownloadRequest {
  std::string content_disposition;
  size_t bytes = 1024;
  unsigned chunks = 1;
  unsigned chunk_delay_ms = 0;
};
inline constexpr unsigned kMaxDownloadChunks = 10000;
Result<DownloadRequest> parse_download_query(std::string_view raw_query);

// One line of the report log (terminated by "\n"): the posted body under
// "report" (parsed when it is JSON, kept as a string when it is not) and the
// Cookie header the request carried under "cookie" (null when none).
std::string report_line(std::string_view body, const std::optional<std::string>& cookie);

}  // namespace zm::site
