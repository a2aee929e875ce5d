"""The workspace site's cookies live in the per-user data directory and
survive a restart, so a login does too."""

import sqlite3
import unittest

from harness import Session, event

# Sets the cookie once, through the site, as a login would.
DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>cookie</title>
    <script src="/report.js"></script>
    <script>
      if (!document.cookie.includes('zm_session=')) {
        fetch('/set-cookie?zm_session=kept-42').then(function (response) {
          zmReport('cookie-set', {status: response.status, cookies: document.cookie});
        });
      }
    </script></head><body></body></html>
    """


class CookieTest(unittest.TestCase):
    def test_cookie_set_by_the_site_survives_a_restart(self):
        with Session(pages={"dashboard.html": DASHBOARD}) as s:
            first, window, _ = s.start()
            set_report = s.wait_report(event("cookie-set"))["report"]
            self.assertEqual(set_report["status"], 200)
            self.assertIn("zm_session=kept-42", set_report["cookies"])
            s.close(window)
            self.assertEqual(first.wait_exit(), 0)

            # In the cookie database, which commits each change whole.
            cookies = s.app_data_dir / "cookies.sqlite"
            self.assertTrue(cookies.is_file(), f"no cookie database in {s.app_data_dir}")
            with sqlite3.connect(f"file:{cookies}?mode=ro", uri=True) as db:
                stored = db.execute("SELECT value FROM moz_cookies WHERE name = 'zm_session'").fetchall()
            self.assertEqual(stored, [("kept-42",)])
            self.assertFalse((s.app_data_dir / "cookies").exists(), "no text cookie file any more")

            s.mark()
            second, window, loaded = s.start()
            self.assertNotEqual(second.pid, first.pid)
            self.assertIn("zm_session=kept-42", loaded["cookie"] or "",
                          "the second run's dashboard request must carry the cookie")
            s.close(window)
            self.assertEqual(second.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
