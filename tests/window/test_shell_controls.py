"""The shell's own controls as a person and a screen reader meet them: the
downloads area takes its own room below the page, can be cleared and closed;
a close request with a running download asks first; downloads without a
gesture are let through once per page load and then asked about; error pages
have a way back; the find bar counts "3 of 6"; every control is named and
reached with Tab; German comes with a German desktop, and in a German locale,
whose numbers have a decimal comma, the toolkit still reads every colour the
shell gives it (the harness fails a session on any theme parsing error).

The shell runs with its accessibility bridge on, on the session's own
accessibility bus: the AT-SPI tree (atspi_dump.py, python3-pyatspi) both
checks names and roles and tells where a control is, so the clicks are real
pointer clicks on it. Run under dbus-run-session (the CTest entries are).
"""

import json
import os
import signal
import socket
import subprocess
import time
import unittest
from pathlib import Path

from harness import GERMAN, Session, event, require_locale, wait_until
from test_desktop_app import hidden_files, steer_downloads, visible_files

HERE = Path(__file__).resolve().parent

# A page taller than the window whose last element is a button at its very
# bottom, and a link that downloads a file (slowly, so it is still running);
# the key "d" follows the link too, wherever the page is scrolled.
TALL_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>tall</title>
    <style>html, body { margin: 0; background: #0e0f16; color: #e4e6f0; }
      #get { display: block; height: 200px; }
      #spacer { height: 1500px; }
      #last { display: block; width: 100%; height: 40px; margin: 0; }</style>
    <script src="/report.js"></script></head>
    <body><a id="get" href="/download?name=report.pdf&bytes=DOWNLOAD">download</a>
    <div id="spacer"></div><button id="last">last</button>
    <script>
      document.getElementById('last').addEventListener('click', function () {
        const r = this.getBoundingClientRect();
        zmReport('last', {bottom: r.bottom, viewport: innerHeight});
      });
      addEventListener('keydown', function (e) {
        if (e.key === 'd') document.getElementById('get').click();
        if (e.key !== 'r') return;
        const r = document.getElementById('last').getBoundingClientRect();
        zmReport('where', {top: r.top, bottom: r.bottom, viewport: innerHeight});
      });
    </script></body></html>
    """

# A download still running when the test is done with it: 200 chunks half a
# second apart, 100 s, longer than any of these tests takes on a busy machine.
RUNNING = "100000&chunks=200&ms=500"



def downloads_without_a_gesture(size):
    """A script for a page's body: ten hidden frames, each a download of
    auto-N.bin (`size` as the test site's bytes parameter takes it), none
    following a gesture."""
    return f"""<script>
      for (let i = 0; i < 10; ++i) {{
        const frame = document.createElement('iframe');
        frame.style.display = 'none';
        frame.src = '/download?name=auto-' + i + '.bin&bytes={size}';
        document.body.appendChild(frame);
      }}
    </script>"""


IFRAMES_PAGE = f"""\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>frames</title>
    <style>html, body {{ margin: 0; background: #0e0f16; }}</style>
    <script src="/report.js"></script></head>
    <body>{downloads_without_a_gesture(1000)}</body></html>
    """

# "apple" six times; each shorter prefix of it also matches the two
# appliances, so a count of six is the count of the whole word.
FIND_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>find</title>
    <style>html, body { margin: 0; background: #0e0f16; color: #e4e6f0; font: 16px sans-serif; }</style>
    <script src="/report.js"></script></head>
    <body><p>apple one</p><p>apple two</p><p>apple three</p>
    <p>apple four</p><p>apple five</p><p>apple six</p><p>appliance</p><p>appliance</p></body></html>
    """

# A page that, on a click, goes to a port where nothing listens: a refused
# connection. A script navigation, since the link-click takeover keeps links to
# other origins out of the window; not a port the engine refuses by itself
# (9, 25, ...), which fails without any error page at all.
REFUSED_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>start</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      addEventListener('click', function () { location.assign('https://127.0.0.1:PORT/nothing-here'); });
    </script></body></html>
    """


def closed_port():
    """A port of 127.0.0.1 on which nothing listens (the tests run in their own network namespace)."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def atspi(s, app, focus=False):
    """The accessible tree of `app` as atspi_dump.py prints it (a list of nodes)."""
    argv = ["/usr/bin/python3", str(HERE / "atspi_dump.py"), str(app.pid)] + (["--focus"] if focus else [])
    result = subprocess.run(argv, env=s.x_env(), capture_output=True, timeout=30)
    if result.returncode != 0:
        raise AssertionError(f"atspi_dump failed: {result.stderr.decode(errors='replace')}")
    return json.loads(result.stdout) or []


def showing(node):
    return "showing" in node["states"] and "visible" in node["states"]


def find(s, app, role, name=None, text=None, timeout=20):
    """Waits for a showing accessible of `role` whose name (or text) is or contains the given one."""
    seen = []

    def probe():
        nodes = [n for n in atspi(s, app) if n["role"] == role and showing(n)]
        seen[:] = [n["name"] for n in nodes]
        for node in nodes:
            if name is not None and node["name"] != name:
                continue
            if text is not None and text not in node.get("text", "") and text not in node["name"]:
                continue
            return node
        return None

    try:
        return wait_until(probe, timeout, f"a showing {role} {name or text!r}", interval=0.3)
    except AssertionError as error:
        raise AssertionError(f"{error}; showing {role}s: {seen}") from None


def click_node(s, node):
    x, y, w, h = node["box"]
    s.click(x + w // 2, y + h // 2)


def start_a_running_download(s):
    """Starts the shell on a page whose first click starts a download that
    keeps running, clicks, and waits for its partial file.

    Returns (app, window, download folder)."""
    folder = steer_downloads(s)
    app, window, _ = s.start()
    g = s.settled_geometry(window)
    s.click(g.x + 100, g.y + 100)
    wait_until(lambda: hidden_files(folder), 20, "the partial file")
    return app, window, folder


class DownloadsAreaTest(unittest.TestCase):
    def test_page_keeps_its_last_element_reachable_and_the_area_clears_and_closes(self):
        page = TALL_PAGE.replace("DOWNLOAD", "2000")
        with Session(pages={"dashboard.html": page}, a11y=True) as s:
            folder = steer_downloads(s)
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            s.click(g.x + 100, g.y + 100)  # the download link: a gesture
            wait_until(lambda: visible_files(folder) == ["report.pdf"], 20, "report.pdf in the folder")
            row = find(s, app, "list item", name="report.pdf")
            self.assertGreater(row["box"][1], g.y + g.height // 2, "the row sits at the bottom")
            find(s, app, "push button", name="Open report.pdf")
            find(s, app, "push button", name="Show report.pdf in its folder")

            # The page is laid out above the area: scrolled to its end, its
            # last button lies wholly inside the shrunken viewport, and a real
            # click on it reaches it.
            s.click(g.x + 100, g.y + 100 + 400)  # into the page, off the link
            s.key("End")

            def at_the_end():
                # The engine scrolls smoothly, for longer on a busy machine.
                s.mark()
                s.key("r")
                where = s.wait_report(event("where"))["report"]
                return where if where["bottom"] <= where["viewport"] else None

            where = wait_until(at_the_end, 20, "the page's last button to be in view", interval=0.3)
            area = find(s, app, "panel", name="Downloads")
            self.assertLessEqual(where["viewport"], g.height - area["box"][3] + 1)
            y = g.y + int((where["top"] + where["bottom"]) / 2)
            self.assertLess(y, area["box"][1], "the button is above the area, not under it")
            s.mark()
            s.click(g.x + g.width // 2, y)
            s.wait_report(event("last"))

            def area_showing():
                return any(n["name"] == "Downloads" and n["role"] == "panel" and showing(n) for n in atspi(s, app))

            def viewport_grew():
                s.mark()
                s.key("r")
                return s.wait_report(event("where"))["report"]["viewport"] > where["viewport"]

            # The close button hides the area, and the page gets its room back.
            click_node(s, find(s, app, "push button", name="Close the downloads area"))
            wait_until(lambda: not area_showing(), 10, "the area to close")
            s.click(g.x + g.width // 2, g.y + g.height // 2)
            wait_until(viewport_grew, 10, "the page to take the room back", interval=0.3)

            # Ctrl+Shift+Y brings the closed area back, with its row.
            s.key("ctrl+shift+y")
            wait_until(area_showing, 10, "the area back after Ctrl+Shift+Y")
            find(s, app, "list item", name="report.pdf")

            # A new download brings it back; "Clear" takes the ended rows away
            # (not the files), and with nothing left to show, the area goes.
            s.key("d")
            wait_until(lambda: len(visible_files(folder)) == 2 and not hidden_files(folder), 20, "a second file")
            self.assertTrue(area_showing())
            click_node(s, find(s, app, "push button", name="Clear finished downloads"))
            wait_until(lambda: not any(n["role"] == "list item" and showing(n) for n in atspi(s, app)), 10,
                       "the rows to go")
            wait_until(lambda: not area_showing(), 10, "the empty area to go")
            self.assertEqual(len(visible_files(folder)), 2, "clearing keeps the files")
            self.assertTrue(app.running())

    def test_close_with_a_running_download_asks_and_cancel_leaves_nothing(self):
        with Session(pages={"dashboard.html": TALL_PAGE.replace("DOWNLOAD", RUNNING)}, a11y=True) as s:
            app, window, folder = start_a_running_download(s)
            progress = find(s, app, "progress bar", name="Progress of report.pdf")
            self.assertIn("value", progress)

            # Keeping the window: it stays, and the download goes on. A second
            # close request while the question shows takes that dialog away
            # first; the question is asked again.
            s.close(window)
            find(s, app, "push button", name="Keep Window Open")
            s.close(window)
            time.sleep(0.5)
            self.assertTrue(app.running())
            keep = find(s, app, "push button", name="Keep Window Open")
            click_node(s, keep)
            time.sleep(1.0)
            self.assertTrue(app.running())
            self.assertTrue(hidden_files(folder), "still downloading")

            s.close(window)
            click_node(s, find(s, app, "push button", name="Cancel Downloads and Close"))
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(os.listdir(folder), [])

    def test_told_to_end_while_asking_it_ends_and_leaves_nothing(self):
        # The question about running downloads must not hold up an ending the
        # session asks for (SIGTERM ends the program at once, as it always
        # did), and the engine, left without its program, removes what it
        # had written.
        with Session(pages={"dashboard.html": TALL_PAGE.replace("DOWNLOAD", RUNNING)}, a11y=True) as s:
            app, window, folder = start_a_running_download(s)
            s.close(window)
            find(s, app, "push button", name="Keep Window Open")
            os.kill(app.pid, signal.SIGTERM)
            self.assertEqual(app.wait_exit(), -signal.SIGTERM)
            wait_until(lambda: os.listdir(folder) == [], 15, "nothing left in the download folder")

    def test_downloads_without_a_gesture_give_one_file_and_a_question(self):
        with Session(pages={"dashboard.html": IFRAMES_PAGE}, a11y=True) as s:
            folder = steer_downloads(s)
            app, window, _ = s.start()
            question = find(s, app, "label", text="wants to download several files")
            self.assertIn(f"127.0.0.1:{s.site_port}", question["text"])
            wait_until(lambda: len(visible_files(folder)) == 1 and not hidden_files(folder), 20, "one file")
            time.sleep(1.5)
            self.assertEqual(len(visible_files(folder)), 1, visible_files(folder))
            # Allowing brings the held ones.
            click_node(s, find(s, app, "push button", name="Allow this site to download several files"))
            wait_until(lambda: len(visible_files(folder)) == 10 and not hidden_files(folder), 30, "all ten files")
            self.assertEqual(visible_files(folder), [f"auto-{i}.bin" for i in range(10)])


def button_runs(shot, geometry, colour):
    """Where to click the buttons of `colour` in a row of them, left to right.

    The topmost screen row with runs of `colour` wider than 40 px crosses the
    buttons' top padding, above their text: there each button is one run.
    """
    for y in range(geometry.y, geometry.y + geometry.height, 2):
        runs, start = [], None
        for x in range(geometry.x, geometry.x + geometry.width + 1):
            inside = x < geometry.x + geometry.width and shot.pixel(x, y) == colour
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start > 40:
                    runs.append(((start + x) // 2, y + 12))
                start = None
        if runs:
            return runs
    return []


def ways_back(s, geometry):
    """Where to click Go Back and Go to the Workspace on the error page, once both are drawn."""
    def buttons():
        runs = button_runs(s.screenshot(), geometry, "2C2F45")
        return runs if len(runs) == 2 else None

    return wait_until(buttons, 40, "Go Back and Go to the Workspace on the error page", interval=0.3)


# Each click goes on to the next page, which the site holds back 3 s.
SLOW_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>NAME</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head>
    <body><script>addEventListener('click', function () { location.assign('NEXT'); });</script></body></html>
    """
SLOW_PAGES = {"dashboard.html": SLOW_PAGE.replace("NAME", "start").replace("NEXT", "/late"),
              "late.html": SLOW_PAGE.replace("NAME", "late").replace("NEXT", "/later"),
              "later.html": SLOW_PAGE.replace("NAME", "later").replace("NEXT", "/dashboard")}
# The theme's accent, the colour it gives selections: Adwaita's dark variant,
# which the window asks for.
ACCENT = "15539E"


class LoadProgressTest(unittest.TestCase):
    def test_a_slow_page_shows_the_line_until_it_arrives_and_escape_stops_the_next(self):
        with Session(pages=SLOW_PAGES, slow={"/late": 3000, "/later": 3000}, a11y=True) as s:
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            centre = (g.x + g.width // 2, g.y + g.height // 2)

            def line_showing():
                shot = s.screenshot()
                return any(shot.pixel(g.x + x, g.y + 1) == ACCENT for x in range(0, 400, 4))

            s.mark()
            s.click(*centre)
            wait_until(line_showing, 10, "the progress line at the top of the view", interval=0.1)
            bar = find(s, app, "progress bar", name="Loading page", timeout=5)
            self.assertLessEqual(bar["box"][3], 6, "a thin line")
            self.assertIn("busy", bar["states"], "a screen reader asking now hears that the page is loading")
            s.wait_report(event("load", page="/late"))
            wait_until(lambda: not line_showing(), 10, "the line to go with the page arrived")

            s.mark()
            clicked = time.monotonic()
            s.click(*centre)
            wait_until(line_showing, 10, "the progress line for the next page", interval=0.1)
            s.key("Escape")
            wait_until(lambda: not line_showing(), 10, "the line to go when the load is stopped")
            # Past the time the site answers: the stopped page never comes.
            time.sleep(max(0.0, clicked + 4.5 - time.monotonic()))
            self.assertFalse(any((line.get("report") or {}).get("page") == "/later" for line in s.reports()),
                             "the stopped page loaded")
            self.assertTrue(app.running())


class ErrorPageWaysTest(unittest.TestCase):
    def test_an_error_status_with_an_empty_body_shows_the_error_page(self):
        page = REFUSED_PAGE.replace("https://127.0.0.1:PORT/nothing-here", "/status?code=404")
        with Session(pages={"dashboard.html": page}) as s:
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            s.click(g.x + g.width // 2, g.y + g.height // 2)
            back, home = ways_back(s, g)
            text = s.page_text()
            self.assertIn("The site sent an error instead of this page", text)
            self.assertIn("HTTP 404 Not Found", text)
            for label in ("Try Again", "Go Back", "Go to the Workspace"):
                self.assertIn(label, text)
            s.mark()
            s.click(*back)
            s.wait_report(event("pageshow", page="/dashboard"))
            self.assertTrue(app.running())

    def test_go_back_and_go_to_the_workspace_with_real_clicks(self):
        page = REFUSED_PAGE.replace("PORT", str(closed_port()))
        with Session(pages={"dashboard.html": page}) as s:
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            s.click(g.x + g.width // 2, g.y + g.height // 2)
            back, home = ways_back(s, g)
            text = s.page_text()
            self.assertIn("This page could not be loaded", text)
            for label in ("Try Again", "Go Back", "Go to the Workspace"):
                self.assertIn(label, text)

            s.mark()
            s.click(*back)
            s.wait_report(event("pageshow", page="/dashboard"))

            s.click(g.x + g.width // 2, g.y + g.height // 2)
            back, home = ways_back(s, g)
            s.mark()
            s.click(*home)
            s.wait_report(event("load", page="/dashboard"))
            self.assertTrue(app.running())

    def test_untrusted_site_offers_a_retry_but_no_way_past(self):
        # A certificate of an authority the computer lacks: whoever looks
        # after it can install the authority, so Try Again is the way on;
        # the workspace's address is the one that failed, so no second
        # button asks for it.
        with Session(site=False) as s:
            cert, key = s.make_certificate("wrong-cert")
            s.start_site(cert=cert, key=key)
            app = s.launch()
            window = app.wait_window()
            g = s.settled_geometry(window)
            wait_until(lambda: button_runs(s.screenshot(), g, "7AA2FF"), 40, "Try Again", interval=0.3)
            text = s.page_text()
            self.assertIn("This site's identity could not be verified", text)
            self.assertIn("ask whoever looks after this computer to install it", text)
            self.assertIn("Try Again", text)
            self.assertNotIn("Go to the Workspace", text)
            self.assertNotIn("Go Back", text, "nothing to go back to at the start")
            self.assertEqual(s.reports(), [], "nothing may be loaded from an untrusted site")


def orange(colour):
    """The orange the find bar marks the current match with, under the engine's dimming of the page."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return r > 150 and 60 < g < 120 and b < 40


class FindBarTest(unittest.TestCase):
    def test_count_stays_right_over_next_and_previous(self):
        with Session(pages={"dashboard.html": FIND_PAGE}, a11y=True) as s:
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            s.click(g.x + g.width // 2, g.y + g.height - 20)
            s.key("ctrl+f")
            find(s, app, "text", name="Find in page")
            s.type_text("apple", delay=50)
            first = find(s, app, "label", text="1 of 6")
            box = first["box"]

            # Every match stays highlighted in the engine's yellow, and the
            # current one is marked apart, in orange, after a step too.
            def marks():
                shot = s.screenshot()
                kinds = []
                for y in range(g.y, g.y + 240):
                    row = [shot.pixel(x, y) for x in range(g.x, g.x + 120, 2)]
                    kind = ("current" if any(orange(c) for c in row) else
                            "other" if "FFFF00" in row else None)
                    if kind and (not kinds or kinds[-1][1] != y - 1 or kinds[-1][0] != kind):
                        kinds.append([kind, y])
                    elif kind:
                        kinds[-1][1] = y
                return [kind for kind, _ in kinds]

            for step, expected in ((None, ["current"] + ["other"] * 5), ("Return", ["other", "current"] + ["other"] * 4)):
                if step:
                    s.key(step)
                    find(s, app, "label", text="2 of 6")
                wait_until(lambda: marks() == expected, 10, f"the marks {expected} after {step or 'the search'}",
                           interval=0.3)
            s.key("shift+Return")
            find(s, app, "label", text="1 of 6")
            steps = [("key", "Return", "2 of 6"), ("click", "Next match", "3 of 6"),
                     ("key", "shift+Return", "2 of 6"), ("click", "Previous match", "1 of 6"),
                     ("click", "Previous match", "6 of 6"), ("key", "Return", "1 of 6")]
            for kind, what, expected in steps:
                if kind == "key":
                    s.key(what)
                else:
                    click_node(s, find(s, app, "push button", name=what))
                label = find(s, app, "label", text=expected)
                self.assertEqual(label["box"][0], box[0], "the count does not move")
            # The field keeps its place when the count's text changes.
            s.key("ctrl+f")
            s.type_text("zzz")
            none = find(s, app, "label", text="No matches found")
            self.assertEqual(none["box"][0], box[0])


class AccessibilityTest(unittest.TestCase):
    def test_every_control_is_named_and_reached_with_tab(self):
        page = TALL_PAGE.replace("DOWNLOAD", RUNNING)
        with Session(pages={"dashboard.html": page}, a11y=True) as s:
            folder = steer_downloads(s)
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            s.click(g.x + 100, g.y + 100)
            wait_until(lambda: hidden_files(folder), 20, "a running download")
            s.key("ctrl+f")
            find(s, app, "text", name="Find in page")

            nodes = [n for n in atspi(s, app) if showing(n)]
            controls = [n for n in nodes if n["role"] in ("push button", "toggle button", "text", "progress bar")]
            roles = {n["name"]: n["role"] for n in controls}
            for name, role in {"Find in page": "text", "Previous match": "push button",
                               "Next match": "push button", "Close the find bar": "push button",
                               "Cancel the download of report.pdf": "push button",
                               "Progress of report.pdf": "progress bar",
                               "Close the downloads area": "push button"}.items():
                self.assertEqual(roles.get(name), role, f"{name!r} in {sorted(roles)}")
            unnamed = [n for n in controls if not n["name"].strip()]
            self.assertEqual(unnamed, [], "every control has a name")
            self.assertTrue(any(n["role"] == "list item" and n["name"] == "report.pdf" for n in nodes))

            # Tab from the find field walks through every focusable control.
            wanted = {n["name"] for n in controls if n["role"] != "progress bar" and "sensitive" in n["states"]}
            reached = set()
            for _ in range(40):
                focused = atspi(s, app, focus=True)
                reached.update(n["name"] for n in focused)
                if wanted <= reached:
                    break
                s.key("Tab")
                time.sleep(0.15)
            self.assertEqual(wanted - reached, set(), "controls Tab never reached")


# A link no program on the test desktop opens (a notice line), and the key
# "d" that starts a download that keeps running (the downloads area).
FOCUS_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>focus</title>
    <style>html, body { margin: 0; background: #0e0f16; color: #e4e6f0; }
      #tel { display: block; height: 300px; }</style>
    <script src="/report.js"></script></head>
    <body><a id="tel" href="tel:+4930123">call</a>
    <a id="get" href="/download?name=report.pdf&bytes=RUNNING">download</a>
    <script>
      addEventListener('keydown', function (e) {
        if (e.key === 'd') document.getElementById('get').click();
      });
    </script></body></html>
    """.replace("RUNNING", RUNNING)


class FocusTest(unittest.TestCase):
    def test_closing_a_shell_control_leaves_the_windows_keys_working(self):
        # Each case shows a control, then closes it the way a user would;
        # the focus must not vanish with it: F5 works at once, no click needed.
        def notice(s, app, window):
            g = s.settled_geometry(window)
            s.click(g.x + 100, g.y + 100)
            return find(s, app, "push button", name="Close the notice")

        def downloads(s, app, window):
            s.key("d")
            return find(s, app, "push button", name="Close the downloads area")

        def find_bar(s, app, window):
            s.key("ctrl+f")
            find(s, app, "text", name="Find in page")
            return find(s, app, "push button", name="Close the find bar")

        def by_escape(show):
            # Escape from the control that has the focus inside it.
            def close(s, app, window, control):
                if show is downloads:
                    # From the page on into the area below it.
                    for _ in range(6):
                        s.key("Tab")
                        time.sleep(0.2)
                        if (atspi(s, app, focus=True) or [{}])[0].get("name") == control["name"]:
                            break
                    else:
                        self.fail("Tab never reached the downloads area")
                s.key("Escape")
            return close

        def by_click(s, app, window, control):
            click_node(s, control)

        for name, show, close_it in (("the notice line's close button", notice, by_click),
                                     ("the downloads area's close button", downloads, by_click),
                                     ("Escape in the downloads area", downloads, by_escape(downloads)),
                                     ("the find bar's close button", find_bar, by_click),
                                     ("Escape in the find bar", find_bar, by_escape(find_bar))):
            with self.subTest(name), Session(pages={"dashboard.html": FOCUS_PAGE}, a11y=True) as s:
                steer_downloads(s)
                app, window, _ = s.start()
                close = show(s, app, window)
                close_it(s, app, window, close)
                wait_until(lambda: not any(n["name"] == close["name"] and showing(n) for n in atspi(s, app)),
                           10, f"{close['name']!r} gone")
                s.mark()
                s.key("F5")
                s.wait_report(event("load", page="/dashboard"))


    def test_tab_goes_through_every_control_in_screen_order_both_ways(self):
        # A notice line above the page, the find bar over its top, the page,
        # and the downloads area below with a finished and a running
        # download: Tab walks them top to bottom and round again, Shift+Tab
        # the same way back, and none is skipped in either direction.
        page = FOCUS_PAGE.replace(
            "<script>", '<a id="small" href="/download?name=notes.txt&bytes=64">notes</a><script>', 1).replace(
            "if (e.key === 'd')", "if (e.key === 'n') document.getElementById('small').click(); if (e.key === 'd')")
        cycle = ["Find in page", "Previous match", "Next match", "Close the find bar", "the page",
                 "Clear finished downloads", "Close the downloads area", "Open notes.txt",
                 "Show notes.txt in its folder", "Remove notes.txt from the list",
                 "Cancel the download of report.pdf", "Close the notice"]
        with Session(pages={"dashboard.html": page}, a11y=True) as s:
            steer_downloads(s)
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            s.click(g.x + 100, g.y + 100)
            find(s, app, "push button", name="Close the notice")
            s.key("n")
            find(s, app, "push button", name="Clear finished downloads")
            s.key("d")
            find(s, app, "push button", name="Cancel the download of report.pdf")
            s.key("ctrl+f")
            find(s, app, "text", name="Find in page")

            def focused():
                nodes = atspi(s, app, focus=True)
                # Inside the page the engine's own tree has the focus (a
                # link, or the document itself): one stop, "the page".
                if not nodes or nodes[0]["role"] == "scroll pane":
                    return "the page"
                return nodes[0]["name"]

            for key, expected in (("Tab", cycle + cycle[:1]), ("shift+Tab", cycle[:1] + cycle[::-1])):
                with self.subTest(key):
                    reached = [focused()]
                    while len(reached) < 3 * len(cycle) and not (len(reached) > 1 and reached[-1] == cycle[0]):
                        s.key(key)
                        time.sleep(0.2)
                        name = focused()
                        if name != reached[-1] or name != "the page":
                            reached.append(name)
                    self.assertEqual(reached, expected)


# Words in the page's default text size (none of its own), and their width.
TEXT_SIZE_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>text</title>
    <style>html, body { margin: 0; background: #0e0f16; color: #e4e6f0; }</style>
    <script src="/report.js"></script></head>
    <body><span id="words">an apple a day</span><script>
      zmLoadReported.then(function () {
        zmReport('words', {width: document.getElementById('words').getBoundingClientRect().width});
      });
    </script></body></html>
    """


class DesktopTextSizeTest(unittest.TestCase):
    def sizes(self, dpi_scale, display="x11"):
        """The width of the page's words, and under X11 of the find bar's count, at a desktop text scale."""
        with Session(pages={"dashboard.html": TEXT_SIZE_PAGE}, a11y=display == "x11", display=display) as s:
            # The font resolution a desktop's settings daemon hands out at
            # 96 dpi (under Wayland the toolkit takes it from the desktop's
            # text scaling factor instead); GDK_DPI_SCALE scales it as a
            # "large text" setting does.
            settings = s.config_home / "gtk-3.0"
            settings.mkdir(parents=True, exist_ok=True)
            (settings / "settings.ini").write_text("[Settings]\ngtk-xft-dpi=98304\n")
            app, window, _ = s.start(env={"GDK_DPI_SCALE": dpi_scale})
            words = s.wait_report(event("words"), after=0)["report"]["width"]
            if s.wayland:
                # The headless compositor has no keyboard to open the find bar with.
                return words, None
            g = s.settled_geometry(window)
            s.click(g.x + g.width // 2, g.y + g.height // 2)
            s.key("ctrl+f")
            find(s, app, "text", name="Find in page")
            s.type_text("apple", delay=50)
            count = find(s, app, "label", text="1 of 1")["box"][2]
            return words, count

    def test_larger_desktop_text_scales_the_page_and_the_shells_controls(self):
        words, count = self.sizes("1")
        larger_words, larger_count = self.sizes("1.5")
        self.assertAlmostEqual(larger_words / words, 1.5, delta=0.1, msg=f"page text {words} -> {larger_words}")
        self.assertGreater(larger_count / count, 1.3, f"the find bar's count {count} -> {larger_count}")

    def test_larger_desktop_text_scales_the_page_on_wayland(self):
        words, _ = self.sizes("1", "wayland")
        larger_words, _ = self.sizes("1.5", "wayland")
        self.assertAlmostEqual(larger_words / words, 1.5, delta=0.1, msg=f"page text {words} -> {larger_words}")


class GermanTest(unittest.TestCase):
    def setUp(self):
        require_locale(GERMAN["LC_ALL"])

    def test_german_desktop_gets_german_texts(self):
        with Session(site=False) as s:
            app = s.launch(env=GERMAN)
            window = app.wait_window()
            g = s.settled_geometry(window)
            wait_until(lambda: button_runs(s.screenshot(), g, "7AA2FF"), 40, "the retry button", interval=0.3)
            text = s.page_text()
            self.assertIn("Diese Seite konnte nicht geladen werden", text)
            self.assertIn("Erneut versuchen", text)
            # The workspace itself failed: Try Again is its way back, and no
            # second button asks for the same address.
            self.assertNotIn("Zum Arbeitsbereich", text)

    def test_german_desktop_gets_a_german_downloads_area(self):
        with Session(pages={"dashboard.html": TALL_PAGE.replace("DOWNLOAD", "2000")}, a11y=True) as s:
            folder = steer_downloads(s)
            app, window, _ = s.start(env=GERMAN)
            g = s.settled_geometry(window)
            s.click(g.x + 100, g.y + 100)
            wait_until(lambda: visible_files(folder) == ["report.pdf"], 20, "report.pdf in the folder")
            for name in ("report.pdf öffnen", "Abgeschlossene Downloads entfernen", "Download-Bereich schließen"):
                find(s, app, "push button", name=name)


if __name__ == "__main__":
    unittest.main()
