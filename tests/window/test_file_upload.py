"""A file the user picks in the file chooser for an <input type=file> reaches
the site, byte for byte, while the page runs confined in the engine's sandbox:
choosing one file shows the web content process no other file beside it."""

import unittest

from harness import Session, event, in_view_of, wait_until

# The whole page is the file input, so a click anywhere opens the chooser.
UPLOAD_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>upload</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }
           input { position: fixed; inset: 0; width: 100%; height: 100%; opacity: 0; }</style>
    <script src="/report.js"></script>
    </head><body><input type="file" id="file">
    <script>
      document.getElementById('file').addEventListener('change', async function (e) {
        const file = e.target.files[0];
        const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
        zmReport('chosen', {name: file.name, bytes: bytes});
      });
    </script></body></html>
    """

# Text and bytes that no text encoding would carry unchanged.
CONTENT = "quarterly figures, œuvre №7\n".encode() + bytes(range(256))


class FileUploadTest(unittest.TestCase):
    def test_the_chosen_files_bytes_reach_the_site(self):
        with Session(pages={"dashboard.html": UPLOAD_PAGE}) as s:
            chosen = s.home / "Documents" / "report q3.bin"
            chosen.parent.mkdir()
            chosen.write_bytes(CONTENT)
            beside = chosen.parent / "private notes.txt"
            beside.write_text("not for the site")
            app, window, _ = s.start()

            x, y = (int(v) for v in s.settled_geometry(window).centre)
            s.click(x, y)
            chooser = app.wait_other_window(window, "the file chooser")
            wait_until(lambda: s.active_window() == chooser, 10, "the file chooser to have the focus")
            # As a user would: type the location, then open it.
            s.key("ctrl+l")
            s.type_text(str(chosen), delay=30)
            # The chooser's location entry may still be completing what was
            # typed when the first Return arrives, and then takes it for the
            # completion; a person presses Return again, and so does the test.
            s.expect_log(r"Gtk-CRITICAL \*\*: .*gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT",
                         "a Return pressed again for a chooser still completing can reach the dialog as "
                         "it closes on the first; GTK drops that key with this critical")
            report = None
            for _ in range(3):
                s.key("Return")
                try:
                    report = s.wait_report(event("chosen"), timeout=10)["report"]
                    break
                except Exception:
                    if not [w for w in app.windows() if w != window]:
                        raise
            self.assertIsNotNone(report, "the chosen file never reached the page")
            self.assertEqual(report["name"], chosen.name)
            self.assertEqual(bytes(report["bytes"]), CONTENT)
            pids = s.web_processes(app)
            self.assertTrue(pids)
            for pid in pids:
                self.assertFalse(in_view_of(pid, beside).exists(), f"web process {pid} sees {beside}")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
