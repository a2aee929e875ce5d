/*
 * Stores listener pairs by web view label. Each method holds the mutex for its whole body, so
 * threads never see a half-made change.
 */
#include "shell/commands/app_listeners.h"

namespace zm {

void AppListenerSet::add(const std::string& webview_label, const std::string& event,
                         uint32_t handler) {
  std::lock_guard lock(mutex_);
  listeners_[webview_label].emplace(event, handler);
}

Result<void> AppListenerSet::remove(const std::string& webview_label, const std::string& event,
                                    uint32_t handler) {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(webview_label);
  // The erase runs inside the condition: zero erased means the label exists but the pair does not.
  if (it == listeners_.end() || it->second.erase({event, handler}) == 0)
    return Error{"listener not found"};
  // Dropping the emptied entry keeps labels without listeners from piling up.
  if (it->second.empty()) listeners_.erase(it);
  return success();
}

bool AppListenerSet::contains(const std::string& webview_label, const std::string& event,
                              uint32_t handler) const {
  std::lock_guard lock(mutex_);
  auto it = listeners_.find(webview_label);
  return it != listeners_.end() && it->second.contains({event, handler});
}

}  // namespace zm
