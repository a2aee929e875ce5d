#pragma once

namespace zm {

// Another top-level window of the program, as a close request finds it.
struct OtherWindow {
  // Transient for the closing window, directly or through other windows.
  bool belongs_to_closing = false;
  // A pop-up or a question the shell made itself and marked as its own.
  bool made_by_shell = false;
  // A modal dialog the shell asked the toolkit or the engine for (the print
  // dialog, the file chooser): it holds the input grab and, for the print
  // dialog, a main loop of its own, both of which keep the close from ending.
  bool modal_dialog = false;
  // One of GTK's own windows that are no dialog at all (its one shared
  // tooltip window, menus, the input method's windows): GTK makes them
  // transient for whatever window they last served and goes on using them.
  bool toolkit_popup = false;
};

enum class OnClose { Stays, ClosesWithIt };

// What a close that goes ahead does to another window: the shell's own
// dependent windows go with the closing one, nothing else does.
OnClose fate_on_close(const OtherWindow& other);

// The ways a window or its web view can be asked to go.
enum class CloseWay {
  UserClose,       // the window manager's close, the close command: the user may be asked
  DestroyCommand,  // the window's destroy command: no question, nothing for the listeners to veto
  ViewClose,       // the page's window.close(), the webview_close command: the view goes, the window stays
  ProgramExit,     // the program ends with the window still there
};

enum class CloseStep {
  Hold,     // wait until the transition is over, then take the same way again
  Vetoes,   // the window's vetoes speak first (the question about running
            // downloads); unless one keeps the window, the close goes ahead
  Go,       // the close goes ahead: listeners hear of it, dependent windows go, then the window
  Leave,    // nothing is destroyed: the process ends around it
};

// One order for every way: the engine's hold first, then what may keep the
// window, then the close. `in_transition`: the engine is within a page's
// fullscreen transition (or settling after it) and the longest wait for it
// is not over.
CloseStep next_close_step(CloseWay way, bool in_transition);

// What becomes of a web view that goes, once no fullscreen transition holds
// it: destroyed, or, when its page has ever been in fullscreen, taken out of
// its window and kept until the process ends (the engine crashes a while
// after such a view is destroyed; see end_web_view).
enum class ViewEnd { Destroy, KeepUntilExit };
ViewEnd view_end(bool page_was_fullscreen);

}  // namespace zm
