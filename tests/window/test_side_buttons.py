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
      const FIELDS = ['button', 'buttons', 'bubbles', 'cancelable', 'composed', 'detail', 'clientX', 'clientY',
                      'ctrlKey', 'shiftKey', 'altKey', 'metaKey', 'isTrusted', 'eventPhase'];
      function record(e) {
        if (e.button !== 3 && e.button !== 4) return;
        if (e.type === 'mouseup' && window.zmCancelSideMouseup) e.preventDefault();
        const fields = {type: e.type, target: e.target && e.target.id, kind: e.constructor.name,
                        defaultPrevented: e.defaultPrevented};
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


if __name__ == "__main__":
    unittest.main()
