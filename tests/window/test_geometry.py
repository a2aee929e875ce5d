"""Window geometry persistence, seen from outside the program: the store file
in the session's XDG_CONFIG_HOME and the window as the X server and the window
manager report it, across real starts and exits of the shell.

Positions in the store are the window manager's frame origin; sizes are the
client area. openbox here puts a frame of (1, 1, 20, 5) around the window, so
the two are read separately (`Session.frame_origin`, `Session.geometry`).
"""

import itertools
import json
import signal
import stat
import unittest

from harness import SCREEN, Session, event, wait_until

FIELDS = ("width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen")
CONFIGURED_SIZE = (1320, 860)
MAXIMIZED = {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}
BIG_SCREEN = (3840, 2160)

# Reports the page's own (logical) viewport whenever it changes, so a test can
# see what size the page was given, not only what the X server shows.
SIZE_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>size</title>
    <script src="/report.js"></script>
    <script>
      function reportSize() {
        zmReport('size', {w: window.innerWidth, h: window.innerHeight, dpr: window.devicePixelRatio});
      }
      addEventListener('load', reportSize);
      addEventListener('resize', reportSize);
    </script></head><body></body></html>
    """


def record(width, height, x, y, prev_x=None, prev_y=None, maximized=False, visible=True, decorated=True,
           fullscreen=False):
    return {"width": width, "height": height, "x": x, "y": y,
            "prev_x": x if prev_x is None else prev_x, "prev_y": y if prev_y is None else prev_y,
            "maximized": maximized, "visible": visible, "decorated": decorated, "fullscreen": fullscreen}


def written_form(records):
    """The store's bytes for [(label, record), ...] in that order.

    "{", twelve lines per record, "}" and no newline after it; "{}" when empty.
    """
    if not records:
        return "{}"
    blocks = []
    for label, fields in records:
        lines = [f"  {json.dumps(label)}: {{"]
        for index, key in enumerate(FIELDS):
            comma = "," if index < len(FIELDS) - 1 else ""
            lines.append(f'    "{key}": {json.dumps(fields[key])}{comma}')
        lines.append("  }")
        blocks.append("\n".join(lines))
    return "{\n" + ",\n".join(blocks) + "\n}"


def geometry_of(fields):
    return {key: fields[key] for key in ("width", "height", "x", "y", "maximized")}


class GeometryTestCase(unittest.TestCase):
    # -- store file --------------------------------------------------------

    def write_store(self, s, text):
        s.app_config_dir.mkdir(parents=True, exist_ok=True)
        s.geometry_file.write_text(text)

    def read_store(self, s):
        """The file's text and its records; the text must be in the written form."""
        self.assertTrue(s.geometry_file.is_file(), f"{s.geometry_file} was not written")
        text = s.geometry_file.read_text()
        records = json.loads(text)
        self.assertWrittenForm(text, records)
        return text, records

    def assertWrittenForm(self, text, records):
        """`text` is exactly the written form of `records`, in some order of the records."""
        forms = [written_form(list(order)) for order in itertools.permutations(records.items())]
        if text not in forms:
            self.fail(f"the store is not in the written form:\n{text!r}\nexpected (records in any order):\n"
                      f"{forms[0]!r}")

    # -- the shell ---------------------------------------------------------

    def open(self, s, env=None):
        """Starts the shell and returns (app, window, client geometry once it stopped moving)."""
        app, window, _ = s.start(env=env)
        return app, window, s.settled_geometry(window, quiet=0.6)

    def close(self, s, app, window):
        s.close(window)
        self.assertEqual(app.wait_exit(), 0)

    def move_and_resize(self, s, window, origin, size):
        """Moves the frame to `origin` and sizes the client area to `size`, as a user would."""
        s.move(window, *origin)
        s.resize(window, *size)
        wait_until(lambda: s.geometry(window).size == size and s.frame_origin(window) == origin, 10,
                   f"the window manager to put the window at {origin} with size {size}")
        return s.settled_geometry(window, quiet=0.6)

    def wait_maximized(self, s, window, maximized):
        def probe():
            state = MAXIMIZED <= s.wm_state(window)
            full_width = s.geometry(window).width == s.screen[0]
            return state == maximized and full_width == maximized

        wait_until(probe, 10, f"the window to be {'maximized' if maximized else 'unmaximized'}")
        return s.settled_geometry(window, quiet=0.6)


