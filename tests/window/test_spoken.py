"""What a screen reader user hears of the shell: Debian's Orca listens to the
real window (screen_reader.py), and the tests read what it says. A line above
the page, the question before closing, the find bar's count: each must reach
the user as it appears, with its words, without the user going to look.

Run under dbus-run-session (the CTest entries are).
"""

import unittest

from harness import Session, event, wait_until
from screen_reader import ScreenReader
from test_crash_recovery import kill_web_process
from test_desktop_app import hidden_files, steer_downloads
from test_shell_controls import FIND_PAGE, FOCUS_PAGE, TALL_PAGE, RUNNING, find


def click_the_link(s, app, window):
    # FOCUS_PAGE's tel: link fills the page's top; the test desktop has no program for tel:.
    g = s.settled_geometry(window)
    s.click(g.x + 100, g.y + 100)


def end_the_web_process(s, app, window):
    kill_web_process(s, app)


def close_while_downloading(s, app, window):
    folder = steer_downloads(s)
    g = s.settled_geometry(window)
    s.click(g.x + 100, g.y + 100)
    wait_until(lambda: hidden_files(folder), 20, "the partial file")
    s.close(window)


# What happens, the page the shell shows (None: the site's own dashboard), how
# the test makes it happen, and the lines Orca must say, in this order. A notice
# line is said as its name followed by its sentence.
CASES = [
    ("a link no program opens", FOCUS_PAGE, click_the_link,
     ["No application for this link No application on this computer can open “tel” links."]),
    ("the page's process ends", None, end_the_web_process,
     ["The page was reloaded This page stopped unexpectedly and was reloaded."
      " Anything you had typed into it may be lost."]),
    ("closing with a download running", TALL_PAGE.replace("DOWNLOAD", RUNNING), close_while_downloading,
     ["A download is still running If you close the window now, the download is cancelled and nothing of"
      " it is kept.",
      "Keep Window Open push button."]),
]


def in_order(expected, lines):
    """Whether every line of `expected` is among `lines`, in that order."""
    rest = iter(lines)
    return all(any(line == wanted for line in rest) for wanted in expected)


class SpokenTest(unittest.TestCase):
    def test_what_appears_is_said(self):
        for what, page, make_it_happen, expected in CASES:
            pages = {"dashboard.html": page} if page else {}
            with self.subTest(what), Session(pages=pages, a11y=True) as s:
                reader = ScreenReader(s)
                app, window, _ = s.start()
                reader.follow(app)
                make_it_happen(s, app, window)
                heard = reader.said(expected[-1])
                self.assertTrue(in_order(expected, heard), f"expected {expected} in order; Orca said {heard}")

    # Orca 43 does not speak a label's new text, and the match the engine
    # selects in the page takes Orca's point of regard there: the count must
    # reach the user some other way than as the label's text.
    def test_the_find_bars_count_is_said_as_it_changes(self):
        with Session(pages={"dashboard.html": FIND_PAGE}, a11y=True) as s:
            reader = ScreenReader(s)
            app, window, _ = s.start()
            reader.follow(app)
            g = s.settled_geometry(window)
            s.click(g.x + g.width // 2, g.y + g.height - 20)
            s.key("ctrl+f")
            reader.said("Find in page")
            for keys, count in ((None, "1 of 6"), ("Return", "2 of 6"), ("shift+Return", "1 of 6")):
                reader.mark()
                if keys:
                    s.key(keys)
                else:
                    s.type_text("apple", delay=50)
                # Shown first, so that only its being said is in question.
                find(s, app, "label", text=count)
                reader.said(count, timeout=10)

    # The error page of a second end comes up with its Reload button focused,
    # but Orca gets no event at all from the new web process until a key is
    # pressed: the shell's own line must say it.
    def test_a_second_end_is_said_without_a_key(self):
        with Session(a11y=True) as s:
            reader = ScreenReader(s)
            app, window, _ = s.start()
            reader.follow(app)
            s.mark()
            kill_web_process(s, app)
            reader.said("The page was reloaded")
            s.wait_report(event("load", page="/dashboard"))
            reader.mark()
            kill_web_process(s, app)
            reader.said("stopped again", timeout=20)


if __name__ == "__main__":
    unittest.main()
