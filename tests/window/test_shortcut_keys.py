"""The window's keys act only when the page leaves them alone: reload, hard
reload, zoom (keys and Ctrl+scroll), print, back and forward, and the find
bar. A page that cancels a key keeps it. Zoom only in a window whose
description enables its zoom keys (the test app's, here): in `main` neither the
keys nor Ctrl+scroll zoom, and the page gets them as any other key."""

import time
import unittest

from harness import PRINT_DIALOG_WITHOUT_SYSTEM_BUS, TEST_APP, Session, event, wait_until

# Reports every key it sees (and cancels it when told to), and reports the
# layout width whenever zoom changes it. Two "needle"s for the find bar.
KEYS_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>keys</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; color: #e4e6f0; font: 16px sans-serif; }
           p { margin: 40px; }</style>
    <script src="/report.js"></script>
    <script>
      const CANCEL = MODE;
      document.addEventListener('keydown', function (e) {
        if (CANCEL) e.preventDefault();
        zmReport('key', {key: e.key, ctrl: e.ctrlKey, alt: e.altKey, prevented: e.defaultPrevented});
      });
      document.addEventListener('wheel', function (e) {
        if (CANCEL) e.preventDefault();
        zmReport('wheel', {ctrl: e.ctrlKey, prevented: e.defaultPrevented});
      }, {passive: false});
      let width = null;
      setInterval(function () {
        if (innerWidth !== width) { width = innerWidth; zmReport('width', {width: width}); }
      }, 50);
      document.addEventListener('selectionchange', function () {
        const selection = document.getSelection();
        const text = selection.toString();
        if (!text) return;
        const holder = selection.anchorNode && selection.anchorNode.parentElement;
        zmReport('selected', {text: text, where: holder ? holder.id : null});
      });
    </script></head>
    <body><p id="first">A needle in a haystack.</p><p id="second">Another needle here.</p></body></html>
    """

# The first page moves on to the page under test once, so the history has a
# step to go back to.
FIRST_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>first</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script>
    <script>
      zmLoadReported.then(function () {
        if (sessionStorage.getItem('moved-on')) return;
        sessionStorage.setItem('moved-on', '1');
        location.assign('/keys');
      });
    </script></head><body></body></html>
    """


def pages(cancel):
    return {"dashboard.html": FIRST_PAGE, "keys.html": KEYS_PAGE.replace("MODE", "true" if cancel else "false")}


