/*
 * Wraps a GTK window and its web view and converts between the physical pixels callers use and the
 * logical ones GTK works in. The calls that return a Result go through on_main, which runs them on
 * the main thread and fails them once the window is gone. In the other direction, GTK signals
 * reach static handlers that turn them into events for the sink. create builds the window and
 * connects the handlers, present_and_load then shows it and starts the page, and on_destroy clears
 * both pointers.
 */
#include "shell/webview_window.h"

#include <cmath>

#include "base/main_thread.h"

namespace zm {

namespace {

const Error kGone{"the window has been destroyed"};

int32_t to_physical(int logical, int scale) { return static_cast<int32_t>(int64_t(logical) * scale); }
// Rounds to the nearest logical pixel, halves away from zero, so a round trip need not be exact:
// 101 physical at scale 2 becomes 51 and reads back as 102.
int to_logical(int64_t physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

// There is no GdkWindow before the widget is realized; the state then counts as not set.
bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & state) != 0;
}

void apply_background(GtkWindow* window, const Rgba& color) {
  g_autofree gchar* css = g_strdup_printf(
      "window.zelvo-window { background-color: rgba(%u,%u,%u,%.4f); }", color.red, color.green,
      color.blue, color.alpha / 255.0);
  g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
  gtk_style_context_add_class(style, "zelvo-window");
  // The provider is attached to this window's style context alone, so neither other windows nor
  // child widgets pick it up; application priority puts it above the theme.
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

// The result type must be constructible from Error for the early return. Capturing by reference
// works because invoke comes back only with the result. window_ is tested inside the call, on the
// main thread, because on_destroy clears it there; a test before the hop could be stale by the
// time fn runs.
template <class Fn>
auto WebViewWindow::on_main(Fn&& fn) -> decltype(fn(static_cast<GtkWindow*>(nullptr))) {
  using R = decltype(fn(static_cast<GtkWindow*>(nullptr)));
  return main_thread::invoke([&]() -> R {
    if (!window_) return kGone;
    return fn(window_);
  });
}

std::shared_ptr<WebViewWindow> WebViewWindow::create(const WindowDefinition& definition,
                                                     const Context& context,
                                                     WebKitWebView* web_view,
                                                     GtkApplication* application, EventSink sink) {
  std::shared_ptr<WebViewWindow> self(new WebViewWindow(definition.label, std::move(sink)));
  auto* window = GTK_WINDOW(gtk_application_window_new(application));
  self->window_ = window;
  self->web_view_ = web_view;

  gtk_window_set_title(window, definition.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(definition.width),
                              static_cast<int>(definition.height));
  GdkGeometry hints{};
  int hint_mask = 0;
  // One given bound sets the hint for both axes, so the missing one gets a neutral value: a lone
  // min_width of 400 gives 400 by 0, a lone max_width of 800 gives 800 by 32767.
  if (definition.min_width || definition.min_height) {
    hints.min_width = static_cast<int>(definition.min_width.value_or(0));
    hints.min_height = static_cast<int>(definition.min_height.value_or(0));
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  if (definition.max_width || definition.max_height) {
    hints.max_width = static_cast<int>(definition.max_width.value_or(G_MAXSHORT));
    hints.max_height = static_cast<int>(definition.max_height.value_or(G_MAXSHORT));
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask) gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(hint_mask));
  gtk_window_set_resizable(window, definition.resizable);
  gtk_window_set_decorated(window, definition.decorations);
  gtk_window_set_deletable(window, definition.closable);
  gtk_window_set_keep_above(window, definition.always_on_top);
  gtk_window_set_keep_below(window, definition.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
  gtk_window_set_accept_focus(window, definition.focusable);
  gtk_window_set_focus_on_map(window, definition.focus);
  if (definition.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // Needs both coordinates; one alone is ignored. They go to GTK unscaled, so they are logical
  // pixels, unlike the physical ones set_position takes.
  if (definition.x && definition.y)
    gtk_window_move(window, static_cast<int>(*definition.x), static_cast<int>(*definition.y));
  // This setting belongs to the whole application, so the window created last with a theme decides
  // for the others too.
  if (definition.theme)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *definition.theme == Theme::Dark, nullptr);
  if (definition.background_color) apply_background(window, *definition.background_color);

  if (!context.icon_rgba.empty()) {
    // The pixbuf borrows the constant icon data; nothing frees or writes it.
    g_autoptr(GdkPixbuf) icon = gdk_pixbuf_new_from_data(
        context.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(context.icon_width),
        int(context.icon_height), int(context.icon_width * 4), nullptr, nullptr);
    gtk_window_set_icon(window, icon);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  gtk_widget_show(GTK_WIDGET(web_view));
  // Clears the pointer if the view goes before the window, so that present_and_load does not load
  // into a destroyed widget.
  g_signal_connect(web_view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<WebViewWindow*>(data)->web_view_ = nullptr;
                   }),
                   self.get());

  // The window's handlers get a raw pointer that does not keep this object alive, so they must be
  // disconnected before it dies: on_destroy does it if the window goes first, the destructor if
  // this object does.
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), self.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), self.get());
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), self.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), self.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), self.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), self.get());
  g_signal_connect(window, "notify::scale-factor",
                   G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                     auto* me = static_cast<WebViewWindow*>(data);
                     me->last_scale_ = me->scale();
                     WindowEvent event{WindowEventKind::ScaleFactorChanged};
                     event.scale_factor = me->last_scale_;
                     me->emit(event);
                   }),
                   self.get());
  self->last_scale_ = self->scale();
  return self;
}

