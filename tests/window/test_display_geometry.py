"""Window geometry across runs on both display systems and both scales: one
table of cases, each run on X11 (Xvfb and openbox) and on Wayland (weston's
headless compositor), at scale 1 and 2.

Wayland has no input devices and nothing outside the program sees its
window, so on both systems the window is driven from inside, by the test
app's probe page running steps (`STEPS_JS`) through the window commands,
which go through the window manager as a user's actions do; the page reports
what the window says. On X11 the frame's place is also read from outside.
Sizes and positions in the store are physical pixels: the cases are written
in logical pixels and multiplied by the scale.
"""

import json
import unittest
import urllib.parse

from harness import TEST_APP, Session, event
from test_bridge_local import probe_url

# The window commands the steps use, granted to the probe page only.
GRANTS = ",".join(["core:default"] + [f"core:window:allow-{name}" for name in (
    "set-size", "set-position", "maximize", "unmaximize", "set-fullscreen", "close", "inner-size",
    "outer-position", "is-maximized", "is-fullscreen", "scale-factor")])

# Runs the steps of its page's query (steps=JSON) one after the other, each
# until the window has settled, and reports {event: "steps", reports} or
# {event: "steps-failed", error}. A step:
#   ["size", w, h] / ["move", x, y]    physical pixels
#   ["maximize"] / ["unmaximize"] / ["fullscreen", true|false]
#   ["report", name]                   what the window says, kept under name
#   ["close"]                          the close button's request
STEPS_JS = """\
'use strict';
(async () => {
  const call = async (cmd, args) => {
    const result = await zmProbe.attempt('plugin:window|' + cmd, args || {});
    if (!result.ok) throw new Error(cmd + ': ' + result.error);
    return result.value;
  };
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const state = async () => ({
    size: await call('inner_size'), position: await call('outer_position'),
    maximized: await call('is_maximized'), fullscreen: await call('is_fullscreen'),
  });
  // Settled: the same answers five times in a row, 100 ms apart.
  const settle = async (until) => {
    let last = '', same = 0;
    for (let i = 0; i < 300; i++) {
      const now = await state();
      const text = JSON.stringify(now);
      same = text === last && (!until || until(now)) ? same + 1 : 0;
      last = text;
      if (same >= 5) return now;
      await pause(100);
    }
    throw new Error('the window did not settle: ' + last);
  };
  const reports = {};
  try {
    await settle();
    for (const [kind, a, b] of JSON.parse(zmProbe.query.get('steps'))) {
      if (kind === 'size') { await call('set_size', {width: a, height: b}); await settle(); }
      if (kind === 'move') {
        await call('set_position', {x: a, y: b});
        await settle((s) => s.position.x === a && s.position.y === b);
      }
      if (kind === 'maximize') { await call('maximize'); await settle((s) => s.maximized); }
      if (kind === 'unmaximize') { await call('unmaximize'); await settle((s) => !s.maximized); }
      if (kind === 'fullscreen') {
        await call('set_fullscreen', {value: a});
        await settle((s) => s.fullscreen === a);
      }
      if (kind === 'report') reports[a] = Object.assign(await settle(), {dpr: window.devicePixelRatio});
      if (kind === 'close') { await zmProbe.report('steps', {reports}); await call('close'); return; }
    }
    await zmProbe.report('steps', {reports});
  } catch (error) {
    await zmProbe.report('steps-failed', {error: String(error)});
  }
})();
"""

