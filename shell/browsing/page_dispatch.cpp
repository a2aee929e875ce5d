/*
 * Wraps a synthetic key or wheel event in a script, runs it in the page and calls `then` once the
 * answer is back, unless that answer is false. The two public functions only format the script.
 * dispatch() and on_dispatched() carry the callback across the asynchronous evaluation in one heap
 * record.
 */
#include "shell/browsing/page_dispatch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "base/gobject_ptr.h"

namespace zm {
namespace {

struct PendingDefault {
  GRef<WebKitWebView> view;  // kept alive until the page has answered
  PageDefault then;
};

// Takes back the record that dispatch() released, so it is freed whether or not `then` runs.
void on_dispatched(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingDefault> pending(static_cast<PendingDefault*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // dispatchEvent answers false when a listener cancelled the event; a script
  // error (no document yet) counts as not cancelled.
  const bool cancelled = value && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
  if (!cancelled) pending->then(pending->view.get());
}

void dispatch(WebKitWebView* view, const char* script, PageDefault then) {
  auto* pending = new PendingDefault{GRef<WebKitWebView>::retain(view), std::move(then)};
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, on_dispatched, pending);
}

// NaN is caught first because std::clamp would let it through, and converting NaN or an
// out-of-range double to int is undefined. Fractions drop toward zero: 12.9 gives 12.
int clamp_to_int(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

void dispatch_alt_arrow(WebKitWebView* view, bool left, PageDefault then) {
  const char* key = left ? "ArrowLeft" : "ArrowRight";
  // Only the keydown's result is returned; cancelling the keyup does not hold back `then`.
  g_autofree gchar* script = g_strdup_printf(
      "(() => {"
      "const target = document.activeElement || document.body || document.documentElement;"
      "if (!target) return true;"
      "const init = {key: '%s', code: '%s', keyCode: %d, which: %d, altKey: true,"
      " bubbles: true, cancelable: true, composed: true, view: window};"
      "const go = target.dispatchEvent(new KeyboardEvent('keydown', init));"
      "target.dispatchEvent(new KeyboardEvent('keyup', init));"
      "return go;"
      "})()",
      key, key, left ? 37 : 39, left ? 37 : 39);
  dispatch(view, script, std::move(then));
}

void dispatch_ctrl_wheel(WebKitWebView* view, double x, double y, bool up, bool shift, PageDefault then) {
  // Coordinates go in as integers, so no locale's decimal comma can break the script. Turning up
  // gives deltaY -100, as negative values scroll up.
  g_autofree gchar* script = g_strdup_printf(
      "(() => {"
      "const x = %d, y = %d;"
      "const target = document.elementFromPoint(x, y) || document.body || document.documentElement;"
      "if (!target) return true;"
      "return target.dispatchEvent(new WheelEvent('wheel', {"
      "bubbles: true, cancelable: true, composed: true, view: window,"
      "clientX: x, clientY: y, deltaX: 0, deltaY: %d, deltaZ: 0, deltaMode: 0,"
      "ctrlKey: true, shiftKey: %s}));"
      "})()",
      clamp_to_int(x), clamp_to_int(y), up ? -100 : 100, shift ? "true" : "false");
  dispatch(view, script, std::move(then));
}

}  // namespace zm
