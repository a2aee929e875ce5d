#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "integration/window_state/store_location.h"
#include "integration/window_state/window_state_context.h"
#include "shell/app/extension.h"

namespace zm {

struct WindowStateOptions {
  std::string filename = kWindowStateFileName;
  UserDirsEnv env = UserDirsEnv::process();
  // The directory under the configuration base; the application's identifier
  // from its configuration when absent.
  std::optional<std::string> identifier;
};

// Window geometry persistence: reads the store at setup, restores every window
// as it is created, keeps its record current while it lives, writes the store
// once at exit, and offers the "window-state" page commands.
class WindowStateExtension final : public Extension {
 public:
  explicit WindowStateExtension(WindowStateOptions options = {});

  std::string_view name() const override { return "window-state"; }
  Result<void> setup(AppHandle& app) override;
  void window_created(AppHandle& app, const std::shared_ptr<Window>& window) override;
  void window_event(AppHandle& app, Window& window, const WindowEvent& event) override;
  void exit(AppHandle& app) override;
  std::optional<CommandGroup> commands() override;

  WindowStateContext& context() { return *context_; }

 private:
  std::optional<std::string> identifier_;
  // Shared with the command closures, so a command that finishes after the
  // extension is gone still has a store to work on.
  std::shared_ptr<WindowStateContext> context_;
  std::set<std::string, std::less<>> tracked_;  // main thread only, like every hook
};

// The command group as registered with the bridge. save_window_state and
// restore_state run on a worker and carry out their whole body on the main
// thread; filename answers at once.
CommandGroup make_window_state_commands(std::shared_ptr<WindowStateContext> context);

// What the entry point registers: the file name ".window-state.json", all six
// aspects, no label excluded, labels unchanged.
std::unique_ptr<Extension> make_window_state_extension();

}  // namespace zm