# Reports the dashboard's own viewport, for the smoke run of the real program.
SIZE_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>size</title>
    <script src="/report.js"></script>
    <script>
      addEventListener('load', () => zmReport('size', {w: innerWidth, h: innerHeight, dpr: devicePixelRatio}));
    </script></head><body></body></html>
    """

FIELDS = ("width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen")
CONFIGURED = (1320, 860)
MINIMUM = (940, 620)
USER_SIZE = (1111, 777)
USER_PLACE = (173, 141)
SEEDED_PLACE = (61, 43)  # stored by an earlier X11 run; Wayland must leave it


def written_form(fields):
    lines = [f'    "{key}": {json.dumps(fields[key])}' for key in FIELDS]
    return '{\n  "main": {\n' + ",\n".join(lines) + "\n  }\n}"


class DisplayGeometry(unittest.TestCase):
    # -- one run of the test app -------------------------------------------

    def run_steps(self, s, steps):
        """Starts the test app, runs `steps` on its page, waits for the exit
        that its closing step causes, and returns the page's reports."""
        s.write_page("steps.js", STEPS_JS)
        start = len(s.reports())
        url = probe_url(s.site_url, script="/steps.js") + "&steps=" + urllib.parse.quote(json.dumps(steps))
        app = s.launch(binary=TEST_APP, env={"ZELVO_TEST_APP_URL": url, "ZELVO_TEST_APP_PERMISSIONS": GRANTS})
        line = s.wait_report(lambda l: l.get("report", {}).get("event") in ("steps", "steps-failed"),
                             timeout=90, after=start)["report"]
        if line["event"] == "steps-failed":
            self.fail(f"the page's steps failed: {line['error']}")
        self.assertEqual(app.wait_exit(timeout=30), 0)
        return line["reports"]

    def store(self, s):
        return json.loads(s.geometry_file.read_text())["main"]

    def seed(self, s, size, place=SEEDED_PLACE, **flags):
        fields = {"width": size[0] * s.scale, "height": size[1] * s.scale,
                  "x": place[0] * s.scale, "y": place[1] * s.scale,
                  "prev_x": place[0] * s.scale, "prev_y": place[1] * s.scale,
                  "maximized": False, "visible": True, "decorated": True, "fullscreen": False}
        fields.update(flags)
        s.app_config_dir.mkdir(parents=True, exist_ok=True)
        s.geometry_file.write_text(written_form(fields))

    def physical(self, s, pair):
        return [pair[0] * s.scale, pair[1] * s.scale]

    def user_steps(self, s):
        """Gives the window the user's size and, where the program can, place."""
        steps = [["size", *self.physical(s, USER_SIZE)]]
        if not s.wayland:
            steps.append(["move", *self.physical(s, USER_PLACE)])
        return steps

    def assertNormalGeometry(self, s, stored, what):
        """The store holds the user's size and, on X11, place; on Wayland the
        place of the earlier X11 run, untouched."""
        self.assertEqual([stored["width"], stored["height"]], self.physical(s, USER_SIZE), what)
        place = SEEDED_PLACE if s.wayland else USER_PLACE
        self.assertEqual([stored["x"], stored["y"]], self.physical(s, place), what)

    def assertBackToNormal(self, s, report, what):
        self.assertFalse(report["maximized"] or report["fullscreen"], what)
        self.assertEqual([report["size"]["width"], report["size"]["height"]], self.physical(s, USER_SIZE), what)
        if not s.wayland:
            self.assertEqual([report["position"]["x"], report["position"]["y"]], self.physical(s, USER_PLACE),
                             what)

    # -- the cases ---------------------------------------------------------

    def case_maximized_across_three_runs(self, s):
        """Maximize, quit; start maximized, quit; start, unmaximize: the
        window returns to the size (and place) the user gave it."""
        self.seed(s, CONFIGURED)
        self.run_steps(s, self.user_steps(s) + [["maximize"], ["close"]])
        stored = self.store(s)
        self.assertTrue(stored["maximized"])
        self.assertNormalGeometry(s, stored, "after closing maximized")

        reports = self.run_steps(s, [["report", "started"], ["close"]])
        self.assertTrue(reports["started"]["maximized"], "the window did not open maximized")
        self.assertNormalGeometry(s, self.store(s), "after a run that started and ended maximized")

        reports = self.run_steps(s, [["unmaximize"], ["report", "normal"], ["close"]])
        self.assertBackToNormal(s, reports["normal"], "unmaximized in the third run")
        stored = self.store(s)
        self.assertFalse(stored["maximized"])
        self.assertNormalGeometry(s, stored, "after closing unmaximized")

    def case_fullscreen_across_runs(self, s):
        """Close fullscreen; start fullscreen, leave it: the normal size comes back."""
        self.seed(s, CONFIGURED)
        self.run_steps(s, self.user_steps(s) + [["fullscreen", True], ["close"]])
        stored = self.store(s)
        self.assertTrue(stored["fullscreen"])
        self.assertNormalGeometry(s, stored, "after closing fullscreen")

        reports = self.run_steps(s, [["report", "started"], ["fullscreen", False], ["report", "normal"],
                                     ["close"]])
        self.assertTrue(reports["started"]["fullscreen"], "the window did not open fullscreen")
        self.assertBackToNormal(s, reports["normal"], "out of fullscreen")
        stored = self.store(s)
        self.assertFalse(stored["fullscreen"])
        self.assertNormalGeometry(s, stored, "after closing out of fullscreen")

    def case_minimum_size(self, s):
        """A too-small saved size and a too-small page request both stop at the minimum."""
        self.seed(s, (500 // s.scale, 400 // s.scale))
        reports = self.run_steps(s, [["report", "restored"], ["size", 500, 400], ["report", "asked"], ["close"]])
        minimum = self.physical(s, MINIMUM)
        for name in ("restored", "asked"):
            size = reports[name]["size"]
            self.assertEqual([size["width"], size["height"]], minimum, name)
        stored = self.store(s)
        self.assertEqual([stored["width"], stored["height"]], minimum)

    def case_smoke(self, s):
        """The real program starts, loads the dashboard at its configured size and scale."""
        s.write_page("dashboard.html", SIZE_PAGE)
        app, window, _ = s.start()
        s.wait_report(event("size", w=CONFIGURED[0], h=CONFIGURED[1], dpr=s.scale), after=0)
        self.assertTrue(app.running())
        if s.wayland:
            # Nothing outside the program can close its window here; the test
            # app's cases close theirs through the same close request.
            app.stop()
            return
        s.close(window)
        self.assertEqual(app.wait_exit(), 0)
        self.assertTrue(s.geometry_file.is_file())


DISPLAYS = [("x11", 1), ("x11", 2), ("wayland", 1), ("wayland", 2)]
CASES = ["maximized_across_three_runs", "fullscreen_across_runs", "minimum_size", "smoke"]


def _make_test(case, display, scale):
    def test(self):
        # X11 at scale 2 needs a screen twice as large to hold the window;
        # weston's headless output is given in logical pixels already.
        screen = (3840, 2160) if display == "x11" and scale == 2 else (1920, 1080)
        with Session(display=display, scale=scale, screen=screen) as s:
            getattr(self, f"case_{case}")(s)

    test.__doc__ = getattr(DisplayGeometry, f"case_{case}").__doc__
    return test


for _case in CASES:
    for _display, _scale in DISPLAYS:
        setattr(DisplayGeometry, f"test_{_case}_{_display}_scale{_scale}", _make_test(_case, _display, _scale))


if __name__ == "__main__":
    unittest.main()
