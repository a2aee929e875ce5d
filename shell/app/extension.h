#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/command.h"
#include "base/result.h"
#include "shell/window/page_script.h"
#include "shell/window/window.h"

namespace zm {

struct AppConfig;

// What an extension may ask of the running application. Callable from any
// thread: off the main thread the GTK-backed implementation hops to the main
// loop and waits.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual const AppConfig& config() const = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;
  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
};

// Hooks are called on the main thread, in registration order.
class Extension {
 public:
  virtual ~Extension() = default;
  virtual std::string_view name() const = 0;

  // Once, while the shell is being built, before any window exists. An error
  // here is fatal to the start.
  virtual Result<void> setup(AppHandle&) { return success(); }
  virtual void window_created(AppHandle&, const std::shared_ptr<Window>&) {}
  virtual void window_event(AppHandle&, Window&, const WindowEvent&) {}
  // Once, after the event loop has ended.
  virtual void exit(AppHandle&) {}

  virtual std::vector<PageScript> page_scripts() const { return {}; }
  virtual std::optional<CommandGroup> commands() { return std::nullopt; }
};

}  // namespace zm
