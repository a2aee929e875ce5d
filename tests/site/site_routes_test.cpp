/*
 * Pins down the request rules of the test site by passing raw strings to the parsers and comparing
 * the values, or the refusals, that come back; no server runs. Most parsers have one test for
 * accepted input and another for refused input, the latter looping over bad strings and printing
 * the one that slipped through. Successful results are checked with ASSERT_TRUE before value() is
 * read. The path rules are a parameterised suite, so every row shows up as a test of its own.
 */
#include "tests/site/site_routes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/site/builtin_pages.h"

namespace zm::site {
namespace {

struct CandidateCase {
  const char* name;
  // A string_view with an explicit length can carry a NUL: the raw_nul row passes 4 to keep the
  // 'b' behind it.
  std::string_view raw_path;
  // Compared in order, so the more specific file name must come first; an empty list means the
  // path is refused.
  std::vector<std::string> expected;
};

// Names the case in CTest's listing instead of dumping its bytes.
void PrintTo(const CandidateCase& c, std::ostream* os) { *os << c.name; }

class PageCandidates : public testing::TestWithParam<CandidateCase> {};

TEST_P(PageCandidates, MapsPathToFilesInsideThePagesDirectory) {
  EXPECT_EQ(page_candidates(GetParam().raw_path), GetParam().expected);
}

using Files = std::vector<std::string>;
// The lambda at the end turns each row's `name` into part of the test name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PageCandidates,
    testing::Values(
        CandidateCase{"bare_name_tries_html_second", "/dashboard", Files{"dashboard", "dashboard.html"}},
        CandidateCase{"html_name_is_taken_as_is", "/b.html", Files{"b.html"}},
        CandidateCase{"nested_path", "/a/b", Files{"a/b", "a/b.html"}},
        CandidateCase{"root_is_index", "/", Files{"index.html"}},
        CandidateCase{"escapes_are_decoded", "/caf%C3%A9", Files{"caf\xC3\xA9", "caf\xC3\xA9.html"}},
        CandidateCase{"parent_segment", "/../etc/passwd", Files{}},
        CandidateCase{"parent_segment_inside", "/a/../../b", Files{}},
        CandidateCase{"encoded_parent_segment", "/%2E%2E/secret", Files{}},
        CandidateCase{"current_segment", "/./a", Files{}},
        CandidateCase{"hidden_file", "/.env", Files{}},
        CandidateCase{"encoded_slash", "/a%2F..%2Fb", Files{}},
        CandidateCase{"encoded_nul", "/a%00.html", Files{}},
        CandidateCase{"raw_nul", std::string_view("/a\0b", 4), Files{}},
        CandidateCase{"backslash", "/a\\..\\b", Files{}},
        CandidateCase{"empty_segment", "/a//b", Files{}},
        CandidateCase{"trailing_slash", "/a/", Files{}},
        CandidateCase{"relative_path", "dashboard", Files{}},
        CandidateCase{"empty_path", "", Files{}},
        CandidateCase{"malformed_escape", "/a%zz", Files{}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The rows without a usable extension are the subtle ones: a dot in a directory name or at the
// start of a hidden file does not count, so both fall back to HTML, while an unlisted extension
// becomes a plain byte stream.
TEST(ContentType, FollowsTheExtensionCaseInsensitively) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a.html", "text/html; charset=utf-8"},  {"dir/report.JS", "text/javascript; charset=utf-8"},
      {"s.css", "text/css; charset=utf-8"},     {"d.json", "application/json"},
      {"i.svg", "image/svg+xml"},               {"i.png", "image/png"},
      {"dashboard", "text/html; charset=utf-8"}, {"dir.v2/page", "text/html; charset=utf-8"},
      {".hidden", "text/html; charset=utf-8"},  {"archive.tar", "application/octet-stream"},
  };
  for (const auto& [file, type] : cases) EXPECT_EQ(content_type_for(file), type) << file;
}

TEST(SlowQuery, ReadsDelayAndPage) {
  auto request = parse_slow_query("ms=1500&page=b");
  ASSERT_TRUE(request) << request.error().message;
  EXPECT_EQ(request.value().delay_ms, 1500u);
  EXPECT_EQ(request.value().page, "/b");

  // The page comes before the delay here and its slashes are escaped, which shows that order is
  // free and that an absolute path gets no second slash.
  auto absolute = parse_slow_query("page=%2Fnested%2Fc&ms=0");
  ASSERT_TRUE(absolute) << absolute.error().message;
  EXPECT_EQ(absolute.value().delay_ms, 0u);
  EXPECT_EQ(absolute.value().page, "/nested/c");

  // The largest delay allowed; one millisecond more is among the refused queries below.
  auto blank = parse_slow_query("ms=600000");
  ASSERT_TRUE(blank) << blank.error().message;
  EXPECT_EQ(blank.value().delay_ms, kMaxDelayMs);
  EXPECT_EQ(blank.value().page, "/blank");
}

TEST(SlowQuery, RefusesWhatItCannotHonour) {
  // "page=b" fails for lack of a delay, the twenty-digit number overflows unsigned, and "%zz" is
  // already rejected when the query is decoded.
  for (std::string_view query : {"", "page=b", "ms=", "ms=-1", "ms=12x", "ms=1.5", "ms=600001",
                                 "ms=99999999999999999999", "ms=%zz"}) {
    EXPECT_FALSE(parse_slow_query(query)) << query;
  }
}

TEST(StatusQuery, ReadsTheCodeAndRefusesOthers) {
  auto not_found = parse_status_query("code=404");
  ASSERT_TRUE(not_found) << not_found.error().message;
  EXPECT_EQ(not_found.value(), 404u);
  // 199 and 600 lie just outside the range. "other=404" is skipped as an unknown name and so ends
  // as a missing code.
  for (std::string_view query : {"", "code=", "code=199", "code=600", "code=4o4", "code=-404", "other=404"})
    EXPECT_FALSE(parse_status_query(query)) << query;
}

TEST(DelayRule, SplitsAtTheLastEquals) {
  auto rule = parse_delay_rule("/dashboard=30000");
  ASSERT_TRUE(rule) << rule.error().message;
  EXPECT_EQ(rule.value().path, "/dashboard");
  EXPECT_EQ(rule.value().delay_ms, 30000u);

  auto odd = parse_delay_rule("/a=b=5");
  ASSERT_TRUE(odd) << odd.error().message;
  EXPECT_EQ(odd.value().path, "/a=b");
  EXPECT_EQ(odd.value().delay_ms, 5u);

  // In turn: no '=' at all (twice), a path without its leading slash, an empty path, an empty
  // delay, a delay that is no number, and one above the 600000 ms limit.
  for (std::string_view bad : {"", "/dashboard", "dashboard=5", "=5", "/d=", "/d=x", "/d=700000"}) {
    EXPECT_FALSE(parse_delay_rule(bad)) << bad;
  }
}

TEST(SetCookie, KeepsTheCookieForADayOnTheWholeSite) {
  auto header = set_cookie_header("session=abc123");
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header.value(), "session=abc123; Max-Age=86400; Path=/");

