/*
 * Wraps one GTK window and its WebKit view in an object that other threads can query and command,
 * and reports moves, resizes, focus, scale changes, close requests and destruction to a single
 * event sink. create() builds the window and connects the GTK signals with a raw pointer to the
 * object; present_and_load() then shows it and starts the page. Methods returning a Result run on
 * the main thread through on_main() and fail once on_destroy() has cleared window_. The view can
 * end before the window, so web_view_ may be null while window_ is not. Reported positions and
 * sizes are physical pixels, converted from GTK's logical units.
 */
#include "shell/window/webview_window.h"

#include "shell/page/web_view_page.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <memory>
#include <utility>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "base/main_thread.h"
#include "shell/window/side_buttons.h"
#include "shell/app_origin/window_origin.h"
#include "shell/window/close_requests.h"
#include "shell/window/css_value.h"

namespace zm {

namespace {

const Error kGone{"the window has been destroyed"};

// Divides as double and rounds halves away from zero, where integer division would truncate: 301
// at scale 2 is 150.5 and gives 151, and -301 gives -151. The scale must not be zero; scale()
// returns at least 1.
int to_logical(int64_t physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

PhysicalPosition physical_position(int x, int y, int scale) {
  return {logical_to_physical(x, scale), logical_to_physical(y, scale)};
}

// Negative sizes become 0 before the cast to unsigned, which would otherwise turn -1 into
// 4294967295.
PhysicalSize physical_size(int width, int height, int scale) {
  return {uint32_t(logical_to_physical(std::max(0, width), scale)),
          uint32_t(logical_to_physical(std::max(0, height), scale))};
}

// Puts the whole set of limits in place, so an absent one lifts what an earlier call set: -1
// removes the size request, and a mask without GDK_HINT_MAX_SIZE removes the maximum. The values
// go to GTK as logical units. Without a view the minimum goes on whatever child the window holds.
void apply_size_limits(GtkWindow* window, WebKitWebView* web_view, const WebViewWindow::SizeLimits& limits) {
  // The minimum goes on the content, not into the window's geometry hints:
  // with client-side decorations (GTK on Wayland) the hints bound the whole
  // surface, shadow and title bar included, and the content area could
  // shrink below the minimum by their size. GTK adds the decorations to the
  // content's request itself and passes the sum to the window manager.
  if (GtkWidget* content = web_view ? GTK_WIDGET(web_view) : gtk_bin_get_child(GTK_BIN(window)))
    gtk_widget_set_size_request(content, limits.min_width ? int(*limits.min_width) : -1,
                                limits.min_height ? int(*limits.min_height) : -1);
  GdkGeometry hints{};
  int mask = 0;
  // GDK takes the maximum as a pair, so a side without a limit gets the largest short: a maximum
  // width of 800 alone becomes 800 by 32767.
  if (limits.max_width || limits.max_height) {
    hints.max_width = int(limits.max_width.value_or(G_MAXSHORT));
    hints.max_height = int(limits.max_height.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(mask));
}

// Sets the colour the window is created with. The provider is added to this window's style context
// alone, which keeps its own reference, so the local one may go at the end of the function.
void apply_background(GtkWindow* window, const Rgba& color) {
  const std::string css = "window.zelvo-window { background-color: " + css_rgba(color) + "; }";
  g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
  gtk_style_context_add_class(style, "zelvo-window");
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Every size of the icon in one list: the toolkit hands the desktop all of
// them (_NET_WM_ICON under X11), the raw one as well as the encoded ones.
void apply_icon(GtkWindow* window, const WindowIcon& window_icon) {
  // These references keep the pixbufs alive until the toolkit has taken its own; the GList built
  // below only borrows the pointers.
  std::vector<GRef<GdkPixbuf>> icons;
  if (!window_icon.rgba.empty())
    // The pixbuf borrows the constant icon data; nothing frees or writes it.
    icons.emplace_back(gdk_pixbuf_new_from_data(window_icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                int(window_icon.width), int(window_icon.height),
                                                int(window_icon.width * 4), nullptr, nullptr));
  for (std::span<const uint8_t> png : window_icon.sizes_png) {
    GRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    // The data is built into the program and checked by its tests; a size
    // that did not decode is left out and the others still serve.
    if (!loader || !gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) ||
        !gdk_pixbuf_loader_close(loader.get(), nullptr))
      continue;
    // The loader owns the pixbuf it returns and is released at the end of this iteration, so the
    // vector has to take a reference of its own.
    if (GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get()))
      icons.push_back(GRef<GdkPixbuf>::retain(decoded));
  }
  // With nothing decoded the icon list is left alone instead of being replaced by an empty one.
  if (icons.empty()) return;
  GList* list = nullptr;
  // Prepending in reverse gives the list the vector's order, the raw icon first, without walking
  // to the tail for each element. g_list_free then frees the nodes and not the pixbufs.
  for (auto it = icons.rbegin(); it != icons.rend(); ++it) list = g_list_prepend(list, it->get());
  gtk_window_set_icon_list(window, list);
  g_list_free(list);
}

}  // namespace

int scale_of(GtkWidget* widget) { return std::max(1, gtk_widget_get_scale_factor(widget)); }

// Each monitor is converted with its own scale factor, so on a desktop with mixed scales the
// physical rectangles of neighbouring monitors need not meet edge to edge. The name is the model,
// else the manufacturer, else empty, as GDK may return null for both.
MonitorDescription describe_monitor(GdkMonitor* monitor) {
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  const char* maker = gdk_monitor_get_manufacturer(monitor);
  return {model ? model : maker ? maker : "",
          physical_position(area.x, area.y, scale),
          physical_size(area.width, area.height, scale),
          physical_position(work.x, work.y, scale),
          physical_size(work.width, work.height, scale),
          double(scale)};
}

// Only copies state; window_ and web_view_ are filled in by create(). The maximizable and
// minimizable flags are held here because GtkWindow has no property for them, and
// apply_functions() turns them into window manager hints.
WebViewWindow::WebViewWindow(const WindowDefinition& definition, EventSink sink)
    : definition_(definition),
      label_(definition.label),
      origin_(window_origin_for(definition.url)),
      sink_(std::move(sink)),
      maximizable_(definition.maximizable),
      minimizable_(definition.minimizable),
      limits_{definition.min_width, definition.min_height, definition.max_width, definition.max_height} {}

// Runs `fn` on the main thread and returns its result. window_ is tested inside the posted lambda
// and not before it, because on_destroy() clears it on the main thread and could do so while the
// call is on its way. The lambda captures by reference, which relies on invoke() not returning
// before it has run. The null pointer in the signature is never used: it only lets the compiler
// deduce the result type.
template <class Fn>
auto WebViewWindow::on_main(Fn&& fn) -> decltype(fn(static_cast<GtkWindow*>(nullptr))) {
  using R = decltype(fn(static_cast<GtkWindow*>(nullptr)));
  return main_thread::invoke([&]() -> R {
    if (!window_) return kGone;
    return fn(window_);
  });
}

// The result has to be held by a shared_ptr, as close_later() takes a weak reference from it. The
// signal handlers connected below hold only the raw pointer, so on_destroy(), end_view() and the
// destructor must disconnect them before it goes stale.
std::shared_ptr<WebViewWindow> WebViewWindow::create(const WindowDefinition& definition,
                                                     const WindowIcon& window_icon,
                                                     WebKitWebView* web_view,
                                                     GtkApplication* application, EventSink sink) {
  std::shared_ptr<WebViewWindow> self(new WebViewWindow(definition, std::move(sink)));
  auto* window = GTK_WINDOW(gtk_application_window_new(application));
  self->window_ = window;
  self->web_view_ = web_view;
#ifdef GDK_WINDOWING_WAYLAND
  // False on Wayland, where a client can neither place its toplevel window nor learn its position
  // on the screen.
  self->controls_position_ = !GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#endif

  gtk_window_set_title(window, definition.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(definition.width),
                              static_cast<int>(definition.height));
  apply_size_limits(window, web_view, self->limits_);
  gtk_window_set_resizable(window, definition.resizable);
  gtk_window_set_decorated(window, definition.decorations);
  gtk_window_set_deletable(window, definition.closable);
  gtk_window_set_keep_above(window, definition.always_on_top);
  gtk_window_set_keep_below(window, definition.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
  gtk_window_set_accept_focus(window, definition.focusable);
  gtk_window_set_focus_on_map(window, definition.focus);
  if (definition.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  // A position counts only when both coordinates are given. It is passed on as logical units,
  // unlike the one set_position() takes.
  if (definition.x && definition.y)
    gtk_window_move(window, static_cast<int>(*definition.x), static_cast<int>(*definition.y));
  // The dark preference belongs to the settings of the whole screen, so it changes every GTK
  // window of the process and not just this one.
  if (definition.theme)
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *definition.theme == Theme::Dark, nullptr);
  if (definition.background_color) apply_background(window, *definition.background_color);

  apply_icon(window, window_icon);

  // The web view may come wrapped (in the overlay of the shell's bars): the
  // window packs the outermost wrapper.
  GtkWidget* content = GTK_WIDGET(web_view);
  while (GtkWidget* parent = gtk_widget_get_parent(content)) content = parent;
  // The wrapper is remembered beside the view because end_web_view() needs both when the view
  // ends. Later reparenting by menu_container() leaves this pointer valid.
  self->content_ = content;
  gtk_container_add(GTK_CONTAINER(window), content);
  gtk_widget_show(GTK_WIDGET(web_view));
  gtk_widget_add_events(GTK_WIDGET(web_view), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  // Handlers connected here run before WebKit's own class handler for the event, so a TRUE result
  // keeps the button from the engine. Press and release share one handler, and the state between
  // them is in side_buttons_.
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_side_button), self.get());
  g_signal_connect(web_view, "button-release-event", G_CALLBACK(on_side_button), self.get());
  g_signal_connect(web_view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<WebViewWindow*>(data)->web_view_ = nullptr;
                   }),
                   self.get());
  // Before the window's own window-state handler, which reads its state.
  self->fullscreen_ = std::make_unique<FullscreenHold>(window, web_view);
  // A page that closes its own window loses its web view; the native window
  // stays open, empty, until the user closes it.
  g_signal_connect(web_view, "close", G_CALLBACK(on_page_close), self.get());

  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), self.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), self.get());
  WebViewWindow* me = self.get();
  // The three ends are, in order, dropping the view, destroying the window, and asking the sink
  // through CloseRequested. They capture the raw pointer, so close_path_ must be gone before this
  // object is; on_destroy() and the destructor both reset it first. It is also built on
  // *fullscreen_, which therefore has to exist by now.
  self->close_path_ = std::make_unique<ClosePath>(
      window, *self->fullscreen_,
      ClosePath::Ends{[me] { me->end_view(); },
                      [me] {
                        // The destroy command: no question and no close event,
                        // as it is no request; the window's dependents go with
                        // it all the same.
                        GRef<GtkWindow> keep = GRef<GtkWindow>::retain(me->window_);
                        // on_destroy() sets window_ to null, so the destroy call after this goes
                        // through the kept reference and stays valid even if the window is
                        // destroyed along the way.
                        close_dependents(me->window_);
                        gtk_widget_destroy(GTK_WIDGET(keep.get()));
                      },
                      [me] { me->emit(WindowEvent{WindowEventKind::CloseRequested}); }});
  take_close_requests(window);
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

