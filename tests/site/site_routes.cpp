/*
 * Turns raw paths, query strings, a command-line option and posted bodies into plain values or an
 * Error. The slow, status and cookie parsers share query_pairs, which decodes the escapes, and
 * then check the decoded text; the download parser splits its query by hand, because the escapes
 * in the name must reach the header undecoded. parse_delay sets the same bounds for the slow query
 * and the command-line rule. Nothing is kept between calls, so the functions can be called in any
 * order.
 */
#include "tests/site/site_routes.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include <nlohmann/json.hpp>

namespace zm::site {
namespace {

// Memory that GLib allocated must go back through g_free, not delete.
struct GFreeDeleter {
  void operator()(char* p) const { g_free(p); }
};
// Dropping the last reference also frees the keys and values, which is why query_pairs copies them
// into std::string.
struct HashTableDeleter {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};

// The size test comes first, since the subtraction would wrap around for an `s` shorter than the
// suffix.
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Splits a query string into decoded pairs. GLib rejects malformed escapes,
// which is what a test endpoint should do with them too.
Result<std::vector<std::pair<std::string, std::string>>> query_pairs(std::string_view raw_query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (raw_query.empty()) return pairs;
  g_autoptr(GError) error = nullptr;
  std::unique_ptr<GHashTable, HashTableDeleter> table(
      g_uri_parse_params(raw_query.data(), static_cast<gssize>(raw_query.size()), "&",
                         G_URI_PARAMS_NONE, &error));
  if (!table) return Error{std::string("malformed query: ") + error->message};
  GHashTableIter iter;
  gpointer key = nullptr;
  gpointer value = nullptr;
  g_hash_table_iter_init(&iter, table.get());
  // The table holds a name only once, so `a=1&a=2` comes out as a single pair.
  while (g_hash_table_iter_next(&iter, &key, &value)) {
    pairs.emplace_back(static_cast<const char*>(key), static_cast<const char*>(value));
  }
  // Hash order is arbitrary; keep the result stable for callers and messages.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

Result<unsigned> parse_delay(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars takes no sign or leading space for an unsigned value, so "-1" fails at once. "12x"
  // and "1.5" parse a prefix and are caught by `ptr != end`; a number too large for unsigned sets
  // `ec`.
  if (text.empty() || ec != std::errc() || ptr != end) {
    return Error{"delay is not a number of milliseconds: '" + std::string(text) + "'"};
  }
  if (value > kMaxDelayMs) {
    return Error{"delay above " + std::to_string(kMaxDelayMs) + " ms: " + std::string(text)};
  }
  return value;
}

bool is_token_char(unsigned char c) {
  if (g_ascii_isalnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The gaps between the ranges are the double quote (0x22), comma (0x2C), semicolon (0x3B) and
// backslash (0x5C); space, control characters and DEL are outside too. Taking unsigned char puts
// non-ASCII bytes at 0x80 and above, so they are refused even where char is signed.
bool is_cookie_octet(unsigned char c) {
  return c == 0x21 || (c >= 0x23 && c <= 0x2B) || (c >= 0x2D && c <= 0x3A) ||
         (c >= 0x3C && c <= 0x5B) || (c >= 0x5D && c <= 0x7E);
}

std::string normalised_page(std::string_view page) {
  if (page.empty()) return "/blank";
  if (page.front() == '/') return std::string(page);
  return "/" + std::string(page);
}

}  // namespace

std::vector<std::string> page_candidates(std::string_view raw_path) {
  if (raw_path.empty() || raw_path.front() != '/') return {};
  // The decoded text is read as a C string below, so a raw NUL would cut "/a\0b" down to "/a".
  if (raw_path.find('\0') != std::string_view::npos) return {};
  // Unescaping with "/" as an illegal character refuses "%2F", and GLib
  // refuses "%00", so no decoded byte can smuggle in a segment or a file name
  // that the checks below did not see.
  std::unique_ptr<char, GFreeDeleter> decoded(
      g_uri_unescape_segment(raw_path.data(), raw_path.data() + raw_path.size(), "/"));
  if (!decoded) return {};
  std::string_view path(decoded.get());
  // Checked after decoding, so "%5C" is caught as well.
  if (path.find('\\') != std::string_view::npos) return {};

  std::string relative(path.substr(1));
  if (relative.empty()) return {"index.html"};
  std::string_view rest(relative);
  while (true) {
    auto slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    // The leading dot covers ".", ".." and hidden names in one test. For "a/" the last slash
    // leaves an empty rest, which the next round refuses as an empty segment.
    if (segment.empty() || segment.front() == '.') return {};
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (ends_with(relative, ".html")) return {relative};
  return {relative, relative + ".html"};
}

std::string_view content_type_for(std::string_view file_name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".txt", "text/plain; charset=utf-8"},
  };
  auto slash = file_name.rfind('/');
  // Only the last path component counts, so the dot in "dir.v2/page" is not taken for an
  // extension.
  std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  auto dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return kTypes[0].second;
  std::string_view extension = base.substr(dot);
  for (const auto& [known, type] : kTypes) {
    // Without the equal-length test ".htm" would match the first four characters of ".html".
    if (known.size() == extension.size() &&
        g_ascii_strncasecmp(known.data(), extension.data(), extension.size()) == 0) {
      return type;
    }
  }
  return "application/octet-stream";
}

Result<SlowRequest> parse_slow_query(std::string_view raw_query) {
  auto pairs = query_pairs(raw_query);
  if (!pairs) return pairs.error();
  SlowRequest request;
  request.page = "/blank";
  bool have_delay = false;
  for (const auto& [name, value] : pairs.value()) {
    if (name == "ms") {
      auto delay = parse_delay(value);
      if (!delay) return delay.error();
      request.delay_ms = delay.value();
      have_delay = true;
    } else if (name == "page") {
      request.page = normalised_page(value);
    }
  }
  // A flag is needed because ms=0 is a valid delay and equals the field's default.
  if (!have_delay) return Error{"missing ms=<milliseconds>"};
  return request;
}

Result<unsigned> parse_status_query(std::string_view raw_query) {
  auto pairs = query_pairs(raw_query);
  if (!pairs) return pairs.error();
  for (const auto& [name, value] : pairs.value()) {
    if (name != "code") continue;
    unsigned code = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), code);
    // "4o4" stops at the letter, so `ptr` falls short of the end and the code is refused rather
    // than read as 4.
    if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() || code < 200 || code > 599)
      return Error{"not an HTTP status from 200 to 599: '" + std::string(value) + "'"};
    return code;
  }
  return Error{"missing code=<status>"};
}

