"""A page script closing its own window takes the page away but leaves the
native window open and the process running."""

import time
import unittest

from harness import Session, event

# Ticks while it lives and closes its window after the third tick. Each step
# waits for the site to have its report: a report still in flight when the
# page goes away is lost with it.
DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>closer</title>
    <script src="/report.js"></script>
    <script>
      let ticks = 0;
      setInterval(function () {
        const n = ++ticks;
        zmReport('tick', {n: n}).then(function () {
          if (n === 3) zmReport('closing').then(function () { window.close(); });
        });
      }, 200);
    </script></head><body></body></html>
    """


class PageCloseTest(unittest.TestCase):
    def test_window_close_from_the_page_keeps_window_and_process(self):
        with Session(pages={"dashboard.html": DASHBOARD}) as s:
            app, window, _ = s.start()
            s.wait_report(event("closing"))
            time.sleep(1.5)
            ticks_after_close = len([r for r in s.page_reports() if r.get("event") == "tick"])
            self.assertGreaterEqual(ticks_after_close, 3)
            time.sleep(1.0)
            ticks_later = len([r for r in s.page_reports() if r.get("event") == "tick"])
            self.assertEqual(ticks_later, ticks_after_close, "the page must be gone once it closed its window")

            self.assertTrue(app.running(), "closing the page must not end the program")
            self.assertEqual(app.windows(), [window])
            self.assertTrue(s.geometry(window).viewable)

            # The window is still a working window: the user can close it.
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
