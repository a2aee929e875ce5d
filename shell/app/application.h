#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/bridge/access_decision.h"
#include "shell/bridge/bridge.h"
#include "shell/browsing/browsing_options.h"
#include "shell/browsing/popup_windows.h"
#include "shell/bridge/command_dispatch.h"
#include "shell/description/context.h"
#include "shell/app/desktop_behaviour.h"
#include "shell/bridge/event_hub.h"
#include "shell/app/extension.h"
#include "base/gobject_ptr.h"
#include "shell/bridge/resource_table.h"
#include "shell/commands/shell_services.h"
#include "shell/window/sandbox_notice.h"
#include "shell/window/renderer_check.h"
#include "shell/window/webview_window.h"

namespace zm {

// The running shell: the GTK application, the live windows and the extensions.
// Lives on the main thread; the AppHandle queries hop there from workers.
class Application final : public AppHandle, public ShellServices {
 public:
  Application(Context context, std::vector<std::unique_ptr<Extension>> extensions,
              std::optional<CertificateAllowance> allowed_certificate = std::nullopt,
              BrowsingOptions browsing = {},
              DesktopOptions desktop = {},
              std::shared_ptr<RendererCheck> renderer_check = nullptr);

  // Initialises GTK with the command line and builds the shell. GTK failing
  // to initialise is fatal here; other failures come back as errors.
  Result<void> build(int& argc, char**& argv);
  // Runs the loop until the last window is gone, then the exit hooks.
  int run(const char* program);

  const AppConfig& config() const override { return context_.config; }
  std::vector<std::shared_ptr<Window>> windows() override;
  std::shared_ptr<Window> window(std::string_view label) override;

  const Context& context() const override { return context_; }
  ResourceTable& resources() override { return resources_; }
  EventHub& events() override { return events_; }
  std::vector<std::shared_ptr<WebViewWindow>> live_windows() override;
  std::shared_ptr<WebViewWindow> find_window(std::string_view label) override;
  void emit_event(const std::string& event, const Json& payload,
                  const std::optional<std::string>& target) override;

 private:
  Result<void> create_window(const WindowDefinition& definition);
  // In place of every window when the engine's sandbox cannot be set up.
  void show_sandbox_notice(const WindowDefinition& definition, SandboxTrouble trouble);
  void register_command_groups();
  void on_window_event(WebViewWindow& window, const WindowEvent& event);
  void on_bridge_message(const std::string& label, BridgeMessage message, BridgeAnswer answer);
  static void on_activate(GApplication*, gpointer self);

  Context context_;
  std::optional<CertificateAllowance> allowed_certificate_;
  AccessControl access_;
  Dispatcher dispatcher_{access_};
  EventHub events_;
  ResourceTable resources_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  BrowsingOptions browsing_;
  std::unique_ptr<PopupWindows> popups_;  // made once the extensions' page scripts are known
  DesktopOptions desktop_options_;
  DesktopBehaviour desktop_;  // resolved from desktop_options_ while building
  // Started before the toolkit; asked when the first web view is made. Null:
  // the engine's default path.
  std::shared_ptr<RendererCheck> renderer_check_;
  GRef<GtkApplication> gtk_app_;
  std::vector<std::shared_ptr<WebViewWindow>> windows_;
  bool activated_ = false;
  // Started before the toolkit; answered before the first web view exists.
  std::optional<SandboxCheck> sandbox_;
  bool sandbox_notice_shown_ = false;
};

}  // namespace zm
