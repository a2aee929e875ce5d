/*
 * Checks which URLs and paths an opener scope admits, and the exact text a refused page gets.
 * Tables of cases run through decide_open_url and decide_open_path, each case giving a scope, a
 * target, an optional program and the expected outcome. admitted and refusal_of reduce the
 * returned ScopeDecision to a plain value, while url_refusal and path_refusal build the expected
 * message. Path cases also set the base directory and the rule for leading dots, because an
 * admitted path comes back in absolute form and not as it was sent. DefaultUrls repeats the URL
 * check with entries taken from the permission catalog.
 */
#include "integration/opener/open_scope.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "config/permission_catalog.h"

namespace zm {
namespace {

using Entries = std::vector<Json>;
using With = std::optional<std::string>;

// Leaves "app" out altogether, which the cases keep apart from an "app" that is present but null.
Json url(const std::string& pattern) { return {{"url", pattern}}; }
// Takes app as Json rather than as a string, so that a case can pass true, false, null, a number
// or a program name and cover each kind of value.
Json url(const std::string& pattern, Json app) { return {{"url", pattern}, {"app", std::move(app)}}; }
Json path(const std::string& pattern) { return {{"path", pattern}}; }
Json path(const std::string& pattern, Json app) { return {{"path", pattern}, {"app", std::move(app)}}; }

// The refusal texts as the page must see them, spelled out independently of
// the code under test.
std::string url_refusal(const std::string& target, const With& with) {
  // The test is whether with holds a value, not whether the text is empty. An empty program name
  // therefore still adds " with " and leaves a trailing space, while nullopt adds nothing.
  return "Not allowed to open url " + target + (with ? " with " + *with : "");
}
std::string path_refusal(const std::string& target, const With& with) {
  return "Not allowed to open path " + target + (with ? " with " + *with : "");
}

// Gives the target the decision would open, or nullopt for a refusal. Comparing the result with a
// string fails for nullopt, so one EXPECT_EQ checks both that the call was admitted and what it
// opens.
std::optional<std::string> admitted(const ScopeDecision& decision) {
  if (auto* allowed = std::get_if<ScopeAllowed>(&decision)) return allowed->target;
  return std::nullopt;
}

// The "(allowed)" placeholder can never equal a refusal text, which starts with "Not allowed". A
// case that expects a refusal but is admitted thus fails with a readable message.
std::string refusal_of(const ScopeDecision& decision) {
  if (auto* refused = std::get_if<ScopeRefused>(&decision)) return refused->message;
  return "(allowed)";
}

struct UrlCase {
  const char* name;
  // Lists a case does not name stay empty. Designated initializers must follow the declaration
  // order, so the grant's allow and deny come before global_allow and global_deny.
  CommandScope scope;
  std::string url;
  // nullopt means the page asked for no program. An empty string is a program request of its own,
  // as empty_with_is_a_program shows.
  With with;
  bool allowed;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class OpenUrlScope : public testing::TestWithParam<UrlCase> {};

TEST_P(OpenUrlScope, Decides) {
  const UrlCase& c = GetParam();
  const ScopeDecision decision = decide_open_url(c.scope, c.url, c.with);
  if (c.allowed) {
    // An admitted URL has to come back exactly as it was sent. On failure the streamed text shows
    // the refusal that was given instead.
    EXPECT_EQ(admitted(decision), c.url) << refusal_of(decision);
  } else {
    // Compares the whole message, so a refusal with the wrong target or program fails as well.
    EXPECT_EQ(refusal_of(decision), url_refusal(c.url, c.with));
  }
}

// Carries no "app", so it admits https URLs only for calls that name no program. Cases that name
// one and expect success write their own entry.
const Entries kHttps = {url("https://*")};

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenUrlScope,
    testing::Values(
        // Where the entries come from.
        UrlCase{"no_entries", {}, "https://example.test/", {}, false},
        UrlCase{"grant_allow", {.allow = kHttps}, "https://example.test/", {}, true},
        UrlCase{"group_allow", {.global_allow = kHttps}, "https://example.test/", {}, true},
        UrlCase{"deny_only", {.deny = kHttps}, "https://example.test/", {}, false},

        // Pattern semantics: whole string, "*" crossing "/", exact letters.
        UrlCase{"star_crosses_slashes", {.allow = {url("https://example.test/*")}},
                "https://example.test/a/b/c?q=1#f", {}, true},
        UrlCase{"star_inside_crosses_slashes", {.allow = {url("https://*/report.pdf")}},
                "https://example.test/x/y/report.pdf", {}, true},
        UrlCase{"star_matches_nothing", {.allow = {url("https://example.test/*")}}, "https://example.test/", {},
                true},
        UrlCase{"pattern_must_cover_whole_url", {.allow = {url("https://example.test")}},
                "https://example.test/", {}, false},
        UrlCase{"prefix_of_pattern_is_not_enough", {.allow = {url("https://example.test/*")}},
                "https://example.test", {}, false},
        UrlCase{"scheme_case_matters", {.allow = kHttps}, "HTTPS://example.test/", {}, false},
        UrlCase{"host_case_matters", {.allow = {url("https://example.test/*")}}, "https://Example.test/", {},
                false},
        UrlCase{"question_mark_one_character", {.allow = {url("tel:+1??")}}, "tel:+123", {}, true},
        UrlCase{"question_mark_not_two", {.allow = {url("tel:+1??")}}, "tel:+1234", {}, false},
        UrlCase{"no_escape_for_star", {.allow = {url("https://a.test/\\*")}}, "https://a.test/*", {}, false},

        // Entries that do not count for open_url.
        UrlCase{"path_entry_ignored", {.allow = {path("*")}}, "https://example.test/", {}, false},
        UrlCase{"pattern_not_string_ignored", {.allow = {Json{{"url", 5}}}}, "https://example.test/", {}, false},
        UrlCase{"bare_string_ignored", {.allow = {Json("https://*")}}, "https://example.test/", {}, false},
        UrlCase{"null_target_byte_never_matches", {.allow = kHttps}, std::string("https://a.test/\0x", 17), {},
                false},

        // Program rules.
        UrlCase{"app_absent_without_with", {.allow = kHttps}, "https://a.test/", {}, true},
        UrlCase{"app_absent_with_with", {.allow = kHttps}, "https://a.test/", "firefox", false},
        UrlCase{"app_null_like_absent", {.allow = {url("https://*", nullptr)}}, "https://a.test/", {}, true},
        UrlCase{"app_null_with_with", {.allow = {url("https://*", nullptr)}}, "https://a.test/", "firefox",
                false},
        UrlCase{"app_true_without_with", {.allow = {url("https://*", true)}}, "https://a.test/", {}, true},
        UrlCase{"app_true_with_with", {.allow = {url("https://*", true)}}, "https://a.test/", "firefox", true},
        UrlCase{"app_false_without_with", {.allow = {url("https://*", false)}}, "https://a.test/", {}, false},
        UrlCase{"app_false_with_with", {.allow = {url("https://*", false)}}, "https://a.test/", "firefox", false},
        UrlCase{"app_string_same", {.allow = {url("https://*", "firefox")}}, "https://a.test/", "firefox", true},
        UrlCase{"app_string_other_case", {.allow = {url("https://*", "firefox")}}, "https://a.test/", "Firefox",
                false},
        UrlCase{"app_string_trailing_space", {.allow = {url("https://*", "firefox")}}, "https://a.test/",
                "firefox ", false},
        UrlCase{"app_string_not_a_pattern", {.allow = {url("https://*", "fire*")}}, "https://a.test/", "firefox",
                false},
        UrlCase{"app_string_without_with", {.allow = {url("https://*", "firefox")}}, "https://a.test/", {},
                false},
        UrlCase{"app_of_other_type_never", {.allow = {url("https://*", 1)}}, "https://a.test/", {}, false},
        UrlCase{"empty_with_is_a_program", {.allow = {url("https://*", "")}}, "https://a.test/", "", true},

        // Deny before allow, across the grant's and the group's lists.
        UrlCase{"grant_deny_beats_grant_allow",
                {.allow = kHttps, .deny = {url("https://evil.test/*")}}, "https://evil.test/x", {}, false},
        UrlCase{"grant_deny_spares_others",
                {.allow = kHttps, .deny = {url("https://evil.test/*")}}, "https://good.test/x", {}, true},
        UrlCase{"group_deny_beats_grant_allow",
                {.allow = kHttps, .global_deny = {url("https://evil.test/*")}}, "https://evil.test/x", {}, false},
        UrlCase{"grant_deny_beats_group_allow",
                {.deny = {url("https://evil.test/*")}, .global_allow = kHttps}, "https://evil.test/x", {}, false},
        UrlCase{"group_deny_beats_group_allow",
                {.global_allow = kHttps, .global_deny = {url("https://evil.test/*")}}, "https://evil.test/x", {},
                false},
        UrlCase{"deny_listed_after_allow_still_wins",
                {.allow = {url("https://evil.test/x"), url("https://*")}, .deny = {url("https://evil.test/*")}},
                "https://evil.test/x", {}, false},
        UrlCase{"deny_for_other_program_does_not_deny",
                {.allow = kHttps, .deny = {url("https://*", "firefox")}}, "https://a.test/", {}, true},
        UrlCase{"deny_for_this_program_denies",
                {.allow = {url("https://*", true)}, .deny = {url("https://*", "firefox")}}, "https://a.test/",
                "firefox", false},
        UrlCase{"deny_app_false_never_denies",
                {.allow = {url("https://*", true)}, .deny = {url("https://*", false)}}, "https://a.test/", "firefox",
                true},
        UrlCase{"deny_without_app_spares_with",
                {.allow = {url("https://*", true)}, .deny = {url("https://*")}}, "https://a.test/", "firefox", true},
        UrlCase{"deny_path_entry_does_not_deny_url", {.allow = kHttps, .deny = {path("*")}}, "https://a.test/",
                {}, true}),
    [](const testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// Writes the messages out as literals, so a mistake shared by url_refusal and the code under test
// would still show up. The empty scope admits nothing, which makes each call end in a refusal.
TEST(OpenScopeRefusal, ExactTexts) {
  EXPECT_EQ(refusal_of(decide_open_url({}, "https://x.test/", std::nullopt)),
            "Not allowed to open url https://x.test/");
  EXPECT_EQ(refusal_of(decide_open_url({}, "https://x.test/", "firefox")),
            "Not allowed to open url https://x.test/ with firefox");
  // The program is present but empty, so the text ends in "with" and a space. Trimming that space
  // would break the match.
  EXPECT_EQ(refusal_of(decide_open_url({}, "mailto:a@b.test", "")), "Not allowed to open url mailto:a@b.test with ");
  const PathScopeRules rules{.base_directory = "/home/u"};
  // The path is named as the page sent it, not in its absolute form.
  EXPECT_EQ(refusal_of(decide_open_path({}, "docs/a.txt", std::nullopt, rules)),
            "Not allowed to open path docs/a.txt");
  EXPECT_EQ(refusal_of(decide_open_path({}, "docs/a.txt", "gedit", rules)),
            "Not allowed to open path docs/a.txt with gedit");
}

// The four entries of the catalog's "allow-default-urls", as the group's
// scope would carry them once granted.
class DefaultUrls : public testing::Test {
 protected:
  // Looks the entries up by group and permission name, so renaming either in the catalog breaks
  // these tests. The entries go into global_allow alone, with the other lists empty, so the
  // outcome depends on nothing but the catalog.
  static CommandScope default_scope() {
    const PermissionCatalog catalog = make_permission_catalog();
    const Permission& urls = catalog.at("opener").permissions.at("allow-default-urls");
    return CommandScope{.global_allow = urls.scope_allow.value()};
  }
};

TEST_F(DefaultUrls, AdmitExactlyTheFourLowerCaseSchemes) {
  const CommandScope scope = default_scope();
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"mailto:someone@example.test", true},
      {"tel:+15550100", true},
      {"http://example.test/", true},
      {"https://example.test/a/b?c=d", true},
      {"https://", true},
      {"mailto:", true},
      {"HTTPS://example.test/", false},
      {"Http://example.test/", false},
      {"MAILTO:someone@example.test", false},
      {"Tel:+15550100", false},
      {"http:/example.test/", false},
      {"http:example.test", false},
      {"httpx://example.test/", false},
      {" https://example.test/", false},
      {"file:///etc/passwd", false},
      {"ftp://example.test/", false},
      {"javascript:alert(1)", false},
      {"data:text/html,hi", false},
      {"about:blank", false},
  };
  for (const auto& c : cases) {
    const ScopeDecision decision = decide_open_url(scope, c.url, std::nullopt);
    // Looks only at whether the URL is admitted; the refusal text is covered by other tests. The
    // URL is streamed because all cases share one test name.
    EXPECT_EQ(admitted(decision).has_value(), c.allowed) << c.url;
  }
}

// Each target has one of the schemes admitted above when no program is named, so it is the program
// that causes the refusal here.
TEST_F(DefaultUrls, NeverAdmitAProgram) {
  const CommandScope scope = default_scope();
  for (const char* target : {"mailto:a@b.test", "tel:1", "http://a.test/", "https://a.test/"})
    EXPECT_EQ(refusal_of(decide_open_url(scope, target, "firefox")), url_refusal(target, "firefox")) << target;
}

struct PathCase {
  const char* name;
  CommandScope scope;
  std::string path;
  With with;
  bool literal_leading_dot;
  std::optional<std::string> opens;  // the absolute path opened, or refused
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class OpenPathScope : public testing::TestWithParam<PathCase> {};

// Fixes the base directory at /home/u, so relative cases give the same result wherever the test is
// run.
TEST_P(OpenPathScope, Decides) {
  const PathCase& c = GetParam();
  const PathScopeRules rules{.base_directory = "/home/u",
                             .patterns = {.literal_leading_dot = c.literal_leading_dot}};
  const ScopeDecision decision = decide_open_path(c.scope, c.path, c.with, rules);
  if (c.opens) {
    // Compares with the expected absolute path and not with c.path, which may be relative. For
    // docs/x/../a.txt the decision has to carry /home/u/docs/a.txt.
    EXPECT_EQ(admitted(decision), c.opens) << refusal_of(decision);
  } else {
    // A refusal repeats the path as sent, so c.path is right here even when it is relative or
    // contains "..".
    EXPECT_EQ(refusal_of(decision), path_refusal(c.path, c.with));
  }
}

const Entries kDocs = {path("/home/u/docs/*")};

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenPathScope,
    testing::Values(
        PathCase{"no_entries", {}, "/home/u/docs/a.txt", {}, true, std::nullopt},
        PathCase{"absolute_allowed", {.allow = kDocs}, "/home/u/docs/a.txt", {}, true, "/home/u/docs/a.txt"},
        PathCase{"group_allow", {.global_allow = kDocs}, "/home/u/docs/a.txt", {}, true, "/home/u/docs/a.txt"},
        PathCase{"relative_made_absolute", {.allow = kDocs}, "docs/a.txt", {}, true, "/home/u/docs/a.txt"},
        PathCase{"dot_dot_resolved_inside", {.allow = kDocs}, "docs/x/../a.txt", {}, true, "/home/u/docs/a.txt"},
        PathCase{"dot_dot_cannot_escape", {.allow = kDocs}, "/home/u/docs/../../v/secret", {}, true, std::nullopt},
        PathCase{"relative_dot_dot_cannot_escape", {.allow = kDocs}, "docs/../../v/secret", {}, true, std::nullopt},
        PathCase{"doubled_slashes_normalised", {.allow = kDocs}, "/home//u/docs//a.txt", {}, true,
                 "/home/u/docs/a.txt"},
        PathCase{"star_crosses_slashes", {.allow = kDocs}, "/home/u/docs/x/y/z.txt", {}, true,
                 "/home/u/docs/x/y/z.txt"},
        PathCase{"case_matters", {.allow = kDocs}, "/home/u/Docs/a.txt", {}, true, std::nullopt},
        PathCase{"relative_pattern_matches_nothing", {.allow = {path("docs/*")}}, "docs/a.txt", {}, true,
                 std::nullopt},
        PathCase{"dots_inside_names_are_free", {.allow = kDocs}, "/home/u/docs/a.b.c", {}, true,
                 "/home/u/docs/a.b.c"},
        PathCase{"hidden_item_needs_literal_dot", {.allow = kDocs}, "/home/u/docs/.git/config", {}, true,
                 std::nullopt},
        PathCase{"hidden_item_with_literal_dot", {.allow = {path("/home/u/docs/.git/*")}},
                 "/home/u/docs/.git/config", {}, true, "/home/u/docs/.git/config"},
        PathCase{"hidden_item_when_dots_are_free", {.allow = kDocs}, "/home/u/docs/.git/config", {}, false,
                 "/home/u/docs/.git/config"},
        PathCase{"url_entry_ignored", {.allow = {url("*")}}, "/home/u/docs/a.txt", {}, true, std::nullopt},
        PathCase{"nul_byte_refused", {.allow = {path("*")}}, std::string("/home/u/docs/a\0b", 16), {}, false,
                 std::nullopt},
        PathCase{"app_absent_with_with", {.allow = kDocs}, "/home/u/docs/a.txt", "gedit", true, std::nullopt},
        PathCase{"app_string_same", {.allow = {path("/home/u/docs/*", "gedit")}}, "/home/u/docs/a.txt", "gedit",
                 true, "/home/u/docs/a.txt"},
        PathCase{"app_string_other", {.allow = {path("/home/u/docs/*", "gedit")}}, "/home/u/docs/a.txt", "vim",
                 true, std::nullopt},
        PathCase{"app_true_with_with", {.allow = {path("/home/u/docs/*", true)}}, "/home/u/docs/a.txt", "vim",
                 true, "/home/u/docs/a.txt"},
        PathCase{"app_false", {.allow = {path("/home/u/docs/*", false)}}, "/home/u/docs/a.txt", {}, true,
                 std::nullopt},
        PathCase{"deny_beats_allow", {.allow = {path("/home/u/*")}, .deny = {path("/home/u/private/*")}},
                 "/home/u/private/key", {}, true, std::nullopt},
        PathCase{"deny_reached_through_dot_dot",
                 {.allow = {path("/home/u/*")}, .global_deny = {path("/home/u/private/*")}},
                 "docs/../private/key", {}, true, std::nullopt},
        PathCase{"deny_spares_others", {.allow = {path("/home/u/*")}, .deny = {path("/home/u/private/*")}},
                 "/home/u/public/a", {}, true, "/home/u/public/a"},
        PathCase{"group_allow_grant_deny", {.deny = {path("/home/u/private/*")}, .global_allow = {path("/*")}},
                 "/home/u/private/key", {}, true, std::nullopt}),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm
