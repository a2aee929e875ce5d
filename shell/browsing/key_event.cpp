#include "shell/browsing/key_event.h"

namespace zm {

KeyChord chord_of(const GdkEventKey* event) {
  return KeyChord{event->keyval, (event->state & GDK_CONTROL_MASK) != 0, (event->state & GDK_SHIFT_MASK) != 0,
                  (event->state & GDK_MOD1_MASK) != 0,
                  // GTK 3 on X11 reports Super as the raw Mod4 bit.
                  (event->state & (GDK_SUPER_MASK | GDK_META_MASK | GDK_MOD4_MASK)) != 0};
}

}  // namespace zm
