#pragma once

#include <string>
#include <string_view>

namespace zm {

// Reads bytes as UTF-8 and returns valid UTF-8: each maximal ill-formed
// subsequence becomes one U+FFFD, the way browsers decode (so "\xE2\x82" is
// one replacement, "\xC0\x80" two). NUL bytes are valid and kept.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace zm
