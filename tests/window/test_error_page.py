"""A main-frame load that fails shows the shell's own error page, drawn for the
dark window, in place of the failed page: the engine's text and the failed
address are on it, and Try Again loads that address again."""

import socket
import time
import unittest

from harness import Session, event, wait_until

BACKGROUND = "0E0F16"

# A dashboard whose only content is a plain mailto: link over the whole page.
MAILTO_DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>mail</title>
    <style>html, body { margin: 0; background: #0e0f16; }
           a { position: fixed; inset: 0; display: block; }</style>
    <script src="/report.js"></script></head>
    <body><a id="mail" href="mailto:someone@example.test?subject=%3Cb%3Ehi%3C/b%3E">write</a></body></html>
    """


def light(colour):
    """A pixel bright enough to be the error page's text (E4E6F0) or its button."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return r + g + b > 400


class ErrorPageTest(unittest.TestCase):
    def assertReadable(self, s, window, *texts):
        geometry = s.settled_geometry(window)
        # The page draws its text on the window's background: some pixels of
        # the client area are light, the corners stay the background.
        def drawn():
            shot = s.screenshot()
            lit = sum(1 for y in range(geometry.y, geometry.y + min(400, geometry.height), 2)
                      for x in range(geometry.x, geometry.x + geometry.width, 3)
                      if light(shot.pixel(x, y)))
            corner = shot.pixel(geometry.x + 4, geometry.y + geometry.height - 5)
            return (lit, corner) if lit > 50 else None

        lit, corner = drawn_or_fail(drawn)
        self.assertEqual(corner, BACKGROUND)
        text = s.page_text()
        for expected in texts:
            self.assertIn(expected, text)
        return text

    def test_site_down_then_retry_brings_the_dashboard(self):
        with Session(site=False) as s:
            app = s.launch()
            window = app.wait_window()
            # The shell's own sentence for a refused connection, the engine's text beside it.
            text = self.assertReadable(s, window, "This page could not be loaded",
                                       "The server refused the connection.", "Connection refused",
                                       f"https://127.0.0.1:{s.site_port}/dashboard", "Try Again")
            self.assertNotIn("offline", text.lower(), "not the offline fallback page")
            s.start_site()
            s.mark()
            s.key("Return")  # the Try Again button has the focus
            s.wait_report(event("load", page="/dashboard"))
            self.assertTrue(app.running())

    def test_wrong_certificate_is_plainly_untrusted(self):
        with Session(site=False) as s:
            cert, key = s.make_certificate("wrong-cert")
            s.start_site(cert=cert, key=key)
            app = s.launch()
            window = app.wait_window()
            text = self.assertReadable(s, window, "This site's identity could not be verified",
                                       f"https://127.0.0.1:{s.site_port}/dashboard")
            self.assertIn("certificate", text)
            time.sleep(1.0)
            self.assertEqual(s.reports(), [], "nothing may be loaded from an untrusted site")

    def test_back_from_the_error_page_keeps_the_windows_colour(self):
        # A page that paints no background of its own is drawn on the
        # window's colour, before the error page and after going back from it.
        page = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>plain</title>
            <style>html, body { margin: 0; } a { position: fixed; inset: 0; display: block; }</style>
            <script src="/report.js"></script></head>
            <body><a href="https://127.0.0.1:PORT/nothing-listens-here"></a></body></html>
            """
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        with Session(pages={"dashboard.html": page.replace("PORT", str(port))}) as s:
            app, window, _ = s.start()
            g = s.settled_geometry(window)
            centre = (int(g.x + g.width / 2), int(g.y + g.height / 2))
            wait_until(lambda: s.pixel(*centre) == BACKGROUND, 10, "the plain page on the window's colour")
            s.click(*centre)
            self.assertReadable(s, window, "Try Again")
            s.mark()
            s.key("alt+Left")
            # Loaded again or brought back from the cache: pageshow either way.
            s.wait_report(event("pageshow", page="/dashboard"))
            time.sleep(0.5)
            self.assertEqual(s.pixel(*centre), BACKGROUND, "the page came back on another colour")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_plain_click_on_a_mailto_link_is_no_load_failure(self):
        # No mail program on this desktop: the page stays, and no failure page
        # blames the network (the message that says so is tested with the
        # other schemes in test_site_identity.py).
        with Session(pages={"dashboard.html": MAILTO_DASHBOARD}) as s:
            app, window, _ = s.start()
            x, y = (int(v) for v in s.settled_geometry(window).centre)
            start = s.mark()
            s.click(x, y)
            time.sleep(1.5)
            self.assertEqual([r for r in s.page_reports(start) if r.get("event") == "load"], [])
            text = s.page_text()
            self.assertIn("write", text)
            self.assertNotIn("could not be loaded", text)
            self.assertTrue(app.running())


def drawn_or_fail(probe):
    from harness import wait_until
    return wait_until(probe, 20, "the error page's text on screen", interval=0.3)


if __name__ == "__main__":
    unittest.main()
