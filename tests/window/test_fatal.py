"""Start-up failures end in the fatal failure report on standard error and
SIGABRT, and save nothing."""

import signal
import unittest

from harness import Session, fatal_report


class FatalTest(unittest.TestCase):
    def assertFatal(self, app, message_start):
        self.assertEqual(app.wait_exit(20), -signal.SIGABRT)
        stderr = app.stderr()
        parsed = fatal_report(stderr)
        self.assertIsNotNone(parsed, f"not a fatal failure report:\n{stderr!r}")
        thread, tid, location, message, rest = parsed
        self.assertEqual(thread, "main")
        self.assertEqual(tid, app.pid, "the main thread's id is the process id")
        self.assertRegex(location, r"^[^\s:]+:\d+:\d+$")
        self.assertTrue(message.startswith(message_start), f"message line: {message!r}")
        # The first report of a process ends with one hint line; nothing follows.
        self.assertEqual(len(rest), 2, f"expected one hint line after the message:\n{stderr!r}")
        self.assertNotEqual(rest[0].strip(), "")
        self.assertEqual(rest[1], "")
        return message

    def test_no_display_reports_gtk_failure_and_aborts(self):
        with Session(x=False, site=False) as s:
            app = s.launch(display=False)
            message = self.assertFatal(app, "Failed to initialize gtk backend!: ")
            self.assertIn("Failed to initialize GTK", message)
            self.assertFalse(s.geometry_file.exists())
            self.assertFalse(s.app_config_dir.exists() and any(s.app_config_dir.iterdir()))

    def test_unusable_data_directory_fails_window_setup_and_aborts(self):
        with Session(site=False) as s:
            blocker = s.root / "not-a-directory"
            blocker.write_text("a regular file where the data directory's parent should be\n")
            app = s.launch(env={"XDG_DATA_HOME": str(blocker / "data")})
            self.assertFatal(app, "Failed to setup app: ")
            self.assertFalse(s.geometry_file.exists())


if __name__ == "__main__":
    unittest.main()
