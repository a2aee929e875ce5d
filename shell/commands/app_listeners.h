#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace zm {

// The application-level listeners that pages register: for each web view, the
// (event, handler) pairs it asked for. Registering a pair twice keeps one.
class AppListenerSet {
 public:
  void add(const std::string& webview_label, const std::string& event, uint32_t handler);
  // Fails with "listener not found" when the web view has no such pair.
  Result<void> remove(const std::string& webview_label, const std::string& event, uint32_t handler);
  bool contains(const std::string& webview_label, const std::string& event, uint32_t handler) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::set<std::pair<std::string, uint32_t>>, std::less<>> listeners_;
};

}  // namespace zm
