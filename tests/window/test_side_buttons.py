"""The mouse's side buttons (X buttons 8 and 9) reach the page as mouse events
with button numbers 3 and 4 and then go back and forward in the history,
unless the page cancels the "mouseup"."""

import time
import unittest

from harness import Session, event

# Records every side-button event that bubbles up to the document. The
# listener sits on the document, not on the element under the pointer, so a
# report also proves that the event bubbled. With zmCancelSideMouseup set the
# page cancels the release, which must keep the history where it is.
SIDE_SCRIPT = """\
    'use strict';
    (function () {
      let seq = 0;
      const FIELDS = ['button', 'buttons', 'bubbles', 'cancelable', 'composed', 'detail', 'clientX', 'clientY',
                      'ctrlKey', 'shiftKey', 'altKey', 'metaKey', 'isTrusted', 'eventPhase'];
      function record(e) {
        if (e.button !== 3 && e.button !== 4) return;
        if (e.type === 'mouseup' && window.zmCancelSideMouseup) e.preventDefault();
        const fields = {type: e.type, target: e.target && e.target.id, kind: e.constructor.name,
                        defaultPrevented: e.defaultPrevented, seq: ++seq};
        FIELDS.forEach(function (name) { fields[name] = e[name]; });
        zmReport('side', fields);
      }
      document.addEventListener('mousedown', record);
      document.addEventListener('mouseup', record);
      document.addEventListener('click', function (e) {
        if (e.button === 0) zmReport('still-here');
      });
    })();
    """

# The first page moves on to the page under test once, so the history has a
# step to go back to; after a return it stays.
FIRST_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>first</title>
    <script src="/report.js"></script><script src="/side.js"></script>
    <script>
      zmLoadReported.then(function () {
        if (sessionStorage.getItem('moved-on')) return;
        sessionStorage.setItem('moved-on', '1');
        location.assign('NEXT');
      });
    </script></head>
    <body style="margin: 0"><div id="pad" style="position: fixed; inset: 0"></div></body></html>
    """

SECOND_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>second</title>
    <script src="/report.js"></script><script src="/side.js"></script>
    <script>window.zmCancelSideMouseup = CANCEL;</script></head>
    <body style="margin: 0"><div id="pad" style="position: fixed; inset: 0"></div></body></html>
    """


def pages(second, cancel):
    return {
        "side.js": SIDE_SCRIPT,
        "dashboard.html": FIRST_PAGE.replace("NEXT", f"/{second}"),
        f"{second}.html": SECOND_PAGE.replace("CANCEL", "true" if cancel else "false"),
    }


def by_type(lines):
    """Reports keyed by event type; separate posts may reach the site in either order."""
    return {line["report"]["type"]: line["report"] for line in lines}


def shown(page):
    """A report that `page` is being shown, freshly loaded or out of the page cache."""
    return event("pageshow", page=page)


