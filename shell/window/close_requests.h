#pragma once

namespace zm {

// Makes every close request the window manager sends reach its window, and
// be honoured. GTK drops a close request for a window while a modal dialog
// of another window holds the input grab (a print dialog, a file chooser),
// and a dialog run in a loop of its own (the print dialog) keeps the program
// from ending until it returns. So before GTK handles a close request, the
// windows that belong to the closing one (those transient for it, and theirs
// in turn: dialogs and pop-ups) are destroyed, which ends their grabs and
// their loops; then GTK closes the window as usual. Installed once, on the
// main thread, after GTK is initialised.
void honour_close_requests();

}  // namespace zm