class FirstStartTest(GeometryTestCase):
    def test_first_start_writes_one_main_record_at_exit(self):
        with Session() as s:
            app, window, shown = self.open(s)
            self.assertEqual(shown.size, CONFIGURED_SIZE)
            self.assertEqual(s.active_window(), window, "a fresh start shows and focuses the window")
            self.assertFalse(s.app_config_dir.exists(), "the store is written at exit only")

            origin = s.frame_origin(window)
            self.close(s, app, window)

            text = s.geometry_file.read_text()
            # A resize also reports the unchanged position, so after start-up
            # prev_x and prev_y equal x and y.
            self.assertEqual(text, written_form([("main", record(*CONFIGURED_SIZE, *origin))]))
            # The user's alone, whatever the umask; so is its directory.
            self.assertEqual(stat.S_IMODE(s.geometry_file.stat().st_mode), 0o600)
            self.assertEqual(stat.S_IMODE(s.app_config_dir.stat().st_mode), 0o700)
            self.assertEqual(sorted(p.name for p in s.app_config_dir.iterdir()), [".window-state.json"])


class RestoreTest(GeometryTestCase):
    def test_moved_and_resized_window_reopens_there(self):
        with Session() as s:
            app, window, first = self.open(s)
            moved = self.move_and_resize(s, window, (173, 141), (1037, 711))
            self.assertNotEqual((moved.x, moved.y), (first.x, first.y))
            self.close(s, app, window)

            _, saved = self.read_store(s)
            self.assertEqual(list(saved), ["main"])
            self.assertEqual(geometry_of(saved["main"]), geometry_of(record(1037, 711, 173, 141)))

            app, window, reopened = self.open(s)
            self.assertEqual(reopened, moved)
            self.close(s, app, window)

    def test_maximized_window_reopens_maximized_and_keeps_its_normal_geometry(self):
        with Session() as s:
            app, window, _ = self.open(s)
            self.move_and_resize(s, window, (173, 141), (1037, 711))
            s.set_maximized(window, True)
            self.wait_maximized(s, window, True)
            self.close(s, app, window)

            _, saved = self.read_store(s)
            self.assertTrue(saved["main"]["maximized"])
            self.assertEqual((saved["main"]["width"], saved["main"]["height"]), (1037, 711),
                             "closing maximized keeps the unmaximized size")
            # The maximized origin is the window manager's, not the user's: the
            # normal position survives in the record.
            self.assertEqual((saved["main"]["prev_x"], saved["main"]["prev_y"]), (173, 141), saved)

            app, window, _ = self.open(s)
            self.wait_maximized(s, window, True)
            # The saved size was applied before maximizing: it is what the
            # window returns to.
            s.set_maximized(window, False)
            normal = self.wait_maximized(s, window, False)
            self.assertEqual(normal.size, (1037, 711))
            self.assertEqual(s.frame_origin(window), (173, 141))
            self.close(s, app, window)

            _, saved = self.read_store(s)
            self.assertFalse(saved["main"]["maximized"])
            self.assertEqual((saved["main"]["width"], saved["main"]["height"]), (1037, 711))

    # Saved rectangles of 1000 x 700 at these frame origins, on one 1920 x 1080
    # monitor. A corner on the left or top edge lies on the monitor, one on the
    # right or bottom edge does not.
    OFF_SCREEN = [
        ("far away", (10000, 10000)),
        ("top-left corner exactly at the bottom-right edge", (1920, 1080)),
        ("every corner left of the screen", (-1001, 200)),
    ]
    ON_SCREEN = [
        ("top-left corner on the last pixel", (1919, 1079)),
        ("only the bottom-right corner on the screen", (-900, -600)),
        ("bottom-right corner exactly at the top-left edge", (-1000, -700)),
    ]

    def open_with_saved_rectangle(self, s, origin):
        self.write_store(s, written_form([("main", record(1000, 700, *origin))]))
        app, window, shown = self.open(s)
        self.assertEqual(shown.size, (1000, 700), "the saved size applies wherever the rectangle is")
        frame = s.frame_origin(window)
        left, right, top, bottom = s.frame_extents(window)
        outer = (shown.width + left + right, shown.height + top + bottom)
        self.close(s, app, window)
        return frame, outer

    def test_rectangle_off_every_monitor_keeps_placement_but_applies_size(self):
        with Session() as s:
            for name, origin in self.OFF_SCREEN:
                with self.subTest(name):
                    frame, outer = self.open_with_saved_rectangle(s, origin)
                    # The shell centres a window it does not place itself.
                    for axis in (0, 1):
                        centre = frame[axis] + outer[axis] / 2
                        self.assertLessEqual(abs(centre - SCREEN[axis] / 2), 16,
                                             f"frame at {frame} ({outer}) is not centred")

    def test_rectangle_touching_a_monitor_applies_position(self):
        with Session() as s:
            for name, origin in self.ON_SCREEN:
                with self.subTest(name):
                    frame, outer = self.open_with_saved_rectangle(s, origin)
                    # openbox keeps a window it maps fully on the screen, so the
                    # requested origin arrives clamped into it.
                    expected = tuple(min(max(origin[axis], 0), SCREEN[axis] - outer[axis]) for axis in (0, 1))
                    self.assertEqual(frame, expected)


