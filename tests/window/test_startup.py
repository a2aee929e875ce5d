"""Start-up of the shell as a user sees it: the window, its size and place, its
title and icon, the dashboard, and the command line."""

import unittest
from pathlib import Path

from harness import SCREEN, TITLE, Session, event


class StartupTest(unittest.TestCase):
    def assertCentred(self, session, window, geometry):
        # GTK centres the window it asks for and the window manager then adds
        # its frame around it, so neither the client area nor the frame sits
        # on the exact centre; both stay within the frame's width of it. A
        # window the manager placed on its own lands far from the centre.
        left, right, top, bottom = session.frame_extents(window)
        centre_x, centre_y = geometry.centre
        self.assertLessEqual(abs(centre_x - SCREEN[0] / 2), max(left, right) + 1,
                             f"not centred horizontally: {geometry}, frame {left, right, top, bottom}")
        self.assertLessEqual(abs(centre_y - SCREEN[1] / 2), top + bottom + 1,
                             f"not centred vertically: {geometry}, frame {left, right, top, bottom}")

    def test_window_opens_at_1320x860_centred(self):
        with Session() as s:
            app, window, _ = s.start()
            geometry = s.settled_geometry(window)
            self.assertEqual(geometry.size, (1320, 860))
            self.assertCentred(s, window, geometry)

    def test_window_manager_cannot_shrink_it_below_940x620(self):
        with Session() as s:
            app, window, _ = s.start()
            s.settled_geometry(window)
            s.resize(window, 500, 400)
            self.assertEqual(s.settled_geometry(window).size, (940, 620))
            s.resize(window, 939, 900)
            self.assertEqual(s.settled_geometry(window).size, (940, 900))
            # No maximum: it grows as far as the screen allows.
            s.resize(window, 1800, 1000)
            self.assertEqual(s.settled_geometry(window).size, (1800, 1000))

    def test_title_is_the_product_name(self):
        with Session() as s:
            app, window, _ = s.start()
            self.assertEqual(s.title(window), TITLE)
            self.assertEqual(s.search_windows("--name", f"^{TITLE}$"), [window])

    def test_window_icon_comes_drawn_for_every_size_a_desktop_shows(self):
        with Session() as s:
            app, window, _ = s.start()
            text = s._x("xprop", "-len", "1000000", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
            values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
            icons = {}
            while values:
                width, height = values[0], values[1]
                icons[(width, height)] = values[2:2 + width * height]
                values = values[2 + width * height:]
            self.assertEqual(sorted(icons), [(n, n) for n in (16, 24, 32, 48, 64, 128, 256)])
            for (size, _), pixels in icons.items():
                self.assertEqual(len(pixels), size * size)
                # The mark: a rounded square, clear in its corners and opaque
                # at its centre (ARGB, alpha in the top byte).
                self.assertEqual(pixels[0] >> 24, 0, f"{size} px corner")
                self.assertEqual(pixels[(size // 2) * size + size // 2] >> 24, 255, f"{size} px centre")

    def test_dashboard_of_the_workspace_site_loads(self):
        with Session() as s:
            app, window, loaded = s.start()
            report = loaded["report"]
            self.assertEqual(report["href"], f"{s.site_url}/dashboard")
            self.assertEqual(report["title"], "Dashboard · Zelvo Meridan")
            self.assertTrue(app.running())

    def test_arguments_that_are_not_gtk_options_change_nothing(self):
        with Session() as s:
            args = ["--no-such-option", "--width=200", "-x", "positional", "https://example.invalid/other",
                    "--title=Other"]
            app, window, loaded = s.start(args)
            self.assertEqual(loaded["report"]["href"], f"{s.site_url}/dashboard")
            geometry = s.settled_geometry(window)
            self.assertEqual(geometry.size, (1320, 860))
            self.assertCentred(s, window, geometry)
            self.assertEqual(s.title(window), TITLE)
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(app.stderr(), "")

    def test_display_option_is_honoured_without_DISPLAY(self):
        with Session() as s:
            app = s.launch([f"--display={s.display}"], unset=("DISPLAY",))
            environ = (Path("/proc") / str(app.pid) / "environ").read_bytes().split(b"\0")
            self.assertFalse([v for v in environ if v.startswith(b"DISPLAY=")], "the shell must start without DISPLAY")
            window = app.wait_window()
            s.wait_report(event("load", page="/dashboard"))
            self.assertEqual(s.settled_geometry(window).size, (1320, 860))
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