class ShortcutKeysTest(unittest.TestCase):
    def open_keys_page(self, s, zoom_keys=True):
        """The keys page in focus, in a window with zoom keys (the test app's) or in `main`."""
        if zoom_keys:
            app, main, _ = s.start(binary=TEST_APP, env={"ZELVO_TEST_APP_URL": f"{s.site_url}/dashboard",
                                                         "ZELVO_TEST_APP_ZOOM_KEYS": "1"})
        else:
            app, main, _ = s.start()
        s.wait_report(event("load", page="/keys"))
        geometry = s.settled_geometry(main)
        centre = tuple(int(v) for v in geometry.centre)
        s.click(*centre)  # the page has the keyboard focus
        return app, main, centre

    def width(self, s):
        widths = [r["width"] for r in s.page_reports() if r.get("event") == "width"]
        return widths[-1]

    def print_dialogs(self, s, app):
        return [w for w in s.search_windows("--all", "--pid", str(app.pid), "--name", "^Print$")]

    def test_each_key_does_its_job(self):
        with Session(pages=pages(cancel=False), expect_log=[PRINT_DIALOG_WITHOUT_SYSTEM_BUS]) as s:
            app, main, centre = self.open_keys_page(s)
            wait_until(lambda: any(r.get("event") == "width" for r in s.page_reports()), 10, "the page's width")
            base = self.width(s)

            for keys in (["F5"], ["ctrl+r"], ["ctrl+shift+r"]):
                with self.subTest(keys=keys):
                    s.mark()
                    s.key(*keys)
                    s.wait_report(event("load", page="/keys"))
                    s.click(*centre)

            zoom_steps = [
                ("ctrl+plus", lambda w: w < base),
                ("ctrl+0", lambda w: w == base),
                ("ctrl+minus", lambda w: w > base),
                ("ctrl+0", lambda w: w == base),
            ]
            for key, holds in zoom_steps:
                with self.subTest(key=key):
                    s.key(key)
                    wait_until(lambda: holds(self.width(s)), 10, f"the width after {key} (base {base})")
            with self.subTest("ctrl+scroll"):
                s.click(*centre, button=4, hold=("ctrl",))
                wait_until(lambda: self.width(s) < base, 10, "a smaller width after Ctrl+scroll up")
                s.key("ctrl+0")
                wait_until(lambda: self.width(s) == base, 10, "the width back at 100 %")

            with self.subTest("back and forward"):
                s.mark()
                s.key("alt+Left")
                s.wait_report(event("pageshow", page="/dashboard"))
                s.mark()
                s.key("alt+Right")
                s.wait_report(event("pageshow", page="/keys"))
                s.click(*centre)

            with self.subTest("find bar"):
                s.mark()
                s.key("ctrl+f")
                time.sleep(0.5)
                s.type_text("needle", delay=50)
                first = s.wait_report(event("selected", text="needle"))["report"]
                self.assertEqual(first["where"], "first")
                s.key("Return")
                s.wait_report(event("selected", text="needle", where="second"))
                s.mark()
                s.key("shift+Return")
                s.wait_report(event("selected", text="needle", where="first"))
                # Escape closes the bar and the page has the keys again.
                s.key("Escape")
                s.mark()
                s.key("x")
                s.wait_report(event("key", key="x"))

            with self.subTest("print"):
                s.key("ctrl+p")
                dialog = wait_until(lambda: self.print_dialogs(s, app), 20, "the print dialog")[0]
                s.close(dialog)
                wait_until(lambda: not self.print_dialogs(s, app), 10, "the print dialog to close")
            self.assertTrue(app.running())

    def test_a_page_that_cancels_keeps_the_keys(self):
        with Session(pages=pages(cancel=True)) as s:
            app, main, centre = self.open_keys_page(s)
            wait_until(lambda: any(r.get("event") == "width" for r in s.page_reports()), 10, "the page's width")
            start = s.mark()
            keys = [("F5", "F5"), ("ctrl+r", "r"), ("ctrl+shift+r", "R"), ("ctrl+plus", "+"), ("ctrl+minus", "-"),
                    ("ctrl+0", "0"), ("ctrl+f", "f"), ("ctrl+p", "p"), ("alt+Left", "ArrowLeft"),
                    ("alt+Right", "ArrowRight")]
            for key, name in keys:
                with self.subTest(key=key):
                    s.key(key)
                    report = s.wait_report(event("key", key=name))["report"]
                    self.assertIs(report["prevented"], True)
            s.click(*centre, button=4, hold=("ctrl",))
            s.wait_report(event("wheel", ctrl=True, prevented=True))

            # Nothing to wait for: time for a zoom, a reload or a dialog to show.
            time.sleep(1.5)
            kinds = {r.get("event") for r in s.page_reports(start)}
            self.assertEqual(kinds, {"key", "wheel"}, "no reload, zoom, navigation or find happened")
            self.assertEqual(self.print_dialogs(s, app), [])
            self.assertEqual(app.windows(), [main])
            # Typing still reaches the page: no find bar took the focus.
            s.mark()
            s.key("n")
            s.wait_report(event("key", key="n"))

    def test_main_window_leaves_zoom_to_the_page(self):
        with Session(pages=pages(cancel=False)) as s:
            app, main, centre = self.open_keys_page(s, zoom_keys=False)
            wait_until(lambda: any(r.get("event") == "width" for r in s.page_reports()), 10, "the page's width")
            base = self.width(s)
            start = s.mark()
            for key, name in (("ctrl+plus", "+"), ("ctrl+KP_Add", "+"), ("ctrl+minus", "-"), ("ctrl+0", "0")):
                with self.subTest(key=key):
                    s.mark()
                    s.key(key)
                    self.assertIs(s.wait_report(event("key", key=name))["report"]["prevented"], False)
            for button in (4, 5):
                with self.subTest(wheel=button):
                    s.mark()
                    s.click(*centre, button=button, hold=("ctrl",))
                    self.assertIs(s.wait_report(event("wheel", ctrl=True))["report"]["prevented"], False)
            # Nothing to wait for: time for a zoom to reach the page's layout,
            # which takes a few frames in the window with zoom keys.
            time.sleep(1.5)
            widths = [r["width"] for r in s.page_reports(start) if r.get("event") == "width"]
            self.assertEqual(widths, [], f"innerWidth changed from {base}")
            self.assertEqual(self.width(s), base)
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
