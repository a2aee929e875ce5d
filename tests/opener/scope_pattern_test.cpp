/*
 * Tables of cases for the two matchers behind the opener's scopes: wildcard_matches for plain text
 * and path_pattern_matches for file paths. Each row becomes a test of its own, named after its
 * first field. Path rows are run twice, with and without the literal leading dot rule, so one row
 * shows both what the rule forbids and what the bare wildcard would accept.
 */
#include "integration/opener/scope_pattern.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zm {
namespace {

// name doubles as the suffix of the generated test name, so it has to be unique in its table and
// made of letters, digits and underscores.
struct WildcardCase {
  const char* name;
  std::string pattern;
  std::string text;
  bool matches;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const WildcardCase& c, std::ostream* os) { *os << c.name; }

class Wildcard : public testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, Matches) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(wildcard_matches(c.pattern, c.text), c.matches);
}

// A star takes any run of characters, slashes and the empty run included. A question mark takes
// exactly one character: \xc3\xa9 is a single character of two UTF-8 bytes, and one ? covers both.
// That literal is split before the c because a hex escape would otherwise swallow it as another
// digit. The NUL case passes length 3 explicitly, since construction from a plain C string would
// stop after the a. Invalid UTF-8 and NUL fail even against a star.
INSTANTIATE_TEST_SUITE_P(
    Cases, Wildcard,
    testing::Values(WildcardCase{"literal_equal", "tel:123", "tel:123", true},
                    WildcardCase{"literal_longer_text", "tel:123", "tel:1234", false},
                    WildcardCase{"literal_shorter_text", "tel:123", "tel:12", false},
                    WildcardCase{"star_empty", "a*", "a", true},
                    WildcardCase{"star_crosses_slashes", "a*z", "a/b/c/z", true},
                    WildcardCase{"star_alone_matches_empty", "*", "", true},
                    WildcardCase{"several_stars", "https://*.test/*/x", "https://a.b.test/c/d/x", true},
                    WildcardCase{"question_one_byte", "a?c", "abc", true},
                    WildcardCase{"question_one_character_not_byte", "a?c", "a\xc3\xa9" "c", true},
                    WildcardCase{"question_not_zero", "a?c", "ac", false},
                    WildcardCase{"letters_case_sensitive", "ABC", "abc", false},
                    WildcardCase{"backslash_is_literal", "a\\*", "a*", false},
                    WildcardCase{"invalid_utf8_text", "*", "\xff", false},
                    WildcardCase{"nul_in_text", "a*", std::string("a\0b", 3), false}),
    [](const testing::TestParamInfo<WildcardCase>& info) { return std::string(info.param.name); });

// In every row strict implies relaxed: the leading dot rule may only take matches away, never add
// one.
struct PathPatternCase {
  const char* name;
  std::string pattern;
  std::string path;
  bool strict;  // with literal_leading_dot
  bool relaxed; // without
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PathPatternCase& c, std::ostream* os) { *os << c.name; }

class PathPattern : public testing::TestWithParam<PathPatternCase> {};

TEST_P(PathPattern, Matches) {
  const PathPatternCase& c = GetParam();
  // The same pattern and path go through both modes, so a difference between the two results can
  // come only from the option; the label says which mode failed.
  EXPECT_EQ(path_pattern_matches(c.pattern, c.path, {.literal_leading_dot = true}), c.strict) << "strict";
  EXPECT_EQ(path_pattern_matches(c.pattern, c.path, {.literal_leading_dot = false}), c.relaxed) << "relaxed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathPattern,
    testing::Values(
        PathPatternCase{"plain_file", "/home/u/*", "/home/u/notes.txt", true, true},
        PathPatternCase{"deep_file", "/home/u/*", "/home/u/a/b/c.txt", true, true},
        PathPatternCase{"hidden_file", "/home/u/*", "/home/u/.bashrc", false, true},
        PathPatternCase{"hidden_folder_deep", "/home/u/*", "/home/u/a/.ssh/id", false, true},
        PathPatternCase{"question_for_leading_dot", "/home/u/?bashrc", "/home/u/.bashrc", false, true},
        PathPatternCase{"literal_dot_then_star", "/home/u/.*", "/home/u/.bashrc", true, true},
        PathPatternCase{"star_then_literal_dot", "/home/u/*.txt", "/home/u/.txt", true, true},
        PathPatternCase{"literal_hidden_folder", "/home/u/.config/*", "/home/u/.config/app/x.json", true, true},
        PathPatternCase{"hidden_below_literal_one", "/home/u/.config/*", "/home/u/.config/.secret", false, true},
        PathPatternCase{"two_hidden_two_dots", "/a/.*/.c", "/a/.b/.c", true, true},
        PathPatternCase{"two_hidden_one_dot", "/a/*.c", "/a/.b/.c", false, true},
        PathPatternCase{"pattern_dot_choice_matters", "/a/*.b/.*", "/a/x.b/.c", true, true},
        PathPatternCase{"hidden_root_item", "/*", "/.hidden", false, true},
        PathPatternCase{"dots_inside_names", "/a/*", "/a/b.c/d.e", true, true},
        PathPatternCase{"whole_path", "/home/u/*", "/home/user/x", false, false},
        PathPatternCase{"case_sensitive", "/Home/*", "/home/x", false, false},
        PathPatternCase{"relative_pattern", "home/*", "/home/x", false, false},
        PathPatternCase{"invalid_utf8_path", "/*", "/\xff", false, false}),
    [](const testing::TestParamInfo<PathPatternCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm
