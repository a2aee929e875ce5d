#include "shell/window/side_buttons.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "base/gobject_ptr.h"

namespace zm {

namespace {

constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

// The script world of the relay below. Page scripts cannot see into it, so
// the token it holds is unknown to every page, and a page cannot make another
// frame believe a side button was pressed.
constexpr const char* kWorld = "zelvo-pointer";

// Runs at document start in every frame, in our own world. The top frame is
// entered through __zelvoSideButton. A point that falls inside a frame goes on
// into that frame's document with coordinates in the frame's own viewport:
// directly when the frame is same-origin, otherwise as a message to the
// frame's copy of this script, which answers whether its listeners cancelled
// the event. Messages carry a token that only this world knows and are
// stopped before any page listener sees them. A frame that does not answer in
// time (still loading, or scripts disabled) counts as not cancelling.
constexpr const char* kRelayScriptTemplate = R"js((() => {
  const KEY = '__zelvo_side_button__', TOKEN = '@TOKEN@', REPLY_WAIT_MS = 1000;
  const MapCtor = Map, PromiseCtor = Promise;
  const pending = new MapCtor();
  let nextId = 1;
  const isFrame = (element) => !!element && (element.localName === 'iframe' || element.localName === 'frame') &&
      element.namespaceURI === 'http://www.w3.org/1999/xhtml';
  // The point in the frame's own viewport, or null on its border or padding.
  function intoFrame(frame, x, y) {
    const rect = frame.getBoundingClientRect();
    const style = frame.ownerDocument.defaultView.getComputedStyle(frame);
    const padLeft = parseFloat(style.paddingLeft) || 0, padTop = parseFloat(style.paddingTop) || 0;
    const padRight = parseFloat(style.paddingRight) || 0, padBottom = parseFloat(style.paddingBottom) || 0;
    const scaleX = frame.offsetWidth ? rect.width / frame.offsetWidth : 1;
    const scaleY = frame.offsetHeight ? rect.height / frame.offsetHeight : 1;
    const inner = {x: (x - rect.left) / scaleX - frame.clientLeft - padLeft,
                   y: (y - rect.top) / scaleY - frame.clientTop - padTop};
    const width = frame.clientWidth - padLeft - padRight, height = frame.clientHeight - padTop - padBottom;
    return inner.x >= 0 && inner.y >= 0 && inner.x < width && inner.y < height ? inner : null;
  }
  function forward(child, x, y, request) {
    return new PromiseCtor((resolve) => {
      const id = nextId++;
      const timer = setTimeout(() => { pending.delete(id); resolve(true); }, REPLY_WAIT_MS);
      pending.set(id, {child, settle(notCancelled) { clearTimeout(timer); resolve(notCancelled); }});
      child.postMessage({[KEY]: TOKEN, id, x, y, type: request.type, init: request.init}, '*');
    });
  }
  function dispatchIn(win, x, y, request) {
    const doc = win.document;
    let target = doc.elementFromPoint(x, y);
    if (isFrame(target) && target.contentWindow) {
      const inner = intoFrame(target, x, y);
      if (inner) {
        let childDocument = null;
        try { childDocument = target.contentDocument; } catch (_) {}
        if (childDocument) return dispatchIn(target.contentWindow, inner.x, inner.y, request);
        return forward(target.contentWindow, inner.x, inner.y, request);
      }
    }
    target = target || doc.body || doc.documentElement;
    if (!target) return PromiseCtor.resolve(true);
    const init = request.init;
    const event = new win.MouseEvent(request.type, {
      bubbles: true, cancelable: true, composed: true, view: win,
      button: init.button, buttons: init.buttons, detail: init.detail,
      clientX: x, clientY: y, screenX: init.screenX, screenY: init.screenY,
      ctrlKey: !!init.ctrl, shiftKey: !!init.shift, altKey: !!init.alt, metaKey: !!init.meta});
    return PromiseCtor.resolve(target.dispatchEvent(event));
  }
  addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || data[KEY] !== TOKEN) return;
    event.stopImmediatePropagation();
    if ('reply' in data) {
      const entry = pending.get(data.reply);
      if (!entry || entry.child !== event.source) return;
      pending.delete(data.reply);
      entry.settle(data.notCancelled !== false);
      return;
    }
    if (window.parent === window || event.source !== window.parent) return;
    const parent = event.source;
    dispatchIn(window, data.x, data.y, {type: data.type, init: data.init}).then((notCancelled) => {
      parent.postMessage({[KEY]: TOKEN, reply: data.id, notCancelled}, '*');
    });
  }, true);
  window.__zelvoSideButton = (type, x, y, init) => dispatchIn(window, x, y, {type, init});
})();
)js";

const std::string& relay_script() {
  static const std::string script = [] {
    std::string text = kRelayScriptTemplate;
    g_autofree gchar* token = g_uuid_string_random();
    text.replace(text.find("@TOKEN@"), 7, token);
    return text;
  }();
  return script;
}

constexpr const char* kDispatchCall =
    "return typeof __zelvoSideButton === 'function' ? __zelvoSideButton(type, x, y, init) : true;";

int32_t clamp_to_i32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

int page_buttons(guint state, guint side) {
  int buttons = 0;
  if (state & GDK_BUTTON1_MASK) buttons |= 1;
  if (state & GDK_BUTTON3_MASK) buttons |= 2;
  if (state & GDK_BUTTON2_MASK) buttons |= 4;
  return buttons | static_cast<int>(side);
}

