"""When the web content process ends abnormally, the window says so and loads
the page again by itself, once; a second end soon after leaves the notice
with a Reload button instead of looping."""

import os
import signal
import time
import unittest

from harness import Session, event, wait_until


def kill_web_process(s, app):
    """Kills the web content process of `app` and returns its pid."""
    pids = wait_until(lambda: s.web_processes(app), 10, "a web content process of the shell")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


# The native line that says a page was reloaded: its colour and its text's.
NOTICE_LINE = "3A2E14"
NOTICE_TEXT = "F2E6C9"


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

            def notice_line_shown():
                shot = s.screenshot()
                return shot.pixel(top.x + 4, top.y + 2) == NOTICE_LINE and any(
                    shot.pixel(x, top.y + y) == NOTICE_TEXT
                    for y in range(0, 40) for x in range(top.x, top.x + top.width, 3))

            wait_until(notice_line_shown, 20, "the notice line above the reloaded page", interval=0.3)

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


if __name__ == "__main__":
    unittest.main()