// A window_ that is still set means the native window outlives this object. It is not destroyed
// here, only cut off from it.
WebViewWindow::~WebViewWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (web_view_) g_signal_handlers_disconnect_by_data(web_view_, this);
  }
}

void WebViewWindow::present_and_load(const WindowDefinition& definition) {
  if (!window_) return;
  // Asked for before the window is shown, so that it can appear in that state at once.
  if (definition.maximized) gtk_window_maximize(window_);
  if (definition.fullscreen) gtk_window_fullscreen(window_);
  if (definition.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (definition.focus) gtk_window_present(window_);
  }
  if (web_view_) webkit_web_view_load_uri(web_view_, definition.url.c_str());
}

// Returns at least 1, also without a window, so the result can be used as a divisor in to_logical.
int WebViewWindow::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

void WebViewWindow::emit(const WindowEvent& event) {
  if (sink_) sink_(*this, event);
}

// Sends both events whichever of the two changed, so a mere move also brings a Resized with the
// old size. It uses window_ unchecked and is meant for the signal handlers, which are connected
// only while the window exists.
void WebViewWindow::emit_geometry() {
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_get_size(window_, &width, &height);
  const int factor = scale();
  WindowEvent moved{WindowEventKind::Moved};
  moved.position = {to_physical(x, factor), to_physical(y, factor)};
  emit(moved);
  WindowEvent resized{WindowEventKind::Resized};
  resized.size = {static_cast<uint32_t>(to_physical(width, factor)),
                  static_cast<uint32_t>(to_physical(height, factor))};
  emit(resized);
}

gboolean WebViewWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  static_cast<WebViewWindow*>(data)->emit_geometry();
  return FALSE;
}

gboolean WebViewWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED))
    static_cast<WebViewWindow*>(data)->emit_geometry();
  return FALSE;
}

// CloseRequested only announces the close. FALSE lets the signal go on, and if no other handler
// stops it GTK destroys the window, which leads to on_destroy.
gboolean WebViewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<WebViewWindow*>(data)->emit(WindowEvent{WindowEventKind::CloseRequested});
  return FALSE;  // nothing vetoes a close
}

void WebViewWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebViewWindow*>(data);
  // Disconnecting first makes Destroyed go out once, since GTK may emit the signal again. The
  // pointers are cleared before the event so that a sink that calls back gets the error instead of
  // a dying window.
  g_signal_handlers_disconnect_by_data(self->window_, self);
  self->window_ = nullptr;
  self->web_view_ = nullptr;
  self->emit(WindowEvent{WindowEventKind::Destroyed});
}

// Serves both focus signals and tells them apart by `in`. FALSE leaves the event to GTK, whose own
// handler keeps track of the window's focus.
gboolean WebViewWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  WindowEvent focus{event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused};
  focus.focused = event->in;
  static_cast<WebViewWindow*>(data)->emit(focus);
  return FALSE;
}

Result<PhysicalSize> WebViewWindow::inner_size() {
  return on_main([this](GtkWindow* window) -> Result<PhysicalSize> {
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    const int factor = scale();
    return PhysicalSize{static_cast<uint32_t>(to_physical(width, factor)),
                        static_cast<uint32_t>(to_physical(height, factor))};
  });
}

