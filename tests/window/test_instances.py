"""Every start is its own process with its own window, and closing the window
ends that process cleanly."""

import unittest

from harness import Session, event, wait_until


class InstancesTest(unittest.TestCase):
    def test_two_starts_give_two_processes_and_two_windows(self):
        with Session() as s:
            first = s.launch()
            second = s.launch()
            first_window = first.wait_window()
            second_window = second.wait_window()
            s.wait_reports(event("load", page="/dashboard"), 2)
            self.assertNotEqual(first.pid, second.pid)
            self.assertNotEqual(first_window, second_window)
            # A window search can come back empty while another window of the
            # screen is being created or destroyed under it: look again
            # briefly before judging.
            wait_until(lambda: first.windows() == [first_window], 5, "the first start's only window")
            wait_until(lambda: second.windows() == [second_window], 5, "the second start's only window")
            self.assertTrue(first.running() and second.running(),
                            "neither start may hand over to the other and quit")

            # Each process owns only its own window: closing one leaves the other.
            s.close(first_window)
            self.assertEqual(first.wait_exit(), 0)
            self.assertTrue(second.running())
            self.assertEqual(second.windows(), [second_window])
            s.close(second_window)
            self.assertEqual(second.wait_exit(), 0)

    def test_closing_through_the_window_manager_exits_with_status_0(self):
        with Session() as s:
            app, window, _ = s.start()
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(app.stderr(), "")

    def test_closing_writes_the_geometry_file(self):
        with Session() as s:
            app, window, _ = s.start()
            self.assertFalse(s.geometry_file.exists())
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            self.assertTrue(s.geometry_file.is_file(), f"{s.geometry_file} was not written on close")


if __name__ == "__main__":
    unittest.main()
