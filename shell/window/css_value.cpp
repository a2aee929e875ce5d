/*
 * Turns doubles into short fixed-point text and uses that for a colour's alpha, while the other
 * channels stay whole numbers.
 */
#include "shell/window/css_value.h"

#include <charconv>
#include <cmath>

namespace zm {

std::string css_number(double value) {
  if (!std::isfinite(value)) value = 0;
  // std::to_chars never looks at the locale, unlike printf and iostreams.
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  // A huge finite value, such as 1e60, needs more than the 64 characters in fixed notation.
  if (error != std::errc{}) return "0";
  std::string text(buffer, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative such as -0.00001 rounds to "-0.0000", which the stripping leaves as "-0".
  if (text == "-0") text = "0";
  return text;
}

std::string css_rgba(const Rgba& color) {
  return "rgba(" + std::to_string(color.red) + "," + std::to_string(color.green) + "," +
         std::to_string(color.blue) + "," + css_number(color.alpha / 255.0) + ")";
}

}  // namespace zm
