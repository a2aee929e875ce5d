/*
 * Checks how window arguments are turned into typed values: colours and themes from JSON, cursor
 * icons and resize edges from names. The JSON parsers give a result that can carry an error, while
 * the name lookups give an empty optional for a name they do not know. The tables put accepted
 * spellings next to near misses, so loosening or tightening a parser shows up as a changed row.
 */
#include "shell/commands/window_args.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using nlohmann::json;

TEST(WindowArgs, ParseColor) {
  struct Case {
    const char* name;
    // The JSON library turns a braced list into an array, unless every element is a pair that
    // starts with a string, in which case it becomes an object. That is how the rows below write
    // both forms.
    json value;
    std::optional<Rgba> color;  // nothing: refused
  };
  // Alpha is 255 when it is not given. In the three-digit form each digit is doubled, so `#fa0` is
  // ff, aa, 00, or 255, 170, 0. Channels must be whole numbers from 0 to 255 and are refused, not
  // clamped, when outside.
  const Case cases[] = {
      {"rgb array", {14, 15, 22}, Rgba{14, 15, 22, 255}},
      {"rgba array", {14, 15, 22, 0}, Rgba{14, 15, 22, 0}},
      {"hex six", "#0E0F16", Rgba{14, 15, 22, 255}},
      {"hex eight lower case", "#0e0f1680", Rgba{14, 15, 22, 128}},
      {"hex three", "#fa0", Rgba{255, 170, 0, 255}},
      {"object", {{"red", 1}, {"green", 2}, {"blue", 3}}, Rgba{1, 2, 3, 255}},
      {"object with alpha", {{"red", 1}, {"green", 2}, {"blue", 3}, {"alpha", 4}}, Rgba{1, 2, 3, 4}},
      {"two channels", {1, 2}, std::nullopt},
      {"five channels", {1, 2, 3, 4, 5}, std::nullopt},
      {"channel above 255", {256, 0, 0}, std::nullopt},
      {"negative channel", {-1, 0, 0}, std::nullopt},
      {"fractional channel", {0.5, 0, 0}, std::nullopt},
      {"hex without hash", "0E0F16", std::nullopt},
      {"hex of wrong length", "#0E0F1", std::nullopt},
      {"hex with a non-digit", "#0E0F1G", std::nullopt},
      {"object missing blue", {{"red", 1}, {"green", 2}}, std::nullopt},
      {"number", 0xffffff, std::nullopt},
      {"null", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto color = parse_color(c.value);
    // Stops the test on a mismatch, so that value() below is read only from a successful parse.
    ASSERT_EQ(color.ok(), c.color.has_value()) << (color ? "" : color.error().message);
    if (c.color) EXPECT_EQ(color.value(), *c.color);
  }
}

TEST(WindowArgs, ParseTheme) {
  auto dark = parse_theme("dark");
  ASSERT_TRUE(dark);
  EXPECT_EQ(dark.value(), Theme::Dark);
  auto light = parse_theme("light");
  ASSERT_TRUE(light);
  EXPECT_EQ(light.value(), Theme::Light);
  // Null is a valid argument that means no theme: the parse succeeds and the optional inside it is
  // empty, which differs from a refusal.
  auto none = parse_theme(nullptr);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none.value().has_value());
  // Matching is exact, so `Dark` is refused, and wrong JSON types get the same message as unknown
  // words.
  for (const json& bad : {json("Dark"), json("auto"), json(1), json::array()}) {
    SCOPED_TRACE(bad.dump());
    auto theme = parse_theme(bad);
    ASSERT_FALSE(theme);
    EXPECT_EQ(theme.error().message, "invalid theme: expected \"light\", \"dark\" or null");
  }
}

// Camel-case names map to the hyphenated CSS ones, and a name already in CSS form passes as it is.
// Some are aliases: `hand` becomes `pointer` and `arrow` becomes `default`. Unknown names give
// nothing and do not fall back to a default cursor.
TEST(WindowArgs, CursorNames) {
  struct Case {
    const char* icon;
    std::optional<std::string> css;
  };
  const Case cases[] = {
      {"default", "default"},       {"notAllowed", "not-allowed"}, {"eResize", "e-resize"},
      {"nwseResize", "nwse-resize"}, {"hand", "pointer"},          {"arrow", "default"},
      {"zoomIn", "zoom-in"},        {"not-allowed", "not-allowed"}, {"NotAllowed", std::nullopt},
      {"unicorn", std::nullopt},    {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    EXPECT_EQ(cursor_css_name(c.icon), c.css);
  }
}

TEST(WindowArgs, ResizeEdges) {
  EXPECT_EQ(resize_edge_from_name("North"), ResizeEdge::North);
  EXPECT_EQ(resize_edge_from_name("SouthWest"), ResizeEdge::SouthWest);
  EXPECT_EQ(resize_edge_from_name("northwest"), std::nullopt) << "names are case-sensitive";
  EXPECT_EQ(resize_edge_from_name(""), std::nullopt);
}

}  // namespace
}  // namespace zm