// Leaves the native window open if it still exists and only cuts its ties to this object.
// close_path_ goes before fullscreen_, which it was given by reference. When window_ is already
// null, on_destroy() has disconnected the handlers of both window and view.
WebViewWindow::~WebViewWindow() {
  close_path_.reset();
  fullscreen_.reset();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (web_view_) g_signal_handlers_disconnect_by_data(web_view_, this);
  }
}

// Maximizing and fullscreen are requested before the window is shown, so that it first appears in
// that state. The page is loaded even when the definition keeps the window hidden.
void WebViewWindow::present_and_load() {
  const WindowDefinition& definition = definition_;
  if (!window_) return;
  if (definition.maximized) gtk_window_maximize(window_);
  if (definition.fullscreen) gtk_window_fullscreen(window_);
  if (definition.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (definition.focus) gtk_window_present(window_);
  }
  if (!web_view_) return;
  WebViewPage::of(web_view_).load(definition.url);
}

// Never below 1, also when the window is gone, so callers can divide by it.
int WebViewWindow::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

gboolean WebViewWindow::on_side_button(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  return handle_button_event(WEBKIT_WEB_VIEW(widget), event, static_cast<WebViewWindow*>(data)->side_buttons_);
}

void WebViewWindow::emit(const WindowEvent& event) {
  if (sink_) sink_(*this, event);
}

