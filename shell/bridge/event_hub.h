#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zm {

// The page listeners of host events: which document of which web view
// listens to which event with which page-side callback. A listener belongs
// to the document that registered it: it is delivered to that document only,
// and dropped when the web view moves on to another document. Shared by the
// main thread and workers.
class EventHub {
 public:
  struct Listener {
    std::string webview_label;
    std::string document;  // the registering document's token
    std::string event;
    uint32_t handler = 0;   // the page's callback id
    uint32_t event_id = 0;  // what unlisten names
  };

  // Event names are limited to letters, digits and "-/:_", so they can never
  // be mistaken for anything but a name.
  static bool valid_event_name(std::string_view name);
  // The same check as the answer a command gives a page for a bad name.
  static Result<void> check_event_name(std::string_view name);

  uint32_t listen(std::string webview_label, std::string document, std::string event, uint32_t handler);
  // Removes the listener of that document; false when there is none.
  bool unlisten(std::string_view webview_label, std::string_view document, std::string_view event,
                uint32_t event_id);
  // Drops every listener of a web view whose documents have gone: the view
  // went away, or its main frame committed to a new document.
  void forget_webview(std::string_view webview_label);
  // Listeners of `event`, limited to one web view label when it is given.
  std::vector<Listener> listeners(std::string_view event, const std::string* webview_label) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Listener> listeners_;
  uint32_t next_id_ = 1;
};

}  // namespace zm
