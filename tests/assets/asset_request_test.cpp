/*
 * Follows a request from URI to response in steps, each driven by a table of cases: the URI
 * becomes a decoded path, the path becomes four candidate keys, and the first key that yields an
 * asset gives the response. The first two steps need no assets. The later ones look assets up in
 * small sets built here, whose bodies and keys show which candidate answered. A second set with a
 * corrupt /index.html leaves the search nothing to fall back on, which brings out the error
 * response.
 */
#include "assets/asset_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "assets/asset_response.h"
#include "tests/assets/tiny_asset_set.h"

namespace zm {
namespace {

// U+FFFD in UTF-8, three bytes long. Decoding puts it in place of bytes that do not form valid
// UTF-8.
constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// ---- From URI to path -------------------------------------------------------

struct PathCase {
  // Used as the suffix of the generated test's name, so it must be unique in its table and hold
  // only letters, digits and underscores.
  const char* name;
  std::string uri;
  std::string path;

  // GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping the
  // struct's bytes.
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class AssetPathFromUri : public testing::TestWithParam<PathCase> {};

TEST_P(AssetPathFromUri, DecodesThePath) {
  EXPECT_EQ(asset_path_from_uri(GetParam().uri), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AssetPathFromUri,
    testing::Values(
        PathCase{"BareOriginWithSlash", "app://localhost/", "index.html"},
        PathCase{"BareOriginAlone", "app://localhost", "index.html"},
        PathCase{"PlainFile", "app://localhost/index.html", "index.html"},
        PathCase{"QueryCut", "app://localhost/a.js?v=1/", "a.js"},
        PathCase{"FragmentCut", "app://localhost/a.js#x?y", "a.js"},
        PathCase{"QueryInsideFragmentCutAtFirst", "app://localhost/a#b?c", "a"},
        PathCase{"OneTrailingSlashRemoved", "app://localhost/guide/", "guide"},
        PathCase{"OnlyOneTrailingSlashRemoved", "app://localhost/guide//", "guide/"},
        PathCase{"DoubleSlashAlone", "app://localhost//", ""},
        PathCase{"OneLeadingSlashRemoved", "app://localhost//a", "/a"},
        PathCase{"EncodedSlashDecodedAfterTrim", "app://localhost/%2Findex.html", "/index.html"},
        PathCase{"EncodedTrailingSlashSurvives", "app://localhost/a%2F", "a/"},
        PathCase{"UpperAndLowerHexDigits", "app://localhost/%4a%4A", "JJ"},
        PathCase{"MultiByteUtf8", "app://localhost/caf%C3%A9", "caf\xC3\xA9"},
        PathCase{"InvalidUtf8Replaced", "app://localhost/%FF.txt", std::string(kReplacementChar) + ".txt"},
        PathCase{"TruncatedSequenceIsOneReplacement", "app://localhost/%E2%82", std::string(kReplacementChar)},
        PathCase{"EncodedNulKept", "app://localhost/a%00b", std::string("a\0b", 3)},
        PathCase{"StrayPercentKept", "app://localhost/50%", "50%"},
        PathCase{"OneHexDigitKept", "app://localhost/a%4", "a%4"},
        PathCase{"NonHexDigitsKept", "app://localhost/%zz.txt", "%zz.txt"},
        PathCase{"PercentBeforeEscapeKept", "app://localhost/%%41", "%A"},
        PathCase{"EncodedPercentNotDecodedTwice", "app://localhost/%2541", "%41"},
        PathCase{"OtherOriginIsEmptyPath", "https://evil.example/secret.html", "index.html"},
        PathCase{"SchemeComparedExactly", "APP://localhost/docs.html", "index.html"},
        PathCase{"HostComparedExactly", "app://LOCALHOST/docs.html", "index.html"},
        PathCase{"PrefixWithoutSlash", "app://localhostdocs.html", "docs.html"},
        PathCase{"EmptyUri", "", "index.html"},
        PathCase{"QueryOnly", "app://localhost?x=/a", "index.html"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase {
  const char* name;
  std::string path;
  // In the order of trial: the path itself, with .html, with /index.html, and last the fixed
  // fallback /index.html.
  std::array<std::string, 4> keys;

  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class CandidateKeys : public testing::TestWithParam<KeyCase> {};

// Compares the whole array, so a change of order or a dropped duplicate fails as well as a wrong
// key.
TEST_P(CandidateKeys, AreTriedInOrder) { EXPECT_EQ(candidate_keys(GetParam().path), GetParam().keys); }

// The suffix is added before the leading slash is ensured: an empty path gives /index.html as its
// third key, not //index.html. That equals the fallback, and the repeated key stays in the list. A
// path that is already rooted gets no second slash.
INSTANTIATE_TEST_SUITE_P(
    Paths, CandidateKeys,
    testing::Values(
        KeyCase{"Relative", "guide", {"/guide", "/guide.html", "/guide/index.html", "/index.html"}},
        KeyCase{"AlreadyRooted", "/index.html",
                {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        KeyCase{"Empty", "", {"/", "/.html", "/index.html", "/index.html"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- From URI to response, over a set that shows which candidate answered ----

const char kFallback[] = "<!DOCTYPE html>\n<title>fallback</title>\n";
// Opens with a listed tag followed by ">", so it is recognised as HTML whatever the path's
// extension. It is also the content behind the corrupt /broken.html, where it must not be served.
const char kDocs[] = "<p>docs</p>";
const char kGuide[] = "<div>guide</div>";
// Stored only under /broken/index.html, so seeing it proves that the search went on past the
// corrupt /broken.html.
const char kRecovered[] = "<p>next candidate</p>";
const char kScript[] = "console.log('app');";
const char kLogo[] = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
// Has no HTML signature, so its type comes from the path. Several keys share this body, and only
// the check of the served key tells them apart.
const char kNotes[] = "plain notes";
// The lone byte E9 is é in Latin-1 but is not valid UTF-8 before "<".
const char kLatin1Page[] = "<p>caf\xE9</p>";
// Invalid UTF-8 without an HTML signature: this body must come back byte for byte.
const char kRawBytes[] = "\xE9\x01\xFF";

// Built on first use and kept until the process ends, so references to its assets stay valid
// across tests. The keys /%zz.txt and /50% hold literal percent signs, because malformed escapes
// reach the lookup undecoded.
const test::TinyAssetSet& sample_set() {
  static const test::TinyAssetSet set({
      {"/index.html", kFallback},
      {"/docs.html", kDocs},
      {"/guide/index.html", kGuide},
      {"/broken.html", kDocs, /*corrupt=*/true},
      {"/broken/index.html", kRecovered},
      {"/app.js", kScript},
      {"/logo.svg", kLogo},
      {"/notes", kNotes},
      {"/latin1.html", kLatin1Page},
      {"/raw.bin", kRawBytes},
      {"/caf\xC3\xA9.txt", kNotes},
      {"/" + std::string(kReplacementChar) + ".txt", kNotes},
      {"/%zz.txt", kNotes},
      {"/50%", kNotes},
  });
  return set;
}

struct RequestCase {
  const char* name;
  std::string uri;
  // The key that answered, which differs from the requested path whenever a later candidate is
  // used.
  std::string served_key;
  std::string content_type;
  std::string body;

  friend void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }
};

class SampleSetRequest : public testing::TestWithParam<RequestCase> {};

// Asks twice for the same URI: find_asset exposes the key that answered, which the response does
// not show, and respond_to_asset_request gives what the web view would receive.
TEST_P(SampleSetRequest, ServesTheFirstCandidate) {
  const RequestCase& c = GetParam();
  const EmbeddedAssets& assets = sample_set().assets();

  AssetLookup lookup = find_asset(c.uri, assets);
  // Must stop the test here, since the next check dereferences the optional. The decoded path is
  // printed on failure.
  ASSERT_TRUE(lookup.asset.has_value()) << lookup.path;
  EXPECT_EQ(lookup.asset->key, c.served_key);

  AssetResponse response = respond_to_asset_request(c.uri, "https://site.example", assets);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.content_type(), c.content_type);
  EXPECT_EQ(response.body, c.body);
}

// The expected form of kLatin1Page: the single byte E9 is replaced by the three bytes of U+FFFD,
// so the body grows by two bytes.
const std::string kFixedPage = std::string("<p>caf") + std::string(kReplacementChar) + "</p>";

INSTANTIATE_TEST_SUITE_P(
    Candidates, SampleSetRequest,
    testing::Values(
        RequestCase{"BareOriginWithSlash", "app://localhost/", "/index.html", "text/html", kFallback},
        RequestCase{"BareOriginAlone", "app://localhost", "/index.html", "text/html", kFallback},
        RequestCase{"QueryAndFragment", "app://localhost/index.html?x=1#top", "/index.html", "text/html", kFallback},
        RequestCase{"KeysAreCaseSensitive", "app://localhost/Index.HTML", "/index.html", "text/html", kFallback},
        RequestCase{"MissingSvgKeepsSvgType", "app://localhost/missing.svg", "/index.html", "image/svg+xml",
                    kFallback},
        RequestCase{"EncodedLeadingSlash", "app://localhost/%2Findex.html", "/index.html", "text/html", kFallback},
        RequestCase{"OtherOrigin", "https://evil.example/docs.html", "/index.html", "text/html", kFallback},
        RequestCase{"UnknownPath", "app://localhost/a/b.js", "/index.html", "text/html", kFallback},
        RequestCase{"ExactKey", "app://localhost/docs.html", "/docs.html", "text/html", kDocs},
        RequestCase{"HtmlSuffix", "app://localhost/docs", "/docs.html", "text/html", kDocs},
        RequestCase{"TrailingSlash", "app://localhost/docs/", "/docs.html", "text/html", kDocs},
        RequestCase{"DirectoryIndex", "app://localhost/guide", "/guide/index.html", "text/html", kGuide},
        RequestCase{"DirectoryIndexWithSlash", "app://localhost/guide/", "/guide/index.html", "text/html", kGuide},
        RequestCase{"CorruptStreamSkipped", "app://localhost/broken", "/broken/index.html", "text/html",
                    kRecovered},
        RequestCase{"CorruptExactKeyFallsBack", "app://localhost/broken.html", "/index.html", "text/html",
                    kFallback},
        RequestCase{"ScriptByExtension", "app://localhost/app.js?v=2#top", "/app.js", "text/javascript", kScript},
        RequestCase{"SvgSkipsSniffing", "app://localhost/logo.svg", "/logo.svg", "image/svg+xml", kLogo},
        RequestCase{"NoExtension", "app://localhost/notes", "/notes", "application/octet-stream", kNotes},
        RequestCase{"HtmlBodyMadeValid", "app://localhost/latin1.html", "/latin1.html", "text/html", kFixedPage},
        RequestCase{"OtherBodyKeptRaw", "app://localhost/raw.bin", "/raw.bin", "application/octet-stream",
                    kRawBytes},
        RequestCase{"DecodedUtf8Name", "app://localhost/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain", kNotes},
        RequestCase{"InvalidUtf8Name", "app://localhost/%FF.txt", "/" + std::string(kReplacementChar) + ".txt",
                    "text/plain", kNotes},
        RequestCase{"NonHexEscapeName", "app://localhost/%zz.txt", "/%zz.txt", "text/plain", kNotes},
        RequestCase{"StrayPercentName", "app://localhost/50%", "/50%", "application/octet-stream", kNotes},
        RequestCase{"ShortEscapeFallsBack", "app://localhost/%4", "/index.html", "text/html", kFallback}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The error response ------------------------------------------------------

struct MissingCase {
  const char* name;
  std::string uri;
  // The message names the decoded path without a leading slash, with index.html standing for the
  // bare origin.
  std::string body;

  friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
};

class NoFallbackRequest : public testing::TestWithParam<MissingCase> {};

TEST_P(NoFallbackRequest, AnswersAssetNotFound) {
  // The corrupt /index.html makes the last candidate fail too, so these requests run through all
  // four keys without an answer.
  static const test::TinyAssetSet set({{"/app.js", kScript}, {"/index.html", kFallback, /*corrupt=*/true}});
  const MissingCase& c = GetParam();

  EXPECT_FALSE(find_asset(c.uri, set.assets()).asset.has_value());
  AssetResponse response = respond_to_asset_request(c.uri, "https://site.example:8443", set.assets());
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, c.body);
  // Takes the response's own header type and compares the whole container, so an extra header
  // fails the test. Even an error carries the caller's origin, port included.
  const decltype(response.headers) expected{{"Access-Control-Allow-Origin", "https://site.example:8443"},
                                            {"Content-Type", "text/plain"}};
  EXPECT_EQ(response.headers, expected);
}

// The query is cut before the path is reported, so a/b.css?x is named a/b.css. The invalid byte FF
// appears in the message as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Paths, NoFallbackRequest,
    testing::Values(MissingCase{"Named", "app://localhost/missing", "asset not found: missing"},
                    MissingCase{"BareOrigin", "app://localhost/", "asset not found: index.html"},
                    MissingCase{"CorruptFallback", "app://localhost/index.html", "asset not found: index.html"},
                    MissingCase{"Nested", "app://localhost/a/b.css?x", "asset not found: a/b.css"},
                    MissingCase{"InvalidUtf8", "app://localhost/%FF", "asset not found: " + std::string(kReplacementChar)}),
    [](const auto& info) { return std::string(info.param.name); });

// The origin must be copied unchanged, whether it is a site, the opaque origin "null" or an
// address with a port. Comparing all headers also shows that nothing else is sent.
TEST(AppOriginResponse, CarriesExactlyTheWindowOriginAndContentType) {
  for (std::string_view origin : {"https://workspace.zelvo-meridan.example", "null", "http://127.0.0.1:8080"}) {
    AssetResponse response = respond_to_asset_request("app://localhost/app.js", origin, sample_set().assets());
    const decltype(response.headers) expected{{"Access-Control-Allow-Origin", std::string(origin)},
                                              {"Content-Type", "text/javascript"}};
    EXPECT_EQ(response.headers, expected) << origin;
  }
}

}  // namespace
}  // namespace zm
