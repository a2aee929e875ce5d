#include "integration/window_state/window_state_extension.h"

#include <utility>

#include "base/private_dir.h"
#include "base/try.h"
#include "shell/description/app_config_types.h"
#include "integration/window_state/store_persistence.h"
#include "integration/window_state/window_state_commands.h"
#include "integration/window_state/window_tracking.h"
#include "base/main_thread.h"

namespace zm {

WindowStateExtension::WindowStateExtension(WindowStateOptions options)
    : identifier_(std::move(options.identifier)),
      context_(std::make_shared<WindowStateContext>(
          StoreLocation{std::move(options.env), std::string(), std::move(options.filename)})) {}

Result<void> WindowStateExtension::setup(AppHandle& app) {
  // No window and no command exists yet, so nothing else reads the location
  // while it is filled in.
  context_->location.identifier = identifier_ ? *identifier_ : app.config().identifier;
  // A configuration directory left open to other accounts by an earlier
  // version or a wide umask is closed before anything is read from it. A
  // failure only costs that protection, not the start.
  if (auto directory = context_->location.directory())
    (void)narrow_private_dir(directory.value());
  context_->store.lock().records() = load_store(context_->location);
  return success();
}

void WindowStateExtension::window_created(AppHandle&, const std::shared_ptr<Window>& window) {
  if (!window) return;
  track_new_window(*context_, *window);
  tracked_.insert(window->label());
}

void WindowStateExtension::window_event(AppHandle&, Window& window, const WindowEvent& event) {
  if (!tracked_.contains(window.label())) return;
  handle_window_event(*context_, window, event);
}

void WindowStateExtension::exit(AppHandle& app) {
  // Nothing can be reported at exit; a failed save leaves the previous file.
  (void)save_store(*context_, app.windows(), GeometryAspects::all());
}

std::optional<CommandGroup> WindowStateExtension::commands() { return make_window_state_commands(context_); }

CommandGroup make_window_state_commands(std::shared_ptr<WindowStateContext> context) {
  // Locking: the store lock and the restore guard are only ever taken on the
  // main thread. A worker checks the flags (which needs no lock) and then runs
  // the whole save or restore on the main thread through
  // main_thread::invoke, waiting for it. Were the worker to take a lock itself
  // and then wait for the main thread to answer a window query, a close
  // request, the exit save or a window creation arriving on the main thread
  // meanwhile would wait for that lock while the worker waits for the main
  // thread: neither could go on.
  auto on_main_thread = [](auto body) {
    return [body = std::move(body)](CommandCall& call) -> Result<Json> {
      ZM_TRY(state_flags_from_args(call.args));
      return main_thread::invoke([&] { return body(call); });
    };
  };

  CommandGroup group{"window-state", {}};
  group.commands.push_back(CommandSpec{
      "save_window_state",
      {kStateFlagsArg},
      Execution::TaskPool,
      on_main_thread([context](CommandCall& call) {
        return save_window_state_command(*context, call.app, call.args);
      }),
  });
  group.commands.push_back(CommandSpec{
      "restore_state",
      {kWindowLabelArg, kStateFlagsArg},
      Execution::TaskPool,
      on_main_thread([context](CommandCall& call) {
        return restore_state_command(*context, call.app, call.args);
      }),
  });
  group.commands.push_back(CommandSpec{
      "filename",
      {},
      Execution::MainThread,
      [context](CommandCall&) -> Result<Json> { return filename_command(*context); },
  });
  return group;
}

std::unique_ptr<Extension> make_window_state_extension() {
  return std::make_unique<WindowStateExtension>(WindowStateOptions{});
}

}  // namespace zm
