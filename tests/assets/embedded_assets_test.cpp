/*
 * Tests embedded assets from the compressed stream up to the page a user sees. Small sets
 * compressed during the test cover decompression and lookup, including corrupt data. The
 * compiled-in set is then compared with the configured page, read from disk at run time, and
 * requests are answered from it. The last group examines the text of that page file itself.
 */
#include "assets/embedded_assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/asset_response.h"
#include "assets/lossy_utf8.h"
#include "tests/assets/tiny_asset_set.h"

namespace zm {
namespace {

// The window size a brotli stream header declares (RFC 7932, section 9.2);
// 0 for the large-window extension or an empty stream.
int declared_window_bits(std::span<const uint8_t> stream) {
  // Shared by all calls of read, so each one continues where the last stopped. Brotli packs bits
  // from the least significant end of each byte.
  size_t bit = 0;
  auto read = [&](int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++bit) {
      // Running out of input gives -1, which no real field can equal.
      if (bit / 8 >= stream.size()) return -1;
      value |= ((stream[bit / 8] >> (bit % 8)) & 1) << i;
    }
    return value;
  };
  const int first = read(1);
  // A single 0 bit means a 16-bit window; -1 means the stream was empty.
  if (first <= 0) return first == 0 ? 16 : 0;
  const int n = read(3);
  // Values 1 to 7 mean 18 to 24 bits. A 22-bit window has n = 5, so the stream's first four bits,
  // lowest first, are 1, 1, 0, 1.
  if (n > 0) return 17 + n;
  const int m = read(3);
  // With n at 0 three more bits decide. The value 1 marks the large-window extension, 0 means 17,
  // and 2 to 7 mean 10 to 15.
  if (m == 1 || m < 0) return 0;
  return m == 0 ? 17 : 8 + m;
}

// Binary mode keeps carriage returns visible to the line-ending check. A file that cannot be
// opened yields an empty string rather than an error, so a caller that needs content must check
// for it.
std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- Brotli streams ------------------------------------------------------------

TEST(BrotliStream, WindowBitsReaderMatchesTheEncoder) {
  const std::string content(70000, 'z');
  // These sizes reach each form of the header: 16 uses one bit, 18, 22 and 24 use four, and 10 and
  // 17 use seven.
  for (int bits : {10, 16, 17, 18, 22, 24}) {
    EXPECT_EQ(declared_window_bits(test::brotli_compress(content, bits)), bits);
  }
}

TEST(BrotliStream, DecompressesCompleteStreamsOnly) {
  const std::string text = "<p>reproducible</p>";
  const std::vector<uint8_t> stream = test::brotli_compress(text);
  ASSERT_FALSE(stream.empty());

  auto whole = brotli_decompress(stream);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(test::as_text(*whole), text);

  // Compressed empty content is still a valid stream: the result is present and empty, unlike the
  // missing result for a bad stream.
  auto empty_content = brotli_decompress(test::brotli_compress(""));
  ASSERT_TRUE(empty_content.has_value());
  EXPECT_TRUE(empty_content->empty());

  // One byte short is enough to be refused; no partial output is returned.
  std::vector<uint8_t> truncated(stream.begin(), stream.end() - 1);
  EXPECT_FALSE(brotli_decompress(truncated).has_value());

  // A stream must fill its input exactly, so even one byte after its end is an error.
  std::vector<uint8_t> trailing = stream;
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decompress(trailing).has_value());

  std::vector<uint8_t> garbage(stream.size(), 0xFF);
  EXPECT_FALSE(brotli_decompress(garbage).has_value());

  EXPECT_FALSE(brotli_decompress({}).has_value());
}

TEST(BrotliStream, DecompressesLargerThanOneOutputChunk) {
  std::string text;
  // 7919 leaves 15 when divided by 26, so the letters advance by 15 places and pass through all 26
  // before repeating. The product peaks near 1.58 billion, within a 32-bit int; a count above
  // about 271,000 would overflow it.
  for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + (i * 7919) % 26);
  auto bytes = brotli_decompress(test::brotli_compress(text));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(test::as_text(*bytes), text);
}

