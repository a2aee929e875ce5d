/*
 * Checks how a response's content type is chosen, first by its two sources and then by the rule
 * that joins them. looks_like_html examines the start of the body, media_type_for_path examines
 * the extension, and content_type_for lets an .svg path win outright, then a signature, then the
 * extension. The tables share no state and need no asset set, so each rule can fail on its own.
 */
#include "assets/asset_response.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace zm {
namespace {

// ---- HTML signatures ---------------------------------------------------------

const std::vector<std::string> kSignatures{
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",   "<BODY",  "<BR",  "<P",  "<!--",
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which a plain char above 7F can be.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A signature counts only with a space or ">" right after it. Body end, "/", line feed and a
// further letter are all refused, so "<P>" and "<P x" match while "<P/" and "<Px>" do not.
TEST(HtmlSignature, EachTagNeedsASpaceOrCloseAfterIt) {
  for (const std::string& signature : kSignatures) {
    EXPECT_TRUE(looks_like_html(signature + ">")) << signature;
    EXPECT_TRUE(looks_like_html(signature + " x")) << signature;
    EXPECT_TRUE(looks_like_html(lower(signature) + ">")) << signature;
    EXPECT_FALSE(looks_like_html(signature)) << "nothing after " << signature;
    EXPECT_FALSE(looks_like_html(signature + "/")) << signature;
    // Line feed is accepted as whitespace before a tag, but not as the end of one.
    EXPECT_FALSE(looks_like_html(signature + "\n")) << signature;
    EXPECT_FALSE(looks_like_html(signature + "x>")) << signature;
  }
}

struct SniffCase {
  const char* name;
  // A std::string rather than a C string, so that a body can contain a NUL.
  std::string body;
  bool html;

  friend void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.name; }
};

class HtmlSniff : public testing::TestWithParam<SniffCase> {};

TEST_P(HtmlSniff, RecognisesHtml) { EXPECT_EQ(looks_like_html(GetParam().body), GetParam().html); }

// "<BR>" shows that a failed match on "<B" must not end the search, as "<BR" is listed too.
// Exactly five whitespace characters may come before the tag: tab, line feed, form feed, carriage
// return and space. A byte order mark or a NUL before the tag prevents a match. The NUL case gives
// its length, 7: one NUL and the six characters of <html>.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HtmlSniff,
    testing::Values(
        SniffCase{"Doctype", "<!DOCTYPE html>\n<html>", true},
        SniffCase{"DoctypeWithPublicId", "<!doctype HTML PUBLIC \"x\">", true},
        SniffCase{"MixedCase", "<HtMl lang=\"en\">", true},
        SniffCase{"EachLeadingWhitespace", "\t\n\f\r <p>x", true},
        SniffCase{"VerticalTabIsNotWhitespace", "\v<p>x", false},
        SniffCase{"NoBreakSpaceIsNotWhitespace", "\xC2\xA0<p>x", false},
        SniffCase{"ByteOrderMarkIsNotSkipped", "\xEF\xBB\xBF<html>", false},
        SniffCase{"CommentWithSpace", "<!-- note -->", true},
        SniffCase{"CommentClosedAtOnce", "<!-->", true},
        SniffCase{"CommentWithoutSpace", "<!--note-->", false},
        SniffCase{"LongerTagSharingAPrefix", "<BR>", true},
        SniffCase{"UnlistedTagSharingAPrefix", "<BRx>", false},
        SniffCase{"UnlistedTag", "<span>x</span>", false},
        SniffCase{"DoctypeOfAnotherKind", "<!DOCTYPE svg>", false},
        SniffCase{"DoctypeWithoutSpace", "<!DOCTYPEHTML>", false},
        SniffCase{"Svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
        SniffCase{"TextBeforeTag", "x<html>", false},
        SniffCase{"WhitespaceOnly", " \n\t", false},
        SniffCase{"Empty", "", false},
        SniffCase{"NulBeforeTag", std::string("\0<html>", 7), false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Extension table -----------------------------------------------------------

struct ExtensionCase {
  const char* name;
  // Only the text after the last dot of the whole path matters, and its case counts.
  std::string path;
  std::string media_type;

  friend void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }
};

class ExtensionTable : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionTable, GivesTheMediaType) {
  EXPECT_EQ(media_type_for_path(GetParam().path), GetParam().media_type);
}

// There are two different defaults. A path without any dot is application/octet-stream, while one
// with a dot but no known extension is text/html. The last dot may stand in a directory name:
// v1.2/readme is read as having the unknown extension "2/readme" and so gets text/html, whereas
// a/readme gets application/octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExtensionTable,
    testing::Values(ExtensionCase{"css", "a/site.css", "text/css"},
                    ExtensionCase{"less", "site.less", "text/css"},
                    ExtensionCase{"sass", "site.sass", "text/css"},
                    ExtensionCase{"styl", "site.styl", "text/css"},
                    ExtensionCase{"csv", "data.csv", "text/csv"},
                    ExtensionCase{"html", "index.html", "text/html"},
                    ExtensionCase{"ico", "favicon.ico", "image/vnd.microsoft.icon"},
                    ExtensionCase{"js", "app.js", "text/javascript"},
                    ExtensionCase{"mjs", "app.mjs", "text/javascript"},
                    ExtensionCase{"json", "data.json", "application/json"},
                    ExtensionCase{"jsonld", "data.jsonld", "application/ld+json"},
                    ExtensionCase{"mp4", "clip.mp4", "video/mp4"},
                    ExtensionCase{"bin", "blob.bin", "application/octet-stream"},
                    ExtensionCase{"rtf", "letter.rtf", "application/rtf"},
                    ExtensionCase{"svg", "logo.svg", "image/svg+xml"},
                    ExtensionCase{"txt", "notes.txt", "text/plain"},
                    ExtensionCase{"LastDotCounts", "archive.tar.json", "application/json"},
                    ExtensionCase{"UnknownExtension", "photo.png", "text/html"},
                    ExtensionCase{"ExtensionComparedExactly", "LOGO.SVG", "text/html"},
                    ExtensionCase{"EmptyExtension", "name.", "text/html"},
                    ExtensionCase{"DotInDirectoryOnly", "v1.2/readme", "text/html"},
                    ExtensionCase{"DotFile", ".env", "text/html"},
                    ExtensionCase{"NoExtension", "a/readme", "application/octet-stream"},
                    ExtensionCase{"EmptyPath", "", "application/octet-stream"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Choosing between the signature and the extension ---------------------------

struct ContentTypeCase {
  const char* name;
  std::string path;
  // Just long enough to have or lack a signature; the rest of a real file would not change the
  // result.
  std::string body;
  std::string content_type;

  friend void PrintTo(const ContentTypeCase& c, std::ostream* os) { *os << c.name; }
};

class ContentType : public testing::TestWithParam<ContentTypeCase> {};

// Passes path and body together, which is where the two sources can disagree.
TEST_P(ContentType, PrefersTheSignatureExceptForSvg) {
  EXPECT_EQ(content_type_for(GetParam().path, GetParam().body), GetParam().content_type);
}

// A body of "<html>" turns style.css into text/html but leaves missing.svg as image/svg+xml. The
// exemption compares case exactly, so LOGO.SVG is sniffed and its "<div>" decides. The PNG body is
// text/html too, but by another route: it has no signature, and .png is not in the extension
// table.
INSTANTIATE_TEST_SUITE_P(
    Rules, ContentType,
    testing::Values(ContentTypeCase{"SvgPathSkipsSniffing", "missing.svg", "<html>", "image/svg+xml"},
                    ContentTypeCase{"SignatureBeatsExtension", "style.css", "<html>", "text/html"},
                    ContentTypeCase{"SignatureBeatsMissingExtension", "dashboard", "<p>x", "text/html"},
                    ContentTypeCase{"UpperCaseSvgIsSniffed", "LOGO.SVG", "<div>x", "text/html"},
                    ContentTypeCase{"NoSignatureUsesExtension", "app.js", "let x;", "text/javascript"},
                    ContentTypeCase{"NoSignatureNoExtension", "notes", "hello", "application/octet-stream"},
                    ContentTypeCase{"NoSignatureUnknownExtension", "x.png", "\x89PNG", "text/html"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm
