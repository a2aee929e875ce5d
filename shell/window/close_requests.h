#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace zm {

// Makes every close request the window manager sends to one of the shell's
// windows reach it. GTK drops a close request for a window while a modal
// dialog of another window holds the input grab (a print dialog, a file
// chooser, the question about running downloads), so for the windows marked
// with take_close_requests() the request is handed to the window's own close
// path (its delete-event: the vetoes, then the close) whatever holds the
// grab; every other window's request goes to GTK as usual. Installed once,
// on the main thread, after GTK is initialised.
void honour_close_requests();

// The window's close requests go to its delete-event even while another
// window holds the grab. Until the window is destroyed.
void take_close_requests(GtkWindow* window);

// Asks `window` to close as the window manager's close button would: its
// delete-event first, then, unless a handler keeps it, its destruction.
void request_close(GtkWindow* window);

// Marks `window` as one the shell made itself (a pop-up, a question) that
// goes when the window it is transient for closes. Until it is destroyed.
// `close` is how it goes, on its own close path; by default it is destroyed.
void mark_as_dependent(GtkWindow* window, std::function<void()> close = {});

// Something that may keep `window` open when a close request reaches it
// (the question about running downloads): true keeps it. The window's close
// path (close_path.h) asks the vetoes in the order they were added, once the
// engine no longer holds the window, and before anything is closed. Until
// the window is destroyed or the veto is forgotten.
unsigned add_close_veto(GtkWindow* window, std::function<bool()> keeps);
void forget_close_veto(GtkWindow* window, unsigned token);
// Asks every veto of `window`; true when one keeps it.
bool close_vetoed(GtkWindow* window);

// Destroys the windows that go with `owner` when its close goes ahead: the
// shell's own pop-ups and questions and the modal dialogs it asked for,
// transient for it directly or through others. Never GTK's own windows
// (its shared tooltip window, menus, the input method's windows), which GTK
// goes on using after this window is gone.
void close_dependents(GtkWindow* owner);

}  // namespace zm
