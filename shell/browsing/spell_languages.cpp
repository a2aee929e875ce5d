/*
 * Reduces locale names to distinct language tags in a single pass that keeps their order of
 * preference.
 */
#include "shell/browsing/spell_languages.h"

#include <algorithm>

namespace zm {

std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  for (const std::string& name : locale_names) {
    // With neither mark in the name, the search gives npos and substr keeps it whole.
    std::string language = name.substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    // Only letters and one underscore make a language tag the dictionaries use.
    const bool plain = std::ranges::all_of(language, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    });
    if (!plain) continue;
    // Compared after trimming, so "de_DE.UTF-8" then "de_DE" adds one entry, at the earlier place.
    if (std::ranges::find(languages, language) == languages.end()) languages.push_back(language);
  }
  return languages;
}

}  // namespace zm
