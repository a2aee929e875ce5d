"""Files dragged in from another program are taken by the shell, not the page;
text dragged in still reaches the page's own drop handling."""

import json
import os
import subprocess
import time
import unittest

from harness import Session, event, wait_until
from test_bridge_local import probe_url, start_test_app

DRAG_SOURCE = os.environ.get("ZELVO_DRAG_SOURCE", "")

# Runs as the local probe page: hears the shell's drop event through the
# bridge and reports what the page's own drag handling sees.
SCENARIO = """\
(async () => {
  const id = window.__shellBridge.transformCallback((message) =>
    zmProbe.report('shell-drop', {payload: message.payload}));
  await window.__shellBridge.invoke('plugin:event|listen',
                                    {event: 'zelvo://drag-drop', handler: id});
  let reportedOver = false;
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    if (!reportedOver) { reportedOver = true; zmProbe.report('page-dragover'); }
  });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    zmProbe.report('page-drop', {files: e.dataTransfer.files.length,
                                 text: e.dataTransfer.getData('text/plain')});
  });
  zmProbe.report('ready');
})();
"""


class FileDropTest(unittest.TestCase):
    def drag(self, s, kind, *items):
        source = subprocess.Popen([DRAG_SOURCE, kind, *items], env=s.x_env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: s.search_windows("--name", "^drag source$"), 10, "the drag source window")
            time.sleep(0.5)
            # A user's drag: press inside the source, move in steps past GTK's
            # drag threshold and over the shell's page, release there.
            s._x("xdotool", "mousemove", "80", "80")
            s._x("xdotool", "mousedown", "1")
            for x, y in ((90, 90), (120, 120), (400, 400), (900, 500), (960, 540)):
                s._x("xdotool", "mousemove", str(x), str(y))
                time.sleep(0.25)
            s._x("xdotool", "mouseup", "1")
        finally:
            time.sleep(1.0)
            source.terminate()
            source.wait(10)

    def start(self, s):
        s.write_page("drop.js", SCENARIO)
        app, window = start_test_app(s, url=probe_url(s.site_url, script="/drop.js"))
        s.wait_report(event("ready"))
        return app, window

    def test_dropped_files_are_the_shells_and_never_reach_the_page(self):
        with Session() as s:
            app, window = self.start(s)
            dropped = s.home / "notes one.txt"
            dropped.write_text("x")
            self.drag(s, "uris", dropped.as_uri())
            shell = s.wait_report(event("shell-drop"))["report"]
            self.assertEqual(shell["payload"]["paths"], [str(dropped)])
            self.assertTrue(any(r.get("event") == "page-dragover" for r in s.page_reports()),
                            "drag movement over the page still reaches the page")
            self.assertFalse([r for r in s.page_reports() if r.get("event") == "page-drop"])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_dropped_text_reaches_the_page(self):
        with Session() as s:
            app, window = self.start(s)
            self.drag(s, "text", "dragged words")
            page = s.wait_report(event("page-drop"))["report"]
            self.assertEqual((page["files"], page["text"]), (0, "dragged words"))
            self.assertFalse([r for r in s.page_reports() if r.get("event") == "shell-drop"])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_listener_of_a_page_that_navigated_away_hears_no_drops(self):
        # The local page listens for drops, then goes to the workspace site,
        # whose page waits with callbacks under every id the local page could
        # have used. A drop there must reach no one; a fresh local page that
        # listens again hears the next drop.
        thief = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>thief</title>
            <script src="/report.js"></script>
            <script>
              for (let i = 0; i < 64; i++)
                window.__shellBridge.transformCallback((m) => zmReport('stolen', {message: m}));
              let seen = false;
              document.addEventListener('dragover', (e) => {
                e.preventDefault();
                if (seen) return;
                seen = true;
                // Long after the drop has been handled, hand over to a fresh
                // local page.
                setTimeout(() => zmReport('thief-done').then(() => { location.href = BACK; }), 3000);
              });
            </script></head><body>thief</body></html>
            """
        leave = """\
            (async () => {
              const id = window.__shellBridge.transformCallback(() => {});
              const listened = await zmProbe.attempt('plugin:event|listen', {event: 'zelvo://drag-drop', handler: id});
              await zmProbe.report('listening', {listened});
              location.href = new URL('/thief.html', zmProbe.site).href;
            })();
            """
        with Session() as s:
            s.write_page("drop.js", SCENARIO)
            s.write_page("leave.js", leave)
            s.write_page("thief.html", thief.replace("BACK", json.dumps(probe_url(s.site_url, script="/drop.js"))))
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/leave.js"))
            self.assertTrue(s.wait_report(event("listening"))["report"]["listened"]["ok"])
            s.wait_report(event("load", page="/thief.html"))
            first = s.home / "first.txt"
            first.write_text("x")
            self.drag(s, "uris", first.as_uri())
            s.wait_report(event("thief-done"))

            s.wait_report(event("ready"))
            second = s.home / "second.txt"
            second.write_text("y")
            self.drag(s, "uris", second.as_uri())
            shell = s.wait_report(event("shell-drop"))["report"]
            self.assertEqual(shell["payload"]["paths"], [str(second)])
            self.assertEqual([r for r in s.page_reports() if r.get("event") in ("stolen", "shell-drop")],
                             [shell], "only the page that listens now hears a drop, and only the one made then")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