// GTK 3 on X11 reports Super only as the raw Mod4 bit of a button event; the
// keymap knows which real modifier carries it. Meta is not consulted: on the
// usual X keymaps it shares Mod1 with Alt, which would make every Alt-click a
// Meta-click.
bool super_held(GtkWidget* widget, guint state) {
  GdkModifierType mapped = static_cast<GdkModifierType>(state);
  gdk_keymap_add_virtual_modifiers(gdk_keymap_get_for_display(gtk_widget_get_display(widget)), &mapped);
  return (mapped & GDK_SUPER_MASK) != 0;
}

ClickSettings click_settings(GtkWidget* widget) {
  gint time = 400, distance = 5;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time,
               "gtk-double-click-distance", &distance, nullptr);
  return {static_cast<uint32_t>(std::max(time, 0)), distance};
}

struct SideButtonReply {
  GRef<WebKitWebView> view;
  int page_button;  // 3 back, 4 forward
};

void on_mouseup_dispatched(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<SideButtonReply> reply(static_cast<SideButtonReply*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // The relay answers false when a listener cancelled the event; a script
  // error (no document yet) counts as not cancelled.
  const bool not_cancelled = !value || !jsc_value_is_boolean(value) || jsc_value_to_boolean(value);
  if (!not_cancelled) return;
  if (reply->page_button == 3) webkit_web_view_go_back(reply->view.get());
  else webkit_web_view_go_forward(reply->view.get());
}

}  // namespace

void install_side_button_relay(WebKitUserContentManager* content) {
  g_autoptr(WebKitUserScript) relay = webkit_user_script_new_for_world(
      relay_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, relay);
}

gboolean handle_button_event(WebKitWebView* view, GdkEventButton* event, SideButtonState& state) {
  auto* widget = GTK_WIDGET(view);
  const bool super = super_held(widget, event->state);
  const bool side = event->button == kBackButton || event->button == kForwardButton;

  if (!side) {
    // The engine reads Meta from the event it is handed; say Super there, so
    // that the page's metaKey (and the link-click script that reads it) sees
    // what the user holds. The count of the engine's own clicks is its own
    // business, but a press of another button breaks a side-button series.
    if (super) event->state = static_cast<GdkModifierType>(event->state | GDK_META_MASK);
    else event->state = static_cast<GdkModifierType>(event->state & ~GDK_META_MASK);
    if (event->type == GDK_BUTTON_PRESS)
      state.clicks.press({event->time, event->x, event->y, event->button,
                          reinterpret_cast<uintptr_t>(event->window),
                          reinterpret_cast<uintptr_t>(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event)))},
                         click_settings(widget));
    return FALSE;
  }

  // GTK follows the plain press of a double or triple click with a second
  // press event that carries the count. The page gets one mousedown per
  // physical press, sent on the plain press with the count worked out here,
  // so the extra event is only swallowed.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return TRUE;

  const bool press = event->type == GDK_BUTTON_PRESS;
  const int page_button = event->button == kBackButton ? 3 : 4;
  const guint bit = event->button == kBackButton ? 8 : 16;
  state.held = press ? (state.held | bit) : (state.held & ~bit);
  if (press) {
    state.count = state.clicks.press(
        {event->time, event->x, event->y, event->button, reinterpret_cast<uintptr_t>(event->window),
         reinterpret_cast<uintptr_t>(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event)))},
        click_settings(widget));
  }

  GVariantDict init;
  g_variant_dict_init(&init, nullptr);
  g_variant_dict_insert(&init, "button", "i", page_button);
  g_variant_dict_insert(&init, "buttons", "i", page_buttons(event->state, state.held));
  g_variant_dict_insert(&init, "detail", "i", state.count);
  g_variant_dict_insert(&init, "screenX", "i", clamp_to_i32(event->x_root));
  g_variant_dict_insert(&init, "screenY", "i", clamp_to_i32(event->y_root));
  g_variant_dict_insert(&init, "ctrl", "i", (event->state & GDK_CONTROL_MASK) ? 1 : 0);
  g_variant_dict_insert(&init, "shift", "i", (event->state & GDK_SHIFT_MASK) ? 1 : 0);
  g_variant_dict_insert(&init, "alt", "i", (event->state & GDK_MOD1_MASK) ? 1 : 0);
  g_variant_dict_insert(&init, "meta", "i", super ? 1 : 0);

  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "type", "s", press ? "mousedown" : "mouseup");
  g_variant_dict_insert(&arguments, "x", "i", clamp_to_i32(event->x));
  g_variant_dict_insert(&arguments, "y", "i", clamp_to_i32(event->y));
  g_variant_dict_insert_value(&arguments, "init", g_variant_dict_end(&init));

  GAsyncReadyCallback done = nullptr;
  gpointer data = nullptr;
  if (!press) {
    done = on_mouseup_dispatched;
    data = new SideButtonReply{GRef<WebKitWebView>::retain(view), page_button};
  }
  g_autoptr(GVariant) call_arguments = g_variant_ref_sink(g_variant_dict_end(&arguments));
  webkit_web_view_call_async_javascript_function(view, kDispatchCall, -1, call_arguments, kWorld, nullptr,
                                                 nullptr, done, data);
  return TRUE;
}

}  // namespace zm
