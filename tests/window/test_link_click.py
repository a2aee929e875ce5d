"""Link clicks in the main window: the clicks the link-click script takes
over are cancelled and refused by the bridge, so nothing happens on screen;
every other click is left to the web view.

The pages cannot see the script's request itself (the bridge is frozen and the
script captured it before any page code ran), so each case is judged by what
the page can observe: whether the click's default was prevented by the time a
window listener added after load sees it, and whether an unhandled rejection
with the bridge's refusal followed.
"""

import unittest

from harness import Session, event

REFUSAL = "Command plugin:opener|open_url not allowed by ACL"

# Shared by every page of these tests. The click listener is added on load,
# after the link-click script's own listener on window, so it sees the click
# as that script left it. The click is reported at once (a click that
# navigates away leaves no time for more); the "settled" report follows once
# a refused probe through the bridge has come back and a task has passed. The
# bridge answers in request order, so by then any rejection that the click
# caused has been reported to the page's unhandledrejection handler and is
# listed with the click it belongs to.
PROBE_JS = """\
    'use strict';
    (function () {
      let current = null;
      let rejections = [];
      window.zmSetCase = function (name) { current = name; rejections = []; };
      window.zmSettle = async function () {
        try { await window.__shellBridge.invoke('plugin:window|title', {}); } catch (_) {}
        await new Promise(function (resolve) { setTimeout(resolve, 0); });
        await new Promise(function (resolve) { setTimeout(resolve, 0); });
        return rejections.slice();
      };
      addEventListener('unhandledrejection', function (e) {
        const entry = {reason: e.reason, type: typeof e.reason};
        rejections.push(entry);
        zmReport('rejection', Object.assign({case: current}, entry));
      });
      function caseOf(e) {
        for (const node of e.composedPath()) {
          if (node.getAttribute && node.getAttribute('data-case')) return node.getAttribute('data-case');
        }
        return null;
      }
      addEventListener('load', function () {
        addEventListener('click', function (e) {
          const name = caseOf(e);
          window.zmSetCase(name);
          zmReport('click', {case: name, defaultPrevented: e.defaultPrevented, isTrusted: e.isTrusted,
                             button: e.button, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey,
                             meta: e.metaKey, x: e.clientX, y: e.clientY});
          window.zmSettle().then(function (seen) {
            zmReport('settled', {case: name, rejections: seen, href: location.href});
          });
        });
      });
    })();
    """

