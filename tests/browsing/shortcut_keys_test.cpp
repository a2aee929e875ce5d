/*
 * Checks how a key press becomes a browser action and how a zoom level moves to its neighbouring
 * step. Rows of keysym, modifiers and expected action go through check_chords, which builds a
 * KeyChord from each row and compares the answer of shortcut_for under one ZoomKeys setting. The
 * zoom steps have a table of their own for next_zoom_level. No window, event loop or keyboard
 * takes part, so adding a case means adding a row.
 */
#include "shell/browsing/shortcut_keys.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

using A = ShortcutAction;
namespace k = keysym;

// The constants below fill these flags by position, so the order control, shift, alt, super must
// hold. For example, Mods{true, false, true} means Ctrl+Alt; swapping two fields would silently
// change what the rows test.
struct Mods {
  bool control = false, shift = false, alt = false, super = false;
};
constexpr Mods kNone{};
constexpr Mods kCtrl{true};
constexpr Mods kCtrlShift{true, true};
constexpr Mods kShift{false, true};
constexpr Mods kAlt{false, false, true};
constexpr Mods kAltShift{false, true, true};
constexpr Mods kCtrlAlt{true, false, true};
constexpr Mods kSuper{false, false, false, true};
constexpr Mods kCtrlSuper{true, false, false, true};

struct ChordCase {
  const char* name;
  uint32_t keysym;
  Mods mods;
  ShortcutAction action;
};

// The array length is deduced from the argument, so a table can grow without a count to update.
// Each row is checked with EXPECT, so one wrong chord does not hide the rows after it.
template <size_t N>
void check_chords(const ChordCase (&cases)[N], ZoomKeys zoom_keys) {
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyChord chord{c.keysym, c.mods.control, c.mods.shift, c.mods.alt, c.mods.super};
    EXPECT_EQ(shortcut_for(chord, zoom_keys), c.action);
  }
}

TEST(ShortcutKeys, Table) {
  // Letter case and the shift flag vary independently here, because Caps Lock changes the keysym
  // without Shift being held. An upper-case R with Ctrl alone is a plain reload, while a
  // lower-case r with Ctrl+Shift is a hard one, so the flag decides and not the letter.
  const ChordCase cases[] = {
      {"F5", k::kF5, kNone, A::Reload},
      {"Ctrl+F5", k::kF5, kCtrl, A::HardReload},
      {"Shift+F5", k::kF5, kShift, A::HardReload},
      {"Alt+F5", k::kF5, kAlt, A::Nothing},
      {"Ctrl+R", k::kLowerR, kCtrl, A::Reload},
      {"Ctrl+R with Caps Lock", k::kUpperR, kCtrl, A::Reload},
      {"Ctrl+Shift+R", k::kUpperR, kCtrlShift, A::HardReload},
      {"Ctrl+Shift+r", k::kLowerR, kCtrlShift, A::HardReload},
      {"R alone types", k::kLowerR, kNone, A::Nothing},
      {"Ctrl+plus (shifted)", k::kPlus, kCtrlShift, A::ZoomIn},
      {"Ctrl+plus (unshifted layout)", k::kPlus, kCtrl, A::ZoomIn},
      {"Ctrl+equal", k::kEqual, kCtrl, A::ZoomIn},
      {"Ctrl+keypad plus", k::kKpAdd, kCtrl, A::ZoomIn},
      {"Ctrl+minus", k::kMinus, kCtrl, A::ZoomOut},
      {"Ctrl+keypad minus", k::kKpSubtract, kCtrl, A::ZoomOut},
      {"Ctrl+Shift+minus is not zoom", k::kMinus, kCtrlShift, A::Nothing},
      {"Ctrl+0", k::kZero, kCtrl, A::ZoomReset},
      {"Ctrl+keypad 0", k::kKp0, kCtrl, A::ZoomReset},
      {"plus alone types", k::kPlus, kShift, A::Nothing},
      {"Ctrl+F", k::kLowerF, kCtrl, A::Find},
      {"Ctrl+Shift+F", k::kUpperF, kCtrlShift, A::Nothing},
      {"Ctrl+P", k::kLowerP, kCtrl, A::Print},
      {"Ctrl+Shift+P", k::kUpperP, kCtrlShift, A::Nothing},
      {"Ctrl+Shift+Y", k::kUpperY, kCtrlShift, A::ShowDownloads},
      {"Ctrl+Shift+y (Caps Lock)", k::kLowerY, kCtrlShift, A::ShowDownloads},
      {"Ctrl+Y stays the page's", k::kLowerY, kCtrl, A::Nothing},
      {"Escape", k::kEscape, kNone, A::CloseFindOrStop},
      {"Shift+Escape", k::kEscape, kShift, A::Nothing},
      {"Ctrl+Escape", k::kEscape, kCtrl, A::Nothing},
      {"Alt+Left", k::kLeft, kAlt, A::Back},
      {"Alt+Right", k::kRight, kAlt, A::Forward},
      {"Alt+Shift+Left selects, no history", k::kLeft, kAltShift, A::Nothing},
      {"Left alone moves the caret", k::kLeft, kNone, A::Nothing},
      {"Ctrl+Left moves by word", k::kLeft, kCtrl, A::Nothing},
      {"Ctrl+Alt is AltGr", k::kLowerR, kCtrlAlt, A::Nothing},
      {"Ctrl+Alt+Left", k::kLeft, kCtrlAlt, A::Nothing},
      {"Super+R belongs to the desktop", k::kLowerR, kSuper, A::Nothing},
      {"Ctrl+Super+R belongs to the desktop", k::kLowerR, kCtrlSuper, A::Nothing},
      {"Ctrl+A stays the page's", 0x61, kCtrl, A::Nothing},
  };
  check_chords(cases, ZoomKeys::Enabled);
}

