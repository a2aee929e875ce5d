#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace zm {

// Turns a page's accelerator ("CmdOrCtrl+Shift+S", "Alt+F4", "Ctrl+Plus") into
// the toolkit's accelerator string ("<Control><Shift>s"). Modifiers come first,
// separated by "+", in any letter case: Ctrl, Control and CmdOrCtrl are
// Control; Cmd, Command, Super and Meta are Super; Alt and Option are Alt;
// Shift. Exactly one key ends it: a letter, a digit, F1 to F24, a named key
// (Space, Enter, Tab, Escape, Backspace, Delete, Insert, Home, End, PageUp,
// PageDown, Up, Down, Left, Right, Plus, Minus, PrintScreen) or one of the
// punctuation keys = - , . / ; ' [ ] \ ` +.
Result<std::string> accelerator_to_toolkit(std::string_view accelerator);

}  // namespace zm
