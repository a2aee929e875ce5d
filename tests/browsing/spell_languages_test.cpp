/*
 * Turns a list of locale names in order of preference into the language codes for the spell
 * checker, keeping the order while dropping character sets, modifiers, repeats and names that are
 * no language.
 */
#include "shell/browsing/spell_languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zm {
namespace {

TEST(SpellLanguages, FromLocaleNames) {
  using List = std::vector<std::string>;
  struct Case {
    const char* name;
    List locale_names;
    List languages;
  };
  // For de_DE.UTF-8 the five names shrink to de_DE and de. An empty result is valid.
  const Case cases[] = {
      {"glib's list for de_DE.UTF-8", {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de"}},
      {"modifier dropped", {"ca_ES.UTF-8@valencia", "ca_ES@valencia", "ca_ES", "ca", "C"}, {"ca_ES", "ca"}},
      {"several languages keep their order",
       {"fr_CH.UTF-8", "fr_CH", "fr", "en_GB.UTF-8", "en_GB", "en", "C"},
       {"fr_CH", "fr", "en_GB", "en"}},
      {"C locale only", {"C"}, {}},
      {"POSIX", {"POSIX", "C"}, {}},
      {"C.UTF-8", {"C.UTF-8", "C"}, {}},
      {"nothing", {}, {}},
      {"odd names are skipped", {"../../etc", "en US", "", "pt_BR"}, {"pt_BR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spell_languages(c.locale_names), c.languages);
  }
}

}  // namespace
}  // namespace zm