# One box per case, large enough to hit without aiming. Targets that could
# leave the page point at the workspace site's /landing or at example.test,
# which the test's network namespace cannot reach.
LINKS_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>links</title>
    <style>
      body { margin: 0; font: 14px sans-serif; }
      .grid { display: grid; grid-template-columns: repeat(4, 280px); gap: 14px; padding: 24px; }
      .grid a, .grid zm-shadow { display: block; height: 40px; line-height: 40px; padding: 0 10px;
                                  background: #dde; color: #113; }
      .grid a span { display: block; }
      iframe { display: block; border: 0; margin: 0 24px; width: 400px; height: 90px; }
    </style>
    <script src="/report.js"></script>
    <script src="/probe.js"></script>
    <script>
      customElements.define('zm-shadow', class extends HTMLElement {
        constructor() {
          super();
          this.attachShadow({mode: 'open'}).innerHTML =
            '<a data-case="shadow" target="_blank" href="https://example.test/shadow"' +
            ' style="display: block; height: 40px">inside an open shadow root</a>';
        }
      });
    </script></head>
    <body>
    <div class="grid">
      <a data-case="blank-root" target="_blank" href="https://example.test">blank, site root</a>
      <a data-case="plain" href="/landing?from=plain">no target</a>
      <a data-case="upper-blank" target="_BLANK" href="https://example.test/upper">target _BLANK</a>
      <a target="_blank" href="https://example.test/span"><span data-case="span">span inside a link</span></a>
      <a data-case="no-href" target="_blank">no href</a>
      <a data-case="file" target="_blank" href="file:///etc/hostname">file</a>
      <a data-case="ftp" target="_blank" href="ftp://example.test/pub/file">ftp</a>
      <a data-case="javascript" target="_blank" href="javascript:void(0)">javascript</a>
      <a data-case="data" target="_blank" href="data:text/plain,hello">data</a>
      <a data-case="mailto" target="_blank" href="mailto:someone@example.test">mailto</a>
      <a data-case="tel" target="_blank" href="tel:+15550100">tel</a>
      <a data-case="prevented" target="_blank" href="https://example.test/prevented"
         onclick="event.preventDefault()">page prevented it first</a>
      <a data-case="upper-scheme" target="_blank" href="HTTPS://example.test/upper-scheme">upper-case scheme</a>
      <a data-case="unparseable" target="_blank" href="http://[::1">unparseable href</a>
      <zm-shadow></zm-shadow>
      <svg width="280" height="40"><a data-case="svg-blank" target="_blank" href="https://example.test/svg">
        <rect width="280" height="40" fill="#dde"/><text x="10" y="26">SVG link, target _blank</text></a></svg>
      <svg width="280" height="40"><a data-case="svg-plain" href="/landing?from=svg">
        <rect width="280" height="40" fill="#dde"/><text x="10" y="26">SVG link, relative, no target</text></a></svg>
      <a data-case="sentinel" target="_blank" href="https://example.test/sentinel">sentinel</a>
    </div>
    <iframe id="frame" src="/frame"></iframe>
    <script>
      function rect(r, dx, dy) { return {x: r.left + dx, y: r.top + dy, w: r.width, h: r.height}; }
      addEventListener('load', function () {
        const rects = {};
        document.querySelectorAll('[data-case]').forEach(function (el) {
          rects[el.getAttribute('data-case')] = rect(el.getBoundingClientRect(), 0, 0);
        });
        const shadowLink = document.querySelector('zm-shadow').shadowRoot.querySelector('a');
        rects.shadow = rect(shadowLink.getBoundingClientRect(), 0, 0);
        const frame = document.getElementById('frame');
        const outer = frame.getBoundingClientRect();
        const inner = frame.contentDocument.querySelector('[data-case]');
        rects.frame = rect(inner.getBoundingClientRect(), outer.left + frame.clientLeft, outer.top + frame.clientTop);
        zmReport('layout', {rects: rects, dpr: devicePixelRatio});
      });
    </script>
    </body></html>
    """

FRAME_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>frame</title>
    <script src="/report.js"></script><script src="/probe.js"></script>
    <style>body { margin: 0 } a { display: block; height: 40px; width: 300px; background: #ede; }</style>
    </head><body><a data-case="frame" target="_blank" href="https://example.test/frame">in a frame</a></body></html>
    """

LANDING_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>landing</title>
    <script src="/report.js"></script><script src="/probe.js"></script>
    <style>body { margin: 0 } a { display: block; margin: 24px; height: 40px; width: 280px; background: #dde; }</style>
    <script>
      addEventListener('load', function () {
        const r = document.querySelector('[data-case]').getBoundingClientRect();
        zmReport('layout', {rects: {'landing-blank': {x: r.left, y: r.top, w: r.width, h: r.height}}});
      });
    </script></head>
    <body><a data-case="landing-blank" target="_blank" href="https://example.test/landing">blank</a></body></html>
    """

PAGES = {"dashboard.html": LINKS_PAGE, "frame.html": FRAME_PAGE, "landing.html": LANDING_PAGE,
         "probe.js": PROBE_JS}

# (name, data-case of the element clicked, keys held, taken over). Alt is a
# real modifier here: the rig's window manager binds nothing to Alt+click.
REAL_CLICKS = [
    ("blank link to a site root", "blank-root", (), True),
    ("no target with Control", "plain", ("ctrl",), True),
    ("no target with Shift", "plain", ("shift",), True),
    ("blank link with Alt", "blank-root", ("alt",), False),
    ("blank link with Control and Alt", "blank-root", ("ctrl", "alt"), False),
    ("target _BLANK is not _blank", "upper-blank", (), False),
    ("span inside a blank link", "span", (), True),
    ("link inside an open shadow root", "shadow", (), True),
    ("anchor without href", "no-href", (), False),
    ("anchor without href with Control", "no-href", ("ctrl",), False),
    ("file link", "file", (), False),
    ("ftp link", "ftp", (), False),
    ("javascript link", "javascript", (), False),
    ("data link", "data", (), False),
    ("ftp link with Control", "ftp", ("ctrl",), False),
    ("mailto link", "mailto", (), True),
    ("tel link", "tel", (), True),
    ("upper-case scheme parses to https", "upper-scheme", (), True),
    ("page prevented the click first", "prevented", (), False),
    ("unparseable href", "unparseable", (), False),
    # Super is the page's Meta key.
    ("blank link with Super", "blank-root", ("super",), False),
    ("blank link with Control and Super", "blank-root", ("ctrl", "super"), False),
    # An SVG link reflects href and target as animated strings.
    ("SVG link with target _blank", "svg-blank", (), True),
    ("SVG link without target, with Control", "svg-plain", ("ctrl",), True),
    ("SVG link without target, with Shift", "svg-plain", ("shift",), True),
    ("SVG link with target _blank and Super", "svg-blank", ("super",), False),
]

def centre(geometry, box):
    """Screen point at the middle of a page rectangle (CSS pixels at scale 1)."""
    return round(geometry.x + box["x"] + box["w"] / 2), round(geometry.y + box["y"] + box["h"] / 2)


class LinkClickTest(unittest.TestCase):
    def click_case(self, s, window, rects, case, hold=()):
        """Clicks the element of `case` for real and returns (click, settled) reports."""
        start = s.mark()
        s.click(*centre(s.geometry(window), rects[case]), hold=hold)
        click = s.wait_report(event("click"), after=start)["report"]
        # The two reports are separate posts and may reach the site in either order.
        settled = s.wait_report(event("settled", case=click["case"]), after=start)["report"]
        return click, settled

    def test_real_clicks_taken_over_or_left_alone(self):
        with Session(pages=PAGES) as s:
            app, window, _ = s.start()
            layout = s.wait_report(event("layout", page="/dashboard"), after=0)["report"]
            self.assertEqual(layout["dpr"], 1)
            rects = layout["rects"]
            taken_over = 0

            for name, case, hold, expected in REAL_CLICKS:
                with self.subTest(name):
                    click, settled = self.click_case(s, window, rects, case, hold)
                    self.assertEqual(click["case"], case, "the click landed on another element")
                    self.assertTrue(click["isTrusted"])
                    self.assertEqual((click["ctrl"], click["shift"], click["alt"], click["meta"]),
                                     tuple(key in hold for key in ("ctrl", "shift", "alt", "super")),
                                     "the page did not see the keys that were held")
                    # The page's own handler cancels its link before the script looks.
                    self.assertEqual(click["defaultPrevented"], expected or case == "prevented")
                    self.assertEqual(settled["rejections"],
                                     [{"reason": REFUSAL, "type": "string"}] if expected else [])
                    self.assertEqual(settled["href"], f"{s.site_url}/dashboard", "the page navigated")
                    taken_over += expected

            # A click inside a frame is the frame document's own: the script
            # lives only in the top document, so nothing takes it over.
            with self.subTest("link inside an iframe"):
                click, settled = self.click_case(s, window, rects, "frame")
                self.assertEqual(click["page"], "/frame")
                self.assertFalse(click["defaultPrevented"])
                self.assertEqual(settled["rejections"], [])

            # Every rejection the page ever saw belongs to a case that was
            # expected to be taken over, once each; a late stray one would
            # show up here at the latest, before the sentinel's own.
            sentinel, settled = self.click_case(s, window, rects, "sentinel")
            self.assertTrue(sentinel["defaultPrevented"])
            rejections = [r for r in s.page_reports() if r.get("event") == "rejection"]
            self.assertEqual(len(rejections), taken_over + 1, rejections)
            self.assertTrue(all(r["reason"] == REFUSAL for r in rejections), rejections)

            # The page stayed where it was throughout, and nothing else loaded.
            loads = sorted(r["page"] for r in s.page_reports() if r.get("event") == "load")
            self.assertEqual(loads, ["/dashboard", "/frame"])
            self.assertEqual(app.windows(), [window])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_plain_click_navigates_and_the_new_page_is_covered_again(self):
        with Session(pages=PAGES) as s:
            app, window, _ = s.start()
            rects = s.wait_report(event("layout", page="/dashboard"), after=0)["report"]["rects"]

            start = s.mark()
            s.click(*centre(s.geometry(window), rects["plain"]))
            s.wait_report(event("load", page="/landing?from=plain"), after=start)
            click = s.wait_report(event("click", page="/dashboard"), after=start)["report"]
            self.assertEqual(click["case"], "plain")
            self.assertFalse(click["defaultPrevented"])

            # Each navigation of the top frame brings the script back.
            landing = s.wait_report(event("layout", page="/landing?from=plain"), after=start)["report"]["rects"]
            click, settled = self.click_case(s, window, landing, "landing-blank")
            self.assertTrue(click["defaultPrevented"])
            self.assertEqual(settled["rejections"], [{"reason": REFUSAL, "type": "string"}])
            self.assertEqual(settled["href"], f"{s.site_url}/landing?from=plain")

            rejections = [r for r in s.page_reports() if r.get("event") == "rejection"]
            self.assertEqual([r["case"] for r in rejections], ["landing-blank"])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


# Clicks the page makes itself, for what a real pointer cannot give on this
# screen: Xvfb has no Meta modifier, and a click event with a button other
# than the primary one. Each is dispatched on the link (the target _blank
# one, so only the event's own fields decide); the plain one shows that a
# dispatched click is otherwise taken over like a real one.
DISPATCH_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>dispatch</title>
    <script src="/report.js"></script><script src="/probe.js"></script>
    <script>
      const CASES = [
        ['plain', {}],
        ['meta', {metaKey: true}],
        ['meta with control', {metaKey: true, ctrlKey: true}],
        ['alt', {altKey: true}],
        ['middle button', {button: 1}],
        ['right button', {button: 2}],
        ['shift', {shiftKey: true}],
      ];
      addEventListener('load', async function () {
        const link = document.getElementById('link');
        const results = [];
        for (const [name, init] of CASES) {
          window.zmSetCase(name);
          const notCancelled = link.dispatchEvent(new MouseEvent('click', Object.assign(
            {bubbles: true, cancelable: true, composed: true, view: window}, init)));
          const rejections = await window.zmSettle();
          results.push({name: name, prevented: !notCancelled, rejections: rejections});
        }
        zmReport('dispatched', {results: results, href: location.href});
      });
    </script></head>
    <body><a id="link" target="_blank" href="https://example.test">blank</a></body></html>
    """


class DispatchedClickTest(unittest.TestCase):
    def test_meta_alt_and_other_buttons_are_never_taken_over(self):
        expected = {"plain": True, "meta": False, "meta with control": False, "alt": False,
                    "middle button": False, "right button": False, "shift": True}
        with Session(pages={"dashboard.html": DISPATCH_PAGE, "probe.js": PROBE_JS}) as s:
            app, window, _ = s.start()
            report = s.wait_report(event("dispatched"), after=0)["report"]
            results = {r["name"]: r for r in report["results"]}
            self.assertEqual(set(results), set(expected))
            for name, taken_over in expected.items():
                with self.subTest(name):
                    self.assertEqual(results[name]["prevented"], taken_over)
                    self.assertEqual(results[name]["rejections"],
                                     [{"reason": REFUSAL, "type": "string"}] if taken_over else [])
            self.assertEqual(report["href"], f"{s.site_url}/dashboard")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
