#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/gobject_ptr.h"
#include "shell/window/monitor_geometry.h"
#include "shell/window/window_definition.h"
#include "shell/window/side_buttons.h"
#include "shell/window/close_rule.h"
#include "shell/window/close_path.h"
#include "shell/window/fullscreen_hold.h"
#include "shell/window/window.h"

namespace zm {

// The scale factor of a widget's surface; at least 1.
int scale_of(GtkWidget* widget);

// A monitor as pages and extensions see it: in physical pixels, named by its
// model or, when it reports none, by its manufacturer.
MonitorDescription describe_monitor(GdkMonitor* monitor);

// One native window with its web view, and the one owner of everything the
// shell keeps per window: its definition, the switches GTK has no place for,
// the menu container, the side buttons' input state and the origin its web
// view answers for. Implements the extensions' window interface: callable
// from any thread, each call is carried out on the main thread. Once the
// native window is destroyed every call fails.
//
// The methods below the interface are the built-in window commands' own;
// they are main-thread only and act on a window whose native side exists.
// The window's icon: RGBA pixels, referenced, not copied; empty: the toolkit's.
// `sizes_png` draws it at more sizes (PNG files' bytes, referenced): the
// desktop picks the one it needs instead of scaling the single one.
struct WindowIcon {
  std::span<const uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::span<const uint8_t>> sizes_png;
};

class WebViewWindow final : public Window, public std::enable_shared_from_this<WebViewWindow> {
 public:
  using EventSink = std::function<void(WebViewWindow&, const WindowEvent&)>;

  // Builds the native window (not yet shown) around a web view.
  static std::shared_ptr<WebViewWindow> create(const WindowDefinition& definition,
                                               const WindowIcon& icon, WebKitWebView* web_view,
                                               GtkApplication* application, EventSink sink);
  ~WebViewWindow() override;

  const std::string& label() const override { return label_; }
  bool controls_position() const override { return controls_position_; }
  GtkWindow* native() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }

  const WindowDefinition& definition() const { return definition_; }
  // The origin every answer of the local app origin to this window's web view
  // carries as Access-Control-Allow-Origin; fixed by the first URL.
  const std::string& origin() const { return origin_; }
  // The address of the document the web view's main frame last committed,
  // as the engine told this process (not the web process): what the bridge
  // judges every frame of the window within. Empty before the first commit.
  std::string committed_uri() const;

  // Shows the window as its definition says and navigates to its URL.
  void present_and_load();

  // Every way the window or its web view goes passes here, in one order:
  // the engine's fullscreen hold first, then (for a user's close) what may
  // keep the window (the question about running downloads, as a handler of
  // its delete-event), then the close event to the listeners, then the
  // shell's own dependent windows, then the window. A kept window keeps its
  // pop-ups and dialogs. Main thread; `close_later` runs it from the loop,
  // after the caller (a command of this very window) has been answered.
  void close(CloseWay way);
  void close_later(CloseWay way);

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

  // Main thread only, from here on.
  int scale() const;
  bool has_state(GdkWindowState state) const;
  PhysicalPosition inner_position() const;
  PhysicalSize outer_size() const;
  std::vector<MonitorDescription> monitors() const;
  std::optional<MonitorDescription> current_monitor() const;
  std::optional<MonitorDescription> primary_monitor() const;
  void center();

  bool maximizable() const;  // resizable and not switched off
  bool minimizable() const { return minimizable_; }
  void set_resizable(bool resizable);
  void set_maximizable(bool maximizable);
  void set_minimizable(bool minimizable);
  void set_closable(bool closable);
  // Size limits in logical units; an absent one is no limit.
  struct SizeLimits {
    std::optional<double> min_width, min_height, max_width, max_height;
  };
  const SizeLimits& size_limits() const { return limits_; }
  void set_size_limits(const SizeLimits& limits);
  // A colour painted behind the web view; nothing removes the colour.
  void set_background_color(const std::optional<Rgba>& color);

  // The vertical box that holds a menu bar above the web view, made on first
  // use by moving the web view into it.
  GtkBox* menu_container();

 private:
  WebViewWindow(const WindowDefinition& definition, EventSink sink);

  template <class Fn>
  auto on_main(Fn&& fn) -> decltype(fn(static_cast<GtkWindow*>(nullptr)));
  void emit(const WindowEvent& event);
  void emit_geometry();
  void apply_functions();

  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus*, gpointer self);
  static gboolean on_side_button(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_page_close(WebKitWebView*, gpointer self);
  // The page's window.close(), once nothing holds it: the view goes, the
  // window stays, empty.
  void end_view();
  PhysicalSize current_size() const;
  PhysicalPosition current_position() const;

  const WindowDefinition definition_;
  const std::string label_;
  const std::string origin_;
  EventSink sink_;
  GtkWindow* window_ = nullptr;      // owned by GTK's toplevel list; nulled on destroy
  WebKitWebView* web_view_ = nullptr;  // owned by the window; nulled when it goes
  GtkWidget* menu_box_ = nullptr;    // owned by the window; nulled when it goes
  GtkWidget* content_ = nullptr;     // what the window packs: the view or its outermost wrapper
  int last_scale_ = 1;

  // GTK has no maximizable or minimizable switch of its own; the window keeps
  // them and passes them to the window manager as its allowed functions
  // (honoured on X11; Wayland compositors ignore them).
  bool maximizable_ = true;
  bool minimizable_ = true;
  SizeLimits limits_;
  GRef<GtkCssProvider> background_;

  // The side buttons held down and the click count (see SideButtonState).
  SideButtonState side_buttons_;
  bool controls_position_ = true;  // false on a Wayland display

  // A page's fullscreen, kept apart from the window's own state, and the
  // hold of every close during its transition. Made with the window.
  std::unique_ptr<FullscreenHold> fullscreen_;
  // Every way of closing, written once for all the shell's windows.
  std::unique_ptr<ClosePath> close_path_;
};

}  // namespace zm
