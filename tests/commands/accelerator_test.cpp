/*
 * Translates accelerators as scripts write them into the toolkit's notation, and checks that
 * malformed ones are refused with a message quoting the input.
 */
#include "shell/commands/accelerator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zm {
namespace {

TEST(Accelerator, ToToolkit) {
  struct Case {
    const char* accelerator;
    std::optional<std::string> toolkit;  // nothing: refused
  };
  // Modifiers come out in the fixed order Control, Shift, Alt, Super and once each, however they
  // were written. A plus sign is both separator and key: "Ctrl++" means Control with plus, while
  // "Ctrl+" lacks a key and "Ctrl++A" has one too many. Function keys run from F1 to F24, without
  // leading zeros.
  const Case cases[] = {
      {"CmdOrCtrl+Shift+S", "<Control><Shift>s"},
      {"ctrl+q", "<Control>q"},
      {"Shift+Control+Alt+Super+K", "<Control><Shift><Alt><Super>k"},
      {"Command+Option+1", "<Alt><Super>1"},
      {"Meta+Space", "<Super>space"},
      {"F11", "F11"},
      {"Alt+F4", "<Alt>F4"},
      {"f24", "F24"},
      {"Ctrl+Enter", "<Control>Return"},
      {"Ctrl+PageDown", "<Control>Page_Down"},
      {"Ctrl+ArrowUp", "<Control>Up"},
      {"Ctrl+Plus", "<Control>plus"},
      {"Ctrl++", "<Control>plus"},
      {"+", "plus"},
      {"Ctrl+=", "<Control>equal"},
      {"Ctrl+-", "<Control>minus"},
      {"Ctrl+Shift+[", "<Control><Shift>bracketleft"},
      {"Ctrl+\\", "<Control>backslash"},
      {"Ctrl+Ctrl+A", "<Control>a"},
      {"", std::nullopt},
      {"Ctrl", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"Ctrl++A", std::nullopt},
      {"A+Ctrl", std::nullopt},
      {"Ctrl+A+B", std::nullopt},
      {"Hyper+A", std::nullopt},
      {"F0", std::nullopt},
      {"F25", std::nullopt},
      {"F01", std::nullopt},
      {"Ctrl+é", std::nullopt},
      {"Ctrl+Banana", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accelerator);
    auto toolkit = accelerator_to_toolkit(c.accelerator);
    if (c.toolkit) {
      // Stops before value() is read from a refused accelerator.
      ASSERT_TRUE(toolkit) << toolkit.error().message;
      EXPECT_EQ(toolkit.value(), *c.toolkit);
    } else {
      ASSERT_FALSE(toolkit) << "gave " << toolkit.value();
      EXPECT_EQ(toolkit.error().message, "invalid accelerator: \"" + std::string(c.accelerator) + "\"");
    }
  }
}

}  // namespace
}  // namespace zm
