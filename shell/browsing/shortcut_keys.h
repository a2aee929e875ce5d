#pragma once

#include <cstdint>

namespace zm {

// The window's own keys, which act only when the page left a key alone.
enum class ShortcutAction {
  Nothing,
  Reload,
  HardReload,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Find,
  CloseFindOrStop,  // Escape: closes the find bar, else stops the page's load
  Print,
  Back,
  Forward,
  ShowDownloads,  // the downloads area, again after it was closed
};

// Key symbols as the X keyboard protocol numbers them (and GDK with it); the
// glue checks at compile time that they match GDK's names.
namespace keysym {
inline constexpr uint32_t kF5 = 0xffc2;
inline constexpr uint32_t kEscape = 0xff1b;
inline constexpr uint32_t kLeft = 0xff51;
inline constexpr uint32_t kRight = 0xff53;
inline constexpr uint32_t kPlus = 0x2b;
inline constexpr uint32_t kEqual = 0x3d;
inline constexpr uint32_t kMinus = 0x2d;
inline constexpr uint32_t kZero = 0x30;
inline constexpr uint32_t kKpAdd = 0xffab;
inline constexpr uint32_t kKpSubtract = 0xffad;
inline constexpr uint32_t kKp0 = 0xffb0;
inline constexpr uint32_t kLowerF = 0x66, kUpperF = 0x46;
inline constexpr uint32_t kLowerP = 0x70, kUpperP = 0x50;
inline constexpr uint32_t kLowerR = 0x72, kUpperR = 0x52;
inline constexpr uint32_t kLowerY = 0x79, kUpperY = 0x59;
}  // namespace keysym

// A key press as far as the table cares: the symbol after the keyboard layout
// applied Shift, and the modifiers held. Caps Lock, Num Lock and the like do
// not count; Super does, and no shortcut uses it.
struct KeyChord {
  uint32_t keysym = 0;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

// Whether the zoom keys (Ctrl+plus, Ctrl+minus, Ctrl+0) and Ctrl+scroll zoom
// the window's page. A window's description can turn them off; the keys and
// the wheel are then the page's alone, as any other key it is given.
enum class ZoomKeys { Enabled, Disabled };

ShortcutAction shortcut_for(KeyChord chord, ZoomKeys zoom);

// The zoom levels the keys and Ctrl+scroll step through, as browsers do:
// from 30 % to 300 %. A level between two steps goes to the next one in the
// asked direction; at either end the level stays.
double next_zoom_level(double current, int direction);

}  // namespace zm
