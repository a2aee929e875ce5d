#include "shell/browsing/shortcut_keys.h"

#include <array>

namespace zm {
namespace {

constexpr std::array kZoomLevels{0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels closer than this count as equal, so that a level stored as a float
// by the engine does not skip a step.
constexpr double kSameLevel = 0.005;

bool is_any(uint32_t keysym, std::initializer_list<uint32_t> candidates) {
  for (uint32_t candidate : candidates)
    if (keysym == candidate) return true;
  return false;
}

}  // namespace

ShortcutAction shortcut_for(KeyChord k, ZoomKeys zoom) {
  using namespace keysym;
  if (k.super) return ShortcutAction::Nothing;
  // Control with Alt is AltGr on many layouts: it types characters.
  if (k.control && k.alt) return ShortcutAction::Nothing;

  if (k.keysym == kF5 && !k.alt) {
    return (k.control || k.shift) ? ShortcutAction::HardReload : ShortcutAction::Reload;
  }
  if (k.alt) {
    if (k.shift) return ShortcutAction::Nothing;
    if (k.keysym == kLeft) return ShortcutAction::Back;
    if (k.keysym == kRight) return ShortcutAction::Forward;
    return ShortcutAction::Nothing;
  }
  if (!k.control) {
    if (k.keysym == kEscape && !k.shift) return ShortcutAction::CloseFindOrStop;
    return ShortcutAction::Nothing;
  }
  // Control held, no Alt. Zoom in accepts Shift: "+" is a shifted key on
  // most layouts, and Ctrl+= is the same key unshifted.
  const bool zooms = zoom == ZoomKeys::Enabled;
  if (is_any(k.keysym, {kPlus, kEqual, kKpAdd})) return zooms ? ShortcutAction::ZoomIn : ShortcutAction::Nothing;
  if (k.shift) {
    if (is_any(k.keysym, {kLowerR, kUpperR})) return ShortcutAction::HardReload;
    if (is_any(k.keysym, {kLowerY, kUpperY})) return ShortcutAction::ShowDownloads;
    return ShortcutAction::Nothing;
  }
  if (is_any(k.keysym, {kMinus, kKpSubtract})) return zooms ? ShortcutAction::ZoomOut : ShortcutAction::Nothing;
  if (is_any(k.keysym, {kZero, kKp0})) return zooms ? ShortcutAction::ZoomReset : ShortcutAction::Nothing;
  if (is_any(k.keysym, {kLowerR, kUpperR})) return ShortcutAction::Reload;
  if (is_any(k.keysym, {kLowerF, kUpperF})) return ShortcutAction::Find;
  if (is_any(k.keysym, {kLowerP, kUpperP})) return ShortcutAction::Print;
  return ShortcutAction::Nothing;
}

double next_zoom_level(double current, int direction) {
  if (direction > 0) {
    for (double level : kZoomLevels)
      if (level > current + kSameLevel) return level;
    return current < kZoomLevels.back() ? kZoomLevels.back() : current;
  }
  if (direction < 0) {
    for (auto it = kZoomLevels.rbegin(); it != kZoomLevels.rend(); ++it)
      if (*it < current - kSameLevel) return *it;
    return current > kZoomLevels.front() ? kZoomLevels.front() : current;
  }
  return current;
}

}  // namespace zm
