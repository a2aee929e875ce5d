#include "shell/bridge/bridge_scripts.h"

#include <nlohmann/json.hpp>

#include "shell/bridge/access_decision.h"
#include "shell/bridge/bridge_message.h"

namespace zm {

namespace {

// Page world and our world share the DOM, not their JavaScript objects, so
// they talk through CustomEvents on window whose detail is a string.
#define ZM_REQUEST "__zelvo_bridge_request__"
#define ZM_RESPONSE "__zelvo_bridge_response__"
#define ZM_EVENT "__zelvo_bridge_event__"
// Defined by the relay in our world only: hands an event to its document.
#define ZM_DELIVER "__zelvoDeliverEvent"
// Defined by the relay in our world only: a local top document's secret
// arrives through the first, and its local frames wait for it through the
// second.
#define ZM_TAKE_SECRET "__zelvoTakeLocalSecret"
#define ZM_WITH_SECRET "__zelvoWithLocalSecret"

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
  // The relay is the first to see a page's message, in the page's own web
  // process: anything over the bridge's size bound is answered here and never
  // crosses to the host. It reads the id from the front of the message, where
  // the page script always writes it, so the caller's promise still settles.
  //
  // Each document gets its own token, which the page cannot read or forge:
  // it lives in this world only, and the relay, not the page, prefixes it to
  // every message. Host events carry the token of the document that
  // listened, and reach no other document that later shows in the frame.
  static const std::string script = R"js((() => {
  const handler = window.webkit.messageHandlers.)js" + std::string(kBridgeHandler) + R"js(;
  const limit = )js" + std::to_string(kMaxBridgeMessageBytes) + R"js(;
  const tooLarge = )js" + nlohmann::json(message_too_large_message()).dump() + R"js(;
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  const documentToken = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const answer = (detail) =>
    window.dispatchEvent(new CustomEvent(')js" ZM_RESPONSE R"js(', { detail }));
  // A local top document's messages wait for the secret the shell hands it
  // once it has committed; a bounded number of them, and the rest go without
  // it (and get a remote page's answer).
  let localSecret = '';
  const waiting = [];
  const waitLimit = 256;
  const defineHidden = (name, value) => Object.defineProperty(window, name, {
    value, enumerable: false, writable: false, configurable: false,
  });
  defineHidden(')js" ZM_TAKE_SECRET R"js(', (secret) => {
    // A later secret replaces the first: a page the back/forward cache brings
    // back commits again, and the shell draws a new one for it.
    if (window !== window.top || typeof secret !== 'string') return;
    localSecret = secret;
    for (const send of waiting.splice(0)) send(localSecret);
  });
  // A page the back/forward cache brings back commits again, and the shell
  // hands it a new secret after the engine has shown it: its messages wait
  // for that one. Only the engine's own event counts.
  window.addEventListener('pageshow', (e) => {
    if (e.isTrusted && e.persisted && window === window.top) localSecret = '';
  }, true);
  defineHidden(')js" ZM_WITH_SECRET R"js(', (send) => {
    if (localSecret !== '') send(localSecret);
    else if (window.location.protocol === ')js" + std::string(kLocalScheme) + R"js(:' && waiting.length < waitLimit)
      waiting.push(send);
    else send('');
  });
  // Only a frame of the local origin asks its top document, in this world,
  // for the secret; any other frame sends none.
  const withSecret = (send) => {
    if (window.location.protocol !== ')js" + std::string(kLocalScheme) + R"js(:') return send('');
    let ask;
    try { ask = window.top[')js" ZM_WITH_SECRET R"js(']; } catch (_) { ask = undefined; }
    if (typeof ask !== 'function') return send('');
    ask(send);
  };
  window.addEventListener(')js" ZM_REQUEST R"js(', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const href = window.location.href;
    // A length in UTF-16 units is never more than the UTF-8 bytes the host
    // counts, so nothing refused here would have passed there.
    // The local secret, of a fixed length, is not counted here or there.
    if (href.length + documentToken.length + detail.length + 2 > limit) {
      const head = /^\{"id":(\d{1,16})[,}]/.exec(detail.slice(0, 24));
      if (head) answer('{"id":' + head[1] + ',"ok":false,"error":' + JSON.stringify(tooLarge) + '}');
      return;
    }
    // One string: the frame's URL, the document's token, the local secret
    // and the page's message, divided by line feeds, which none of the first
    // three holds.
    withSecret((secret) => {
      handler.postMessage(href + '\n' + documentToken + '\n' + secret + '\n' + detail).then(answer, () => {});
    });
  });
  Object.defineProperty(window, ')js" ZM_DELIVER R"js(', {
    value: (token, detail) => {
      if (token !== documentToken) return;
      window.dispatchEvent(new CustomEvent(')js" ZM_EVENT R"js(', { detail }));
    },
    enumerable: false, writable: false, configurable: false,
  });
})();)js";
  return script;
}

std::string local_secret_script(const std::string& secret) {
  return "window." ZM_TAKE_SECRET "(" + nlohmann::json(secret).dump() + ");";
}

std::string event_delivery_script(const std::string& document, const std::string& message_json) {
  // The token and the message are embedded as JSON string literals, never
  // as code.
  return "window." ZM_DELIVER "(" + nlohmann::json(document).dump() + ", " +
         nlohmann::json(message_json).dump() + ");";
}

}  // namespace zm
