"""The local app origin and the offline fallback page it serves, in the real
shell, online and offline.

The network state is real: every test runs in a network namespace of its own
(re-executing itself under `unshare -n` when it is not in one yet), where the
engine's network monitor sees either a default route (online) or loopback
only (offline). The workspace test site on 127.0.0.1 loads in both, and the
namespace also keeps the site's port apart from other tests running at the
same time. Needs root (or CAP_SYS_ADMIN) for the namespace.
"""

import json
import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

from harness import HarnessError, Session, event, wait_until

APP_ORIGIN = "app://localhost"

BACKGROUND = "0E0F16"
ACCENT = "6C5CE7"        # the Retry button, the spinner's arc, "Meridan"
ACCENT_HOVER = "5B4FCF"  # the Retry button under the pointer
HEADING = "E6E7EE"       # body text colour, which the headings use
PARAGRAPH = "9098A6"
RING_TRACK = "2B2C32"    # white at 12 % over the background

# The spinner turns for as long as the dashboard is held back after the
# fallback page has asked for it; long enough for a few screenshots on a busy
# machine. The shell's first load of the dashboard waits as long.
HELD_DASHBOARD_MS = 12000

# The dashboard of every test: on its n-th load in the window it reports
# "dashboard" with step n and then navigates to PLAN[n], if there is one. The
# step count lives in sessionStorage, which outlasts the navigations of one
# window, so the fallback page's own forward to the dashboard shows up as the
# next step. Each report is awaited before the page moves on.
PLANNED_DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>planned dashboard</title>
    <script src="/report.js"></script>
    <script>
      const PLAN = %s;
      zmLoadReported.then(async function () {
        const step = Number(sessionStorage.getItem('zm-step') || '0');
        sessionStorage.setItem('zm-step', String(step + 1));
        await zmReport('dashboard', {
          step: step,
          online: navigator.onLine,
          reducedMotion: matchMedia('(prefers-reduced-motion: reduce)').matches,
        });
        if (step < PLAN.length) location.href = PLAN[step];
      });
    </script></head><body></body></html>
    """


def planned_dashboard(plan):
    return PLANNED_DASHBOARD % json.dumps(plan)


def is_dashboard_step(step):
    return event("dashboard", step=step)


def start_held(session):
    """Starts the shell when the site holds the dashboard back; returns its window."""
    app = session.launch()
    window = app.wait_window()
    session.wait_report(is_dashboard_step(0), timeout=HELD_DASHBOARD_MS / 1000 + 30, after=0)
    return window


# -- the screen ---------------------------------------------------------------

def _rgb(hex_colour):
    return tuple(bytes.fromhex(hex_colour))


def _near(pixel, colour, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class PageView:
    """What the fallback page shows in the window's client area of one screenshot.

    The page is a centred column: the logo mark with "Meridan" in the accent
    colour, then either the loading panel (a faint ring with an accent arc, a
    heading, a paragraph) or the offline panel (a heading, a paragraph, a
    Retry button filled with the accent colour). Rows holding accent pixels
    form bands, the mark's first. Only the button has solid blocks of the
    colour; the 3 px arc and the glyphs of the mark have none.
    """

    SOLID = 8  # side of the solid block that only the button can hold

    def __init__(self, shot, geometry):
        self.shot, self.geometry = shot, geometry
        self.left, self.top = geometry.x, geometry.y
        self.right, self.bottom = geometry.x + geometry.width, geometry.y + geometry.height
        accent = bytes.fromhex(ACCENT)
        rows = {}
        data, width = shot.data, shot.width
        for y in range(self.top, self.bottom):
            line = data[(y * width + self.left) * 3:(y * width + self.right) * 3]
            xs = [self.left + i // 3 for i in range(0, len(line), 3) if line[i:i + 3] == accent]
            if xs:
                rows[y] = xs
        self.accent_rows = rows
        self.bands = self._bands(sorted(rows), gap=6)

    @staticmethod
    def _bands(ys, gap):
        bands = []
        for y in ys:
            if bands and y - bands[-1][1] <= gap:
                bands[-1][1] = y
            else:
                bands.append([y, y])
        return [tuple(band) for band in bands]

    def colour(self, x, y):
        return self.shot.pixel(x, y)

    def corners_are_background(self):
        inset = 6
        points = [(self.left + inset, self.top + inset), (self.right - inset - 1, self.top + inset),
                  (self.left + inset, self.bottom - inset - 1), (self.right - inset - 1, self.bottom - inset - 1)]
        return all(self.colour(x, y) == BACKGROUND for x, y in points)

    def button(self):
        """(x0, y0, x1, y1) of the accent-filled button, or None."""
        accent = ACCENT
        for y0, y1 in self.bands:
            solid = []
            for y in range(y0, y1 - self.SOLID + 2):
                xs = set(self.accent_rows.get(y, ()))
                for x in self.accent_rows.get(y, ()):
                    if all(x + dx in xs for dx in range(self.SOLID)) and all(
                            self.colour(x + dx, y + dy) == accent
                            for dy in range(self.SOLID) for dx in (0, self.SOLID - 1)):
                        solid.append((x, y))
            if solid:
                xs = [x for x, _ in solid]
                ys = [y for _, y in solid]
                return (min(xs), min(ys), max(xs) + self.SOLID, max(ys) + self.SOLID)
        return None

    def has_colour_between(self, colour, y0, y1, tolerance=0):
        """Whether any pixel of rows y0..y1 (across the client area) is near `colour`."""
        target = _rgb(colour)
        data, width = self.shot.data, self.shot.width
        for y in range(max(y0, self.top), min(y1, self.bottom)):
            line = data[(y * width + self.left) * 3:(y * width + self.right) * 3]
            for i in range(0, len(line), 3):
                if _near(line[i:i + 3], target, tolerance):
                    return True
        return False

    def panel(self):
        """"offline", "loading" or None (something else is on screen)."""
        if not self.corners_are_background() or not self.bands:
            return None
        mark_bottom = self.bands[0][1]
        if self.button():
            # Heading and paragraph sit between the mark and the button.
            text = (mark_bottom + 1, self.button()[1])
            if self.has_colour_between(HEADING, *text) and self.has_colour_between(PARAGRAPH, *text):
                return "offline"
            return None
        # The ring's faint track is drawn whatever the angle of its arc; the
        # heading and the paragraph follow it.
        ring = (mark_bottom + 1, mark_bottom + 80)
        text = (mark_bottom + 40, mark_bottom + 200)
        if self.has_colour_between(RING_TRACK, *ring, tolerance=3) and self.has_colour_between(HEADING, *text) \
                and self.has_colour_between(PARAGRAPH, *text):
            return "loading"
        return None

    def client_bytes(self):
        data, width = self.shot.data, self.shot.width
        return b"".join(data[(y * width + self.left) * 3:(y * width + self.right) * 3]
                        for y in range(self.top, self.bottom))


def wait_for_panel(session, window, wanted, timeout=30):
    """The first PageView showing `wanted`, polling screenshots."""
    geometry = session.settled_geometry(window)
    seen = []

    def probe():
        view = PageView(session.screenshot(), geometry)
        seen.append(view.panel())
        return view if seen[-1] == wanted else None

    try:
        return wait_until(probe, timeout, f"the fallback page's {wanted} panel", interval=0.1)
    except HarnessError as error:
        raise HarnessError(f"{error}; panels seen: {seen[-10:]}") from None


# -- network namespaces ---------------------------------------------------------

_NETWORK_MARK = "ZELVO_FALLBACK_NETWORK"

_NETWORK_SETUP = {
    # Loopback only: no route anywhere, so the engine reports offline.
    "offline": "ip link set lo up",
    # A veth pair with a default route through it. Nothing answers behind it,
    # but the network monitor now sees a route out and the engine reports online.
    "online": "ip link set lo up"
              " && ip link add zm-out type veth peer name zm-peer"
              " && ip addr add 10.213.0.2/24 dev zm-out"
              " && ip link set zm-out up && ip link set zm-peer up"
              " && ip route add default via 10.213.0.1 dev zm-out",
}


def needs_network(state):
    def mark(cls):
        cls.NETWORK = state
        return cls
    return mark


# -- tests ------------------------------------------------------------------------

@needs_network("online")
class OnlineFallbackTest(unittest.TestCase):
    def test_app_origin_forwards_to_the_dashboard_without_a_click(self):
        # Every path of the app origin serves the fallback page, which goes on
        # to the dashboard by itself; each arrival is the next step.
        targets = [
            ("bare origin", APP_ORIGIN),
            ("root", APP_ORIGIN + "/"),
            ("unknown page", APP_ORIGIN + "/anything"),
            ("nested script path with query and fragment", APP_ORIGIN + "/a/b.js?x=1#frag"),
            ("index in another letter case", APP_ORIGIN + "/Index.HTML"),
            ("encoded slash", APP_ORIGIN + "/%2Findex.html"),
        ]
        with Session(pages={"dashboard.html": planned_dashboard([url for _, url in targets])}) as s:
            s.start()
            dashboard = f"{s.site_url}/dashboard"
            for step, (name, url) in enumerate(targets, start=1):
                with self.subTest(name, url=url):
                    line = s.wait_report(is_dashboard_step(step), timeout=30, after=0)
                    self.assertEqual(line["report"]["href"], dashboard)
                    self.assertTrue(line["report"]["online"])

    def test_fallback_page_framed_by_another_site_stays_put(self):
        # Another site frames the local origin: the fallback page must not
        # carry the workspace into that site's page.
        with Session() as s:
            other = s.start_second_site()
            s.write_page("framer.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>framer</title>
                <script src="/report.js"></script></head><body>
                <iframe src="{APP_ORIGIN}/index.html" onload="zmReport('app-frame-loaded')"></iframe>
                </body></html>
                """)
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
                <script src="/report.js"></script></head><body>
                <iframe src="{other}/framer"></iframe></body></html>
                """)
            app, main, _ = s.start()
            s.wait_report(event("app-frame-loaded"), after=0)
            time.sleep(2)
            loads = [r for r in s.page_reports() if r.get("event") == "load" and r.get("page") == "/dashboard"]
            self.assertEqual(len(loads), 1, "the framed fallback page loaded the workspace into the frame")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_app_origin_responses_allow_exactly_the_window_origin(self):
        # The dashboard's origin is the window's origin. Its cross-origin reads
        # of the app origin succeed only if Access-Control-Allow-Origin names
        # it (or is "*"); from a sandboxed frame, whose origin is opaque, the
        # same read must fail, which rules "*" out. The frame's no-cors read
        # shows that it does reach the app origin, so that failure is the
        # CORS check and nothing else.
        page = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>fetcher</title>
            <script src="/report.js"></script>
            <script>
              const CASES = ['/x', '/', '/dashboard?x=1', '/missing.svg'];
              const FRAME = `<script>
                async function attempt(mode) {
                  try {
                    const r = await fetch('app://localhost/x', {mode: mode});
                    return {ok: true, type: r.type};
                  } catch (e) { return {ok: false, error: String(e)}; }
                }
                (async function () {
                  parent.postMessage({cors: await attempt('cors'), noCors: await attempt('no-cors')}, '*');
                })();
              <\\/script>`;
              zmLoadReported.then(async function () {
                for (const path of CASES) {
                  try {
                    const r = await fetch('app://localhost' + path);
                    const body = await r.text();
                    await zmReport('fetched', {path: path, status: r.status, type: r.type,
                                               contentType: r.headers.get('content-type'),
                                               doctype: body.startsWith('<!DOCTYPE html>'),
                                               forwardsHere: body.includes('"' + location.origin + '/dashboard"')});
                  } catch (e) {
                    await zmReport('fetched', {path: path, error: String(e)});
                  }
                }
                addEventListener('message', function (e) { zmReport('sandboxed', e.data); });
                const frame = document.createElement('iframe');
                frame.sandbox = 'allow-scripts';
                frame.srcdoc = FRAME;
                document.body.appendChild(frame);
              });
            </script></head><body></body></html>
            """
        expected_types = {"/x": "text/html", "/": "text/html", "/dashboard?x=1": "text/html",
                          "/missing.svg": "image/svg+xml"}
        with Session(pages={"dashboard.html": page}) as s:
            s.start()
            fetched = s.wait_reports(event("fetched"), len(expected_types), after=0)
            for line in fetched:
                report = line["report"]
                with self.subTest(report["path"]):
                    self.assertNotIn("error", report)
                    self.assertEqual(report["status"], 200)
                    self.assertEqual(report["type"], "cors")
                    self.assertEqual(report["contentType"], expected_types[report["path"]])
                    self.assertTrue(report["doctype"], "the body is the fallback page")
                    self.assertTrue(report["forwardsHere"], "the fallback page goes to this site's dashboard")

            sandboxed = s.wait_report(event("sandboxed"), after=0)["report"]
            self.assertEqual(sandboxed["noCors"], {"ok": True, "type": "opaque"})
            self.assertFalse(sandboxed["cors"]["ok"], "an opaque origin must not be allowed to read the response")

    def test_fallback_page_from_an_https_location_stays_on_the_spinner(self):
        # The page's bytes, as the app origin serves them, are put on the site
        # and shown in a frame there: from an https location the page neither
        # navigates nor leaves the loading panel.
        page = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>host</title>
            <script src="/report.js"></script>
            <script>
              zmLoadReported.then(async function () {
                const body = await (await fetch('app://localhost/')).text();
                await zmReport('fallback-bytes', {body: body});
                // The test puts them at /fallback-copy.html.
                while (!(await fetch('/fallback-copy.html', {cache: 'no-store'})).ok) {
                  await new Promise(function (r) { setTimeout(r, 100); });
                }
                const frame = document.createElement('iframe');
                frame.onload = function () {
                  setTimeout(function () {
                    const doc = frame.contentDocument;
                    zmReport('framed', {
                      href: frame.contentWindow.location.href,
                      loadingHidden: doc.getElementById('loading').classList.contains('hidden'),
                      offlineHidden: doc.getElementById('offline').classList.contains('hidden'),
                    });
                  }, 2000);
                };
                frame.src = '/fallback-copy.html';
                document.body.appendChild(frame);
              });
            </script></head><body></body></html>
            """
        with Session(pages={"dashboard.html": page}) as s:
            s.start()
            body = s.wait_report(event("fallback-bytes"), after=0)["report"]["body"]
            s.write_page("fallback-copy.html", body)
            framed = s.wait_report(event("framed"), after=0)["report"]
            self.assertEqual(framed["href"], f"{s.site_url}/fallback-copy.html")
            self.assertFalse(framed["loadingHidden"])
            self.assertTrue(framed["offlineHidden"])


def open_offline_panel(test, session):
    """Starts the shell, goes to the app origin and returns the offline panel's view."""
    window = start_held(session)
    first = session.wait_report(is_dashboard_step(0), after=0)["report"]
    test.assertFalse(first["online"], "the namespace has no route; the engine must say offline")
    return window, wait_for_panel(session, window, "offline")


