// Runs the link-click script in JavaScriptCore against a stand-in for the
// page: a window that records listeners, a bridge that records requests, and
// click events described by each case. URL is a small stand-in too (scheme
// lower-cased, an empty http(s) path becomes "/", no scheme throws), so these
// cases check the script's own decisions; how the engine parses real links
// is for the in-window tests.
#include "integration/opener/link_click_script.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "base/gobject_ptr.h"

namespace zm {
namespace {

using Json = nlohmann::json;

// A bare JavaScriptCore context has no window, events or URL, so this has to be evaluated before
// the script under test. The constants declared at the top level stay visible to later
// evaluations, which is how tests read requests and registrations. click() calls the recorded
// click listeners with an event built from a description and returns a JSON string holding that
// click's own requests, whether the default was prevented, and the name of any error thrown.
constexpr const char* kPage = R"js(
globalThis.window = globalThis;
const listeners = [];
const registrations = [];
window.addEventListener = function (type, listener, options) {
  registrations.push({ type, options: options === undefined ? null : options, argc: arguments.length });
  listeners.push({ type, listener });
};
globalThis.URL = class {
  constructor(input, base) {
    let m = /^([A-Za-z][A-Za-z0-9+.-]*):([^]*)$/.exec(String(input));
    // Only root-relative references resolve against a base here.
    if (!m && base !== undefined && String(input).startsWith('/')) {
      const root = /^([A-Za-z][A-Za-z0-9+.-]*:\/\/[^\/]*)/.exec(String(base));
      if (root) m = /^([A-Za-z][A-Za-z0-9+.-]*):([^]*)$/.exec(root[1] + input);
    }
    if (!m) throw new TypeError('Invalid URL');
    this.protocol = m[1].toLowerCase() + ':';
    let rest = m[2];
    if (/^https?:$/.test(this.protocol) && /^\/\/[^\/?#]*$/.test(rest)) rest += '/';
    this.href = this.protocol + rest;
  }
};
const requests = [];
let resultLookedAt = false;
function makeBridge() {
  return Object.freeze({
    invoke(cmd, args, options) {
      requests.push({ cmd, args, argc: arguments.length });
      const answer = Promise.reject('Command ' + cmd + ' not allowed by ACL');
      answer.then = answer.catch = answer.finally = () => { resultLookedAt = true; };
      return answer;
    },
  });
}
// The event as the engine would build it: the path runs from the innermost
// node out to the document and the window, which have no element name.
function click(described) {
  const path = (described.path || []).concat([{ nodeName: 'BODY' }, { nodeName: 'HTML' }, { nodeName: '#document' }, window]);
  let prevented = false;
  const event = {
    type: 'click',
    defaultPrevented: !!described.defaultPrevented,
    button: described.button === undefined ? 0 : described.button,
    metaKey: !!described.metaKey, altKey: !!described.altKey, ctrlKey: !!described.ctrlKey, shiftKey: !!described.shiftKey,
    composedPath() { return path.slice(); },
    preventDefault() { prevented = true; this.defaultPrevented = true; },
  };
  const before = requests.length;
  let threw = null;
  for (const entry of listeners) {
    if (entry.type !== 'click') continue;
    try { entry.listener.call(window, event); } catch (error) { threw = error.name; }
  }
  return JSON.stringify({ prevented, requests: requests.slice(before), threw, resultLookedAt });
}
)js";

// One JavaScriptCore context per page load.
class Page {
 public:
  explicit Page(bool bridge_before_script = true) : context_(jsc_context_new()) {
    run(kPage);
    if (bridge_before_script) run("window.__shellBridge = makeBridge();");
    run(link_click_script());
  }

  // Evaluates code in this page and returns the result as a string. An exception is reported as a
  // test failure and gives an empty string; click() would then fail to parse that and throw.
  std::string run(const std::string& code) {
    g_autoptr(JSCValue) value = jsc_context_evaluate(context_.get(), code.c_str(), -1);
    if (JSCException* exception = jsc_context_get_exception(context_.get())) {
      // ADD_FAILURE is used because GoogleTest's fatal assertions cannot return from a function
      // that has a result. The message belongs to the exception, so it is read before the context
      // is cleared.
      ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception);
      jsc_context_clear_exception(context_.get());
      return {};
    }
    g_autofree gchar* text = jsc_value_to_string(value);
    return text ? text : "";
  }

  // JSON text is also a valid JavaScript expression, so the event can be pasted into the call as
  // it is. The answer comes back as a JSON string and is parsed again.
  Json click(const Json& event) { return Json::parse(run("click(" + event.dump() + ")")); }

 private:
  GRef<JSCContext> context_;
};

// HTML elements report an upper-case node name and an href that is already resolved, so this one
// needs no base, unlike the SVG form below.
Json anchor(const std::string& href, const std::string& target = "") {
  return {{"nodeName", "A"}, {"href", href}, {"target", target}};
}

// An SVG <a> as the engine reflects it: lower-case node name, href and target
// as animated strings, and the base its relative href resolves against.
Json svg_anchor(const std::string& href, const std::string& target = "") {
  return {{"nodeName", "a"},
          {"href", {{"baseVal", href}, {"animVal", href}}},
          {"target", {{"baseVal", target}, {"animVal", target}}},
          {"baseURI", "https://site.test/dir/page"}};
}

// One click and what the script should make of it. A case either names the url to be sent or
// leaves sent null, and may also name an error that the listener is expected to throw.
struct ClickCase {
  const char* name;
  // Read by click() in kPage: a missing button counts as 0 and missing modifier keys as not held.
  // The path lists just the inner nodes, since body, document and window are appended there.
  Json event;
  // The url sent when the click is taken over; null when it is left alone.
  Json sent;
  // The name of the expected error; nullptr means that the listener must not throw.
  const char* threw = nullptr;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class LinkClick : public testing::TestWithParam<ClickCase> {};

TEST_P(LinkClick, TakesOverOrLeavesAlone) {
  const ClickCase& c = GetParam();
  // A new page for each case, so requests and the resultLookedAt flag start out empty.
  Page page;
  const Json outcome = page.click(c.event);
  if (c.threw)
    EXPECT_EQ(outcome["threw"], c.threw);
  else
    EXPECT_TRUE(outcome["threw"].is_null()) << outcome["threw"];
  // This also applies to the case that throws: the click must still be unprevented there, which
  // shows that the link is parsed before preventDefault is called.
  if (c.sent.is_null()) {
    EXPECT_FALSE(outcome["prevented"].get<bool>());
    EXPECT_TRUE(outcome["requests"].empty()) << outcome["requests"];
    return;
  }
  EXPECT_TRUE(outcome["prevented"].get<bool>());
  // Fatal, because the next line takes element 0 of a constant array, and nlohmann does not check
  // that index.
  ASSERT_EQ(outcome["requests"].size(), 1u) << outcome["requests"];
  const Json& request = outcome["requests"][0];
  EXPECT_EQ(request["cmd"], "plugin:opener|open_url");
  // Compares the whole object, so an extra argument would fail as well. The outer parentheses keep
  // the macro from splitting the braces at the comma.
  EXPECT_EQ(request["args"], (Json{{"url", c.sent}}));
  EXPECT_EQ(request["argc"], 2) << "no options are passed";
  EXPECT_FALSE(outcome["resultLookedAt"].get<bool>()) << "the refusal must stay unhandled";
}

// A JSON null, which the test reads as a click left to the page.
const Json kNone = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkClick,
    testing::Values(
        ClickCase{"blank_target_site_root", {{"path", {anchor("https://example.test", "_blank")}}},
                  "https://example.test/"},
        ClickCase{"no_target_no_modifier", {{"path", {anchor("https://example.test/a")}}}, kNone},
        ClickCase{"no_target_control", {{"path", {anchor("https://example.test/a")}}, {"ctrlKey", true}},
                  "https://example.test/a"},
        ClickCase{"no_target_shift", {{"path", {anchor("https://example.test/a")}}, {"shiftKey", true}},
                  "https://example.test/a"},
        ClickCase{"other_target_no_modifier", {{"path", {anchor("https://example.test/a", "_self")}}}, kNone},
        ClickCase{"blank_with_meta", {{"path", {anchor("https://example.test/", "_blank")}}, {"metaKey", true}},
                  kNone},
        ClickCase{"blank_with_alt", {{"path", {anchor("https://example.test/", "_blank")}}, {"altKey", true}},
                  kNone},
        ClickCase{"control_with_meta",
                  {{"path", {anchor("https://example.test/")}}, {"ctrlKey", true}, {"metaKey", true}}, kNone},
        ClickCase{"target_upper_case", {{"path", {anchor("https://example.test/", "_BLANK")}}}, kNone},
        ClickCase{"target_mixed_case", {{"path", {anchor("https://example.test/", "_Blank")}}}, kNone},
        ClickCase{"target_case_ignored_with_control",
                  {{"path", {anchor("https://example.test/", "_Blank")}}, {"ctrlKey", true}},
                  "https://example.test/"},
        ClickCase{"middle_button", {{"path", {anchor("https://example.test/", "_blank")}}, {"button", 1}}, kNone},
        ClickCase{"secondary_button", {{"path", {anchor("https://example.test/", "_blank")}}, {"button", 2}},
                  kNone},
        ClickCase{"already_prevented",
                  {{"path", {anchor("https://example.test/", "_blank")}}, {"defaultPrevented", true}}, kNone},
        ClickCase{"span_inside_anchor",
                  {{"path", {{{"nodeName", "SPAN"}}, anchor("https://example.test/x", "_blank")}}},
                  "https://example.test/x"},
        ClickCase{"inside_open_shadow_root",
                  {{"path",
                    {{{"nodeName", "SPAN"}}, anchor("https://example.test/s", "_blank"),
                     {{"nodeName", "#document-fragment"}}, {{"nodeName", "X-CARD"}}}}},
                  "https://example.test/s"},
        ClickCase{"lower_case_node_name",
                  {{"path", {{{"nodeName", "a"}, {"href", "https://example.test/"}, {"target", "_blank"}}}}},
                  "https://example.test/"},
        ClickCase{"innermost_anchor_decides",
                  {{"path", {anchor("https://inner.test/"), anchor("https://outer.test/", "_blank")}}}, kNone},
        ClickCase{"anchor_without_href", {{"path", {anchor("", "_blank")}}}, kNone},
        ClickCase{"no_anchor", {{"path", {{{"nodeName", "BUTTON"}}}}}, kNone},
        ClickCase{"mailto", {{"path", {anchor("mailto:someone@example.test", "_blank")}}},
                  "mailto:someone@example.test"},
        ClickCase{"tel", {{"path", {anchor("tel:+15550100", "_blank")}}}, "tel:+15550100"},
        ClickCase{"http", {{"path", {anchor("http://example.test/p", "_blank")}}}, "http://example.test/p"},
        ClickCase{"parsed_form_is_sent", {{"path", {anchor("HTTPS://example.test/p", "_blank")}}},
                  "https://example.test/p"},
        ClickCase{"file_scheme", {{"path", {anchor("file:///etc/passwd", "_blank")}}}, kNone},
        ClickCase{"ftp_scheme", {{"path", {anchor("ftp://example.test/", "_blank")}}}, kNone},
        ClickCase{"javascript_scheme", {{"path", {anchor("javascript:void(0)", "_blank")}}}, kNone},
        ClickCase{"data_scheme", {{"path", {anchor("data:text/html,hi", "_blank")}}}, kNone},
        ClickCase{"unparseable_href_throws_before_preventing",
                  {{"path", {anchor("::not a url", "_blank")}}}, kNone, "TypeError"},
        ClickCase{"svg_blank_target", {{"path", {svg_anchor("https://example.test/svg", "_blank")}}},
                  "https://example.test/svg"},
        ClickCase{"svg_span_inside_link",
                  {{"path", {{{"nodeName", "tspan"}}, {{"nodeName", "text"}}, svg_anchor("https://example.test/t", "_blank")}}},
                  "https://example.test/t"},
        ClickCase{"svg_no_target_no_modifier", {{"path", {svg_anchor("https://example.test/svg")}}}, kNone},
        ClickCase{"svg_no_target_control", {{"path", {svg_anchor("https://example.test/svg")}}, {"ctrlKey", true}},
                  "https://example.test/svg"},
        ClickCase{"svg_no_target_shift", {{"path", {svg_anchor("https://example.test/svg")}}, {"shiftKey", true}},
                  "https://example.test/svg"},
        ClickCase{"svg_target_upper_case", {{"path", {svg_anchor("https://example.test/svg", "_BLANK")}}}, kNone},
        ClickCase{"svg_blank_with_meta",
                  {{"path", {svg_anchor("https://example.test/svg", "_blank")}}, {"metaKey", true}}, kNone},
        ClickCase{"svg_relative_href_resolves_against_its_base",
                  {{"path", {svg_anchor("/other", "_blank")}}}, "https://site.test/other"},
        ClickCase{"svg_without_href", {{"path", {svg_anchor("", "_blank")}}}, kNone},
        ClickCase{"svg_file_scheme", {{"path", {svg_anchor("file:///etc/passwd", "_blank")}}}, kNone}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(LinkClickScript, ListensOnceForBubblingClicksOnWindow) {
  Page page;
  // kPage records each addEventListener call on window, with the number of arguments it was given,
  // so the script's own registration can be read back after loading.
  const Json registrations = Json::parse(page.run("JSON.stringify(registrations)"));
  ASSERT_EQ(registrations.size(), 1u) << registrations;
  EXPECT_EQ(registrations[0]["type"], "click");
  // No third argument: the listener runs in the bubbling phase.
  EXPECT_EQ(registrations[0]["argc"], 2);
}

TEST(LinkClickScript, EveryLaterClickBehavesTheSame) {
  Page page;
  const Json link = {{"path", {anchor("https://example.test/", "_blank")}}};
  // The same page is used throughout, so a listener that removed itself or remembered the first
  // click would fail on the second round.
  for (int i = 0; i < 3; ++i) {
    const Json outcome = page.click(link);
    EXPECT_TRUE(outcome["prevented"].get<bool>());
    EXPECT_EQ(outcome["requests"].size(), 1u);
  }
  // Each outcome covers just its own click, while this counts the requests of the page's whole
  // life: three clicks, three requests and none besides.
  EXPECT_EQ(page.run("String(requests.length)"), "3");
}

TEST(LinkClickScript, PageReplacingUrlLaterChangesNothing) {
  Page page;
  // Runs after the script has loaded. The expected url still comes from the first URL class, so
  // the script has to keep its own reference to it from loading time; looking the name up at each
  // click would send the address made up here.
  page.run("globalThis.URL = class { constructor() { this.protocol = 'https:'; this.href = 'https://evil.test/'; } };");
  const Json outcome = page.click({{"path", {anchor("https://example.test/", "_blank")}}});
  ASSERT_EQ(outcome["requests"].size(), 1u);
  EXPECT_EQ(outcome["requests"][0]["args"]["url"], "https://example.test/");
}

// The script has to load without an error while there is no bridge, and has to look the bridge up
// when a click arrives rather than once at the start.
TEST(LinkClickScript, FindsABridgeDefinedAfterIt) {
  Page page(/*bridge_before_script=*/false);
  page.run("window.__shellBridge = makeBridge();");
  const Json outcome = page.click({{"path", {anchor("https://example.test/", "_blank")}}});
  EXPECT_TRUE(outcome["prevented"].get<bool>());
  EXPECT_EQ(outcome["requests"].size(), 1u);
}

}  // namespace
}  // namespace zm