// The eight zoom chords of the table above come back as Nothing, so the key press is left to the
// page instead of turning into some other action.
TEST(ShortcutKeys, WithZoomKeysOffNoChordZoomsAndTheOthersStay) {
  const ChordCase cases[] = {
      {"Ctrl+plus (shifted)", k::kPlus, kCtrlShift, A::Nothing},
      {"Ctrl+plus (unshifted layout)", k::kPlus, kCtrl, A::Nothing},
      {"Ctrl+equal", k::kEqual, kCtrl, A::Nothing},
      {"Ctrl+keypad plus", k::kKpAdd, kCtrl, A::Nothing},
      {"Ctrl+minus", k::kMinus, kCtrl, A::Nothing},
      {"Ctrl+keypad minus", k::kKpSubtract, kCtrl, A::Nothing},
      {"Ctrl+0", k::kZero, kCtrl, A::Nothing},
      {"Ctrl+keypad 0", k::kKp0, kCtrl, A::Nothing},
      {"Ctrl+R still reloads", k::kLowerR, kCtrl, A::Reload},
      {"Ctrl+Shift+R still reloads hard", k::kUpperR, kCtrlShift, A::HardReload},
      {"Ctrl+F still finds", k::kLowerF, kCtrl, A::Find},
      {"Escape still closes the find bar", k::kEscape, kNone, A::CloseFindOrStop},
  };
  check_chords(cases, ZoomKeys::Disabled);
}

TEST(ShortcutKeys, ZoomSteps) {
  struct Case {
    const char* name;
    double current;
    int direction;
    double next;
  };
  // A level within rounding distance of a step counts as that step: zooming in from 1.0999999
  // gives 1.25, not 1.1. Between steps the nearest one in the chosen direction is taken, so 1.3
  // goes to 1.5 or 1.25. Outside the range a level may move back to the limit, as 4.0 does to 3.0,
  // but zooming further out of range leaves it unchanged.
  const Case cases[] = {
      {"in from 100 %", 1.0, 1, 1.1},
      {"out from 100 %", 1.0, -1, 0.9},
      {"in from a level the engine rounded", 1.0999999, 1, 1.25},
      {"out from a level the engine rounded", 1.1000001, -1, 1.0},
      {"in from between steps", 1.3, 1, 1.5},
      {"out from between steps", 1.3, -1, 1.25},
      {"in at the top stays", 3.0, 1, 3.0},
      {"out at the bottom stays", 0.3, -1, 0.3},
      {"in from above the top stays", 4.0, 1, 4.0},
      {"out from above the top comes down to it", 4.0, -1, 3.0},
      {"in from below the bottom goes up to it", 0.1, 1, 0.3},
      {"no direction keeps the level", 1.25, 0, 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison tolerates a few units in the last place, so the result has to be the exact
    // step. A leftover such as 1.0999999 would not pass for 1.1.
    EXPECT_DOUBLE_EQ(next_zoom_level(c.current, c.direction), c.next);
  }
}

}  // namespace
}  // namespace zm
