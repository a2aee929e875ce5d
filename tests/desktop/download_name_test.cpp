/*
 * Covers the naming of downloaded files in three stages: cleaning a suggested name, numbering it,
 * and picking the first name that is not taken. Limits are counted in bytes while cuts must fall
 * between characters, so several rows use two-byte letters around the limit. Whether a name exists
 * is asked through a callback, so no files are needed. Besides the exact results, the sanitizing
 * and numbering loops check that each name fits its limit and is valid UTF-8.
 */
#include "shell/downloads/download_name.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zm {
namespace {

using namespace std::string_literals;

struct NameCase {
  const char* name;
  std::string suggested;
  std::string expected;
  // Rows that leave this out use the default; a small value lets a row show the cutting with a
  // short name.
  size_t max_bytes = kDefaultNameMax;
};

// The length is passed on, so the check covers the whole string and a NUL inside it counts as
// invalid instead of ending the text.
bool valid_utf8(const std::string& text) { return g_utf8_validate(text.data(), gssize(text.size()), nullptr); }

TEST(DownloadName, SanitizesSuggestions) {
  const std::string long_stem(300, 'a');
  // "é" is two bytes: a cut in the middle of one would leave invalid UTF-8.
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "é";
  // Separators and control characters become `_` before leading dots are removed: `../../.bashrc`
  // turns into `.._.._.bashrc` and then `_.._.bashrc`. For the accented row, 255 less 4 for `.txt`
  // leaves 251 bytes, so the two-byte letters stop at 250. Some literals are split after a hex
  // escape, because a following letter such as `b` would be read as another hex digit.
  const std::vector<NameCase> cases = {
      {"plain name kept", "report.pdf", "report.pdf"},
      {"unicode kept", "Résumé 2024.pdf", "Résumé 2024.pdf"},
      {"empty", "", "download"},
      {"only white space", "   ", "download"},
      {"only dots", "...", "download"},
      {"dot", ".", "download"},
      {"dot dot", "..", "download"},
      {"slash alone", "/", "_"},
      {"absolute path", "/etc/passwd", "_etc_passwd"},
      {"climbing path", "../../.bashrc", "_.._.bashrc"},
      {"backslash path", "..\\..\\evil.exe", "_.._evil.exe"},
      {"hidden file", ".profile", "profile"},
      {"dots and spaces before", " . .config", "config"},
      {"trailing space", "notes.txt  ", "notes.txt"},
      {"NUL inside", "a\0b.txt"s, "a_b.txt"},
      {"NUL first", "\0.txt"s, "_.txt"},
      {"newline and tab", "a\nb\tc.txt", "a_b_c.txt"},
      {"escape and DEL", "a\x1b[31m\x7f.txt", "a_[31m_.txt"},
      {"C1 control", "a\xc2\x85" "b.txt", "a_b.txt"},
      {"right-to-left override", "invoice\xe2\x80\xaetxt.exe", "invoice_txt.exe"},
      {"zero-width joiner", "a\xe2\x80\x8d" "b", "a_b"},
      {"invalid UTF-8 replaced", "a\xff" "b.txt", "a\xef\xbf\xbd" "b.txt"},
      {"too long, extension kept", long_stem + ".pdf", std::string(251, 'a') + ".pdf"},
      {"too long, no extension", long_stem, std::string(255, 'a')},
      {"multibyte cut on a boundary", accented + ".txt", accented.substr(0, 250) + ".txt"},
      {"small limit", "abcdefgh.txt", "abcd.txt", 8},
      {"long tail is no extension", "a." + std::string(40, 'x'), ("a." + std::string(40, 'x')).substr(0, 20), 20},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = sanitize_download_name(c.suggested, c.max_bytes);
    EXPECT_EQ(got, c.expected);
    EXPECT_LE(got.size(), c.max_bytes);
    EXPECT_TRUE(valid_utf8(got));
    // From here on these are rules for every row, whatever its expected text: no separators, no
    // NUL and no leading dot.
    EXPECT_EQ(got.find('/'), std::string::npos);
    EXPECT_EQ(got.find('\\'), std::string::npos);
    EXPECT_EQ(got.find('\0'), std::string::npos);
    EXPECT_NE(got.front(), '.');
  }
}

TEST(DownloadName, NumbersAlternatives) {
  std::string accented;
  for (int i = 0; i < 130; ++i) accented += "é";  // 260 bytes
  // The number goes before the extension, and the stem alone gives way to the limit. With 10
  // bytes, ` (1)` and `.txt` take 4 each, which leaves `ab`. Number 0 means the name unchanged,
  // `.tar.gz` counts as one extension, and text with a space after the dot is no extension.
  const struct {
    const char* name;
    std::string base;
    unsigned n;
    std::string expected;
    size_t max_bytes = kDefaultNameMax;
  } cases[] = {
      {"the name itself", "report.pdf", 0, "report.pdf"},
      {"first alternative", "report.pdf", 1, "report (1).pdf"},
      {"two digits", "report.pdf", 12, "report (12).pdf"},
      {"no extension", "README", 2, "README (2)"},
      {"compound archive extension", "data.tar.gz", 1, "data (1).tar.gz"},
      {"dotted stem", "v1.2.notes.txt", 1, "v1.2.notes (1).txt"},
      {"dot phrase is no extension", "Notes. Draft two", 1, "Notes. Draft two (1)"},
      {"stem shortened to fit", std::string(255, 'a'), 3, std::string(251, 'a') + " (3)"},
      {"stem shortened on a character boundary", accented, 1, accented.substr(0, 250) + " (1)", 255},
      {"shortened with extension", "abcdefgh.txt", 1, "ab (1).txt", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = numbered_name(c.base, c.n, c.max_bytes);
    EXPECT_EQ(got, c.expected);
    EXPECT_LE(got.size(), c.max_bytes);
    EXPECT_TRUE(valid_utf8(got));
  }
}

// The lowest free number wins: with `a.pdf` and `a (2).pdf` taken, the answer is `a (1).pdf`, not
// a number after the highest.
TEST(DownloadName, FirstFreeName) {
  const struct {
    const char* name;
    std::string base;
    std::set<std::string> existing;
    std::string expected;
  } cases[] = {
      {"free name", "a.pdf", {}, "a.pdf"},
      {"existing file", "a.pdf", {"a.pdf"}, "a (1).pdf"},
      {"existing first alternative", "a.pdf", {"a.pdf", "a (1).pdf"}, "a (2).pdf"},
      {"gap is filled", "a.pdf", {"a.pdf", "a (2).pdf"}, "a (1).pdf"},
      {"other names do not matter", "a.pdf", {"b.pdf", "a.txt"}, "a.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The callback returns true for a name that is taken.
    auto got = first_free_name(c.base, [&](const std::string& name) { return c.existing.contains(name); });
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_EQ(got.value(), c.expected);
  }
}

TEST(DownloadName, GivesUpWhenEveryAlternativeIsTaken) {
  // Counts the calls, which shows where the search stops as well as that it fails.
  unsigned asked = 0;
  auto got = first_free_name("a.pdf", [&](const std::string&) {
    ++asked;
    return true;
  });
  ASSERT_FALSE(got);
  // The extra one is the plain name, which is asked about before the numbered alternatives.
  EXPECT_EQ(asked, kMaxNameAlternatives + 1);
  EXPECT_NE(got.error().message.find("a.pdf"), std::string::npos);
}

}  // namespace
}  // namespace zm