  // The header carries the decoded slash, not the escape.
  auto decoded = set_cookie_header("zm_token=a%2Fb");
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded.value(), "zm_token=a/b; Max-Age=86400; Path=/");

  auto empty_value = set_cookie_header("flag=");
  ASSERT_TRUE(empty_value) << empty_value.error().message;
  EXPECT_EQ(empty_value.value(), "flag=; Max-Age=86400; Path=/");
}

TEST(SetCookie, RefusesPairsThatWouldCorruptTheHeader) {
  // The first two queries hold no pair and two pairs; the next three have a bad name. The rest
  // decode to a semicolon, comma, quote, backslash or line break in the value, and the line break
  // would start a header of its own.
  for (std::string_view query : {"", "a=1&b=2", "=v", "na%20me=v", "n(x)=v", "n=v%3B%20Domain%3Devil",
                                 "n=a%2Cb", "n=%22q%22", "n=a%5Cb", "n=%0D%0AX-Evil:1"}) {
    EXPECT_FALSE(set_cookie_header(query)) << query;
  }
}

TEST(ReportLine, WrapsTheBodyWithTheCookieItCameWith) {
  struct Case {
    const char* name;
    std::string_view body;
    std::optional<std::string> cookie;
    // An inner list that starts with a string key reads as an object member, while {1, 2} becomes
    // an array.
    nlohmann::json expected;
  };
  const Case cases[] = {
      {"json_object", R"({"event":"load","page":"/dashboard"})", "session=abc",
       {{"report", {{"event", "load"}, {"page", "/dashboard"}}}, {"cookie", "session=abc"}}},
      {"no_cookie", R"([1,2])", std::nullopt, {{"report", {1, 2}}, {"cookie", nullptr}}},
      {"not_json_kept_as_text", "hello {", "a=1; b=2", {{"report", "hello {"}, {"cookie", "a=1; b=2"}}},
      {"empty_body", "", std::nullopt, {{"report", ""}, {"cookie", nullptr}}},
  };
  for (const Case& c : cases) {
    std::string line = report_line(c.body, c.cookie);
    ASSERT_FALSE(line.empty()) << c.name;
    EXPECT_EQ(line.back(), '\n') << c.name;
    // The first line break must also be the last character, which rules out one inside the report.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << c.name << ": a report must stay on one line";
    // Comparing parsed values keeps the test independent of key order and spacing.
    EXPECT_EQ(nlohmann::json::parse(line), c.expected) << c.name;
  }
}

