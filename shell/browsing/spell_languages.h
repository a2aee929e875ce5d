#pragma once

#include <string>
#include <vector>

namespace zm {

// The spell-checking languages for the user's locale names, most preferred
// first, as GLib lists them ("de_DE.UTF-8", "de_DE", "de", "C"): each without
// its encoding or modifier, once, and without the C and POSIX locales. The
// engine skips languages it has no dictionary for, so the list may name more
// than are installed.
std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names);

}  // namespace zm