Result<DelayRule> parse_delay_rule(std::string_view option) {
  // The last '=' splits, so a path may contain one itself: "/a=b=5" means path "/a=b" and 5 ms.
  auto equals = option.rfind('=');
  if (equals == std::string_view::npos) return Error{"expected PATH=MS, got '" + std::string(option) + "'"};
  std::string_view path = option.substr(0, equals);
  if (path.empty() || path.front() != '/') {
    return Error{"the path of PATH=MS must start with '/': '" + std::string(option) + "'"};
  }
  auto delay = parse_delay(option.substr(equals + 1));
  if (!delay) return delay.error();
  return DelayRule{std::string(path), delay.value()};
}

Result<std::string> set_cookie_header(std::string_view raw_query) {
  auto pairs = query_pairs(raw_query);
  if (!pairs) return pairs.error();
  if (pairs.value().size() != 1) return Error{"expected exactly one name=value pair"};
  const auto& [name, value] = pairs.value().front();
  // all_of is true for an empty range, so an empty name needs its own test. An empty value passes
  // below, and "flag=" is a valid cookie.
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); })) {
    return Error{"cookie name is not an HTTP token: '" + name + "'"};
  }
  // The value is tested in its decoded form, because that is what goes into the header:
  // "v%3B%20Domain%3Devil" is "v; Domain=evil" by now and would add an attribute.
  if (!std::all_of(value.begin(), value.end(), [](char c) { return is_cookie_octet(c); })) {
    return Error{"cookie value has characters a cookie cannot carry: '" + value + "'"};
  }
  return name + "=" + value + "; Max-Age=" + std::to_string(kCookieMaxAgeSeconds) + "; Path=/";
}