// Sends Moved and Resized together without comparing them to earlier values, so a sink can receive
// the same geometry twice. on_window_state() relies on that: the pair tells the sink to look again
// even if only the state changed. It uses window_ unchecked, as its callers are window signal
// handlers that on_destroy() disconnects.
void WebViewWindow::emit_geometry() {
  // A page's fullscreen is not a place or size the window has of its own.
  if (fullscreen_->page().masks_geometry()) return;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_, &x, &y);
  gtk_window_get_size(window_, &width, &height);
  const int factor = scale();
  WindowEvent moved{WindowEventKind::Moved};
  moved.position = physical_position(x, y, factor);
  emit(moved);
  WindowEvent resized{WindowEventKind::Resized};
  resized.size = physical_size(width, height, factor);
  emit(resized);
}

gboolean WebViewWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  static_cast<WebViewWindow*>(data)->emit_geometry();
  // FALSE lets GtkWindow's own handler run as well, which is what lays the contents out at the new
  // size.
  return FALSE;
}

gboolean WebViewWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  // Fullscreen is reported like maximized: its geometry is the screen's, not
  // the user's, and the geometry extension must see the state change (unless
  // it is a page's fullscreen, which emit_geometry keeps to itself).
  if (event->changed_mask &
      (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN))
    static_cast<WebViewWindow*>(data)->emit_geometry();
  return FALSE;
}