// ---- Lookup ---------------------------------------------------------------------

TEST(EmbeddedAssetsLookup, IsExactAndIndependentOfTableOrder) {
  // Out of order on purpose: the set must not rely on a sorted input.
  const test::TinyAssetSet set({{"/b.js", "b"}, {"/index.html", "index"}, {"/a.css", "a"}});
  const EmbeddedAssets& assets = set.assets();

  // Keys are listed in sorted order although the input was not.
  EXPECT_EQ(assets.keys(), (std::vector<std::string_view>{"/a.css", "/b.js", "/index.html"}));
  // The first element names std::pair so that the braces after it can take the same type.
  for (auto [key, content] : {std::pair{"/a.css", "a"}, {"/b.js", "b"}, {"/index.html", "index"}}) {
    auto bytes = assets.get(key);
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(test::as_text(*bytes), content) << key;
  }
  // Near misses in case, slashes and extension. Trying other keys is the work of find_asset, not
  // of this lookup.
  for (std::string_view absent : {"/INDEX.HTML", "index.html", "/index.html/", "/index.htm", "/", ""}) {
    EXPECT_FALSE(assets.get(absent).has_value()) << absent;
  }
}

// A corrupt entry is still listed by keys() and fails only in get(), so a listed key does not
// guarantee content.
TEST(EmbeddedAssetsLookup, CorruptStreamCountsAsMissing) {
  const test::TinyAssetSet set({{"/index.html", "<p>fallback page</p>", /*corrupt=*/true}});
  EXPECT_EQ(set.assets().keys(), std::vector<std::string_view>{"/index.html"});
  EXPECT_FALSE(set.assets().get("/index.html").has_value());
}

// Overwriting the first result must not reach the second, so callers may change the bytes they
// receive.
TEST(EmbeddedAssetsLookup, EachLookupReturnsItsOwnBuffer) {
  const test::TinyAssetSet set(std::vector<test::TinyEntry>{{"/index.html", "page"}});
  auto first = set.assets().get("/index.html");
  ASSERT_TRUE(first.has_value());
  (*first)[0] = 'X';
  auto second = set.assets().get("/index.html");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(test::as_text(*second), "page");
}

// ---- The compiled-in set --------------------------------------------------------

TEST(CompiledAssets, HoldExactlyTheFallbackPage) {
  const EmbeddedAssets& assets = embedded_assets();
  EXPECT_EQ(assets.keys(), std::vector<std::string_view>{"/index.html"});
  EXPECT_TRUE(assets.global_csp_hashes().empty());
  EXPECT_TRUE(assets.page_csp_hashes("/index.html").empty());
  // Checks the raw table as well, which rules out hashes stored for some page other than
  // /index.html.
  EXPECT_TRUE(detail::compiled_asset_table().page_csp_hashes.empty());
}

TEST(CompiledAssets, DecompressToTheConfiguredPage) {
  const std::string page = read_file(ZELVO_TEST_CONFIGURED_PAGE);
  // An unreadable file would read as empty, so this stops with the path in the message before
  // comparing.
  ASSERT_FALSE(page.empty()) << ZELVO_TEST_CONFIGURED_PAGE;
  auto bytes = embedded_assets().get("/index.html");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(test::as_text(*bytes), page);
}

TEST(CompiledAssets, StoreOneCompleteStreamWithA22BitWindow) {
  const auto table = detail::compiled_asset_table();
  // Must hold before element 0 is used below.
  ASSERT_EQ(table.assets.size(), 1u);
  const std::span<const uint8_t> stream = table.assets[0].compressed;
  EXPECT_EQ(declared_window_bits(stream), 22);
  auto bytes = brotli_decompress(stream);
  ASSERT_TRUE(bytes.has_value());
  // Guards against storing the page in a form no smaller than the original.
  EXPECT_LT(stream.size(), bytes->size());
}

