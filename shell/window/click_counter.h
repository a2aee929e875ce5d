#pragma once

#include <cstdint>

namespace zm {

// One press of a pointer button, as the toolkit reports it.
struct ButtonPress {
  uint32_t time_ms = 0;   // the windowing system's event time
  double x = 0, y = 0;    // position in the window that received it
  unsigned button = 0;
  uintptr_t window = 0;   // identity of that window
  uintptr_t device = 0;   // identity of the physical device
};

// The desktop's multiple-click settings.
struct ClickSettings {
  uint32_t double_click_time_ms = 400;
  int double_click_distance = 5;
};

// Counts multiple clicks the way GTK 3 does when it makes its double and
// triple press events: a press that follows the previous one of the same
// button, device and window within the double-click time and distance is a
// double click; one that follows the first press of a double click within
// twice that time is a triple click, after which counting starts over.
//
// GTK reports the count only with a second, synthesized event that follows
// the plain press, so code that must act on the plain press itself asks this
// counter instead. Feed it every plain press, of every button.
class ClickCounter {
 public:
  // The count (1, 2 or 3) of the click that this press starts.
  int press(const ButtonPress& press, const ClickSettings& settings);

 private:
  struct Click {
    ButtonPress press;
    bool valid = false;
  };
  static bool follows(const Click& earlier, const ButtonPress& press, uint32_t window_ms, int distance);

  Click latest_;    // the previous press
  Click earliest_;  // the press before it, while a double click is open
};

}  // namespace zm
