/*
 * Checks the loosely typed values a page sends for colours, themes, cursors and resize edges, and
 * turns them into the fixed types the command handlers use. Colours and themes report an error
 * with the accepted forms, while the two name lookups return an empty optional and leave the
 * wording to the caller. The functions share no state and touch no toolkit object, so they can be
 * called in any order.
 */
#include "shell/commands/window_args.h"

#include <array>
#include <cctype>
#include <utility>

namespace zm {

namespace {

std::optional<uint8_t> channel(const nlohmann::json& value) {
  // A float such as 255.0 is refused even though its value is whole.
  if (!value.is_number_integer()) return std::nullopt;
  // An unsigned number too large for int64_t wraps to a negative one here, so the range check
  // below still rejects it.
  const auto number = value.get<int64_t>();
  if (number < 0 || number > 255) return std::nullopt;
  return static_cast<uint8_t>(number);
}

// Returns -1 for anything that is not a hex digit; parse_hex relies on that to reject bad text.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgba> parse_hex(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  // Every digit is checked before any is combined, because the lambdas below would turn a -1 into
  // a wrong byte.
  for (char c : text)
    if (hex_digit(c) < 0) return std::nullopt;
  // Two digits make one byte: "1a" is 1 * 16 + 10 = 26.
  auto pair = [&](size_t i) { return uint8_t(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])); };
  if (text.size() == 3) {
    // Multiplying by 17 doubles the digit, so "#f80" reads as "#ff8800": 15 * 17 = 255, 8 * 17 =
    // 136, 0.
    auto one = [&](size_t i) { return uint8_t(hex_digit(text[i]) * 17); };
    return Rgba{one(0), one(1), one(2), 255};
  }
  if (text.size() == 6) return Rgba{pair(0), pair(2), pair(4), 255};
  if (text.size() == 8) return Rgba{pair(0), pair(2), pair(4), pair(6)};
  // Other lengths are refused, including a lone "#" and the four-digit short form with alpha.
  return std::nullopt;
}

}  // namespace

Result<Rgba> parse_color(const nlohmann::json& value) {
  const Error invalid{"invalid color: expected [r, g, b, a?] of 0-255, \"#rrggbb[aa]\" or "
                      "{red, green, blue, alpha?}"};
  if (value.is_string()) {
    auto color = parse_hex(value.get_ref<const std::string&>());
    if (!color) return invalid;
    return *color;
  }
  if (value.is_array()) {
    if (value.size() != 3 && value.size() != 4) return invalid;
    // The fourth part starts opaque and is overwritten only when the array has four entries.
    std::array<uint8_t, 4> parts{0, 0, 0, 255};
    for (size_t i = 0; i < value.size(); ++i) {
      auto part = channel(value[i]);
      if (!part) return invalid;
      parts[i] = *part;
    }
    return Rgba{parts[0], parts[1], parts[2], parts[3]};
  }
  if (value.is_object()) {
    std::array<uint8_t, 4> parts{0, 0, 0, 255};
    const char* keys[] = {"red", "green", "blue", "alpha"};
    for (size_t i = 0; i < 4; ++i) {
      auto it = value.find(keys[i]);
      if (it == value.end()) {
        // Only alpha may be left out. An alpha that is present but null still goes to channel()
        // and fails, and keys other than these four are ignored.
        if (i < 3) return invalid;
        continue;
      }
      auto part = channel(*it);
      if (!part) return invalid;
      parts[i] = *part;
    }
    return Rgba{parts[0], parts[1], parts[2], parts[3]};
  }
  return invalid;
}

Result<std::optional<Theme>> parse_theme(const nlohmann::json& value) {
  // Success with an empty optional, which callers must keep apart from the error below.
  if (value.is_null()) return std::optional<Theme>();
  if (value == "light") return std::optional(Theme::Light);
  if (value == "dark") return std::optional(Theme::Dark);
  return Error{"invalid theme: expected \"light\", \"dark\" or null"};
}

std::optional<std::string> cursor_css_name(std::string_view icon) {
  // The page names of cursors are the CSS names in camel case, with a few
  // aliases of their own.
  static constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
      {"hand", "pointer"},
      {"arrow", "default"},
  };
  static constexpr std::string_view kCssNames[] = {
      "default", "crosshair", "pointer", "move", "text", "wait", "help", "progress",
      "not-allowed", "context-menu", "cell", "vertical-text", "alias", "copy", "no-drop",
      "grab", "grabbing", "all-scroll", "zoom-in", "zoom-out", "e-resize", "n-resize",
      "ne-resize", "nw-resize", "s-resize", "se-resize", "sw-resize", "w-resize",
      "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "col-resize", "row-resize",
  };
  // Aliases go first because "hand" and "arrow" are not CSS names and would fail the check against
  // the known list.
  for (auto [alias, css] : kAliases)
    if (icon == alias) return std::string(css);
  std::string css;
  for (char c : icon) {
    // Each capital becomes a hyphen and its small letter, so "nwResize" turns into "nw-resize". A
    // leading capital gives a leading hyphen and so matches nothing.
    if (std::isupper(static_cast<unsigned char>(c))) {
      css += '-';
      css += char(std::tolower(static_cast<unsigned char>(c)));
    } else {
      css += c;
    }
  }
  // Only listed names are returned, so arbitrary page text never comes back as a cursor name.
  for (std::string_view known : kCssNames)
    if (css == known) return css;
  return std::nullopt;
}

std::optional<ResizeEdge> resize_edge_from_name(std::string_view name) {
  static constexpr std::pair<std::string_view, ResizeEdge> kEdges[] = {
      {"North", ResizeEdge::North},         {"NorthEast", ResizeEdge::NorthEast},
      {"East", ResizeEdge::East},           {"SouthEast", ResizeEdge::SouthEast},
      {"South", ResizeEdge::South},         {"SouthWest", ResizeEdge::SouthWest},
      {"West", ResizeEdge::West},           {"NorthWest", ResizeEdge::NorthWest},
  };
  // The match is exact, including case: "north" finds nothing.
  for (auto [known, edge] : kEdges)
    if (name == known) return edge;
  return std::nullopt;
}

}  // namespace zm
