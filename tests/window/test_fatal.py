"""Start-up failures end in the fatal failure report on standard error and
SIGABRT, and save nothing."""

import resource
import signal
import subprocess
import unittest

from harness import BINARY, Session, fatal_report

MIB = 1 << 20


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

    def test_running_out_of_memory_while_building_the_context_is_reported(self):
        """Under a shrinking address-space limit (ulimit -v) the start fails
        further and further back. Without a display, a start whose context
        got built fails at GTK; just below the least limit that gets there,
        the context-building thread runs out of memory and must end in the
        fatal report, never in an uncaught std::bad_alloc. Below that again
        the engine's libraries cannot load, which is before the program runs.
        """
        with Session(x=False, site=False) as s:
            env = s.app_env(display=False)
            outcomes = {}

            def start(limit):
                if limit in outcomes:
                    return outcomes[limit]

                def set_limit():
                    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
                    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

                result = subprocess.run([str(BINARY)], env=env, cwd=s.home, stdin=subprocess.DEVNULL,
                                        capture_output=True, timeout=60, preexec_fn=set_limit)
                stderr = result.stderr.decode(errors="replace")
                parsed = fatal_report(stderr)
                if parsed and result.returncode == -signal.SIGABRT:
                    kind = "gtk" if parsed[3].startswith("Failed to initialize gtk backend!") else "report"
                elif result.returncode in (127, -signal.SIGILL, -signal.SIGSEGV) and "terminate called" not in stderr:
                    kind = "before main"  # the loader or a library's own start-up gave up
                else:
                    kind = "unreported"
                outcomes[limit] = (kind, parsed, result.returncode, stderr)
                return outcomes[limit]

            low, high = 256 * MIB, 2048 * MIB
            self.assertEqual(start(high)[0], "gtk", start(high))
            self.assertNotEqual(start(low)[0], "gtk", start(low))
            while high - low > MIB // 4:
                middle = (low + high) // 2 // 4096 * 4096
                if start(middle)[0] == "gtk":
                    high = middle
                else:
                    low = middle
            for step in range(1, 33):
                start(high - step * MIB // 2)

            unreported = {limit: o for limit, o in outcomes.items() if o[0] == "unreported"}
            self.assertEqual(unreported, {}, "a start failed without the fatal report")
            context_failures = [o[1] for o in outcomes.values()
                                if o[0] == "report" and o[1][0] == "build-context"]
            self.assertTrue(context_failures, f"no limit failed in the context-building thread: "
                                              f"{sorted((k // 1024, o[0]) for k, o in outcomes.items())}")
            for thread, tid, location, message, rest in context_failures:
                self.assertEqual(message, "error while building the compiled-in context: out of memory")
                self.assertRegex(location, r"^[^\s:]+:\d+:\d+$")
                self.assertEqual(len(rest), 2, "one hint line after the message")
            self.assertFalse(s.geometry_file.exists())


if __name__ == "__main__":
    unittest.main()
