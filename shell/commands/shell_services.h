#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/command.h"
#include "shell/description/context.h"

namespace zm {

class EventHub;
class ResourceTable;
class WebViewWindow;

// What the shell's built-in command groups reach beyond the extensions'
// narrow surface. Implemented by the running application; the window calls
// must be made on the main thread (built-in commands that need them are
// registered with Execution::MainThread, or hop there with main_thread::invoke).
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  virtual const Context& context() const = 0;
  virtual ResourceTable& resources() = 0;
  virtual EventHub& events() = 0;
  virtual std::vector<std::shared_ptr<WebViewWindow>> live_windows() = 0;
  virtual std::shared_ptr<WebViewWindow> find_window(std::string_view label) = 0;
  // Delivers an event to the pages' listeners: to every web view, or only to
  // those of the window or web view labelled `target` when it is given.
  virtual void emit_event(const std::string& event, const Json& payload,
                          const std::optional<std::string>& target) = 0;
};

}  // namespace zm