class SideButtonTest(unittest.TestCase):
    def open_second_page(self, s, second):
        app, window, _ = s.start()
        s.wait_report(shown(f"/{second}"))
        geometry = s.settled_geometry(window)
        x, y = (int(v) for v in geometry.centre)
        return app, geometry, x, y

    def test_side_buttons_go_back_and_forward(self):
        with Session(pages=pages("b", cancel=False)) as s:
            app, geometry, x, y = self.open_second_page(s, "b")

            s.mark()
            s.click(x, y, 8)
            s.wait_report(shown("/dashboard"))

            s.mark()
            s.click(x, y, 9)
            s.wait_report(shown("/b"))
            self.assertTrue(app.running())

    def test_cancelled_mouseup_keeps_the_page_and_events_carry_their_fields(self):
        with Session(pages=pages("c", cancel=True)) as s:
            app, geometry, x, y = self.open_second_page(s, "c")
            start = s.mark()

            s.click(x, y, 8)
            back = by_type(s.wait_reports(event("side", button=3), 2))
            s.click(x, y, 9, hold=("ctrl", "shift"))
            forward = by_type(s.wait_reports(event("side", button=4), 2))

            # Had either release gone through, the history would have moved
            # well within this time and the left click would land elsewhere.
            time.sleep(1.0)
            s.click(x, y, 1)
            s.wait_report(event("still-here", page="/c"))
            moves = [r for r in s.page_reports(start) if r.get("event") in ("pageshow", "load")]
            self.assertEqual(moves, [], "a cancelled side-button release must not navigate")

            expected_x, expected_y = x - geometry.x, y - geometry.y
            cases = [
                ("back press", back, "mousedown", 3, 8, False),
                ("back release", back, "mouseup", 3, 0, False),
                ("forward press", forward, "mousedown", 4, 16, True),
                ("forward release", forward, "mouseup", 4, 0, True),
            ]
            for name, reports, kind, button, buttons, modified in cases:
                with self.subTest(name):
                    self.assertIn(kind, reports, f"no {kind} among {reports}")
                    report = reports[kind]
                    self.assertEqual(report["page"], "/c")
                    self.assertEqual(report["button"], button)
                    self.assertEqual(report["buttons"], buttons)
                    self.assertIs(report["bubbles"], True)
                    self.assertEqual(report["eventPhase"], 3, "heard on the document while bubbling")
                    self.assertIs(report["cancelable"], True)
                    self.assertIs(report["composed"], True)
                    self.assertEqual(report["detail"], 1)
                    self.assertEqual(report["target"], "pad", "dispatched at the element under the pointer")
                    self.assertLessEqual(abs(report["clientX"] - expected_x), 1, report)
                    self.assertLessEqual(abs(report["clientY"] - expected_y), 1, report)
                    self.assertIs(report["ctrlKey"], modified)
                    self.assertIs(report["shiftKey"], modified)
                    self.assertIs(report["altKey"], False)
                    self.assertIs(report["metaKey"], False)
            self.assertIs(back["mouseup"]["defaultPrevented"], True)
            self.assertIs(forward["mouseup"]["defaultPrevented"], True)
            self.assertTrue(app.running())

    def test_modifiers_reach_the_page_super_as_meta(self):
        # (name, keys held, expected ctrlKey, shiftKey, altKey, metaKey)
        cases = [
            ("no key", (), (False, False, False, False)),
            ("Super is Meta", ("super",), (False, False, False, True)),
            ("Alt is not Meta", ("alt",), (False, False, True, False)),
            ("Control and Super", ("ctrl", "super"), (True, False, False, True)),
            ("Shift", ("shift",), (False, True, False, False)),
        ]
        with Session(pages=pages("m", cancel=True)) as s:
            app, geometry, x, y = self.open_second_page(s, "m")
            for name, hold, expected in cases:
                with self.subTest(name):
                    s.mark()
                    s.click(x, y, 8, hold=hold)
                    reports = by_type(s.wait_reports(event("side", button=3), 2))
                    for kind in ("mousedown", "mouseup"):
                        report = reports[kind]
                        self.assertEqual((report["ctrlKey"], report["shiftKey"], report["altKey"],
                                          report["metaKey"]), expected, kind)
            self.assertTrue(app.running())

    def test_each_press_of_a_multiple_click_carries_its_own_count(self):
        with Session(pages=pages("d", cancel=True)) as s:
            # A generous double-click time, so a slow machine still sees one
            # series; the gap between series is well beyond it.
            settings = s.config_home / "gtk-3.0" / "settings.ini"
            settings.parent.mkdir(parents=True, exist_ok=True)
            settings.write_text("[Settings]\ngtk-double-click-time=2000\n")
            app, geometry, x, y = self.open_second_page(s, "d")

            # (name, button, presses, the count of each press in turn)
            cases = [
                ("single", 8, 1, [1]),
                ("double", 8, 2, [1, 2]),
                ("triple", 9, 3, [1, 2, 3]),
                ("a fourth press starts over", 8, 4, [1, 2, 3, 1]),
            ]
            for name, button, presses, counts in cases:
                with self.subTest(name):
                    time.sleep(2.5)
                    s.mark()
                    s.move_pointer(x, y)
                    s._x("xdotool", "click", "--repeat", str(presses), "--delay", "60", str(button))
                    page_button = 3 if button == 8 else 4
                    lines = s.wait_reports(event("side", button=page_button), 2 * presses)
                    downs = [line["report"]["detail"] for line in lines if line["report"]["type"] == "mousedown"]
                    ups = [line["report"]["detail"] for line in lines if line["report"]["type"] == "mouseup"]
                    # Reports are separate posts; their order is not the events' order.
                    self.assertEqual(sorted(downs), sorted(counts))
                    self.assertEqual(sorted(ups), sorted(counts))
                    seq = [line["report"]["seq"] for line in lines]
                    in_order = [r for _, r in sorted(zip(seq, [line["report"] for line in lines]),
                                                     key=lambda pair: pair[0])]
                    self.assertEqual([(r["type"], r["detail"]) for r in in_order],
                                     [(kind, count) for count in counts for kind in ("mousedown", "mouseup")])
            self.assertTrue(app.running())


