#include "integration/opener/link_click_script.h"

namespace zm {

const std::string& link_click_script() {
  // The page can replace globals after we run, but only to spoil its own link
  // handling: every request still goes through the bridge, and the host
  // decides. URL and the bridge (a frozen, non-configurable property) are
  // captured now so a page that shadows them later changes nothing. The
  // bridge is looked up again at click time in case this script ever runs
  // before it.
  //
  // The promise that invoke returns is deliberately left alone: a refusal has
  // to surface as an unhandled rejection in the page's console, and nothing
  // else about the click may change once its default has been prevented.
  // A href that URL cannot parse throws before anything is prevented, so the
  // engine then treats the click as usual.
  static const std::string script = std::string(R"js((() => {
  const URLCtor = URL;
  const capturedBridge = window.__shellBridge;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  // An SVG <a> reflects href and target as animated strings, not strings; the
  // value the author wrote is their baseVal.
  const attribute = (value) =>
    value !== null && typeof value === 'object' && typeof value.baseVal === 'string' ? value.baseVal : value;
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    let anchor = null;
    for (const node of event.composedPath()) {
      // The window and the document at the end of the path have no element
      // name, so the check must not assume a string.
      const name = node.nodeName;
      if (typeof name === 'string' && name.toUpperCase() === 'A') {
        anchor = node;
        break;
      }
    }
    if (!anchor) return;
    const href = attribute(anchor.href);
    if (!href) return;
    if (attribute(anchor.target) !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    // An HTML link's href is already absolute; an SVG link's is the attribute
    // as written and resolves against the link's own base.
    const parsed = typeof anchor.href === 'string' ? new URLCtor(href) : new URLCtor(href, anchor.baseURI);
    if (schemes.indexOf(parsed.protocol) === -1) return;
    event.preventDefault();
    const bridge = capturedBridge || window.__shellBridge;
    bridge.invoke(')js") + std::string(kOpenUrlCommand) + R"js(', { url: parsed.href });
  });
})();
)js";
  return script;
}

}  // namespace zm