// With one key in the set, each URI either names the page or falls back to it, so the status, type
// and body are the same for all of them. The .svg path at the end gets the same body, but its
// extension fixes the type.
TEST(CompiledAssets, AnswerEveryPathWithThePage) {
  const std::string page = read_file(ZELVO_TEST_CONFIGURED_PAGE);
  const std::string origin = "https://" ZELVO_TEST_WORKSPACE_HOST;
  for (std::string_view uri : {"app://localhost/", "app://localhost", "app://localhost/index.html?x=1#y",
                               "app://localhost/dashboard", "app://localhost/a/b.js", "app://localhost/Index.HTML",
                               "app://localhost/%2Findex.html", "app://localhost/%FF", "https://elsewhere.example/"}) {
    AssetResponse response = respond_to_asset_request(uri, origin, embedded_assets());
    EXPECT_EQ(response.status, 200) << uri;
    EXPECT_EQ(response.content_type(), "text/html") << uri;
    EXPECT_EQ(response.headers.at("Access-Control-Allow-Origin"), origin) << uri;
    EXPECT_EQ(response.body, page) << uri;
  }
  AssetResponse svg = respond_to_asset_request("app://localhost/missing.svg", origin, embedded_assets());
  EXPECT_EQ(svg.content_type(), "image/svg+xml");
  EXPECT_EQ(svg.body, page);
}

// ---- The fallback page as configured for this build ------------------------------

class FallbackPage : public testing::Test {
 protected:
  // Read again for each test, because GoogleTest builds a new fixture object every time.
  const std::string page_ = read_file(ZELVO_TEST_CONFIGURED_PAGE);
};

TEST_F(FallbackPage, IsUtf8WithLineFeedsAndAFinalLineFeed) {
  ASSERT_FALSE(page_.empty());
  // Conversion leaves valid text unchanged, so equality proves that the file is valid UTF-8.
  EXPECT_EQ(to_valid_utf8(page_), page_);
  EXPECT_EQ(page_.find('\r'), std::string::npos);
  EXPECT_EQ(page_.back(), '\n');
  // Together with the check above, allows exactly one line feed at the end.
  EXPECT_NE(page_.substr(page_.size() - 2), "\n\n");
  EXPECT_TRUE(looks_like_html(page_));
}

// No @ZELVO_ placeholder may remain after configuration. The host macro must be a string literal,
// as it is joined to the literals around it, and the closing quote ensures that the address ends
// at /dashboard.
TEST_F(FallbackPage, CarriesTheBuildsDashboardAddress) {
  EXPECT_EQ(page_.find("@ZELVO_"), std::string::npos);
  EXPECT_NE(page_.find("\"https://" ZELVO_TEST_WORKSPACE_HOST "/dashboard\""), std::string::npos);
}

// Fragments are matched byte for byte, so a change of spacing, attribute order or wording in the
// page must be repeated here.
TEST_F(FallbackPage, HasTheStatedElementsAndTexts) {
  for (std::string_view fragment : {
           "<!DOCTYPE html>\n<html lang=\"en\">",
           "<meta charset=\"utf-8\">",
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
           "<title>Zelvo Meridan</title>",
           "<div class=\"wrap\">",
           "<div class=\"mark\">Zelvo <span>Meridan</span></div>",
           "<div id=\"loading\">",
           "<div class=\"spinner\" aria-hidden=\"true\"></div>",
           "<h1>Connecting\u2026</h1>",
           "<p>Loading your reproducibility-first research workspace.</p>",
           "<div id=\"offline\" class=\"hidden\">",
           "<h1>You appear to be offline</h1>",
           "<p>Zelvo Meridan needs an internet connection. Check your network, then try again.</p>",
           ">Retry</button>",
           "@media (prefers-reduced-motion: reduce)",
           "@keyframes spin",
           "navigator.onLine === false",
           "location.protocol !== \"https:\"",
       }) {
    EXPECT_NE(page_.find(fragment), std::string::npos) << fragment;
  }
}

// A plain text search for the ways markup and CSS refer to other resources. It also forbids
// ordinary links, and a match inside a comment or visible text fails too.
TEST_F(FallbackPage, LoadsNothingFromElsewhere) {
  for (std::string_view fragment : {"<link", "src=", "href=", "url(", "@import", "@font-face"}) {
    EXPECT_EQ(page_.find(fragment), std::string::npos) << fragment;
  }
}

}  // namespace
}  // namespace zm