// Does nothing once the window is destroyed. What each way leads to is up to ClosePath, which acts
// through the ends given to it in create().
void WebViewWindow::close(CloseWay way) {
  if (window_) close_path_->close(way);
}

// Ends the view but not the window. web_view_ is cleared before anything else happens, so a second
// call, or one made while the view is being ended, returns at the check above.
void WebViewWindow::end_view() {
  if (!web_view_) return;
  // The window stays, empty; nothing of the view reaches this object any more.
  WebKitWebView* view = std::exchange(web_view_, nullptr);
  g_signal_handlers_disconnect_by_data(view, this);
  // The hold is told to forget the view but is not reset: end_web_view() still takes it, and the
  // geometry getters go on asking it about the empty window.
  fullscreen_->forget();
  end_web_view(view, content_, *fullscreen_);
}

// Posts the close to the main thread instead of running it inside the caller. The task holds a
// weak reference, so it neither prolongs the object's life nor touches it after its end.
void WebViewWindow::close_later(CloseWay way) {
  main_thread::post([weak = weak_from_this(), way] {
    if (auto self = weak.lock()) self->close(way);
  });
}

void WebViewWindow::on_page_close(WebKitWebView*, gpointer data) {
  static_cast<WebViewWindow*>(data)->close(CloseWay::ViewClose);
}

// Runs while the window is being destroyed. The close path goes first so that none of its ends can
// act on a dying window, then the view is detached, then the pointers are cleared. Destroyed is
// emitted last, so a sink that queries the window from that event gets the error from on_main()
// and not a dead widget.
void WebViewWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebViewWindow*>(data);
  self->close_path_.reset();
  self->fullscreen_->forget();
  if (self->web_view_) {
    // The kept view outlives this object, and its page may still load or
    // close itself: nothing of it may reach here any more.
    g_signal_handlers_disconnect_by_data(self->web_view_, self);
    end_web_view(self->web_view_, self->content_, *self->fullscreen_);
  }
  // A widget can emit "destroy" again when its last reference goes; with the handlers
  // disconnected, Destroyed is reported once.
  g_signal_handlers_disconnect_by_data(self->window_, self);
  self->window_ = nullptr;
  self->web_view_ = nullptr;
  self->menu_box_ = nullptr;
  self->emit(WindowEvent{WindowEventKind::Destroyed});
}

gboolean WebViewWindow::on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
  WindowEvent focus{event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused};
  focus.focused = event->in;
  static_cast<WebViewWindow*>(data)->emit(focus);
  return FALSE;
}

std::string WebViewWindow::committed_uri() const {
  return web_view_ ? WebViewPage::of(web_view_).uri() : std::string();
}

// Reads window_ without a check, so it must run on the main thread with a live window;
// inner_size() ensures that by calling it inside on_main(). The same holds for current_position().
PhysicalSize WebViewWindow::current_size() const {
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  return physical_size(width, height, scale());
}

PhysicalPosition WebViewWindow::current_position() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  return physical_position(x, y, scale());
}

