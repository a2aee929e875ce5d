"""The whole program, start to close, built with AddressSanitizer,
UndefinedBehaviorSanitizer and LeakSanitizer (the tree scripts/test makes as
build-asan): the real shell against the local https workspace site, and the
test app's local page calling into the host. Every run must end with exit
status 0 and no sanitizer report on standard error; the only findings let
through are the toolkit's and the engine's own, listed with their reasons in
lsan.supp beside this file.
"""

import json
import re
import subprocess
import sys
import unittest
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "window"))

from harness import BINARY, TEST_APP, TITLE, Session, event, wait_until  # noqa: E402

# The first line of every report the three sanitizers print.
REPORT = re.compile(r"^(==\d+==ERROR: (AddressSanitizer|LeakSanitizer)|.*runtime error: |"
                    r"SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer))", re.M)


def sanitizer_reports(stderr):
    """The report headlines in `stderr`, each with the lines that follow it."""
    return [stderr[m.start():m.start() + 4000] for m in REPORT.finditer(stderr)]


class SanitizedRunTest(unittest.TestCase):
    def assert_instrumented(self, binary):
        # A tree built without the sanitizers would pass every run below
        # without checking anything.
        linked = subprocess.run(["ldd", str(binary)], capture_output=True, text=True, check=True).stdout
        self.assertRegex(linked, r"libasan\.so", f"{binary} is not built with AddressSanitizer")
        self.assertRegex(linked, r"libubsan\.so", f"{binary} is not built with UndefinedBehaviorSanitizer")

    def assert_clean_exit(self, app):
        status = app.wait_exit(timeout=120)
        stderr = app.stderr()
        reports = sanitizer_reports(stderr)
        self.assertEqual(reports, [], "sanitizer reports:\n" + "\n----\n".join(reports))
        self.assertEqual(status, 0, f"exit status {status}; stderr:\n{stderr}")

    def test_dashboard_start_move_close(self):
        self.assert_instrumented(BINARY)
        with Session() as s:
            app, window, _ = s.start()
            self.assertEqual(s.title(window), TITLE)
            s.move(window, 150, 120)
            s.resize(window, 1000, 700)
            wait_until(lambda: s.geometry(window).size == (1000, 700), 60, "the window to take 1000x700")
            s.close(window)
            self.assert_clean_exit(app)
            # The geometry was saved at exit.
            saved = json.loads(s.geometry_file.read_text())
            self.assertEqual((saved["main"]["width"], saved["main"]["height"]), (1000, 700))

    def test_local_page_bridge_calls_and_geometry_save(self):
        self.assert_instrumented(TEST_APP)
        calls = [
            ["plugin:window|title", {}],
            ["plugin:app|version", {}],
            ["plugin:window|inner_size", {}],
            ["plugin:window|set_title", {"title": "refused"}],
            ["plugin:window|is_maximized", {"label": 7}],
            ["plugin:no-such-group|anything", {}],
            ["plugin:window-state|save_window_state", {"flags": 63}],
        ]
        with Session() as s:
            query = urllib.parse.urlencode({"site": s.site_url, "calls": json.dumps(calls)})
            env = {"ZELVO_TEST_APP_URL": "app://localhost/probe.html?" + query,
                   "ZELVO_TEST_APP_PERMISSIONS": "core:default,window-state:default"}
            start = len(s.reports())
            app = s.launch(binary=TEST_APP, env=env)
            window = app.wait_window(timeout=60)
            s.wait_report(event("load", title="probe"), after=start, timeout=60)
            report = s.wait_report(event("probe"), after=start, timeout=60)["report"]
            answers = {r["cmd"]: r["ok"] for r in report["results"]}
            self.assertEqual(answers, {
                "plugin:window|title": True,
                "plugin:app|version": True,
                "plugin:window|inner_size": True,
                "plugin:window|set_title": False,
                "plugin:window|is_maximized": False,
                "plugin:no-such-group|anything": False,
                "plugin:window-state|save_window_state": True,
            }, report)
            # The page's save wrote the store before anything closed.
            wait_until(s.geometry_file.exists, 10, "the store written by the page's save")
            self.assertIn("main", json.loads(s.geometry_file.read_text()))
            s.close(window)
            self.assert_clean_exit(app)


if __name__ == "__main__":
    unittest.main()
