"""The shell as a desktop app: downloads into the user's download folder with
a bar in the window, permission requests, desktop notifications and a page's
fullscreen, seen from outside the program: the files in the folder, screen
pixels, the calls that reach a recording notification server and file manager
on the session bus, the pages' reports and the geometry store.

Run under dbus-run-session (the CTest entries are): the recording server owns
the desktop's names on that private bus.
"""

import json
import os
import re
import subprocess
import time
import unittest
from pathlib import Path
from urllib.parse import quote

from harness import SITE_BINARY, CERT, KEY, HarnessError, Session, event, wait_until

HERE = Path(__file__).resolve().parent
# The downloads area in the theme's background colour: Adwaita's dark variant,
# which the window asks for.
BAR_COLOUR = "353535"
PAGE_COLOUR = "0E0F16"
# The downloads area's fixed layout (shell/downloads/download_bar.cpp): rows
# of 44 px, the newest at the bottom edge, 12 px margins, buttons of fixed
# widths right-aligned.
ROW_HEIGHT = 44
MARGIN = 12
CLOSE_WIDTH, REVEAL_WIDTH, OPEN_WIDTH, SPACING = 36, 140, 100, 8

# A link over the whole page: any click on the page starts the download.
DOWNLOAD_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>downloads</title>
    <style>html, body {{ margin: 0; background: #0e0f16; }}
      a {{ position: fixed; inset: 0; display: block; }}</style>
    <script src="/report.js"></script></head>
    <body><a id="get" href="/download?name={name}&bytes={size}"></a>
    <script>
      addEventListener('click', function () {{ zmReport('clicked'); }});
      addEventListener('keydown', function (e) {{ zmReport('key', {{key: e.key}}); }});
    </script></body></html>
    """


def download_page(name, size):
    return DOWNLOAD_PAGE.format(name=quote(name, safe=""), size=size)


def alphabet(size):
    return bytes(ord("a") + i % 26 for i in range(size))


class DesktopBus:
    """The recording notification server and file manager (recording_desktop_bus.py),
    commanded through its standard input like a user on the desktop; with
    never_answer, a notification server that takes calls and never answers."""

    def __init__(self, session, never_answer=False):
        self.log = session.logs / "desktop-bus.jsonl"
        self.log.touch()
        env = session._base_env()
        if not env.get("DBUS_SESSION_BUS_ADDRESS"):
            raise unittest.SkipTest("needs a session bus: run under dbus-run-session")
        stderr_path = session.logs / "desktop-bus.log"
        with open(stderr_path, "wb") as stderr:
            self.proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "recording_desktop_bus.py"), str(self.log)]
                                         + (["--never-answer"] if never_answer else []),
                                         env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=stderr,
                                         start_new_session=True)
        session._services.append(("desktop-bus", self.proc, stderr_path))
        line = self.proc.stdout.readline().decode().strip()
        if line != "ready":
            raise HarnessError(f"the recording desktop bus did not start: {line!r}")

    def calls(self, name=None):
        lines = [json.loads(line) for line in self.log.read_text().split("\n") if line]
        return [c for c in lines if name is None or c["call"] == name]

    def wait_call(self, name, timeout=20, **fields):
        def probe():
            for call in self.calls(name):
                if all(call.get(k) == v for k, v in fields.items()):
                    return call
            return None

        return wait_until(probe, timeout, f"a {name} call with {fields} on the session bus")

    def close(self):
        for pipe in (self.proc.stdin, self.proc.stdout):
            pipe.close()

    def click(self, nid):
        """The user clicks notification `nid` on the desktop."""
        self.proc.stdin.write(f"click {nid}\n".encode())
        self.proc.stdin.flush()


def start_second_site(session):
    """A second https site on another port of 127.0.0.1: another origin that the
    test build trusts (the certificate allowance is per host). It shares the
    session's pages and report log."""
    out = session.logs / "site2.stdout"
    with open(out, "wb") as stdout:
        proc = session._spawn_service("site2", [str(SITE_BINARY), "--port", "0", "--cert", str(CERT), "--key", str(KEY),
                                                "--pages", str(session.pages_dir), "--log", str(session.report_log)],
                                      session._base_env(), stdout=stdout)

    def ready():
        if proc.poll() is not None:
            raise HarnessError("the second site exited")
        match = re.search(r"listening on https://127\.0\.0\.1:(\d+)", out.read_text())
        return int(match.group(1)) if match else None

    port = wait_until(ready, 10, "the second site to listen")
    return f"https://127.0.0.1:{port}"


def steer_downloads(session, folder_name="Dl"):
    """Points the session's XDG download folder at HOME/<folder_name>."""
    (session.config_home / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="$HOME/{folder_name}"\n')
    return session.home / folder_name


def visible_files(folder):
    return sorted(p.name for p in folder.iterdir() if not p.name.startswith(".")) if folder.is_dir() else []


def hidden_files(folder):
    return sorted(p.name for p in folder.iterdir() if p.name.startswith(".")) if folder.is_dir() else []


class DownloadTest(unittest.TestCase):
    def click_page(self, s, window):
        g = s.settled_geometry(window)
        s.click(int(g.x + g.width / 2), int(g.y + g.height / 3))

    def bar_row_centre_y(self, g):
        return g.y + g.height - ROW_HEIGHT // 2

    def test_hostile_name_lands_once_under_a_safe_unique_name(self):
        hostile = "../../.evil\x01name\u202etxt.sh"
        with Session(pages={"dashboard.html": download_page(hostile, 5000)}) as s:
            folder = steer_downloads(s)
            self.assertFalse(folder.exists())
            bus = DesktopBus(s)
            self.addCleanup(bus.close)
            app, window, _ = s.start()

            self.click_page(s, window)
            first = wait_until(lambda: visible_files(folder), 20, "the download in the folder")
            self.assertEqual(len(first), 1, first)
            name = first[0]
            # The engine hands over the last segment; the shell takes the
            # leading dot, the control and the direction override out of it.
            self.assertEqual(name, "evil_name_txt.sh")
            wait_until(lambda: (folder / name).read_bytes() == alphabet(5000), 10, "the whole file")
            # Nothing half-written is left beside it, nothing landed outside.
            wait_until(lambda: not hidden_files(folder), 10, "the partial file to go")
            outside = [p for p in s.root.rglob("*evil*") if folder not in p.parents]
            self.assertEqual(outside, [])

            # The bar shows it along the bottom of the window.
            g = s.settled_geometry(window)
            wait_until(lambda: s.pixel(g.x + 4, self.bar_row_centre_y(g)) == BAR_COLOUR, 10,
                       "the download bar to show")
            self.assertEqual(s.pixel(g.x + 4, g.y + 40), PAGE_COLOUR)

            # "Show in folder" asks the file manager to show exactly that file.
            reveal_x = g.x + g.width - MARGIN - CLOSE_WIDTH - SPACING - REVEAL_WIDTH // 2
            s.click(reveal_x, self.bar_row_centre_y(g))
            call = bus.wait_call("ShowItems")
            self.assertEqual(call["uris"], [(folder / name).as_uri()])

            # The same download again gets the next free name, and the first
            # file is untouched.
            self.click_page(s, window)
            second = wait_until(lambda: visible_files(folder) if len(visible_files(folder)) == 2 else None, 20,
                                "the second download")
            self.assertEqual(second, ["evil_name_txt (1).sh", "evil_name_txt.sh"])
            for file in second:
                wait_until(lambda: (folder / file).read_bytes() == alphabet(5000), 10, f"all of {file}")
            self.assertTrue(app.running())

    def test_existing_file_is_never_overwritten(self):
        with Session(pages={"dashboard.html": download_page("report.pdf", 300)}) as s:
            folder = steer_downloads(s)
            folder.mkdir()
            (folder / "report.pdf").write_bytes(b"mine")
            (folder / "report (1).pdf").write_bytes(b"mine too")
            app, window, _ = s.start()
            self.click_page(s, window)
            wait_until(lambda: "report (2).pdf" in visible_files(folder), 20, "report (2).pdf")
            wait_until(lambda: (folder / "report (2).pdf").read_bytes() == alphabet(300), 10, "its content")
            self.assertEqual((folder / "report.pdf").read_bytes(), b"mine")
            self.assertEqual((folder / "report (1).pdf").read_bytes(), b"mine too")
            self.assertEqual(visible_files(folder), ["report (1).pdf", "report (2).pdf", "report.pdf"])

    def test_a_burst_of_downloads_stays_bounded(self):
        count, size = 60, 400_000
        page = BURST_PAGE.replace("COUNT", str(count)).replace("SIZE", str(size))
        with Session(pages={"dashboard.html": page}) as s:
            folder = steer_downloads(s)
            app, window, _ = s.start()
            self.click_page(s, window)
            s.wait_report(event("burst"))

            def settled():
                names = visible_files(folder)
                return names if names and not hidden_files(folder) else None

            landed = wait_until(settled, 60, "the downloads to end")
            time.sleep(1.0)
            landed = visible_files(folder)
            self.assertTrue(set(landed) <= {f"part-{i}.bin" for i in range(count)}, landed)
            for name in landed:
                self.assertEqual((folder / name).read_bytes(), alphabet(size), name)
            self.assertEqual(hidden_files(folder), [])
            # One click made all the frames: one download for the click (the
            # engine counts each frame's navigation as following it), the one
            # free download of the page load, and the rest wait for the
            # user's answer. The area stays a few rows tall: above it the page
            # shows.
            self.assertEqual(len(landed), 2, landed)
            g = s.settled_geometry(window)
            self.assertEqual(s.pixel(g.x + 4, self.bar_row_centre_y(g)), BAR_COLOUR)
            self.assertEqual(s.pixel(g.x + 4, g.y + g.height - 8 * ROW_HEIGHT - 60), PAGE_COLOUR)
            # And the window still answers at once.
            s.mark()
            s.key("y")
            s.wait_report(event("key", key="y"))
            self.assertTrue(app.running())

    def test_cancelled_or_abandoned_download_leaves_nothing(self):
        # 200 chunks a tenth of a second apart: in progress for 20 s.
        page = DOWNLOAD_PAGE.format(name="slow.bin", size="100000&chunks=200&ms=100")
        with Session(pages={"dashboard.html": page}) as s:
            folder = steer_downloads(s)
            app, window, _ = s.start()
            self.click_page(s, window)
            wait_until(lambda: hidden_files(folder), 20, "the partial file")
            self.assertEqual(visible_files(folder), [])
            # The user stops it with the row's close button.
            g = s.settled_geometry(window)
            s.click(g.x + g.width - MARGIN - CLOSE_WIDTH // 2, self.bar_row_centre_y(g))
            wait_until(lambda: not hidden_files(folder), 10, "the partial file to go")
            time.sleep(0.5)
            self.assertEqual(os.listdir(folder), [])
            # A window closed while a download runs asks first; that is
            # test_shell_controls' close test.

    def test_unusable_folder_says_so_and_nothing_else_breaks(self):
        # A file where the folder should be: no download can go there (root
        # ignores permission bits, a file in the way stops everyone).
        with Session(pages={"dashboard.html": download_page("data.csv", 100)}) as s:
            folder = steer_downloads(s)
            folder.write_text("not a folder")
            app, window, _ = s.start()
            self.click_page(s, window)
            g = s.settled_geometry(window)
            wait_until(lambda: s.pixel(g.x + 4, g.y + g.height - 4) == BAR_COLOUR, 20, "the bar with the message")
            self.assertEqual(folder.read_text(), "not a folder")
            self.assertEqual([p.name for p in s.home.iterdir() if "data" in p.name], [])
            # The page still works: a key press reaches it and reports back.
            s.mark()
            s.key("x")
            s.wait_report(event("key", key="x"))
            self.assertTrue(app.running())


# A click starts a burst of downloads, one per hidden frame.
BURST_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>burst</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }
      iframe { display: none; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      addEventListener('click', function () {
        for (let i = 0; i < COUNT; ++i) {
          const frame = document.createElement('iframe');
          frame.src = '/download?name=part-' + i + '.bin&bytes=SIZE';
          document.body.appendChild(frame);
        }
        zmReport('burst');
      });
      addEventListener('keydown', function (e) { zmReport('key', {key: e.key}); });
    </script></body></html>
    """


NOTIFY_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>notify</title>
    <style>html, body { margin: 0; background: #0e0f16; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      let shown = null;
      zmLoadReported.then(function () { zmReport('permission', {state: Notification.permission}); });
      addEventListener('click', async function () {
        const answer = await Notification.requestPermission();
        zmReport('asked', {answer: answer});
        if (answer !== 'granted') return;
        shown = new Notification('Job finished', {body: 'thermal-drift-07 <b>done</b> & saved'});
        shown.onshow = function () { zmReport('shown'); };
        shown.onclick = function () { zmReport('notification-clicked'); };
        shown.onclose = function () { zmReport('notification-closed'); };
      });
    </script></body></html>
    """

# Served by the second site: another origin asking for everything it can,
# first with the user's click (so the engine hands the request to the shell),
# then in a loop.
OTHER_ORIGIN_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>other</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      zmLoadReported.then(function () { zmReport('other-permission', {state: Notification.permission}); });
      addEventListener('click', async function () {
        const first = await Notification.requestPermission();
        zmReport('other-asked', {answer: first, state: Notification.permission});
        const answers = {};
        for (let i = 0; i < 300; ++i) {
          const answer = await Notification.requestPermission();
          answers[answer] = (answers[answer] || 0) + 1;
        }
        zmReport('other-loop', {answers: answers});
        try { new Notification('from elsewhere'); } catch (e) {}
        navigator.geolocation.getCurrentPosition(
            function () { zmReport('geolocation', {ok: true}); },
            function (e) { zmReport('geolocation', {ok: false, code: e.code}); });
      });
    </script></body></html>
    """

LOOP_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>loop</title>
    <script src="/report.js"></script></head>
    <body><script>
      zmLoadReported.then(async function () {
        for (let i = 0; i < 40; ++i) new Notification('n' + i);
        zmReport('sent');
      });
    </script></body></html>
    """


class NotificationTest(unittest.TestCase):
    def test_workspace_notification_reaches_the_desktop_and_a_click_raises_the_window(self):
        with Session(pages={"dashboard.html": NOTIFY_PAGE}) as s:
            bus = DesktopBus(s)
            self.addCleanup(bus.close)
            app, window, _ = s.start()
            # Granted up front: the page sees it before it asks.
            s.wait_report(event("permission", state="granted"), after=0)
            g = s.settled_geometry(window)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.wait_report(event("asked", answer="granted"))
            call = bus.wait_call("Notify")
            self.assertEqual(call["app_name"], "Zelvo Meridan")
            self.assertEqual(call["app_icon"], "zelvo-meridan")
            self.assertEqual(call["desktop_entry"], "zelvo-meridan")
            self.assertEqual(call["summary"], "Job finished")
            # This server reads no markup, so the page's text arrives as it was.
            self.assertEqual(call["body"], "thermal-drift-07 <b>done</b> & saved")
            self.assertEqual(call["image"], [32, 32, 128])
            self.assertIn("default", call["actions"])

            # Another window on top; clicking the notification brings ours back.
            s._x("xdotool", "windowminimize", str(window))
            wait_until(lambda: not s.geometry(window).viewable, 10, "the window to be minimized")
            bus.click(call["id"])
            s.wait_report(event("notification-clicked"))
            wait_until(lambda: s.geometry(window).viewable and s.active_window() == window, 10,
                       "the window to come to the front")

    def test_other_origins_are_denied_everything(self):
        with Session(pages={"other.html": OTHER_ORIGIN_PAGE}) as s:
            bus = DesktopBus(s)
            self.addCleanup(bus.close)
            other = start_second_site(s)
            # A plain link over the whole dashboard takes the window to the
            # other origin.
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>host</title>
                <style>a {{ position: fixed; inset: 0; display: block; }}</style>
                <script src="/report.js"></script></head>
                <body><a href="{other}/other"></a></body></html>
                """)
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            centre = (int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.click(*centre)
            s.wait_report(event("other-permission", state="default"), after=0)
            s.click(*centre)
            asked = s.wait_report(event("other-asked"), after=0)
            self.assertEqual((asked["report"]["answer"], asked["report"]["state"]), ("denied", "denied"))
            looped = s.wait_report(event("other-loop"), after=0, timeout=60)
            self.assertEqual(looped["report"]["answers"], {"denied": 300})
            s.wait_report(event("geolocation", ok=False, code=1), after=0)
            self.assertEqual(bus.calls("Notify"), [])
            self.assertTrue(app.running())

    def test_a_page_that_notifies_in_a_loop_is_bounded(self):
        with Session(pages={"dashboard.html": LOOP_PAGE}) as s:
            bus = DesktopBus(s)
            self.addCleanup(bus.close)
            app, window, _ = s.start()
            s.wait_report(event("sent"), after=0)
            wait_until(lambda: len(bus.calls("Notify")) >= 10, 20, "the first ten notifications")
            time.sleep(1.0)
            self.assertEqual(len(bus.calls("Notify")), 10)
            self.assertTrue(app.running())


FULLSCREEN_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>video</title>
    <style>html, body { margin: 0; background: #0e0f16; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      addEventListener('resize', function () {
        zmReport('size', {w: innerWidth, h: innerHeight, full: !!document.fullscreenElement});
      });
      addEventListener('click', function () {
        document.documentElement.requestFullscreen().then(
            function () { zmReport('fullscreen', {on: true}); },
            function (e) { zmReport('fullscreen-refused', {error: String(e)}); });
      });
    </script></body></html>
    """


class PageFullscreenTest(unittest.TestCase):
    def test_page_fullscreen_fills_the_screen_but_is_not_stored(self):
        with Session(pages={"dashboard.html": FULLSCREEN_PAGE}) as s:
            app, window, _ = s.start()
            before = s.settled_geometry(window)
            s.click(int(before.x + before.width / 2), int(before.y + before.height / 2))
            s.wait_report(event("fullscreen", on=True))
            wait_until(lambda: "FULLSCREEN" in s.wm_state(window), 10, "the window to fill the screen")
            full = s.settled_geometry(window)
            self.assertEqual(full.size, s.screen)
            # The page has been laid out at the screen's size: the engine's
            # fullscreen transition is over.
            width, height = s.screen
            s.wait_report(event("size", w=width, h=height, full=True))

            # The user closes the window while the page holds the screen.
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            stored = json.loads(s.geometry_file.read_text())["main"]
            self.assertFalse(stored["fullscreen"])
            self.assertEqual((stored["width"], stored["height"]), before.size)

            # And the next start is an ordinary window of the old size.
            app, window, _ = s.start()
            again = s.settled_geometry(window)
            self.assertNotIn("FULLSCREEN", s.wm_state(window))
            self.assertEqual(again.size, before.size)


if __name__ == "__main__":
    unittest.main()
