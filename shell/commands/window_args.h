#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/description/app_config_types.h"
#include "base/result.h"

// Page-supplied values of the window commands, checked and turned into what
// the toolkit glue needs. Pages are untrusted: every value is validated here.
namespace zm {

// A colour as [r, g, b], [r, g, b, a] (integers 0..255), "#rgb", "#rrggbb",
// "#rrggbbaa", or {red, green, blue, alpha?}. Alpha defaults to 255.
Result<Rgba> parse_color(const nlohmann::json& value);

// "light" or "dark"; null means "follow the desktop".
Result<std::optional<Theme>> parse_theme(const nlohmann::json& value);

// The CSS cursor name for a page's cursor icon name ("notAllowed" is
// "not-allowed", "hand" is "pointer"), or nothing for an unknown icon.
std::optional<std::string> cursor_css_name(std::string_view icon);

enum class ResizeEdge { North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };

// "North", "NorthEast", ..., "NorthWest".
std::optional<ResizeEdge> resize_edge_from_name(std::string_view name);

}  // namespace zm