Result<PhysicalPosition> WebViewWindow::outer_position() {
  return on_main([this](GtkWindow* window) -> Result<PhysicalPosition> {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    const int factor = scale();
    return PhysicalPosition{to_physical(x, factor), to_physical(y, factor)};
  });
}

Result<bool> WebViewWindow::is_maximized() {
  return on_main([](GtkWindow* window) -> Result<bool> { return bool(gtk_window_is_maximized(window)); });
}

Result<bool> WebViewWindow::is_minimized() {
  return on_main([](GtkWindow* window) -> Result<bool> {
    return has_state(window, GDK_WINDOW_STATE_ICONIFIED);
  });
}

Result<bool> WebViewWindow::is_visible() {
  return on_main([](GtkWindow* window) -> Result<bool> {
    // This is the widget's show flag: a minimized or covered window still counts as visible.
    return bool(gtk_widget_get_visible(GTK_WIDGET(window)));
  });
}

Result<bool> WebViewWindow::is_decorated() {
  return on_main([](GtkWindow* window) -> Result<bool> { return bool(gtk_window_get_decorated(window)); });
}

Result<bool> WebViewWindow::is_fullscreen() {
  return on_main([](GtkWindow* window) -> Result<bool> {
    // The state is the one the windowing system last reported, so right after set_fullscreen it
    // may still be the old one.
    return has_state(window, GDK_WINDOW_STATE_FULLSCREEN);
  });
}

Result<void> WebViewWindow::set_decorations(bool decorated) {
  return on_main([decorated](GtkWindow* window) -> Result<void> {
    gtk_window_set_decorated(window, decorated);
    return success();
  });
}

Result<void> WebViewWindow::set_position(PhysicalPosition position) {
  return on_main([this, position](GtkWindow* window) -> Result<void> {
    const int factor = scale();
    gtk_window_move(window, to_logical(position.x, factor), to_logical(position.y, factor));
    return success();
  });
}

Result<void> WebViewWindow::set_size(PhysicalSize size) {
  return on_main([this, size](GtkWindow* window) -> Result<void> {
    const int factor = scale();
    int width = to_logical(size.width, factor), height = to_logical(size.height, factor);
    // Checked after the conversion, because a small size can round to nothing: 1 pixel at scale 3
    // becomes 0, while at scale 2 it becomes 1.
    if (width <= 0 || height <= 0) return Error{"window size must be greater than zero"};
    gtk_window_resize(window, width, height);
    return success();
  });
}

Result<void> WebViewWindow::maximize() {
  return on_main([](GtkWindow* window) -> Result<void> {
    gtk_window_maximize(window);
    return success();
  });
}

Result<void> WebViewWindow::set_fullscreen(bool fullscreen) {
  return on_main([fullscreen](GtkWindow* window) -> Result<void> {
    if (fullscreen) gtk_window_fullscreen(window);
    else gtk_window_unfullscreen(window);
    return success();
  });
}

Result<void> WebViewWindow::show() {
  return on_main([](GtkWindow* window) -> Result<void> {
    gtk_widget_show(GTK_WIDGET(window));
    return success();
  });
}

Result<void> WebViewWindow::set_focus() {
  return on_main([](GtkWindow* window) -> Result<void> {
    // Presenting also shows a hidden window and restores a minimized one, so this does more than
    // move the focus.
    gtk_window_present(window);
    return success();
  });
}

Result<std::vector<MonitorInfo>> WebViewWindow::available_monitors() {
  return on_main([](GtkWindow* window) -> Result<std::vector<MonitorInfo>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    std::vector<MonitorInfo> monitors;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      // The monitor's own scale, not the window's: an area at logical x 1920 on a monitor with
      // scale 2 is reported at 3840.
      const int factor = std::max(1, gdk_monitor_get_scale_factor(monitor));
      const char* model = gdk_monitor_get_model(monitor);
      monitors.push_back(MonitorInfo{
          model ? model : "",
          {to_physical(area.x, factor), to_physical(area.y, factor)},
          {static_cast<uint32_t>(to_physical(area.width, factor)),
           static_cast<uint32_t>(to_physical(area.height, factor))},
          double(factor)});
    }
    return monitors;
  });
}

}  // namespace zm
