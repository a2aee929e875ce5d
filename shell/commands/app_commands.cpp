/*
 * Builds the "app" command group: constants about the application, listener registration, showing
 * and hiding of windows, the default icon and the theme. The handlers are lambdas that outlive the
 * building function, so they hold either a reference to the shell, a copied value or a shared
 * pointer to the listener set. All of them are declared for the main thread, which GTK calls need.
 * Commands without a result of their own answer with null.
 */
#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "shell/bridge/command_args.h"
#include "base/try.h"
#include "shell/commands/app_listeners.h"
#include "shell/commands/builtin_groups.h"
#include "shell/commands/bundle_type.h"
#include "shell/commands/command_helpers.h"
#include "shell/commands/image_data.h"
#include "shell/commands/theme_preference.h"
#include "shell/bridge/event_hub.h"
#include "shell/bridge/resource_table.h"
#include "shell/window/webview_window.h"

#ifndef ZELVO_SHELL_VERSION
// Used only when the build defines no version itself.
#define ZELVO_SHELL_VERSION "1.0.0"
#endif

namespace zm {

CommandGroup app_commands(ShellServices& shell) {
  using namespace commands;
  // Listeners are kept per calling web view; the set guards itself.
  auto listeners = std::make_shared<AppListenerSet>();
  CommandGroup group{"app", {}};
  auto& c = group.commands;
  // Registers a command without arguments whose answer is fixed while the group is built. The
  // value is copied into the handler; the reference to the command list is used only during this
  // function.
  auto constant = [&c](const char* name, Json value) {
    c.push_back({name, {}, Execution::MainThread,
                 [value](CommandCall&) -> Result<Json> { return value; }});
  };

  constant("version", shell.context().package.version.to_string());
  constant("name", shell.context().package.name);
  constant("identifier", shell.context().config.identifier);
  constant("shell_version", ZELVO_SHELL_VERSION);
  constant("supports_multiple_windows", true);
  // Worked out on each call instead of once, and answered with null when no bundle type is known.
  c.push_back({"bundle_type", {}, Execution::MainThread, [&shell](CommandCall&) -> Result<Json> {
                 auto type = detect_bundle_type(DirectoryEnv::process(),
                                                shell.context().package.bundle_type);
                 return type ? Json(*type) : Json();
               }});

  static constexpr Arg<std::string> kEvent{"event"};
  static constexpr Arg<uint32_t> kHandler{"handler"};
  c.push_back({"register_listener", {kEvent, kHandler}, Execution::MainThread,
               [listeners](CommandCall& call) -> Result<Json> {
                 const std::string event = kEvent.read(call);
                 // The name is checked before anything is stored, so a refused event leaves the
                 // set unchanged.
                 ZM_TRY(EventHub::check_event_name(event));
                 listeners->add(call.caller.webview_label, event, kHandler.read(call));
                 return Json();
               }});
  c.push_back({"remove_listener", {kEvent, kHandler}, Execution::MainThread,
               [listeners](CommandCall& call) -> Result<Json> {
                 // The web view label comes from the caller, not from an argument, so a page can
                 // remove only pairs kept under its own label. A pair that is not there makes the
                 // command fail.
                 ZM_TRY(listeners->remove(call.caller.webview_label, kEvent.read(call), kHandler.read(call)));
                 return Json();
               }});

  // Linux has no application-wide hide: hiding the application is hiding
  // every one of its windows, and showing it shows them again.
  c.push_back({"app_hide", {}, Execution::MainThread, [&shell](CommandCall&) -> Result<Json> {
                 // A window in the list may have no native widget; such windows are skipped, here
                 // and in app_show.
                 for (auto& window : shell.live_windows())
                   if (window->native()) gtk_widget_hide(GTK_WIDGET(window->native()));
                 return Json();
               }});
  c.push_back({"app_show", {}, Execution::MainThread, [&shell](CommandCall&) -> Result<Json> {
                 for (auto& window : shell.live_windows())
                   if (window->native()) gtk_widget_show(GTK_WIDGET(window->native()));
                 return Json();
               }});
  c.push_back({"default_window_icon", {}, Execution::MainThread,
               [&shell](CommandCall&) -> Result<Json> {
                 const Context& context = shell.context();
                 // An application without an icon is no error: the page gets null.
                 if (context.icon_rgba.empty()) return Json();
                 // The bytes are copied because the image takes its own vector, while the context
                 // keeps its pixels for later calls.
                 auto image = ImageResource::create(
                     std::vector<uint8_t>(context.icon_rgba.begin(), context.icon_rgba.end()),
                     context.icon_width, context.icon_height);
                 // An image that cannot be created ends the command with its error, before
                 // anything is added to the resource table.
                 return Json(shell.resources().add(ZM_TRY(std::move(image))));
               }});
  static constexpr OptionalArg<Json> kTheme{"theme"};
  c.push_back({"set_app_theme", {kTheme}, Execution::MainThread, [](CommandCall& call) -> Result<Json> {
                 // optional_arg turns both a missing theme and an explicit null into a null
                 // pointer, so the two mean the same.
                 ZM_TRY(apply_theme_preference(optional_arg(call.args, kTheme.name)));
                 return Json();
               }});
  // These are registered although the platform lacks them, so a page that calls one is told that
  // the command is not supported.
  c.push_back(unsupported_command("fetch_data_store_identifiers"));
  c.push_back(unsupported_command("remove_data_store", {Arg<Json>{"uuid", ArgType::Array}}));
  c.push_back(unsupported_command("set_dock_visibility", {Arg<bool>{"visible"}}));
  return group;
}

}  // namespace zm
