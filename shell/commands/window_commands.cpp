#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "shell/commands/builtin_groups.h"
#include "shell/commands/command_helpers.h"
#include "shell/commands/monitor_geometry.h"
#include "shell/commands/pixbuf_image.h"
#include "shell/commands/theme_preference.h"
#include "shell/commands/window_args.h"
#include "shell/commands/window_lookup.h"
#include "base/gobject_ptr.h"
#include "base/main_thread.h"
#include "shell/resource_table.h"

// Sizes and positions that pages send and receive are physical pixels: the
// toolkit's logical units times the window's (or monitor's) scale factor.
namespace zm {

namespace {

using commands::optional_arg;
using WindowFn = std::function<Result<Json>(WebViewWindow&, GtkWindow*, CommandCall&)>;

CommandSpec on_window(std::string name, std::vector<ArgSpec> args, ShellServices& shell,
                      WindowFn fn) {
  args.push_back(commands::label_arg());
  return {std::move(name), std::move(args), Execution::MainThread,
          [&shell, fn = std::move(fn)](CommandCall& call) -> Result<Json> {
            auto window = commands::find_target_window(shell, call);
            if (!window) return window.error();
            return fn(*window.value(), window.value()->native(), call);
          }};
}

// A command whose body only touches the window and answers null.
CommandSpec window_action(std::string name, std::vector<ArgSpec> args, ShellServices& shell,
                          std::function<void(GtkWindow*, CommandCall&)> fn) {
  return on_window(std::move(name), std::move(args), shell,
                   [fn = std::move(fn)](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                     fn(window, call);
                     return Json();
                   });
}

Json to_json(Result<PhysicalSize> size) { return size ? size_json(size.value()) : Json(); }

int scale_of(GtkWindow* window) { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window))); }

bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & state) != 0;
}

MonitorDescription describe(GdkMonitor* monitor) {
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle area, work;
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  const char* maker = gdk_monitor_get_manufacturer(monitor);
  auto position = [scale](int x, int y) {
    return PhysicalPosition{logical_to_physical(x, scale), logical_to_physical(y, scale)};
  };
  auto size = [scale](int w, int h) {
    return PhysicalSize{uint32_t(logical_to_physical(std::max(0, w), scale)),
                        uint32_t(logical_to_physical(std::max(0, h), scale))};
  };
  return {model ? model : maker ? maker : "",
          position(area.x, area.y),
          size(area.width, area.height),
          position(work.x, work.y),
          size(work.width, work.height),
          double(scale)};
}

std::vector<MonitorDescription> all_monitors(GdkDisplay* display) {
  std::vector<MonitorDescription> monitors;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    monitors.push_back(describe(gdk_display_get_monitor(display, i)));
  return monitors;
}

Json monitor_or_null(GdkMonitor* monitor) { return monitor ? monitor_json(describe(monitor)) : Json(); }

GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)))
    return gdk_display_get_monitor_at_window(display, gdk);
  return nullptr;
}

GdkDevice* pointer_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// GTK has no maximizable or minimizable switch of its own; the shell keeps
// them on the window and passes them to the window manager as its allowed
// functions (honoured on X11; Wayland compositors ignore them).
struct WindowExtras {
  bool maximizable = true;
  bool minimizable = true;
  std::optional<double> min_width, min_height, max_width, max_height;  // logical
  GRef<GtkCssProvider> background;
};

WindowExtras& extras(ShellServices& shell, WebViewWindow& window) {
  GObject* object = G_OBJECT(window.native());
  if (auto* found = static_cast<WindowExtras*>(g_object_get_data(object, "zelvo-window-extras")))
    return *found;
  auto* made = new WindowExtras;
  for (const WindowDefinition& definition : shell.context().config.app.windows) {
    if (definition.label != window.label()) continue;
    made->maximizable = definition.maximizable;
    made->minimizable = definition.minimizable;
    made->min_width = definition.min_width;
    made->min_height = definition.min_height;
    made->max_width = definition.max_width;
    made->max_height = definition.max_height;
  }
  g_object_set_data_full(object, "zelvo-window-extras", made,
                         [](gpointer data) { delete static_cast<WindowExtras*>(data); });
  return *made;
}

