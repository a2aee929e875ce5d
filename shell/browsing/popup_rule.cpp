/*
 * Checks that decide whether a page may open a pop-up and where an open one may navigate.
 */
#include "shell/browsing/popup_rule.h"

#include <algorithm>

namespace zm {

PopupVerdict decide_popup(const PopupRequest& request, const std::vector<std::string>& allowed_origins,
                          std::size_t max_open) {
  auto opener = web_origin_of(request.opener_url);
  if (!opener || std::ranges::find(allowed_origins, *opener) == allowed_origins.end())
    return PopupVerdict::RefusedOpener;
  if (request.link_click) return PopupVerdict::RefusedLink;
  if (!web_origin_of(request.target_url)) return PopupVerdict::RefusedAddress;
  // The count leaves out the window being asked for: with max_open 3, open_now 2 passes and 3 is
  // refused.
  if (request.open_now >= max_open) return PopupVerdict::RefusedLimit;
  return PopupVerdict::Open;
}

bool popup_may_navigate(const std::string& url) {
  auto scheme = scheme_of(url);
  if (!scheme) return false;
  // An http(s) address that yields no origin is refused too.
  if (*scheme == "http" || *scheme == "https") return web_origin_of(url).has_value();
  return *scheme == "about" || *scheme == "data" || *scheme == "blob";
}

}  // namespace zm
