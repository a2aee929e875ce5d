#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/app_config.h"
#include "shell/context.h"
#include "shell/window.h"

namespace zm {

// One native window with its web view. Implements the extensions' window
// interface: callable from any thread, each call is carried out on the main
// thread. Once the native window is destroyed every call fails.
class WebViewWindow final : public Window {
 public:
  using EventSink = std::function<void(WebViewWindow&, const WindowEvent&)>;

  // Builds the native window (not yet shown) around a web view.
  static std::shared_ptr<WebViewWindow> create(const WindowDefinition& definition,
                                               const Context& context, WebKitWebView* web_view,
                                               GtkApplication* application, EventSink sink);
  ~WebViewWindow() override;

  const std::string& label() const override { return label_; }
  GtkWindow* native() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

  // Shows the window as its definition says and navigates to its URL.
  void present_and_load(const WindowDefinition& definition);

  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_visible() override;
  Result<bool> is_decorated() override;
  Result<bool> is_fullscreen() override;
  Result<void> set_decorations(bool decorated) override;
  Result<void> set_position(PhysicalPosition position) override;
  Result<void> set_size(PhysicalSize size) override;
  Result<void> maximize() override;
  Result<void> set_fullscreen(bool fullscreen) override;
  Result<void> show() override;
  Result<void> set_focus() override;
  Result<std::vector<MonitorInfo>> available_monitors() override;

 private:
  WebViewWindow(std::string label, EventSink sink) : label_(std::move(label)), sink_(std::move(sink)) {}

  template <class Fn>
  auto on_main(Fn&& fn) -> decltype(fn(static_cast<GtkWindow*>(nullptr)));
  int scale() const;
  void emit(const WindowEvent& event);
  void emit_geometry();

  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus*, gpointer self);

  std::string label_;
  EventSink sink_;
  GtkWindow* window_ = nullptr;      // owned by GTK's toplevel list; nulled on destroy
  WebKitWebView* web_view_ = nullptr;  // owned by the window; nulled when it goes
  int last_scale_ = 1;
};

}  // namespace zm
