#pragma once

#include <gtk/gtk.h>

#include "shell/browsing/shortcut_keys.h"

namespace zm {

// The chord of a key press as the shortcut table reads it.
KeyChord chord_of(const GdkEventKey* event);

}  // namespace zm