void apply_functions(GtkWindow* window, const WindowExtras& extra) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return;
  // With GDK_FUNC_ALL set, the other bits name the functions taken away.
  int functions = GDK_FUNC_ALL;
  if (!extra.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (!extra.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (!gtk_window_get_deletable(window)) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gdk, GdkWMFunction(functions));
}

void apply_size_limits(GtkWindow* window, const WindowExtras& extra) {
  GdkGeometry hints{};
  int mask = 0;
  if (extra.min_width || extra.min_height) {
    hints.min_width = int(extra.min_width.value_or(0));
    hints.min_height = int(extra.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (extra.max_width || extra.max_height) {
    hints.max_width = int(extra.max_width.value_or(G_MAXSHORT));
    hints.max_height = int(extra.max_height.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(mask));
}

std::optional<double> logical_arg(const Json& args, const char* name, int scale) {
  const Json* value = optional_arg(args, name);
  if (!value) return std::nullopt;
  return std::max(0.0, value->get<double>() / scale);
}

Result<void> set_limits(ShellServices& shell, WebViewWindow& window, const Json& args, bool min,
                        bool max, const char* width_key, const char* height_key) {
  GtkWindow* native = window.native();
  const int scale = scale_of(native);
  WindowExtras& extra = extras(shell, window);
  if (min && max) {
    extra.min_width = logical_arg(args, "minWidth", scale);
    extra.min_height = logical_arg(args, "minHeight", scale);
    extra.max_width = logical_arg(args, "maxWidth", scale);
    extra.max_height = logical_arg(args, "maxHeight", scale);
  } else if (min) {
    extra.min_width = logical_arg(args, width_key, scale);
    extra.min_height = logical_arg(args, height_key, scale);
  } else {
    extra.max_width = logical_arg(args, width_key, scale);
    extra.max_height = logical_arg(args, height_key, scale);
  }
  apply_size_limits(native, extra);
  return success();
}

// Closing or destroying the caller's own window must wait until its call has
// been answered: the reply goes to the web view the window takes with it.
void after_reply(GtkWindow* window, void (*fn)(GtkWindow*)) {
  main_thread::post([window = GRef<GtkWindow>::retain(window), fn] { fn(window.get()); });
}

GdkWindowEdge to_gdk(ResizeEdge edge) {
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
  const ArgSpec value_bool{"value", ArgType::Bool, true};
  const ArgSpec value_any{"value", ArgType::Any, false};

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
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          Json list = Json::array();
                          for (const auto& m : all_monitors(gtk_widget_get_display(GTK_WIDGET(window))))
                            list.push_back(monitor_json(m));
                          return list;
                        }));
  c.push_back(on_window("current_monitor", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          return monitor_or_null(monitor_of(window));
                        }));
  c.push_back(on_window("primary_monitor", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          return monitor_or_null(
                              gdk_display_get_primary_monitor(gtk_widget_get_display(GTK_WIDGET(window))));
                        }));
  c.push_back(on_window("monitor_from_point",
                        {{"x", ArgType::Number, true}, {"y", ArgType::Number, true}}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          auto monitors = all_monitors(gtk_widget_get_display(GTK_WIDGET(window)));
                          auto found = monitor_at(monitors, call.args["x"].get<double>(),
                                                  call.args["y"].get<double>());
                          return found ? monitor_json(monitors[*found]) : Json();
                        }));
  c.push_back(on_window("cursor_position", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          GdkDevice* pointer = pointer_of(window);
                          if (!pointer) return Error{"no pointer device is available"};
                          int x = 0, y = 0;
                          gdk_device_get_position(pointer, nullptr, &x, &y);
                          GdkMonitor* monitor = gdk_display_get_monitor_at_point(
                              gtk_widget_get_display(GTK_WIDGET(window)), x, y);
                          const int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
                          return position_json({logical_to_physical(x, scale), logical_to_physical(y, scale)});
                        }));
  c.push_back({"get_all_windows", {}, Execution::MainThread, [&shell](CommandCall&) -> Result<Json> {
                 Json labels = Json::array();
                 for (auto& window : shell.live_windows())
                   if (window->native()) labels.push_back(window->label());
                 return labels;
               }});
  c.push_back(on_window("inner_position", {}, shell,
                        [](WebViewWindow& w, GtkWindow* window, CommandCall&) -> Result<Json> {
                          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                          if (!gdk) {
                            auto outer = w.outer_position();
                            if (!outer) return outer.error();
                            return position_json(outer.value());
                          }
                          int x = 0, y = 0;
                          gdk_window_get_origin(gdk, &x, &y);
                          const int scale = scale_of(window);
                          return position_json({logical_to_physical(x, scale), logical_to_physical(y, scale)});
                        }));
  c.push_back(on_window("inner_size", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          auto size = w.inner_size();
                          if (!size) return size.error();
                          return to_json(size);
                        }));
  c.push_back(on_window("outer_position", {}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall&) -> Result<Json> {
                          auto position = w.outer_position();
                          if (!position) return position.error();
                          return position_json(position.value());
                        }));
  c.push_back(on_window("outer_size", {}, shell,
                        [](WebViewWindow& w, GtkWindow* window, CommandCall&) -> Result<Json> {
                          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                          if (!gdk) return to_json(w.inner_size());
                          GdkRectangle frame;
                          gdk_window_get_frame_extents(gdk, &frame);
                          const int scale = scale_of(window);
                          return size_json({uint32_t(logical_to_physical(std::max(0, frame.width), scale)),
                                            uint32_t(logical_to_physical(std::max(0, frame.height), scale))});
                        }));
  c.push_back(window_action("internal_toggle_maximize", {}, shell, [](GtkWindow* window, CommandCall&) {
    if (!gtk_window_get_resizable(window)) return;
    if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
    else gtk_window_maximize(window);
  }));
  flag("is_always_on_top", [](WebViewWindow&, GtkWindow* w) { return has_state(w, GDK_WINDOW_STATE_ABOVE); });
  flag("is_closable", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_get_deletable(w)); });
  flag("is_decorated", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_get_decorated(w)); });
  flag("is_enabled", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_widget_get_sensitive(GTK_WIDGET(w))); });
  flag("is_focused", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_is_active(w)); });
  flag("is_fullscreen", [](WebViewWindow&, GtkWindow* w) { return has_state(w, GDK_WINDOW_STATE_FULLSCREEN); });
  flag("is_maximizable", [&shell](WebViewWindow& ww, GtkWindow* w) {
    return gtk_window_get_resizable(w) && extras(shell, ww).maximizable;
  });
  flag("is_maximized", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_is_maximized(w)); });
  flag("is_minimizable", [&shell](WebViewWindow& ww, GtkWindow*) { return extras(shell, ww).minimizable; });
  flag("is_minimized", [](WebViewWindow&, GtkWindow* w) { return has_state(w, GDK_WINDOW_STATE_ICONIFIED); });
  flag("is_resizable", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_window_get_resizable(w)); });
  flag("is_visible", [](WebViewWindow&, GtkWindow* w) { return bool(gtk_widget_get_visible(GTK_WIDGET(w))); });
  c.push_back(on_window("scale_factor", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          return Json(double(scale_of(window)));
                        }));
  c.push_back(on_window("theme", {}, shell, [](WebViewWindow&, GtkWindow*, CommandCall&) -> Result<Json> {
    return Json(prefers_dark() ? "dark" : "light");
  }));
  c.push_back(on_window("title", {}, shell, [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
    const char* title = gtk_window_get_title(window);
    return Json(title ? title : "");
  }));

  // Changes, registered for pages but not granted to any.
  c.push_back(window_action("set_title", {{"value", ArgType::String, true}}, shell,
                            [](GtkWindow* w, CommandCall& call) {
                              gtk_window_set_title(w, call.args["value"].get_ref<const std::string&>().c_str());
                            }));
  c.push_back(on_window("set_size", {{"width", ArgType::Number, true}, {"height", ArgType::Number, true}},
                        shell, [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          const double width = call.args["width"].get<double>();
                          const double height = call.args["height"].get<double>();
                          if (!(width >= 1 && height >= 1 && width <= UINT32_MAX && height <= UINT32_MAX))
                            return Error{"window size must be greater than zero"};
                          auto done = w.set_size({uint32_t(width), uint32_t(height)});
                          if (!done) return done.error();
                          return Json();
                        }));
  c.push_back(on_window("set_position", {{"x", ArgType::Int32, true}, {"y", ArgType::Int32, true}},
                        shell, [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          auto done = w.set_position({call.args["x"].get<int32_t>(), call.args["y"].get<int32_t>()});
                          if (!done) return done.error();
                          return Json();
                        }));
  c.push_back(on_window("set_min_size", {{"width", ArgType::Number, false}, {"height", ArgType::Number, false}},
                        shell, [&shell](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          if (auto ok = set_limits(shell, w, call.args, true, false, "width", "height"); !ok)
                            return ok.error();
                          return Json();
                        }));
  c.push_back(on_window("set_max_size", {{"width", ArgType::Number, false}, {"height", ArgType::Number, false}},
                        shell, [&shell](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          if (auto ok = set_limits(shell, w, call.args, false, true, "width", "height"); !ok)
                            return ok.error();
                          return Json();
                        }));
  c.push_back(on_window("set_size_constraints",
                        {{"minWidth", ArgType::Number, false}, {"minHeight", ArgType::Number, false},
                         {"maxWidth", ArgType::Number, false}, {"maxHeight", ArgType::Number, false}},
                        shell, [&shell](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          if (auto ok = set_limits(shell, w, call.args, true, true, "", ""); !ok)
                            return ok.error();
                          return Json();
                        }));
  c.push_back(window_action("minimize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_iconify(w); }));
  c.push_back(window_action("unminimize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_deiconify(w); }));
  c.push_back(window_action("maximize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_maximize(w); }));
  c.push_back(window_action("unmaximize", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_unmaximize(w); }));
  c.push_back(window_action("toggle_maximize", {}, shell, [](GtkWindow* w, CommandCall&) {
    if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
    else gtk_window_maximize(w);
  }));
  // A close goes through the usual close request, as if the user had asked.
  c.push_back(window_action("close", {}, shell, [](GtkWindow* w, CommandCall&) {
    after_reply(w, [](GtkWindow* window) { gtk_window_close(window); });
  }));
  c.push_back(window_action("destroy", {}, shell, [](GtkWindow* w, CommandCall&) {
    after_reply(w, [](GtkWindow* window) { gtk_widget_destroy(GTK_WIDGET(window)); });
  }));
  c.push_back(window_action("show", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_widget_show(GTK_WIDGET(w)); }));
  c.push_back(window_action("hide", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_widget_hide(GTK_WIDGET(w)); }));
  c.push_back(window_action("set_focus", {}, shell, [](GtkWindow* w, CommandCall&) { gtk_window_present(w); }));
  c.push_back(window_action("center", {}, shell, [](GtkWindow* w, CommandCall&) {
    GdkMonitor* monitor = monitor_of(w);
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    int width = 0, height = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w))) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      width = frame.width, height = frame.height;
    } else {
      gtk_window_get_size(w, &width, &height);
    }
    // Logical units throughout: GTK moves windows in them.
    PhysicalPosition at = centered_in({work.x, work.y}, {uint32_t(std::max(0, work.width)), uint32_t(std::max(0, work.height))},
                                      {uint32_t(std::max(0, width)), uint32_t(std::max(0, height))});
    gtk_window_move(w, at.x, at.y);
  }));
  c.push_back(window_action("set_focusable", {value_bool}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_accept_focus(w, call.args["value"].get<bool>());
  }));
  c.push_back(on_window("set_decorations", {value_bool}, shell,
                        [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                          auto done = w.set_decorations(call.args["value"].get<bool>());
                          if (!done) return done.error();
                          return Json();
                        }));
  for (const char* name : {"set_fullscreen", "set_simple_fullscreen"}) {
    c.push_back(on_window(name, {value_bool}, shell,
                          [](WebViewWindow& w, GtkWindow*, CommandCall& call) -> Result<Json> {
                            auto done = w.set_fullscreen(call.args["value"].get<bool>());
                            if (!done) return done.error();
                            return Json();
                          }));
  }
  c.push_back(on_window("set_resizable", {value_bool}, shell,
                        [&shell](WebViewWindow& w, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          gtk_window_set_resizable(window, call.args["value"].get<bool>());
                          apply_functions(window, extras(shell, w));
                          return Json();
                        }));
  c.push_back(on_window("set_maximizable", {value_bool}, shell,
                        [&shell](WebViewWindow& w, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          extras(shell, w).maximizable = call.args["value"].get<bool>();
                          apply_functions(window, extras(shell, w));
                          return Json();
                        }));
  c.push_back(on_window("set_minimizable", {value_bool}, shell,
                        [&shell](WebViewWindow& w, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          extras(shell, w).minimizable = call.args["value"].get<bool>();
                          apply_functions(window, extras(shell, w));
                          return Json();
                        }));
  c.push_back(on_window("set_closable", {value_bool}, shell,
                        [&shell](WebViewWindow& w, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          gtk_window_set_deletable(window, call.args["value"].get<bool>());
                          // GTK resets the allowed functions for the close button alone.
                          apply_functions(window, extras(shell, w));
                          return Json();
                        }));
  c.push_back(window_action("set_always_on_top", {value_bool}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_keep_above(w, call.args["value"].get<bool>());
  }));
  c.push_back(window_action("set_always_on_bottom", {value_bool}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_keep_below(w, call.args["value"].get<bool>());
  }));
  c.push_back(window_action("set_enabled", {value_bool}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_widget_set_sensitive(GTK_WIDGET(w), call.args["value"].get<bool>());
  }));
  c.push_back(window_action("set_skip_taskbar", {value_bool}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_skip_taskbar_hint(w, call.args["value"].get<bool>());
  }));
  c.push_back(window_action("set_visible_on_all_workspaces", {value_bool}, shell,
                            [](GtkWindow* w, CommandCall& call) {
                              if (call.args["value"].get<bool>()) gtk_window_stick(w);
                              else gtk_window_unstick(w);
                            }));
  c.push_back(on_window("set_icon", {{"value", ArgType::UInt32, true}}, shell,
                        [&shell](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          auto image = shell.resources().get<ImageResource>(call.args["value"].get<uint32_t>());
                          if (!image) return image.error();
                          GRef<GdkPixbuf> icon = pixbuf_from_image(image.value());
                          if (!icon) return Error{"the image is too large for a window icon"};
                          gtk_window_set_icon(window, icon.get());
                          return Json();
                        }));
  c.push_back(on_window("set_theme", {value_any}, shell,
                        [](WebViewWindow&, GtkWindow*, CommandCall& call) -> Result<Json> {
                          if (auto ok = apply_theme_preference(optional_arg(call.args, "value")); !ok) return ok.error();
                          return Json();
                        }));
  c.push_back(on_window("set_background_color", {value_any}, shell,
                        [&shell](WebViewWindow& w, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          WindowExtras& extra = extras(shell, w);
                          GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
                          const Json* given = optional_arg(call.args, "value");
                          if (!given) {
                            if (extra.background)
                              gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(extra.background.get()));
                            extra.background = {};
                            return Json();
                          }
                          auto color = parse_color(*given);
                          if (!color) return color.error();
                          const Rgba& rgba = color.value();
                          g_autofree gchar* css = g_strdup_printf(
                              "window { background-color: rgba(%u,%u,%u,%.4f); }", rgba.red, rgba.green,
                              rgba.blue, rgba.alpha / 255.0);
                          if (!extra.background) {
                            extra.background = GRef<GtkCssProvider>(gtk_css_provider_new());
                            gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(extra.background.get()),
                                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
                          }
                          gtk_css_provider_load_from_data(extra.background.get(), css, -1, nullptr);
                          return Json();
                        }));
  c.push_back(on_window("set_cursor_position", {{"x", ArgType::Number, true}, {"y", ArgType::Number, true}},
                        shell, [](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                          GdkDevice* pointer = pointer_of(window);
                          if (!gdk || !pointer) return Error{"the window is not on screen"};
                          int x = 0, y = 0;
                          gdk_window_get_origin(gdk, &x, &y);
                          const int scale = scale_of(window);
                          gdk_device_warp(pointer, gtk_widget_get_screen(GTK_WIDGET(window)),
                                          x + logical_from_physical(call.args["x"].get<double>(), scale),
                                          y + logical_from_physical(call.args["y"].get<double>(), scale));
                          return Json();
                        }));
  c.push_back(on_window("set_cursor_grab", {value_bool}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
                          GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window)));
                          if (!gdk || !seat) return Error{"the window is not on screen"};
                          if (!call.args["value"].get<bool>()) {
                            gdk_seat_ungrab(seat);
                            return Json();
                          }
                          if (gdk_seat_grab(seat, gdk, GDK_SEAT_CAPABILITY_POINTER, TRUE, nullptr, nullptr,
                                            nullptr, nullptr) != GDK_GRAB_SUCCESS)
                            return Error{"the cursor could not be grabbed"};
                          return Json();
                        }));
  c.push_back(window_action("set_ignore_cursor_events", {value_bool}, shell, [](GtkWindow* w, CommandCall& call) {
    if (!call.args["value"].get<bool>()) {
      gtk_widget_input_shape_combine_region(GTK_WIDGET(w), nullptr);
      return;
    }
    // An empty input shape lets every pointer event through to what lies below.
    std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)> empty(cairo_region_create(),
                                                                            cairo_region_destroy);
    gtk_widget_input_shape_combine_region(GTK_WIDGET(w), empty.get());
  }));
  c.push_back(window_action("request_user_attention", {value_any}, shell, [](GtkWindow* w, CommandCall& call) {
    gtk_window_set_urgency_hint(w, optional_arg(call.args, "value") != nullptr);
  }));
  c.push_back(on_window("start_dragging", {}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall&) -> Result<Json> {
                          GdkDevice* pointer = pointer_of(window);
                          if (!pointer) return Error{"no pointer device is available"};
                          int x = 0, y = 0;
                          gdk_device_get_position(pointer, nullptr, &x, &y);
                          gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
                          return Json();
                        }));
  c.push_back(on_window("start_resize_dragging", {{"value", ArgType::String, true}}, shell,
                        [](WebViewWindow&, GtkWindow* window, CommandCall& call) -> Result<Json> {
                          auto edge = resize_edge_from_name(call.args["value"].get_ref<const std::string&>());
                          if (!edge) return Error{"unknown resize direction: " + call.args["value"].get<std::string>()};
                          GdkDevice* pointer = pointer_of(window);
                          if (!pointer) return Error{"no pointer device is available"};
                          int x = 0, y = 0;
                          gdk_device_get_position(pointer, nullptr, &x, &y);
                          gtk_window_begin_resize_drag(window, to_gdk(*edge), 1, x, y, GDK_CURRENT_TIME);
                          return Json();
                        }));
  // Inside the window the web view draws the pointer; pages set it with CSS.
  for (const char* name : {"set_cursor_icon", "set_cursor_visible"}) {
    c.push_back({name, {value_any, commands::label_arg()}, Execution::MainThread,
                 [name](CommandCall&) -> Result<Json> {
                   return Error{std::string(name) +
                                " is not supported: the page sets its pointer with the CSS `cursor` property"};
                 }});
  }
  for (const char* name : {"set_progress_bar", "set_badge_count", "set_badge_label", "set_overlay_icon",
                           "set_content_protected", "set_shadow", "set_effects", "set_title_bar_style"})
    c.push_back(commands::unsupported_command(name, {value_any, commands::label_arg()}));
  c.push_back({"create", {{"options", ArgType::Any, false}}, Execution::MainThread,
               [](CommandCall&) -> Result<Json> {
                 return Error{"create is not supported: the shell opens only its configured windows"};
               }});
  return group;
}

}  // namespace zm
