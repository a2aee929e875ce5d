/*
 * Keeps the page listeners in one flat vector behind a mutex. listen appends and returns an id,
 * unlisten and forget_webview erase, and listeners returns copies, so events can be delivered
 * without holding the lock. listen stores any name it is given; checking the name is the caller's
 * step.
 */
#include "shell/bridge/event_hub.h"

#include <algorithm>

namespace zm {

bool EventHub::valid_event_name(std::string_view name) {
  // all_of is true for an empty range, hence the separate test. `a.b` fails on the dot.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

uint32_t EventHub::listen(std::string webview_label, std::string document, std::string event,
                          uint32_t handler) {
  std::lock_guard lock(mutex_);
  // Ids are shared by all web views, so registering the same callback twice gives two listeners
  // that are removed separately.
  const uint32_t id = next_id_++;
  listeners_.push_back({std::move(webview_label), std::move(document), std::move(event), handler, id});
  return id;
}

bool EventHub::unlisten(std::string_view webview_label, std::string_view document, std::string_view event,
                        uint32_t event_id) {
  std::lock_guard lock(mutex_);
  // All four fields must match, so an id belonging to another document removes nothing.
  return std::erase_if(listeners_, [&](const Listener& l) {
           return l.webview_label == webview_label && l.document == document && l.event == event &&
                  l.event_id == event_id;
         }) > 0;
}

void EventHub::forget_webview(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview_label == webview_label; });
}

std::vector<EventHub::Listener> EventHub::listeners(std::string_view event,
                                                    const std::string* webview_label) const {
  std::lock_guard lock(mutex_);
  std::vector<Listener> found;
  for (const Listener& l : listeners_)
    if (l.event == event && (!webview_label || l.webview_label == *webview_label)) found.push_back(l);
  return found;
}

Result<void> EventHub::check_event_name(std::string_view name) {
  if (!valid_event_name(name))
    return Error{"invalid event name `" + std::string(name) +
                 "`: only alphanumeric characters, `-`, `/`, `:` and `_` are allowed"};
  return success();
}

}  // namespace zm