TEST(ReportLine, StaysOneParsableLineForHostileBodies) {
  // The body is not JSON, so it is stored as a string with its line break escaped. Each of the
  // bytes FF and FE, and the lone lead byte C3 in the cookie, is replaced by U+FFFD, which is EF
  // BF BD in UTF-8.
  std::string line = report_line("line one\nline two\xff\xfe", std::string("c=\xc3"));
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  auto parsed = nlohmann::json::parse(line);
  EXPECT_EQ(parsed["report"], "line one\nline two\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(parsed["cookie"], "c=\xEF\xBF\xBD");
}

TEST(BuiltinPages, ServeTheDashboardTheReportHelperAndABlankPage) {
  auto dashboard = builtin_page("/dashboard");
  ASSERT_TRUE(dashboard);
  EXPECT_EQ(dashboard->content_type, "text/html; charset=utf-8");
  EXPECT_NE(dashboard->body.find("'/report'"), std::string_view::npos) << "the dashboard must report its load";
  EXPECT_NE(dashboard->body.find("#0e0f16"), std::string_view::npos) << "the dashboard uses the dark colours";

  auto helper = builtin_page("/report.js");
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->content_type, "text/javascript; charset=utf-8");
  EXPECT_NE(helper->body.find("window.zmReport"), std::string_view::npos);

  ASSERT_TRUE(builtin_page("/blank"));
  // Built-in pages match by exact path: the ".html" and index fallbacks of page_candidates do not
  // apply to them.
  EXPECT_FALSE(builtin_page("/dashboard.html"));
  EXPECT_FALSE(builtin_page("/"));
}

}  // namespace
}  // namespace zm::site

namespace zm::site {
namespace {

// The table checks the header and the size. The last row matters most: "%2F" and "%00" must come
// out still escaped, since decoding them would change the name the client is offered.
TEST(DownloadQuery, PassesTheEncodedNameThrough) {
  const struct {
    const char* name;
    std::string_view query;
    std::string disposition;
    size_t bytes;
  } cases[] = {
      {"plain", "name=report.pdf", "attachment; filename*=UTF-8''report.pdf", 1024},
      {"with size", "name=a.bin&bytes=5", "attachment; filename*=UTF-8''a.bin", 5},
      {"size first", "bytes=0&name=a", "attachment; filename*=UTF-8''a", 0},
      {"in chunks", "name=a&bytes=10&chunks=5&ms=100", "attachment; filename*=UTF-8''a", 10},
      {"hostile escapes kept", "name=..%2F..%2F%00%01evil.txt", "attachment; filename*=UTF-8''..%2F..%2F%00%01evil.txt",
       1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parse_download_query(c.query);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got.value().content_disposition, c.disposition);
    EXPECT_EQ(got.value().bytes, c.bytes);
  }
  // The table has no columns for chunks and delay, so they are checked here, along with the
  // default of one chunk.
  auto chunked = parse_download_query("name=a&chunks=5&ms=100");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked.value().chunks, 5u);
  EXPECT_EQ(chunked.value().chunk_delay_ms, 100u);
  EXPECT_EQ(parse_download_query("name=a").value().chunks, 1u);
}

TEST(DownloadQuery, RefusesWhatWouldBreakTheHeader) {
  // The raw space, quote, semicolon and line break would end or split the header parameter, so
  // they must arrive escaped. The others lack a name, have a broken escape, use an unknown
  // parameter, or give a number that is malformed or out of range, such as 10001 chunks against a
  // limit of 10000.
  for (std::string_view query : {"", "bytes=3", "name=a b", "name=a\"b", "name=a%2", "name=a%zz", "name=a;b",
                                 "name=a\r\nX-Evil:1", "name=a&bytes=x", "name=a&bytes=99999999999", "name=a&other=1",
                                 "name=a&chunks=0", "name=a&chunks=10001", "name=a&ms=-1"}) {
    EXPECT_FALSE(parse_download_query(query)) << query;
  }
}

}  // namespace
}  // namespace zm::site