def press_retry(session, offline):
    x0, y0, x1, y1 = offline.button()
    session.click((x0 + x1) // 2, (y0 + y1) // 2)


@needs_network("offline")
class BackOnlineTest(unittest.TestCase):
    def test_the_error_page_tries_again_as_the_network_comes_back(self):
        # The workspace cannot be reached; the site comes back, but nothing
        # tells the shell until the network monitor sees a route out: then
        # the shell tries again by itself, long before its 30 s retry.
        with Session(site=False) as s:
            app = s.launch()
            window = app.wait_window()
            s.page_text_with("Try Again")
            s.start_site()
            time.sleep(2)
            self.assertEqual(s.reports(), [], "tried again with no change of the network")
            subprocess.run(["sh", "-c", _NETWORK_SETUP["online"].replace("ip link set lo up && ", "")], check=True)
            s.wait_report(event("load", page="/dashboard"), after=0, timeout=15)
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


@needs_network("offline")
class OfflineFallbackTest(unittest.TestCase):
    # The dashboard is held back, so after Retry the loading panel stays up
    # while the navigation is on its way.

    def test_offline_panel_retry_shows_spinner_then_dashboard(self):
        with Session(pages={"dashboard.html": planned_dashboard([APP_ORIGIN + "/"])},
                     slow={"/dashboard": HELD_DASHBOARD_MS}) as s:
            window, offline = open_offline_panel(self, s)
            x0, y0, x1, y1 = offline.button()
            self.assertGreaterEqual(y1 - y0, 40 - 2, "the button is at least 40 px tall")
            self.assertEqual(offline.colour(x0 + 2, (y0 + y1) // 2), ACCENT)

            # Pointing at the button darkens it.
            centre = ((x0 + x1) // 2, (y0 + y1) // 2)
            s.move_pointer(*centre)
            wait_until(lambda: s.pixel(x0 + 2, centre[1]) == ACCENT_HOVER, 10, "the button's hover colour")

            press_retry(s, offline)
            wait_for_panel(s, window, "loading")
            arrived = s.wait_report(is_dashboard_step(1), timeout=HELD_DASHBOARD_MS / 1000 + 30, after=0)["report"]
            self.assertEqual(arrived["href"], f"{s.site_url}/dashboard")
            self.assertFalse(arrived["online"], "Retry navigates even while offline")


# Puts the fallback page, as the app origin serves it, on the site and then
# shows it there, top level: from an https location it stays on the loading
# panel for good, which makes it the steady spinner to look at.
COPYING_DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>copying dashboard</title>
    <script src="/report.js"></script>
    <script>
      zmLoadReported.then(async function () {
        const body = await (await fetch('app://localhost/')).text();
        await zmReport('fallback-bytes', {
          body: body,
          reducedMotion: matchMedia('(prefers-reduced-motion: reduce)').matches,
        });
        // The test puts them at /fallback-copy.html.
        while (!(await fetch('/fallback-copy.html', {cache: 'no-store'})).ok) {
          await new Promise(function (r) { setTimeout(r, 100); });
        }
        location.href = '/fallback-copy.html';
      });
    </script></head><body></body></html>
    """


@needs_network("online")
class ReducedMotionTest(unittest.TestCase):
    """The spinner turns, unless the desktop asks for no animations."""

    def spinner_frames(self, reduced_motion):
        with Session(pages={"dashboard.html": COPYING_DASHBOARD}) as s:
            if reduced_motion:
                settings = s.config_home / "gtk-3.0"
                settings.mkdir()
                (settings / "settings.ini").write_text("[Settings]\ngtk-enable-animations=false\n")
            _, window, _ = s.start()
            copied = s.wait_report(event("fallback-bytes"), after=0)["report"]
            self.assertEqual(copied["reducedMotion"], reduced_motion, "the engine must see the desktop's setting")
            s.write_page("fallback-copy.html", copied["body"])
            views = [wait_for_panel(s, window, "loading")]
            for _ in range(2):
                time.sleep(0.3)
                views.append(PageView(s.screenshot(), views[0].geometry))
            self.assertEqual([v.panel() for v in views], ["loading"] * 3)
            return [v.client_bytes() for v in views]

    def test_spinner_turns(self):
        frames = self.spinner_frames(reduced_motion=False)
        self.assertGreater(len(set(frames)), 1, "three looks at a turning spinner cannot all match")

    def test_spinner_stands_still_with_animations_off(self):
        frames = self.spinner_frames(reduced_motion=True)
        self.assertEqual(len(set(frames)), 1)


# -- running ------------------------------------------------------------------------

def _wanted_network(test_ids):
    states = set()
    for test_id in test_ids:
        cls = globals().get(test_id.split(".")[0])
        if not isinstance(cls, type) or not hasattr(cls, "NETWORK"):
            raise SystemExit(f"unknown test {test_id!r}")
        states.add(cls.NETWORK)
    return states


def _rerun_in_namespace(state, test_ids):
    """Runs the given tests in a fresh network namespace set up for `state`.

    The session bus of the caller may listen on an abstract socket, which does
    not cross into the new namespace, so the tests get a bus of their own.
    """
    env = dict(os.environ, **{_NETWORK_MARK: state})
    script = f'{_NETWORK_SETUP[state]} && exec dbus-run-session -- "$@"'
    argv = ["unshare", "-n", "--", "sh", "-c", script, "sh", sys.executable, str(Path(__file__).resolve()),
            *test_ids]
    return subprocess.run(argv, env=env).returncode


def main():
    test_ids = [arg for arg in sys.argv[1:] if not arg.startswith("-")]
    marked = os.environ.get(_NETWORK_MARK)
    if marked:
        unittest.main()
        return
    if os.geteuid() != 0:
        raise SystemExit("these tests need a network namespace of their own: run them as root")
    if not test_ids:
        test_ids = [name for name, value in globals().items() if isinstance(value, type) and hasattr(value, "NETWORK")]
    status = 0
    for state in sorted(_wanted_network(test_ids)):
        ids = [t for t in test_ids if globals()[t.split(".")[0]].NETWORK == state]
        status = status or _rerun_in_namespace(state, ids)
    sys.exit(status)


if __name__ == "__main__":
    main()
