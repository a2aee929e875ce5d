#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shell/page/web_origin.h"

namespace zm {

enum class PopupVerdict {
  Open,
  RefusedOpener,   // the page asking is not of an origin allowed to open pop-ups
  RefusedAddress,  // the new window's address is not http(s)
  RefusedLimit,    // too many pop-ups are open already
  RefusedLink,     // a link click: those belong to the link-click takeover
};

struct PopupRequest {
  std::string opener_url;  // the asking web view's address, as the engine reports it
  std::string target_url;  // the address the new window would load
  std::size_t open_now = 0;
  // The engine says a link click asked for the window (target="_blank" and
  // the like), not a script or a form.
  bool link_click = false;
};

// Whether a request for a new window is granted. The opener's address is the
// engine's, never what page script says about itself. Link clicks never open
// one: the link-click takeover cancels those it takes over, and a click it
// leaves alone (Alt held, a target it does not treat as new) must not open a
// window around it.
PopupVerdict decide_popup(const PopupRequest& request, const std::vector<std::string>& allowed_origins,
                          std::size_t max_open);

// Where a pop-up may go once open: any http(s) origin, so that sign-in at an
// identity provider and the way back work, and the engine's own about:,
// data: and blob: documents. Never the shell's local app origin, files or any
// other scheme.
bool popup_may_navigate(const std::string& url);

}  // namespace zm
