/*
 * Builds the command group through which pages query and change native windows. Most commands pass
 * through on_window, which adds the label argument, finds the target and calls the body with both
 * the shell's window object and its GtkWindow; bodies that cannot fail use the shorter
 * window_action. State the shell keeps itself goes through the window object, while plain toolkit
 * properties go straight to GTK. Everything here is registered for the main thread, as GTK
 * requires. A few names are registered only to answer that they are not supported.
 */
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "shell/commands/builtin_groups.h"
#include "base/try.h"
#include "shell/commands/command_helpers.h"
#include "shell/window/monitor_geometry.h"
#include "shell/commands/pixbuf_image.h"
#include "shell/commands/theme_preference.h"
#include "shell/commands/window_args.h"
#include "shell/commands/window_lookup.h"
#include "shell/bridge/command_args.h"
#include "base/gobject_ptr.h"
#include "base/main_thread.h"
#include "shell/bridge/resource_table.h"

// Sizes and positions that pages send and receive are physical pixels: the
// toolkit's logical units times the window's (or monitor's) scale factor.
namespace zm {

namespace {

using commands::optional_arg;
using WindowFn = std::function<Result<Json>(WebViewWindow&, GtkWindow*, CommandCall&)>;

// The shell is captured by reference and must outlive the group, while fn is moved into the
// handler, which is called long after this function has returned.
CommandSpec on_window(std::string name, std::vector<ArgSpec> args, ShellServices& shell,
                      WindowFn fn) {
  args.push_back(commands::label_arg());
  return {std::move(name), std::move(args), Execution::MainThread,
          [&shell, fn = std::move(fn)](CommandCall& call) -> Result<Json> {
            // A failed lookup returns its own error to the page, and the body never runs.
            auto window = ZM_TRY(commands::find_target_window(shell, call));
            return fn(*window, window->native(), call);
          }};
}

// A command whose body only touches the window and answers null.
CommandSpec window_action(std::string name, std::vector<ArgSpec> args, ShellServices& shell,
                          std::function<void(GtkWindow*, CommandCall&)> fn) {
  // The body returns nothing, so a command that can fail has to use on_window instead.
  return on_window(std::move(name), std::move(args), shell,
                   [fn = std::move(fn)](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                     fn(window, call);
                     return Json();
                   });
}

// Having no monitor is a normal answer, sent as null and not as an error.
Json monitor_or_null(const std::optional<MonitorDescription>& monitor) {
  return monitor ? monitor_json(*monitor) : Json();
}

// The arguments the window commands read, each declared once.
constexpr Arg<bool> kFlag{"value"};
// Several declarations share one JSON key and differ in type or in being optional. A handler must
// read through the same constant that its registration lists, or the declared check and the read
// would disagree.
constexpr OptionalArg<Json> kAnyValue{"value"};
constexpr Arg<std::string> kText{"value"};
constexpr Arg<uint32_t> kResource{"value"};
constexpr Arg<double> kX{"x"}, kY{"y"};
// Positions for moving a window are whole pixels, while kX and kY accept fractions for the pointer
// and for monitor lookup.
constexpr Arg<int32_t> kPixelX{"x"}, kPixelY{"y"};
constexpr Arg<double> kWidth{"width"}, kHeight{"height"};
// Optional, unlike kWidth and kHeight, because leaving a limit out is how a page removes it.
constexpr OptionalArg<double> kLimitWidth{"width"}, kLimitHeight{"height"};
constexpr OptionalArg<double> kMinWidth{"minWidth"}, kMinHeight{"minHeight"};
constexpr OptionalArg<double> kMaxWidth{"maxWidth"}, kMaxHeight{"maxHeight"};

// Returns null when the display has no default seat or the seat has no pointer; callers must check
// before asking for a position.
GdkDevice* pointer_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

// Reads the same GTK property that apply_theme_preference writes, so the theme query reflects an
// earlier set_theme. Without display settings it answers light.
bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// An absent argument stays empty and means no limit, which differs from a limit of 0.
std::optional<double> logical_arg(const OptionalArg<double>& arg, const CommandCall& call, int scale) {
  auto value = arg.read(call);
  if (!value) return std::nullopt;
  // The division is in floating point: 801 physical pixels at scale 2 become 400.5. Negative input
  // is raised to 0.
  return std::max(0.0, *value / scale);
}

GdkWindowEdge to_gdk(ResizeEdge edge) {
  // No default case, so the compiler can warn when an edge is added to the enum but not here. The
  // return after the switch only serves values outside the enum.
  switch (edge) {
    case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
    case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

}  // namespace

CommandGroup window_commands(ShellServices& shell) {
  CommandGroup group{"window", {}};
  auto& c = group.commands;

  // Registers a yes/no query without arguments. The outer lambda refers to locals and is used only
  // while the group is being built; the handler it creates copies `read`, because it runs later.
  auto flag = [&](const char* name, std::function<bool(WebViewWindow&, GtkWindow*)> read) {
    c.push_back(on_window(name, {}, shell,
                          [read](WebViewWindow& w, GtkWindow* native, CommandCall&) -> Result<Json> {
                            return Json(read(w, native));
                          }));
  };

  // Queries, the page's default set.
  for (const char* name : {"activity_name", "scene_identifier"})  // mobile platforms only
    c.push_back(on_window(name, {}, shell,
                          [](WebViewWindow&, GtkWindow*, CommandCall&) -> Result<Json> { return Json(); }));
  c.push_back(on_window("available_monitors", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          Json list = Json::array();
                          for (const auto& m : w.monitors()) list.push_back(monitor_json(m));
                          return list;
                        }));
  c.push_back(on_window("current_monitor", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          return monitor_or_null(w.current_monitor());
                        }));
  c.push_back(on_window("primary_monitor", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          return monitor_or_null(w.primary_monitor());
                        }));
  c.push_back(on_window("monitor_from_point", {kX, kY}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          auto monitors = w.monitors();
                          // The result is an index into `monitors`, so the same list must be used
                          // for the lookup and for the description. A point outside every monitor
                          // answers null.
                          auto found = monitor_at(monitors, kX.read(call), kY.read(call));
                          return found ? monitor_json(monitors[*found]) : Json();
                        }));
  c.push_back(on_window("cursor_position", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          GdkDevice* pointer = pointer_of(window);
                          if (!pointer) return Error{"no pointer device is available"};
                          // GDK reports the pointer in logical root coordinates.
                          int x = 0, y = 0;
                          gdk_device_get_position(pointer, nullptr, &x, &y);
                          GdkMonitor* monitor = gdk_display_get_monitor_at_point(
                              gtk_widget_get_display(GTK_WIDGET(window)), x, y);
                          // The scale is that of the monitor under the pointer, not the window's,
                          // since the pointer may be on another screen. At scale 2 a logical x of
                          // 300 is sent as 600; without a monitor the factor is 1.
                          const int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
                          return position_json({logical_to_physical(x, scale), logical_to_physical(y, scale)});
                        }));
  // Takes no label and so bypasses on_window. Windows whose native part is already gone are left
  // out.
  c.push_back({"get_all_windows", {}, Execution::MainThread, [&shell](CommandCall&) -> Result<Json> {
                 Json labels = Json::array();
                 for (auto& window : shell.live_windows())
                   if (window->native()) labels.push_back(window->label());
                 return labels;
               }});
  c.push_back(on_window("inner_position", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          return position_json(w.inner_position());
                        }));
  c.push_back(on_window("inner_size", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          // The size may be unavailable, in which case the window's error is
                          // passed to the page in place of a made-up value.
                          return size_json(ZM_TRY(w.inner_size()));
                        }));
  c.push_back(on_window("outer_position", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          return position_json(ZM_TRY(w.outer_position()));
                        }));
  c.push_back(on_window("outer_size", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          return size_json(w.outer_size());
                        }));
  c.push_back(window_action("internal_toggle_maximize", {}, shell, [](GtkWindow* window, CommandCall&) {
    // A window of fixed size is silently left alone and the page still gets null; the plain
    // toggle_maximize further down makes no such check.
    if (!gtk_window_get_resizable(window)) return;
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
    else gtk_window_maximize(window);
  }));
  // GTK 3 has no getter for the above, fullscreen and iconified states, so these three queries ask
  // the window object for the GDK state flags. The answer is what the window manager last
  // reported, not what was last requested.
  flag("is_always_on_top", [](WebViewWindow& w, GtkWindow*) { return w.has_state(GDK_WINDOW_STATE_ABOVE); });
  flag("is_closable", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_get_deletable(w)); });
  flag("is_decorated", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_get_decorated(w)); });
  // This is the window's own sensitivity flag, the one that set_enabled changes.
  flag("is_enabled", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_widget_get_sensitive(GTK_WIDGET(w))); });
  flag("is_focused", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_is_active(w)); });
  flag("is_fullscreen", [](WebViewWindow& w, GtkWindow*) { return w.has_state(GDK_WINDOW_STATE_FULLSCREEN); });
  flag("is_maximizable", [](WebViewWindow& w, GtkWindow*) { return w.maximizable(); });
  flag("is_maximized", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_is_maximized(w)); });
  flag("is_minimizable", [](WebViewWindow& w, GtkWindow*) { return w.minimizable(); });
  flag("is_minimized", [](WebViewWindow& w, GtkWindow*) { return w.has_state(GDK_WINDOW_STATE_ICONIFIED); });
  flag("is_resizable", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_get_resizable(w)); });
  // Tells whether the window is shown as a widget; a minimized or fully covered window still
  // counts as visible.
  flag("is_visible", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_widget_get_visible(GTK_WIDGET(w))); });
  c.push_back(on_window("scale_factor", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          // Sent as a floating-point number, although GTK 3 scale factors are
                          // whole.
                          return Json(double(w.scale()));
                        }));
  c.push_back(on_window("theme", {}, shell, [](WebViewWindow&, GtkWindow*, CommandCall&) -> Result<Json> {
    return Json(prefers_dark() ? "dark" : "light");
  }));
  c.push_back(on_window("title", {}, shell, [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
    // GTK returns null for a window without a title, and building a JSON string from a null
    // pointer would be undefined, so the page gets an empty string.
    const char* title = gtk_window_get_title(window);
    return Json(title ? title : "");
  }));

  // Changes, registered for pages but not granted to any.
  c.push_back(window_action("set_title", {kText}, shell, [](GtkWindow* w, CommandCall& call) {
    // The temporary string lives until the end of the statement, which is long enough because GTK
    // keeps its own copy of the title.
    gtk_window_set_title(w, kText.read(call).c_str());
  }));
  c.push_back(on_window("set_size", {kWidth, kHeight}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          const double width = kWidth.read(call);
                          const double height = kHeight.read(call);
                          // The negated form also refuses NaN, and the upper bound keeps the casts
                          // to uint32_t defined. Fractions are cut off, so 800.9 becomes 800,
                          // while 0.5 is refused because it would become 0.
                          if (!(width >= 1 && height >= 1 && width <= UINT32_MAX && height <= UINT32_MAX))
                            return Error{"window size must be greater than zero"};
                          ZM_TRY(w.set_size({uint32_t(width), uint32_t(height)}));
                          return Json();
                        }));
  c.push_back(on_window("set_position", {kPixelX, kPixelY}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          // Negative coordinates are accepted by the argument type, as a monitor
                          // can lie left of or above the origin.
                          ZM_TRY(w.set_position({kPixelX.read(call), kPixelY.read(call)}));
                          return Json();
                        }));
  c.push_back(on_window("set_min_size", {kLimitWidth, kLimitHeight}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          // Starts from the current limits so that the maximum survives. Both
                          // minimum fields are replaced, so a page that sends only a width of 800
                          // at scale 2 gets a minimum width of 400 and no minimum height.
                          WebViewWindow::SizeLimits limits = w.size_limits();
                          limits.min_width = logical_arg(kLimitWidth, call, w.scale());
                          limits.min_height = logical_arg(kLimitHeight, call, w.scale());
                          w.set_size_limits(limits);
                          return Json();
                        }));
  c.push_back(on_window("set_max_size", {kLimitWidth, kLimitHeight}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          // The mirror of set_min_size: the minimum pair is kept, and a missing
                          // maximum removes that limit.
                          WebViewWindow::SizeLimits limits = w.size_limits();
                          limits.max_width = logical_arg(kLimitWidth, call, w.scale());
                          limits.max_height = logical_arg(kLimitHeight, call, w.scale());
                          w.set_size_limits(limits);
                          return Json();
                        }));
  c.push_back(on_window("set_size_constraints", {kMinWidth, kMinHeight, kMaxWidth, kMaxHeight}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          const int scale = w.scale();
                          // Replaces all four limits at once, so any bound left out is removed and
                          // not kept. The values are positional and must follow the order of the
                          // fields in SizeLimits.
                          w.set_size_limits({logical_arg(kMinWidth, call, scale), logical_arg(kMinHeight, call, scale),
                                             logical_arg(kMaxWidth, call, scale), logical_arg(kMaxHeight, call, scale)});
                          return Json();
                        }));
  // This and the next three are requests to the window manager, which may act later or not at all;
  // a state query made right afterwards can still give the old answer.
  c.push_back(window_action("minimize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_iconify(w); }));
  c.push_back(window_action("unminimize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_deiconify(w); }));
  c.push_back(window_action("maximize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_maximize(w); }));
  c.push_back(window_action("unmaximize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_unmaximize(w); }));
  c.push_back(window_action("toggle_maximize", {}, shell, [](GtkWindow* w, CommandCall&) {
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
  }));
  // Both go on the window's one close path, after this call has been
  // answered. A close is the usual close request, as if the user had asked;
  // a destroy asks nobody, but still waits out a page's fullscreen transition.
  c.push_back(on_window("close", {}, shell, [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
    // The caller may be the page in this very window, so the close is only scheduled here and the
    // answer can still be sent.
    w.close_later(CloseWay::UserClose);
    return Json();
  }));
  c.push_back(on_window("destroy", {}, shell, [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
    w.close_later(CloseWay::DestroyCommand);
    return Json();
  }));
  c.push_back(window_action("show", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_widget_show(GTK_WIDGET(w)); }));
  c.push_back(window_action("hide", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_widget_hide(GTK_WIDGET(w)); }));
  // Presenting does more than move the focus: it also shows a hidden window, restores a minimized
  // one and asks for it to be raised.
  c.push_back(window_action("set_focus", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_present(w); }));
  c.push_back(on_window("center", {}, shell, [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
    w.center();
    return Json();
  }));
  c.push_back(window_action("set_focusable", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_accept_focus(w, kFlag.read(call));
  }));
  c.push_back(on_window("set_decorations", {kFlag}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          // Can be refused by the window, and the page then gets that error; the
                          // same holds for the fullscreen commands below.
                          ZM_TRY(w.set_decorations(kFlag.read(call)));
                          return Json();
                        }));
  // Both names do the same thing here, as there is no separate simple mode.
  for (const char* name : {"set_fullscreen", "set_simple_fullscreen"}) {
    c.push_back(on_window(name, {kFlag}, shell,
                          [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                            ZM_TRY(w.set_fullscreen(kFlag.read(call)));
                            return Json();
                          }));
  }
  using Setter = void (WebViewWindow::*)(bool);
  // These setters share one signature, so a table of member pointers replaces four nearly equal
  // handlers. They go through the window object because it answers is_maximizable and
  // is_minimizable.
  const std::pair<const char*, Setter> switches[] = {{"set_resizable", &WebViewWindow::set_resizable},
                                                     {"set_maximizable", &WebViewWindow::set_maximizable},
                                                     {"set_minimizable", &WebViewWindow::set_minimizable},
                                                     {"set_closable", &WebViewWindow::set_closable}};
  for (auto [name, setter] : switches) {
    // The setter is captured by value, since the table is a local array that no longer exists when
    // the command runs.
    c.push_back(on_window(name, {kFlag}, shell,
                          [setter](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                            (w.*setter)(kFlag.read(call));
                            return Json();
                          }));
  }
  // Staying above or below is a hint to the window manager; is_always_on_top shows whether the
  // first was honoured.
  c.push_back(window_action("set_always_on_top", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_keep_above(w, kFlag.read(call));
  }));
  c.push_back(window_action("set_always_on_bottom", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_keep_below(w, kFlag.read(call));
  }));
  // Sensitivity reaches all child widgets, so disabling the window also stops the web view from
  // taking user input.
  c.push_back(window_action("set_enabled", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_widget_set_sensitive(GTK_WIDGET(w), kFlag.read(call));
  }));
  c.push_back(window_action("set_skip_taskbar", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_skip_taskbar_hint(w, kFlag.read(call));
  }));
  c.push_back(window_action("set_visible_on_all_workspaces", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    if (kFlag.read(call)) gtk_window_stick(w);
    else gtk_window_unstick(w);
  }));
  c.push_back(on_window("set_icon", {kResource}, shell,
                        [&shell](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          // An id for which the table yields no image ends the command here with
                          // the table's error.
                          auto image = ZM_TRY(shell.resources().get<ImageResource>(kResource.read(call)));
                          // The pixbuf reads the image's own pixels and holds a reference to it,
                          // so a page may close the resource right after setting the icon.
                          GRef<GdkPixbuf> icon = pixbuf_from_image(image);
                          if (!icon) return Error{"the image is too large for a window icon"};
                          // GTK takes its own reference, so letting go of the local one at the end
                          // of the handler does not remove the icon.
                          gtk_window_set_icon(window, icon.get());
                          return Json();
                        }));
  c.push_back(on_window("set_theme", {kAnyValue}, shell,
                        [](WebViewWindow&, GtkWindow*, CommandCall& call) -> Result<Json> {
                          // An absent value arrives as a null pointer, which means following the
                          // desktop. The window found by label is not used, because the preference
                          // belongs to the whole application.
                          ZM_TRY(apply_theme_preference(optional_arg(call.args, kAnyValue.name)));
                          return Json();
                        }));
  c.push_back(on_window("set_background_color", {kAnyValue}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          auto given = kAnyValue.read(call);
                          // Without a colour, the window is told to drop its custom background.
                          if (!given) {
                            w.set_background_color(std::nullopt);
                            return Json();
                          }
                          // The colour is parsed before the setter is called, so invalid input
                          // leaves the current background in place.
                          w.set_background_color(ZM_TRY(parse_color(*given)));
                          return Json();
                        }));
  c.push_back(on_window("set_cursor_position", {kX, kY}, shell,
                        [](WebViewWindow& w, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          // The GDK window exists only once the widget has been realized, and
                          // there is no origin to measure from before that.
                          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                          GdkDevice* pointer = pointer_of(window);
                          if (!gdk || !pointer) return Error{"the window is not on screen"};
                          int x = 0, y = 0;
                          // The page's point is relative to the window and in physical pixels, but
                          // the warp takes logical root coordinates. Only the page's part is
                          // divided by the scale: with an origin of 100, an x of 50 at scale 2
                          // goes to 100 + 25 = 125.
                          gdk_window_get_origin(gdk, &x, &y);
                          const int scale = w.scale();
                          gdk_device_warp(pointer, gtk_widget_get_screen(GTK_WIDGET(window)),
                                          x + logical_from_physical(kX.read(call), scale),
                                          y + logical_from_physical(kY.read(call), scale));
                          return Json();
                        }));
  c.push_back(on_window("set_cursor_grab", {kFlag}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                          GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
                          // Checked before the flag is read, so releasing a grab also needs a
                          // realized window.
                          if (!gdk || !seat) return Error{"the window is not on screen"};
                          if (!kFlag.read(call)) {
                            gdk_seat_ungrab(seat);
                            return Json();
                          }
                          // Only the pointer is grabbed, and the keyboard stays free. Passing TRUE
                          // for owner events lets the application's own windows go on receiving
                          // pointer events as usual. The grab can fail, for example when another
                          // client already holds the pointer, so the status must be checked.
                          if (gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr,
                                            nullptr, nullptr) != GDK_GRAB_SUCCESS)
                            return Error{"the cursor could not be grabbed"};
                          return Json();
                        }));
  c.push_back(window_action("set_ignore_cursor_events", {kFlag}, shell, [](GtkWindow* w, CommandCall& call) {
    if (!kFlag.read(call)) {
      // A null region removes the custom shape, so the whole window takes input again. It is the
      // opposite of the empty region used below.
      gtk_widget_input_shape_combine_region(GTK_WIDGET(w), nullptr);
      return;
    }
    // An empty input shape lets every pointer event through to what lies below.
    std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)> empty(cairo_region_create(),
                                                                            cairo_region_destroy);
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w), empty.get());
  }));
  c.push_back(window_action("request_user_attention", {kAnyValue}, shell, [](GtkWindow* w, CommandCall& call) {
    // Only the presence of a value counts: any kind of attention request sets the same urgency
    // hint, and a call without a value clears it.
    gtk_window_set_urgency_hint(w, kAnyValue.read(call).has_value());
  }));
  c.push_back(on_window("start_dragging", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          GdkDevice* pointer = pointer_of(window);
                          if (!pointer) return Error{"no pointer device is available"};
                          int x = 0, y = 0;
                          gdk_device_get_position(pointer, nullptr, &x, &y);
                          // A command carries no mouse event, so the details GTK wants are
                          // supplied by hand: button 1 is assumed to be held, the position is
                          // where the pointer is now, and the current time stands in for the
                          // event's timestamp. The coordinates stay in logical root units, as GTK
                          // expects, so nothing is scaled.
                          gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
                          return Json();
                        }));
  c.push_back(on_window("start_resize_dragging", {kText}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          const std::string direction = kText.read(call);
                          // The name is checked before the pointer is looked up, so a wrong
                          // direction is reported as such even when there is no pointer device.
                          auto edge = resize_edge_from_name(direction);
                          if (!edge) return Error{"unknown resize direction: " + direction};
                          GdkDevice* pointer = pointer_of(window);
                          if (!pointer) return Error{"no pointer device is available"};
                          int x = 0, y = 0;
                          gdk_device_get_position(pointer, nullptr, &x, &y);
                          // Works like start_dragging, with the same assumed button and time, plus
                          // the edge or corner that is to follow the pointer.
                          gtk_window_begin_resize_drag(window, to_gdk(*edge), 1, x, y, GDK_CURRENT_TIME);
                          return Json();
                        }));
  // Inside the window the web view draws the pointer; pages set it with CSS.
  for (const char* name : {"set_cursor_icon", "set_cursor_visible"}) {
    // Registered directly and not through on_window, so the explanation is returned even when the
    // label names no window.
    c.push_back({name, {kAnyValue, commands::label_arg()}, Execution::MainThread,
                 [name](CommandCall&) -> Result<Json> {
                   return Error{std::string(name) +
                                " is not supported: the page sets its pointer with the CSS `cursor` property"};
                 }});
  }
  // Each of these takes one optional value and the label, so a single helper call can register the
  // whole list.
  for (const char* name : {"set_progress_bar", "set_badge_count", "set_badge_label", "set_overlay_icon",
                           "set_content_protected", "set_shadow", "set_effects", "set_title_bar_style"})
    c.push_back(commands::unsupported_command(name, {kAnyValue, commands::label_arg()}));
  // No label is declared, because the command refers to a window that does not exist yet. The
  // options are optional, so a bare call also gets this explanation and not a complaint about a
  // missing argument.
  c.push_back({"create", {OptionalArg<Json>{"options"}}, Execution::MainThread,
               [](CommandCall&) -> Result<Json> {
                 return Error{"create is not supported: the shell opens only its configured windows"};
               }});
  return group;
}

}  // namespace zm
