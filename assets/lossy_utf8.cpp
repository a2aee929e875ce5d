#include "assets/lossy_utf8.h"

#include <cstddef>
#include <cstdint>

namespace zm {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());

  size_t i = 0;
  while (i < bytes.size()) {
    // Pages are mostly ASCII: copy such runs whole.
    size_t run = i;
    while (run < bytes.size() && static_cast<uint8_t>(bytes[run]) < 0x80) ++run;
    out.append(bytes.substr(i, run - i));
    i = run;
    if (i == bytes.size()) break;

    const auto lead = static_cast<uint8_t>(bytes[i]);
    size_t needed = 0;
    uint8_t lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;  // overlong forms
      if (lead == 0xED) upper = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;  // overlong forms
      if (lead == 0xF4) upper = 0x8F;  // beyond U+10FFFF
    } else {
      // A stray continuation byte or a lead byte no valid sequence uses.
      out += kReplacement;
      ++i;
      continue;
    }

    size_t seen = 0;
    while (seen < needed && i + 1 + seen < bytes.size()) {
      const auto next = static_cast<uint8_t>(bytes[i + 1 + seen]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
    }
    if (seen == needed) {
      out.append(bytes.substr(i, needed + 1));
    } else {
      // The lead and the continuations that fitted form one ill-formed
      // subsequence; the byte that broke it is read again as a new start.
      out += kReplacement;
    }
    i += seen + 1;
  }
  return out;
}

}  // namespace zm
