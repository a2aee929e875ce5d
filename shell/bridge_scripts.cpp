#include "shell/bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace zm {

namespace {

// Page world and our world share the DOM, not their JavaScript objects, so
// they talk through CustomEvents on window whose detail is a string.
#define ZM_REQUEST "__zelvo_bridge_request__"
#define ZM_RESPONSE "__zelvo_bridge_response__"
#define ZM_EVENT "__zelvo_bridge_event__"

}  // namespace

const std::string& bridge_page_script() {
  // Everything the bridge relies on is captured before any page script runs,
  // so a page that later replaces JSON, Promise or dispatchEvent cannot
  // redirect other callers' answers.
  static const std::string script = R"js((() => {
  if (Object.prototype.hasOwnProperty.call(window, '__shellBridge')) return;
  const stringify = JSON.stringify, parse = JSON.parse;
  const PromiseCtor = Promise, CustomEventCtor = CustomEvent, MapCtor = Map;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const pending = new MapCtor();
  const callbacks = new MapCtor();
  let nextId = 1;
  listen(')js" ZM_RESPONSE R"js(', (event) => {
    if (typeof event.detail !== 'string') return;
    let answer;
    try { answer = parse(event.detail); } catch (_) { return; }
    const entry = pending.get(answer.id);
    if (!entry) return;
    pending.delete(answer.id);
    if (answer.ok) entry.resolve(answer.value); else entry.reject(answer.error);
  });
  listen(')js" ZM_EVENT R"js(', (event) => {
    if (typeof event.detail !== 'string') return;
    let message;
    try { message = parse(event.detail); } catch (_) { return; }
    const callback = callbacks.get(message.handler);
    if (callback) callback(message.event);
  });
  function invoke(cmd, args = {}, options) {
    return new PromiseCtor((resolve, reject) => {
      const id = nextId++;
      let message;
      try {
        message = stringify({ id, cmd, args, options });
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      dispatch(new CustomEventCtor(')js" ZM_REQUEST R"js(', { detail: message }));
    });
  }
  function transformCallback(callback, once = false) {
    const id = nextId++;
    callbacks.set(id, (payload) => {
      if (once) callbacks.delete(id);
      callback(payload);
    });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  Object.defineProperty(window, '__shellBridge', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback }),
    enumerable: false, writable: false, configurable: false,
  });
})();)js";
  return script;
}

const std::string& bridge_relay_script() {
  static const std::string script = R"js((() => {
  const handler = window.webkit.messageHandlers.)js" + std::string(kBridgeHandler) + R"js(;
  const answer = (detail) =>
    window.dispatchEvent(new CustomEvent(')js" ZM_RESPONSE R"js(', { detail }));
  window.addEventListener(')js" ZM_REQUEST R"js(', (event) => {
    if (typeof event.detail !== 'string') return;
    // One string: the frame's URL, a line feed, the page's message. A
    // serialised URL never holds a raw line feed, so the first one divides.
    handler.postMessage(window.location.href + '\n' + event.detail).then(answer, () => {});
  });
})();)js";
  return script;
}

std::string event_delivery_script(const std::string& message_json) {
  // The message is embedded as a JSON string literal, never as code.
  return "window.dispatchEvent(new CustomEvent('" ZM_EVENT "', { detail: " +
         nlohmann::json(message_json).dump() + " }));";
}

}  // namespace zm
