#include "base/i18n.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace zm {
namespace {

TEST(TranslationsFolder, BuildTreeOnlyForTheBuildTreesOwnBinary) {
  struct Case {
    const char* name;
    const char* running;
    const char* expected;
  };
  const Case cases[] = {
      {"the build tree's binary", "/src/build/zelvo-meridan", "/src/build/locale"},
      {"installed", "/usr/bin/zelvo-meridan", "/usr/share/locale"},
      {"a copy elsewhere", "/tmp/zelvo-meridan", "/usr/share/locale"},
      {"a binary beside the build tree", "/src/build/zelvo-meridan2", "/usr/share/locale"},
      {"unknown", "", "/usr/share/locale"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(translations_folder(c.running, "/src/build/zelvo-meridan", "/src/build/locale", "/usr/share/locale"),
              c.expected)
        << c.name;
}

#ifdef ZELVO_TEST_LOCALEDIR
TEST(Translations, CataloguesOfTheBuildTranslateAndFallBackToEnglish) {
  struct Case {
    const char* language;
    const char* open;
  };
  const Case cases[] = {{"de", "Öffnen"}, {"fr", "Ouvrir"}, {"xx", "Open"}};
  for (const Case& c : cases) {
    // glibc caches what it looked up for a language: each case runs in a
    // child of its own, as each program start picks the language once.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setenv("LANGUAGE", c.language, 1);
      // C.UTF-8 is on every Debian system; LANGUAGE then picks the catalogue.
      if (!setlocale(LC_ALL, "C.UTF-8")) _exit(2);
      bind_translations(ZELVO_TEST_LOCALEDIR);
      _exit(std::string(_("Open")) == c.open ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.language;
  }
}
#endif

}  // namespace
}  // namespace zm