// The measured size passes through the page's fullscreen state, which decides what is reported
// while a page, and not the user, has made the window fullscreen. outer_position() and
// is_fullscreen() do the same.
Result<PhysicalSize> WebViewWindow::inner_size() {
  return on_main([this](GtkWindow*) -> Result<PhysicalSize> {
    return fullscreen_->page().reported_size(current_size());
  });
}

Result<PhysicalPosition> WebViewWindow::outer_position() {
  return on_main([this](GtkWindow*) -> Result<PhysicalPosition> {
    return fullscreen_->page().reported_position(current_position());
  });
}

Result<bool> WebViewWindow::is_maximized() {
  // GDK's window state, not gtk_window_is_maximized(): GTK updates its own
  // flag only in the default handler of the window-state event, after our
  // handlers of that event and of the configure events that came before it,
  // while GDK sets its state as soon as it reads the display system's. On
  // Wayland that is before the configure carrying the maximized size is
  // handled.
  return on_main([this](GtkWindow*) -> Result<bool> { return has_state(GDK_WINDOW_STATE_MAXIMIZED); });
}

Result<bool> WebViewWindow::is_minimized() {
  return on_main([this](GtkWindow*) -> Result<bool> { return has_state(GDK_WINDOW_STATE_ICONIFIED); });
}

// This is the widget's shown flag, so a minimized or covered window still counts as visible.
Result<bool> WebViewWindow::is_visible() {
  return on_main([](GtkWindow* window) -> Result<bool> {
    return bool(gtk_widget_get_visible(GTK_WIDGET(window)));
  });
}

Result<bool> WebViewWindow::is_decorated() {
  return on_main([](GtkWindow* window) -> Result<bool> { return bool(gtk_window_get_decorated(window)); });
}

Result<bool> WebViewWindow::is_fullscreen() {
  return on_main([this](GtkWindow*) -> Result<bool> {
    return fullscreen_->page().reported_fullscreen(has_state(GDK_WINDOW_STATE_FULLSCREEN));
  });
}

Result<void> WebViewWindow::set_decorations(bool decorated) {
  return on_main([decorated](GtkWindow* window) -> Result<void> {
    gtk_window_set_decorated(window, decorated);
    return success();
  });
}

// Success here, as in the other setters, means that the request was handed to GTK; the window
// manager may still refuse or adjust it.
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
    // Tested after the conversion, because a small physical size can round to nothing: 1 pixel at
    // scale 3 is 0.33 and becomes 0, while at scale 2 it is 0.5 and becomes 1. GTK accepts only
    // positive sizes.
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

// Presenting does more than move the focus: it also shows a hidden window and restores a minimized
// one.
Result<void> WebViewWindow::set_focus() {
  return on_main([](GtkWindow* window) -> Result<void> {
    gtk_window_present(window);
    return success();
  });
}

Result<std::vector<MonitorInfo>> WebViewWindow::available_monitors() {
  return on_main([this](GtkWindow*) -> Result<std::vector<MonitorInfo>> {
    std::vector<MonitorInfo> infos;
    for (const MonitorDescription& monitor : monitors())
      infos.push_back(MonitorInfo{monitor.name, monitor.position, monitor.size, monitor.scale_factor});
    return infos;
  });
}

// A window that has not been realised has no GdkWindow and so reports false for every state, even
// if maximizing has already been requested.
bool WebViewWindow::has_state(GdkWindowState state) const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  return gdk && (gdk_window_get_state(gdk) & state) != 0;
}

// From here to the end, methods use window_ directly instead of going through on_main(): call them
// on the main thread and only while the window exists. Until the window is realised, GTK's own
// idea of the position stands in for the GDK origin.
PhysicalPosition WebViewWindow::inner_position() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  int x = 0, y = 0;
  if (gdk) gdk_window_get_origin(gdk, &x, &y);
  else gtk_window_get_position(window_, &x, &y);
  return physical_position(x, y, scale());
}

// The frame extents include the window manager's title bar and borders. Before the window is
// realised there is no frame to measure, and the result is the plain window size.
PhysicalSize WebViewWindow::outer_size() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return physical_size(width, height, scale());
  }
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return physical_size(frame.width, frame.height, scale());
}

std::vector<MonitorDescription> WebViewWindow::monitors() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  std::vector<MonitorDescription> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
  return monitors;
}

// Empty until the window is realised, since GDK finds the monitor from the GdkWindow.
std::optional<MonitorDescription> WebViewWindow::current_monitor() const {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(window_)), gdk);
  if (!monitor) return std::nullopt;
  return describe_monitor(monitor);
}

