#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace zm {

// Physical pixels: logical units times the scale factor, rounded.
struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct MonitorInfo {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
};

// The narrow window interface that extensions see. The GTK implementation may
// be called from any thread: off the main thread, each call is carried out on
// the main loop while the caller waits. Every call may fail with a message
// (for example when the native window is already gone).
class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  // Whether the program can learn and choose where the window is on the
  // desktop. False on Wayland, where only the compositor places windows and a
  // client's idea of its own position is meaningless: there, positions are
  // neither recorded nor applied. Fixed for the window's life, so it needs no
  // trip to the main thread.
  virtual bool controls_position() const { return true; }

  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<PhysicalPosition> outer_position() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<bool> is_fullscreen() = 0;

  virtual Result<void> set_decorations(bool decorated) = 0;
  virtual Result<void> set_position(PhysicalPosition position) = 0;
  virtual Result<void> set_size(PhysicalSize size) = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> set_focus() = 0;

  virtual Result<std::vector<MonitorInfo>> available_monitors() = 0;
};

// What the shell tells extensions about a window while it lives.
enum class WindowEventKind {
  Moved,           // position holds the new outer (frame) position
  Resized,         // size holds the new inner size
  CloseRequested,  // a close asked for goes ahead: nothing kept the window (running downloads asked first)
  Destroyed,
  Focused,
  Unfocused,
  ScaleFactorChanged,
};

struct WindowEvent {
  WindowEventKind kind;
  PhysicalPosition position{};
  PhysicalSize size{};
  double scale_factor = 1.0;
  bool focused = false;
};

}  // namespace zm
