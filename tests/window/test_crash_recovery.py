"""When the web content process ends abnormally, the window says so and loads
the page again by itself, once; a second end soon after leaves the notice
with a Reload button instead of looping. A page that stops responding gets a
line that says so, whose Wait asks again later and whose Reload ends the
stuck process, and the shell's own keys still reach the window."""

import os
import signal
import time
import unittest

from harness import Session, event, wait_until
from test_shell_controls import click_node, find


def kill_web_process(s, app):
    """Kills the web content process of `app` and returns its pid."""
    pids = wait_until(lambda: s.web_processes(app), 10, "a web content process of the shell")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


# The native line that says a page was reloaded: the colours the theme the
# window asks for (Adwaita's dark variant) gives a warning and its text.
NOTICE_LINE = "44403B"
NOTICE_TEXT = "EEEEEC"


def notice_line_shown(s, top):
    """A notice line at the top of the window whose client area is `top`, its text drawn."""
    shot = s.screenshot()
    return shot.pixel(top.x + 4, top.y + 2) == NOTICE_LINE and any(
        shot.pixel(x, top.y + y) == NOTICE_TEXT
        for y in range(0, 40) for x in range(top.x, top.x + top.width, 3))


class CrashRecoveryTest(unittest.TestCase):
    def test_killed_web_process_reloads_once_then_leaves_a_notice(self):
        with Session() as s:
            app, window, _ = s.start()

            s.mark()
            first = kill_web_process(s, app)
            s.wait_report(event("load", page="/dashboard"))
            self.assertTrue(app.running())
            self.assertFalse(set(first) & set(s.web_processes(app)), "a new process shows the page")
            # The reloaded page sits below the shell's notice line, which says what happened.
            top = s.settled_geometry(window)

            wait_until(lambda: notice_line_shown(s, top), 20, "the notice line above the reloaded page", interval=0.3)

            # The second end comes well within the quiet period: the notice stays.
            s.mark()
            kill_web_process(s, app)
            geometry = s.settled_geometry(window)

            def notice_drawn():
                shot = s.screenshot()
                return any(shot.pixel(x, geometry.y + y) == "E4E6F0"
                           for y in range(80, 200, 1) for x in range(geometry.x, geometry.x + geometry.width, 2))

            wait_until(notice_drawn, 20, "the notice's text on screen", interval=0.3)
            text = s.page_text()
            self.assertIn("This page stopped again", text)
            self.assertIn(f"https://127.0.0.1:{s.site_port}/dashboard", text)
            self.assertIn("Reload", text)
            time.sleep(2.0)
            self.assertEqual([r for r in s.page_reports(s._report_cursor) if r.get("event") == "load"], [],
                             "no reload by itself after a second end")

            # The user's Reload (focused on the notice) brings the dashboard back.
            s.key("Return")
            s.wait_report(event("load", page="/dashboard"))
            self.assertTrue(app.running())


# Spins its web process for good after a click.
HANGING_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>spinner</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body><script>
      addEventListener('click', function () {
        zmReport('spinning').then(function () { for (;;) {} });
      });
    </script></body></html>
    """


def stick_the_page(s):
    """Starts the shell on the hanging page and gets it stuck.

    Returns (app, window, its client area, the stuck web processes)."""
    app, window, _ = s.start()
    top = s.settled_geometry(window)
    s.click(*(int(v) for v in top.centre))
    s.wait_report(event("spinning"))
    spinning = s.web_processes(app)
    # Input the page never answers is how the engine finds it stuck.
    s.key("a")
    return app, window, top, spinning


class UnresponsivePageTest(unittest.TestCase):
    def test_a_spinning_page_gets_the_line_and_the_shells_keys_still_reload_it(self):
        with Session(pages={"dashboard.html": HANGING_PAGE}) as s:
            app, window, top, spinning = stick_the_page(s)
            wait_until(lambda: notice_line_shown(s, top), 30, "the line that the page is not responding", interval=0.5)
            # F5 goes to the stuck page first, and would never come back.
            s.mark()
            s.key("F5")
            s.wait_report(event("load", page="/dashboard"), timeout=30)
            self.assertFalse(set(spinning) & set(s.web_processes(app)), "the stuck process was ended")
            wait_until(lambda: not notice_line_shown(s, top), 10, "the line to go once the page answers again", interval=0.5)
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_the_lines_buttons_wait_and_then_reload(self):
        with Session(pages={"dashboard.html": HANGING_PAGE}, a11y=True) as s:
            app, window, top, spinning = stick_the_page(s)
            # Wait: the line goes, and comes back while the page is still stuck.
            click_node(s, find(s, app, "push button", name="Wait for the page", timeout=30))
            wait_until(lambda: not notice_line_shown(s, top), 10, "the line to go on Wait", interval=0.3)
            wait_until(lambda: notice_line_shown(s, top), 30, "the line again, the page still stuck", interval=0.5)
            s.mark()
            click_node(s, find(s, app, "push button", name="Reload the page"))
            s.wait_report(event("load", page="/dashboard"), timeout=30)
            self.assertFalse(set(spinning) & set(s.web_processes(app)), "the stuck process was ended")
            wait_until(lambda: not notice_line_shown(s, top), 10, "the line to go", interval=0.5)


if __name__ == "__main__":
    unittest.main()