class StoreFileTest(GeometryTestCase):
    # A record of a window this program never opens, with every field away
    # from its default.
    OTHER = record(800, 600, -1200, 40, prev_x=-1300, prev_y=35, maximized=True, visible=False,
                   decorated=False, fullscreen=True)

    def test_record_without_window_is_written_back_unchanged(self):
        with Session() as s:
            self.write_store(s, written_form([("main", record(1037, 711, 173, 141)), ("settings", self.OTHER)]))
            app, window, shown = self.open(s)
            self.assertEqual((shown.size, s.frame_origin(window)), ((1037, 711), (173, 141)),
                             "the file was not read")
            self.close(s, app, window)

            _, saved = self.read_store(s)
            self.assertEqual(sorted(saved), ["main", "settings"])
            self.assertEqual(saved["settings"], self.OTHER)

    def test_corrupt_file_is_ignored_and_replaced_at_exit(self):
        good = {"main": record(1037, 711, 173, 141), "settings": self.OTHER}
        lacking_key = {"main": {k: v for k, v in good["main"].items() if k != "fullscreen"}, "settings": self.OTHER}
        fractional = {"main": dict(good["main"], width=1037.5), "settings": self.OTHER}
        negative = {"main": dict(good["main"], height=-711), "settings": self.OTHER}
        valid_text = written_form(list(good.items()))
        cases = [
            ("character after the closing brace", valid_text + "x"),
            ("record lacking a key", json.dumps(lacking_key)),
            ("fractional width", json.dumps(fractional)),
            ("negative height", json.dumps(negative)),
            ("truncated", valid_text[:len(valid_text) // 2]),
        ]
        with Session() as s:
            for name, corrupt in cases:
                with self.subTest(name):
                    self.write_store(s, corrupt)
                    app, window, shown = self.open(s)
                    self.assertEqual(shown.size, CONFIGURED_SIZE, "a record of a corrupt file was applied")
                    self.assertEqual(s.geometry_file.read_text(), corrupt, "loading must not touch the file")
                    origin = s.frame_origin(window)
                    self.close(s, app, window)

                    _, saved = self.read_store(s)
                    self.assertEqual(saved, {"main": record(*CONFIGURED_SIZE, *origin)},
                                     "the file must hold this run's records only")

    def test_sigkill_leaves_previous_file_byte_identical(self):
        with Session() as s:
            before = written_form([("main", record(1037, 711, 173, 141)), ("settings", self.OTHER)]).encode()
            s.app_config_dir.mkdir(parents=True)
            s.geometry_file.write_bytes(before)
            app, window, shown = self.open(s)
            self.assertEqual(shown.size, (1037, 711))
            # Give the program new geometry it would save on a normal exit.
            self.move_and_resize(s, window, (301, 233), (1111, 777))

            app.proc.send_signal(signal.SIGKILL)
            self.assertEqual(app.wait_exit(), -signal.SIGKILL)
            self.assertEqual(s.geometry_file.read_bytes(), before)
            self.assertEqual(sorted(p.name for p in s.app_config_dir.iterdir()), [".window-state.json"])


class ScaleTest(GeometryTestCase):
    def test_scale_2_fresh_start_stores_physical_pixels(self):
        with Session(pages={"dashboard.html": SIZE_PAGE}, screen=BIG_SCREEN) as s:
            app, window, shown = self.open(s, env={"GDK_SCALE": "2"})
            s.wait_report(event("size", w=CONFIGURED_SIZE[0], h=CONFIGURED_SIZE[1], dpr=2), after=0)
            self.assertEqual(shown.size, (2640, 1720))
            origin = s.frame_origin(window)
            self.close(s, app, window)

            self.assertEqual(s.geometry_file.read_text(), written_form([("main", record(2640, 1720, *origin))]))

    def test_scale_1_record_keeps_physical_numbers_at_scale_2(self):
        with Session(pages={"dashboard.html": SIZE_PAGE}, screen=BIG_SCREEN) as s:
            app, window, _ = self.open(s)
            self.move_and_resize(s, window, (400, 300), (2000, 1300))
            s.wait_report(event("size", w=2000, h=1300, dpr=1), after=0)
            self.close(s, app, window)
            _, saved = self.read_store(s)
            self.assertEqual(geometry_of(saved["main"]), geometry_of(record(2000, 1300, 400, 300)))

            start = s.mark()
            app, window, shown = self.open(s, env={"GDK_SCALE": "2"})
            # Same physical pixels, so the page gets half the logical size.
            s.wait_report(event("size", w=1000, h=650, dpr=2), after=start)
            self.assertEqual((shown.size, s.frame_origin(window)), ((2000, 1300), (400, 300)))
            self.close(s, app, window)

            _, saved = self.read_store(s)
            self.assertEqual(geometry_of(saved["main"]), geometry_of(record(2000, 1300, 400, 300)))


if __name__ == "__main__":
    unittest.main()
