#include "integration/opener/scope_pattern.h"

#include <glib.h>

#include <set>
#include <string>
#include <vector>

namespace zm {

namespace {

bool usable_text(std::string_view text) {
  return text.find('\0') == std::string_view::npos &&
         g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

bool glob(std::string_view pattern, std::string_view text) {
  g_autoptr(GPatternSpec) spec = g_pattern_spec_new(std::string(pattern).c_str());
  return g_pattern_spec_match_string(spec, std::string(text).c_str());
}

}  // namespace

bool wildcard_matches(std::string_view pattern, std::string_view text) {
  if (!usable_text(pattern) || !usable_text(text)) return false;
  return glob(pattern, text);
}

bool path_pattern_matches(std::string_view pattern, std::string_view absolute_path,
                          PathPatternOptions options) {
  if (!usable_text(pattern) || !usable_text(absolute_path)) return false;
  if (!options.literal_leading_dot) return glob(pattern, absolute_path);

  // The dots that begin a name cut the path into pieces. Each such dot must be
  // matched by a literal "." of the pattern, so the pattern is cut at one of
  // its dots for each of them and every piece is matched on its own; no piece
  // of the path then contains a protected dot for a wildcard to take. The
  // frontier holds the pattern offsets at which the next piece may start;
  // keeping it as a set bounds the work by the pattern's dots times the
  // path's, however the path is built.
  std::vector<size_t> protected_dots;
  for (size_t i = 0; i < absolute_path.size(); ++i)
    if (absolute_path[i] == '.' && (i == 0 || absolute_path[i - 1] == '/')) protected_dots.push_back(i);
  std::vector<size_t> pattern_dots;
  for (size_t j = 0; j < pattern.size(); ++j)
    if (pattern[j] == '.') pattern_dots.push_back(j);

  std::set<size_t> frontier = {0};
  size_t piece_start = 0;
  for (size_t dot : protected_dots) {
    const std::string_view piece = absolute_path.substr(piece_start, dot - piece_start);
    std::set<size_t> next;
    for (size_t start : frontier)
      for (size_t candidate : pattern_dots)
        if (candidate >= start && !next.contains(candidate + 1) &&
            glob(pattern.substr(start, candidate - start), piece))
          next.insert(candidate + 1);
    if (next.empty()) return false;
    frontier = std::move(next);
    piece_start = dot + 1;
  }
  const std::string_view rest = absolute_path.substr(piece_start);
  for (size_t start : frontier)
    if (glob(pattern.substr(start), rest)) return true;
  return false;
}

}  // namespace zm