// Can be empty with monitors attached, as a desktop need not name a primary one; center()
// therefore has a further fallback.
std::optional<MonitorDescription> WebViewWindow::primary_monitor() const {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window_)));
  if (!monitor) return std::nullopt;
  return describe_monitor(monitor);
}

// Picks the monitor the window is on, else the primary one, else the first, and does nothing if
// there is none. Centring uses the work area, which leaves out panels and docks, and the size with
// its frame where that is known, so that the title bar counts too.
void WebViewWindow::center() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  int width = 0, height = 0;
  if (gdk) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    width = frame.width, height = frame.height;
  } else {
    gtk_window_get_size(window_, &width, &height);
  }
  // Logical units throughout: GTK moves windows in them.
  PhysicalPosition at = centered_in({work.x, work.y}, {uint32_t(std::max(0, work.width)), uint32_t(std::max(0, work.height))},
                                    {uint32_t(std::max(0, width)), uint32_t(std::max(0, height))});
  gtk_window_move(window_, at.x, at.y);
}

// A window of fixed size answers false whatever the flag says. The flag itself is kept, so making
// the window resizable again brings the earlier answer back.
bool WebViewWindow::maximizable() const { return gtk_window_get_resizable(window_) && maximizable_; }

// Rebuilds the full set from the current flags on each call, because GDK replaces the old set
// instead of merging into it. With only maximizable_ false the value is GDK_FUNC_ALL |
// GDK_FUNC_MAXIMIZE, meaning everything except maximizing. Without a GdkWindow there is nothing to
// set it on.
void WebViewWindow::apply_functions() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return;
  // With GDK_FUNC_ALL set, the other bits name the functions taken away.
  int functions = GDK_FUNC_ALL;
  if (!maximizable_) functions |= GDK_FUNC_MAXIMIZE;
  if (!minimizable_) functions |= GDK_FUNC_MINIMIZE;
  if (!gtk_window_get_deletable(window_)) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdk, GdkWMFunction(functions));
}

void WebViewWindow::set_resizable(bool resizable) {
  gtk_window_set_resizable(window_, resizable);
  apply_functions();
}

void WebViewWindow::set_maximizable(bool maximizable) {
  maximizable_ = maximizable;
  apply_functions();
}

void WebViewWindow::set_minimizable(bool minimizable) {
  minimizable_ = minimizable;
  apply_functions();
}

void WebViewWindow::set_closable(bool closable) {
  gtk_window_set_deletable(window_, closable);
  // GTK resets the allowed functions for the close button alone.
  apply_functions();
}

void WebViewWindow::set_size_limits(const SizeLimits& limits) {
  limits_ = limits;
  apply_size_limits(window_, web_view_, limits_);
}

// Keeps its colour in a provider separate from the one made at creation, so that passing no colour
// removes it and lets the creation colour show again.
void WebViewWindow::set_background_color(const std::optional<Rgba>& color) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_));
  if (!color) {
    if (background_) gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(background_.get()));
    background_ = {};
    return;
  }
  const std::string css = "window { background-color: " + css_rgba(*color) + "; }";
  if (!background_) {
    background_ = GRef<GtkCssProvider>(gtk_css_provider_new());
    // One step above the creation colour's priority. That is needed because the selector here is
    // the less specific of the two, and GTK ranks provider priority ahead of specificity. The
    // provider is added once; later colours are loaded into the same one.
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(background_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  gtk_css_provider_load_from_data(background_.get(), css.c_str(), -1, nullptr);
}

// Made on first use and the same box afterwards. The window can hold only one child, so its
// present content moves into the box and the box takes its place.
GtkBox* WebViewWindow::menu_container() {
  if (menu_box_) return GTK_BOX(menu_box_);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window_))) {
    // Keep the web view alive while it changes parents.
    GRef<GtkWidget> keep = GRef<GtkWidget>::retain(child);
    gtk_container_remove(GTK_CONTAINER(window_), child);
    // Packed at the end and expanding, so the content fills the remaining height and anything
    // packed at the start of the box sits above it.
    gtk_box_pack_end(GTK_BOX(box), child, TRUE, TRUE, 0);
  }
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_widget_show(box);
  menu_box_ = box;
  return GTK_BOX(box);
}

}  // namespace zm
