"""Printing a page to a file through the print dialog gives a PDF of it, while
the page runs confined in the engine's sandbox."""

import os
import re
import unittest

from harness import PRINT_DIALOG_WITHOUT_SYSTEM_BUS, Session, wait_until

PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>Quarterly report</title>
    <script src="/report.js"></script>
    </head><body><h1>Quarterly report</h1><p>Figures for the third quarter.</p></body></html>
    """


class PrintToFileTest(unittest.TestCase):
    def test_print_to_file_writes_a_pdf_of_the_page(self):
        with Session(pages={"dashboard.html": PAGE}, expect_log=[PRINT_DIALOG_WITHOUT_SYSTEM_BUS]) as s:
            app, window, _ = s.start()
            shell_namespace = os.readlink(f"/proc/{app.pid}/ns/mnt")
            pids = s.web_processes(app)
            self.assertTrue(pids)
            for pid in pids:
                self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), shell_namespace, "the page runs confined")
            x, y = (int(v) for v in s.settled_geometry(window).centre)
            s.click(x, y)
            s.key("ctrl+p")
            dialog = app.wait_other_window(window, "the print dialog")
            wait_until(lambda: s.active_window() == dialog, 10, "the print dialog to have the focus")
            # Without a print server the only printer is "Print to File",
            # which writes a PDF into the home directory: pick it in the
            # printer list, first row under the header, and print. The list
            # fills in after the dialog shows, so pick again until it closes.
            area = s.settled_geometry(dialog)

            def picked_and_printed():
                if dialog not in app.windows():
                    return True
                s.click(area.x + 83, area.y + 87)
                s.key("Return")
                return False

            wait_until(picked_and_printed, 30, "the print dialog to print and close", interval=2)

            def printed():
                found = [path for path in s.home.rglob("*.pdf") if path.stat().st_size > 0]
                # Written in one piece once it ends with the trailer.
                return [path for path in found if path.read_bytes().rstrip().endswith(b"%%EOF")]

            output = wait_until(printed, 60, "a printed PDF in the home directory")
            self.assertEqual(len(output), 1, output)
            data = output[0].read_bytes()
            self.assertTrue(data.startswith(b"%PDF-"), data[:16])
            self.assertGreaterEqual(len(re.findall(rb"/Type\s*/Page\b", data)), 1, "a PDF with a page")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
