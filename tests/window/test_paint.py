"""What the window shows where the page has not painted: the window's own
background colour 0E0F16, never the toolkit's or the engine's default."""

import time
import unittest

from harness import Session

BACKGROUND = "0E0F16"

# The dashboard exists but draws nothing over the web view.
TRANSPARENT_DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>transparent</title>
    <style>html, body { background: transparent; margin: 0; }</style>
    <script src="/report.js"></script></head><body></body></html>
    """


def sample_points(geometry):
    """Corners (inset past any rounding) and the centre of the client area."""
    left, top = geometry.x + 8, geometry.y + 8
    right, bottom = geometry.x + geometry.width - 9, geometry.y + geometry.height - 9
    centre = (geometry.x + geometry.width // 2, geometry.y + geometry.height // 2)
    return [(left, top), (right, top), (left, bottom), (right, bottom), centre]


class PaintTest(unittest.TestCase):
    def assertBackground(self, session, geometry):
        shot = session.screenshot()
        colours = {point: shot.pixel(*point) for point in sample_points(geometry)}
        self.assertEqual(colours, {point: BACKGROUND for point in colours}, f"client area {geometry}")

    def test_window_shows_the_background_before_the_dashboard_arrives(self):
        # The site holds /dashboard back for a minute: nothing of the page can
        # be on screen while the test looks.
        with Session(slow={"/dashboard": 60000}) as s:
            app = s.launch()
            window = app.wait_window()
            geometry = s.settled_geometry(window)
            time.sleep(1.0)  # give the window time for its first frames
            self.assertBackground(s, geometry)
            self.assertEqual(s.reports(), [], "the dashboard must not have arrived yet")
            self.assertTrue(app.running())

    def test_background_shows_behind_a_page_that_paints_nothing(self):
        with Session(pages={"dashboard.html": TRANSPARENT_DASHBOARD}) as s:
            app, window, _ = s.start()
            geometry = s.settled_geometry(window)
            time.sleep(0.5)  # the load event can come before the first paint of the page
            self.assertBackground(s, geometry)


if __name__ == "__main__":
    unittest.main()
