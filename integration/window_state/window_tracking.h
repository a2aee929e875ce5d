#pragma once

#include "integration/window_state/geometry_bits.h"
#include "integration/window_state/window_state_context.h"
#include "shell/window/window.h"

namespace zm {

// What happens when the shell creates a window: restore it with all aspects
// (a failure leaves it as far as it got), then make sure its label has a
// record so that moves and resizes have something to update. Main thread only.
void track_new_window(WindowStateContext& context, Window& window);

// Keeps a tracked window's record current. Main thread only: each of these may
// take the store lock while querying the window. None of them waits for the
// restore guard; a notification that arrives while any restore runs is
// dropped, because it was caused by (or races with) that restore. Moves and
// resizes change the record's normal geometry only as NormalGeometryRule
// decides: never with what a maximized, fullscreen or minimized window
// reports, in whatever order its state and geometry arrive. Positions are not
// recorded for a window whose position the program does not control.
void handle_moved(WindowStateContext& context, Window& window, PhysicalPosition position,
                  GeometryAspects aspects = GeometryAspects::all());
void handle_resized(WindowStateContext& context, Window& window, PhysicalSize size,
                    GeometryAspects aspects = GeometryAspects::all());
void handle_close_requested(WindowStateContext& context, Window& window,
                            GeometryAspects aspects = GeometryAspects::all());

// Routes one notification to the handler above; every other kind is ignored.
void handle_window_event(WindowStateContext& context, Window& window, const WindowEvent& event,
                         GeometryAspects aspects = GeometryAspects::all());

}  // namespace zm