# A page with three frames: one of the same origin and two of another origin
# (a second test site on another port). The frames are bordered and padded so
# that the frame's own viewport is offset from its box. Each frame records the
# side-button events its document sees; the top page records any that reach
# it, which must be none while the pointer is over a frame's viewport.
FRAMES_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>frames</title>
    <script src="/report.js"></script><script src="/side.js"></script>
    <script>window.zmCancelSideMouseup = true;</script>
    <style>
      body { margin: 0; }
      iframe { position: absolute; top: 40px; width: 300px; height: 200px; border: 6px solid #445; padding: 9px; }
    </style></head>
    <body><div id="pad" style="position: fixed; inset: 0"></div>
    <iframe id="same" style="left: 40px" src="/frame?name=same&cancel=1"></iframe>
    <iframe id="cross" style="left: 420px" src="OTHER/frame?name=cross&cancel=1"></iframe>
    <iframe id="cross-pass" style="left: 800px" src="OTHER/frame?name=cross-pass"></iframe>
    <script>
      addEventListener('load', function () {
        const frames = {};
        document.querySelectorAll('iframe').forEach(function (f) {
          const r = f.getBoundingClientRect(), style = getComputedStyle(f);
          frames[f.id] = {x: r.left + f.clientLeft + parseFloat(style.paddingLeft),
                          y: r.top + f.clientTop + parseFloat(style.paddingTop)};
        });
        zmReport('frames', {frames: frames});
      });
    </script></body></html>
    """

FRAME_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>frame</title>
    <script src="/report.js"></script><script src="/side.js"></script>
    <script>window.zmCancelSideMouseup = new URLSearchParams(location.search).has('cancel');</script>
    </head>
    <body style="margin: 0"><div id="pad" style="position: fixed; inset: 0; background: #ded"></div></body></html>
    """


class SideButtonFrameTest(unittest.TestCase):
    def test_events_reach_the_document_inside_same_and_cross_origin_frames(self):
        with Session(pages={"side.js": SIDE_SCRIPT}) as s:
            other = s.start_second_site()
            s.write_page("dashboard.html", FIRST_PAGE.replace("NEXT", "/frames"))
            s.write_page("frames.html", FRAMES_PAGE.replace("OTHER", other))
            s.write_page("frame.html", FRAME_PAGE)
            app, window, _ = s.start()
            s.wait_report(shown("/frames"))
            frames = s.wait_report(event("frames"), after=0)["report"]["frames"]
            s.wait_reports(event("load", page="/frame?name=cross-pass"), 1, after=0)
            s.wait_reports(event("load", page="/frame?name=cross&cancel=1"), 1, after=0)
            s.wait_reports(event("load", page="/frame?name=same&cancel=1"), 1, after=0)
            geometry = s.settled_geometry(window)
            inside = (37, 23)  # a point in each frame's own viewport

            # (name, frame id, page the frame reports from, its origin, side button)
            cases = [
                ("same-origin frame", "same", "/frame?name=same&cancel=1", s.site_url, 8),
                ("cross-origin frame", "cross", "/frame?name=cross&cancel=1", other, 9),
            ]
            for name, frame, page, origin, button in cases:
                with self.subTest(name):
                    start = s.mark()
                    box = frames[frame]
                    s.click(round(geometry.x + box["x"] + inside[0]), round(geometry.y + box["y"] + inside[1]),
                            button, hold=("super",))
                    reports = by_type(s.wait_reports(event("side", page=page), 2))
                    for kind in ("mousedown", "mouseup"):
                        report = reports[kind]
                        self.assertTrue(report["href"].startswith(origin + "/"), report["href"])
                        self.assertEqual(report["target"], "pad")
                        self.assertEqual(report["button"], 3 if button == 8 else 4)
                        self.assertEqual((report["clientX"], report["clientY"]), inside,
                                         "coordinates in the frame's own viewport")
                        self.assertIs(report["metaKey"], True)
                        self.assertIs(report["bubbles"], True)
                    self.assertIs(reports["mouseup"]["defaultPrevented"], True)
                    # The frame's cancelled release keeps the history where it is.
                    time.sleep(1.5)
                    seen = [r for r in s.page_reports(start)
                            if r.get("event") in ("side", "pageshow", "load") and r.get("page") != page]
                    self.assertEqual(seen, [], "the top document saw the event, or the page moved")

            # On a frame's border (outside its viewport) the frame element of
            # the top document is the target.
            s.mark()
            box = frames["same"]
            s.click(round(geometry.x + box["x"] - 12), round(geometry.y + box["y"] + inside[1]), 8)
            reports = by_type(s.wait_reports(event("side", page="/frames"), 2))
            self.assertEqual(reports["mousedown"]["target"], "same")

            # A release the cross-origin frame does not cancel goes back.
            s.mark()
            box = frames["cross-pass"]
            s.click(round(geometry.x + box["x"] + inside[0]), round(geometry.y + box["y"] + inside[1]), 8)
            reports = by_type(s.wait_reports(event("side", page="/frame?name=cross-pass"), 2))
            self.assertIs(reports["mouseup"]["defaultPrevented"], False)
            s.wait_report(shown("/dashboard"))
            self.assertTrue(app.running())


if __name__ == "__main__":
    unittest.main()
