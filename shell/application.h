#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "shell/extension.h"
#include "shell/gobject_ptr.h"
#include "shell/webview_window.h"

namespace zm {

// The running shell: the GTK application, the live windows and the extensions.
// Lives on the main thread; the AppHandle queries hop there from workers.
class Application final : public AppHandle {
 public:
  Application(Context context, std::vector<std::unique_ptr<Extension>> extensions);

  // Initialises GTK with the command line and builds the shell. GTK failing
  // to initialise is fatal here; other failures come back as errors.
  Result<void> build(int& argc, char**& argv);
  // Runs the loop until the last window is gone, then the exit hooks.
  int run(const char* program);

  const AppConfig& config() const override { return context_.config; }
  std::vector<std::shared_ptr<Window>> windows() override;
  std::shared_ptr<Window> window(std::string_view label) override;

 private:
  Result<void> create_window(const WindowDefinition& definition);
  void on_window_event(WebViewWindow& window, const WindowEvent& event);
  static void on_activate(GApplication*, gpointer self);

  Context context_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  GRef<GtkApplication> gtk_app_;
  std::vector<std::shared_ptr<WebViewWindow>> windows_;
  bool activated_ = false;
};

}  // namespace zm