std::string report_line(std::string_view body, const std::optional<std::string>& cookie) {
  // With exceptions switched off, invalid JSON gives a discarded value instead of a throw. An
  // empty body counts as invalid and is logged as "". The compact dump escapes line breaks inside
  // strings, so the final "\n" is the only one in the line.
  nlohmann::json report = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (report.is_discarded()) report = std::string(body);
  nlohmann::json line = {{"report", std::move(report)},
                         {"cookie", cookie ? nlohmann::json(*cookie) : nlohmann::json(nullptr)}};
  // Pages may post anything; bytes that are not UTF-8 are replaced rather than
  // allowed to abort the whole site in the middle of a test.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

namespace {

// RFC 8187 attr-char: what may stand unescaped in an extended parameter.
bool is_attr_char(char c) {
  // Narrower than is_token_char: '%' starts an escape and the apostrophe delimits the charset and
  // language in `UTF-8''`, so neither may stand for itself, and '*' is left out too.
  return g_ascii_isalnum(c) || std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

Result<DownloadRequest> parse_download_query(std::string_view raw_query) {
  DownloadRequest request;
  std::optional<std::string_view> name;
  while (!raw_query.empty()) {
    const size_t amp = raw_query.find('&');
    std::string_view pair = raw_query.substr(0, amp);
    // Consumes the pair and its '&', so the loop ends after the last one. A repeated parameter
    // overwrites the earlier value, and `name` stays valid because it views the caller's text, not
    // this shrinking view.
    raw_query = amp == std::string_view::npos ? std::string_view() : raw_query.substr(amp + 1);
    if (pair.starts_with("name=")) {
      name = pair.substr(5);
    } else if (pair.starts_with("bytes=")) {
      std::string_view text = pair.substr(6);
      size_t value = 0;
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value > kMaxDownloadBytes)
        return Error{"bytes must be a number up to " + std::to_string(kMaxDownloadBytes)};
      request.bytes = value;
    } else if (pair.starts_with("chunks=") || pair.starts_with("ms=")) {
      // Both counters share the parsing and differ in prefix length, limit and target. Zero is
      // refused for chunks only; ms=0 means no pause.
      const bool chunks = pair.starts_with("chunks=");
      std::string_view text = pair.substr(chunks ? 7 : 3);
      unsigned value = 0;
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      const unsigned limit = chunks ? kMaxDownloadChunks : kMaxDelayMs;
      if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value > limit ||
          (chunks && value == 0))
        return Error{std::string(chunks ? "chunks" : "ms") + " must be a number up to " + std::to_string(limit)};
      (chunks ? request.chunks : request.chunk_delay_ms) = value;
    } else {
      return Error{"unknown download parameter: '" + std::string(pair) + "'"};
    }
  }
  if (!name) return Error{"name is required"};
  for (size_t i = 0; i < name->size(); ++i) {
    const char c = (*name)[i];
    if (c == '%') {
      // Both digits must lie inside the name: in "a%2" the '%' is at 1 and 1 + 2 reaches the size
      // 3, so it is refused before reading past the end.
      if (i + 2 >= name->size() || !g_ascii_isxdigit((*name)[i + 1]) || !g_ascii_isxdigit((*name)[i + 2]))
        return Error{"malformed escape in name"};
      i += 2;
    } else if (!is_attr_char(c)) {
      return Error{std::string("name holds a character that must be escaped: '") + c + "'"};
    }
  }
  request.content_disposition = "attachment; filename*=UTF-8''" + std::string(*name);
  return request;
}

}  // namespace zm::site
