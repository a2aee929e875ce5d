/*
 * Builds the command group that lets a page query and control the web view inside a window. Most
 * entries go through one wrapper, which adds the label argument, finds the target window on the
 * main thread and hands its live view to a small body. Geometry leaves in physical pixels, while
 * GTK works in logical ones. Requests that would need a second or freely placed web view are
 * registered too, but answer with a fixed error.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/commands/builtin_groups.h"
#include "shell/commands/command_helpers.h"
#include "shell/window/monitor_geometry.h"
#include "shell/commands/window_args.h"
#include "shell/commands/window_lookup.h"
#include "base/gobject_ptr.h"
#include "base/main_thread.h"
#include "base/try.h"

namespace zm {

namespace {

using WebViewFn = std::function<Result<Json>(WebViewWindow&, WebKitWebView*, CommandCall&)>;

// Each window holds exactly one web view, labelled like the window; the
// `label` argument picks another one than the caller's.
CommandSpec on_webview(std::string name, std::vector<ArgSpec> args, ShellServices& shell,
                       WebViewFn fn) {
  // The label goes last, after the command's own arguments, so the lists passed in below never
  // mention it.
  args.push_back(commands::label_arg());
  return {std::move(name), std::move(args), Execution::MainThread,
          [&shell, fn = std::move(fn)](CommandCall& call) -> Result<Json> {
            // The lambda holds the shell by reference, so the shell must outlive the registered
            // commands.
            auto window = commands::find_target_window(shell, call);
            // A failed lookup and a window whose web view is already gone give the page the same
            // error, and fn can rely on a non-null view.
            if (!window || !window.value()->web_view())
              return Error{"webview not found: " + commands::target_label(call)};
            return fn(*window.value(), window.value()->web_view(), call);
          }};
}

// Shared by the refused commands and by the one refused value of set_webview_auto_resize, so that
// pages read the same reason in each case.
Error one_webview_per_window(std::string_view command) {
  return Error{std::string(command) +
               " is not supported: each window holds exactly one web view, which fills it"};
}

}  // namespace

CommandGroup webview_commands(ShellServices& shell) {
  CommandGroup group{"webview", {}};
  auto& c = group.commands;

  // Registered without on_webview because it has no single target and takes no label.
  c.push_back({"get_all_webviews", {}, Execution::MainThread, [&shell](CommandCall&) -> Result<Json> {
                 Json list = Json::array();
                 // A listed window may already have lost its native window or its view, and such a
                 // window is skipped. Both keys carry the same label, since a view is named after
                 // its window.
                 for (auto& window : shell.live_windows())
                   if (window->native() && window->web_view())
                     list.push_back({{"label", window->label()}, {"windowLabel", window->label()}});
                 return list;
               }});
  // Position and size of the web view inside its window, in physical pixels.
  c.push_back(on_webview("webview_position", {}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           // The allocation is in logical units; at scale 2 an offset of 10 is
                           // reported as 20.
                           GtkAllocation area;
                           gtk_widget_get_allocation(GTK_WIDGET(view), &area);
                           const int scale = scale_of(GTK_WIDGET(view));
                           return position_json({logical_to_physical(area.x, scale),
                                                 logical_to_physical(area.y, scale)});
                         }));
  c.push_back(on_webview("webview_size", {}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           // Negative sizes are raised to 0 before the cast to unsigned, where -1
                           // would otherwise turn into 4294967295.
                           GtkAllocation area;
                           gtk_widget_get_allocation(GTK_WIDGET(view), &area);
                           const int scale = scale_of(GTK_WIDGET(view));
                           return size_json(
                               {uint32_t(logical_to_physical(std::max(0, area.width), scale)),
                                uint32_t(logical_to_physical(std::max(0, area.height), scale))});
                         }));
  c.push_back(on_webview(
      "internal_toggle_devtools", {}, shell,
      [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
        // The setting is checked before the inspector is touched, so a view without developer
        // extras reports an error instead of doing nothing visible.
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        if (!webkit_settings_get_enable_developer_extras(settings))
          return Error{"developer tools are disabled in this web view"};
        WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
        // The inspector has a web view of its own exactly while it is open.
        if (webkit_web_inspector_get_web_view(inspector)) webkit_web_inspector_close(inspector);
        else webkit_web_inspector_show(inspector);
        return Json();
      }));

  // The time span of 0 clears data of any age. No callback is passed, so a failure during the
  // clearing is not reported to the page.
  c.push_back(on_webview("clear_all_browsing_data", {}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(view);
                           // The engine clears in the background; the page is answered
                           // once the clearing has been started.
                           webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_ALL, 0,
                                                             nullptr, nullptr, nullptr);
                           return Json();
                         }));
  c.push_back(on_webview("print", {}, shell,
                         [](WebViewWindow& window, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           GRef<WebKitPrintOperation> print(webkit_print_operation_new(view));
                           // The dialog is modal to the native window, and this call returns only
                           // when the user has dealt with it. The response is not looked at, so a
                           // cancelled print also answers null.
                           webkit_print_operation_run_dialog(print.get(), window.native());
                           return Json();
                         }));
  c.push_back(on_webview("set_webview_background_color", {{"color", ArgType::Any, false}}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall& call) -> Result<Json> {
                           GdkRGBA rgba{1, 1, 1, 1};  // the engine's own default: white
                           if (const Json* given = commands::optional_arg(call.args, "color")) {
                             // A colour that cannot be parsed returns here, before the view is
                             // changed.
                             const Rgba c = ZM_TRY(parse_color(*given));
                             // GDK wants fractions from 0 to 1, so 255 becomes 1.0 and 51 becomes
                             // 0.2. The divisor must be floating point, because integer division
                             // would turn every channel below 255 into 0.
                             rgba = {c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
                           }
                           webkit_web_view_set_background_color(view, &rgba);
                           return Json();
                         }));
  c.push_back(on_webview("set_webview_focus", {}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           // Moves the keyboard focus to the view within its window; raising the
                           // window itself is the job of the window group's set_focus.
                           gtk_widget_grab_focus(GTK_WIDGET(view));
                           return Json();
                         }));
  c.push_back(on_webview("set_webview_zoom", {{"value", ArgType::Number, true}}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall& call) -> Result<Json> {
                           const double zoom = call.args["value"].get<double>();
                           // Written as a negated comparison so that NaN is refused along with
                           // zero and negative values. The factor 1.0 is normal size, and 100
                           // itself is still accepted.
                           if (!(zoom > 0) || zoom > 100) return Error{"zoom must be between 0 and 100"};
                           webkit_web_view_set_zoom_level(view, zoom);
                           return Json();
                         }));
  c.push_back(on_webview("webview_show", {}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           gtk_widget_show(GTK_WIDGET(view));
                           return Json();
                         }));
  // Hides only the widget; the native window stays as it is, and webview_show brings the view
  // back.
  c.push_back(on_webview("webview_hide", {}, shell,
                         [](WebViewWindow&, WebKitWebView* view, CommandCall&) -> Result<Json> {
                           gtk_widget_hide(GTK_WIDGET(view));
                           return Json();
                         }));
  // Like a page closing its own window: the web view goes, the native window
  // stays, on the window's one close path (held during a page's fullscreen
  // transition). It goes after this call has been answered, since the caller
  // may be the very web view being closed.
  c.push_back(on_webview("webview_close", {}, shell,
                         [](WebViewWindow& window, WebKitWebView*, CommandCall&) -> Result<Json> {
                           window.close_later(CloseWay::ViewClose);
                           return Json();
                         }));
  // True is accepted as a request for what already happens, so only false is refused.
  c.push_back(on_webview("set_webview_auto_resize", {{"value", ArgType::Bool, true}}, shell,
                         [](WebViewWindow&, WebKitWebView*, CommandCall& call) -> Result<Json> {
                           if (call.args["value"].get<bool>()) return Json();  // it always does
                           return one_webview_per_window("set_webview_auto_resize false");
                         }));
  // These skip on_webview, so the refusal comes back even when the label matches no window.
  // Capturing the bare name pointer is fine because it points to a string literal, which outlives
  // the loop.
  for (const char* name : {"set_webview_position", "set_webview_size", "create_webview",
                           "create_webview_window", "reparent"}) {
    c.push_back({name, {{"options", ArgType::Any, false}, commands::label_arg()},
                 Execution::MainThread,
                 [name](CommandCall&) -> Result<Json> { return one_webview_per_window(name); }});
  }
  return group;
}

}  // namespace zm
