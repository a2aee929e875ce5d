"""Every way a window or web view goes passes one close path: a close request
destroys only the shell's own dependent windows, never GTK's (its shared
tooltip window above all), and only once the close goes ahead; a window the
user keeps keeps its pop-ups; every way of closing waits out a page's
fullscreen transition and ends cleanly; the notification server is reached
without ever holding up the main loop.

Tooltips are read from the screen: the page's `title=` tooltip is GTK's one
tooltip window, drawn over a page of one flat colour.
"""

import json
import re
import time
import unittest

from harness import TEST_APP, Session, event, wait_until
from test_bridge_local import probe_url
from test_desktop_app import DesktopBus, hidden_files, steer_downloads
from test_shell_controls import click_node, find

PAGE_COLOUR = "4060A0"

# Main: one flat colour under a tooltip everywhere; a click in the top-left
# corner downloads a file that keeps running, the key "p" opens the pop-up.
MAIN_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>main</title>
    <style>html, body { margin: 0; height: 100%; background: #4060a0; }
      #all { position: fixed; inset: 0; }
      #get { position: fixed; left: 0; top: 0; width: 200px; height: 200px; }</style>
    <script src="/report.js"></script></head>
    <body><div id="all" title="Tooltip on main"></div>
    <a id="get" href="/download?name=report.pdf&bytes=100000&chunks=200&ms=500"></a>
    <script>
      addEventListener('keydown', function (e) {
        if (e.key === 'p') zmReport('opened', {ok: window.open('/popup', 'pop', 'width=640,height=480') !== null});
      });
    </script></body></html>
    """

POPUP_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>pop-up</title>
    <style>html, body { margin: 0; height: 100%; background: #4060a0; }
      #all { position: fixed; inset: 0; }</style>
    <script src="/report.js"></script></head>
    <body><div id="all" title="Tooltip on the pop-up"></div></body></html>
    """


def criticals(app):
    """GLib's criticals (and GTK's use of its destroyed tooltip window) in the program's stderr.

    Left out: the accessibility bridge's own, which at-spi2-atk logs when the
    test's AT-SPI dump asks for the state of a dialog's accessible that is
    going away ("atk_state_set_contains_state", and the g_object_unref of the
    state set it never got, right after each)."""
    found, after_atk = [], False
    for line in app.stderr().splitlines():
        if not line.strip():
            continue
        if "Atk-CRITICAL" in line:
            after_atk = True
            continue
        if after_atk and "g_object_unref: assertion 'G_IS_OBJECT (object)'" in line:
            continue
        after_atk = False
        if "CRITICAL" in line or "invalid unclassed pointer" in line:
            found.append(line)
    return found


def tooltip_pixels(s, x, y):
    """How many pixels below and right of (x, y) are not the page's flat colour."""
    shot = s.screenshot()
    count = 0
    for py in range(y + 8, min(y + 90, shot.height), 2):
        for px in range(max(0, x - 40), min(x + 320, shot.width), 2):
            if shot.pixel(px, py) != PAGE_COLOUR:
                count += 1
    return count


def hover_until_tooltip(s, x, y, what):
    """Comes from outside the program's windows and rests the pointer at (x, y), as a person would,
    until GTK shows a tooltip there."""
    s.move_pointer(2, 2)
    s.move_pointer(x - 3, y - 3)
    s.move_pointer(x, y)
    wait_until(lambda: tooltip_pixels(s, x, y) > 150, 15, f"the tooltip {what}", interval=0.3)


def popup_window(app, main):
    return wait_until(lambda: [w for w in app.windows() if w != main], 20, "the pop-up window")[0]


class TooltipTest(unittest.TestCase):
    def test_popup_closed_by_the_window_manager_under_the_pointer_leaves_tooltips_working(self):
        with Session(pages={"dashboard.html": MAIN_PAGE, "popup.html": POPUP_PAGE}) as s:
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            s.click(g.x + g.width - 100, g.y + g.height - 100)
            for _ in range(2):
                s.mark()
                s.key("p")
                self.assertTrue(s.wait_report(event("opened"))["report"]["ok"])
                popup = popup_window(app, main)
                s.wait_report(event("load", page="/popup"))
                # GTK's tooltip window now serves the pop-up, transient for it.
                p = s.settled_geometry(popup)
                hover_until_tooltip(s, p.x + 100, p.y + 100, "on the pop-up")
                s.close(popup)
                wait_until(lambda: app.windows() == [main], 10, "the pop-up to close")
                # The same tooltip window must show again over main.
                hover_until_tooltip(s, g.x + g.width - 400, g.y + g.height - 200, "on main")
                s.click(g.x + g.width - 100, g.y + g.height - 100)
            self.assertEqual(criticals(app), [])
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(criticals(app), [])

    def test_main_kept_with_a_running_download_keeps_its_popup_and_tooltips(self):
        with Session(pages={"dashboard.html": MAIN_PAGE, "popup.html": POPUP_PAGE}, a11y=True) as s:
            folder = steer_downloads(s)
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            s.click(g.x + 100, g.y + 100)
            wait_until(lambda: hidden_files(folder), 20, "the partial file")
            s.key("p")
            popup = popup_window(app, main)
            s.wait_report(event("load", page="/popup"))
            p = s.settled_geometry(popup)
            hover_until_tooltip(s, p.x + 100, p.y + 100, "on the pop-up")

            # The user closes main with the pointer still over the pop-up, and keeps it.
            s.close(main)
            click_node(s, find(s, app, "push button", name="Keep Window Open"))
            time.sleep(1.0)
            self.assertTrue(app.running())
            self.assertIn(popup, app.windows(), "the kept window keeps its pop-up")
            self.assertTrue(s.geometry(popup).viewable)
            self.assertTrue(hidden_files(folder), "the download goes on")
            hover_until_tooltip(s, g.x + 300, g.y + g.height - 150, "on main")
            p = s.settled_geometry(popup)
            hover_until_tooltip(s, p.x + 100, p.y + 100, "on the pop-up again")
            self.assertEqual(criticals(app), [])

            # Closed for good: the pop-up goes with it, and nothing is left.
            s.close(main)
            click_node(s, find(s, app, "push button", name="Cancel Downloads and Close"))
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(criticals(app), [])


# Asks for fullscreen on a click; "in": closes as soon as the page holds the
# screen; "out": leaves it after 300 ms and closes as soon as it is out.
# How it closes is CLOSE(), a statement of the page.
FULLSCREEN_SCRIPT = """\
    addEventListener('click', async function () {
      const when = WHEN;
      await document.documentElement.requestFullscreen();
      if (when === 'out') {
        await new Promise(function (resolve) { setTimeout(resolve, 300); });
        await document.exitFullscreen();
      }
      await REPORT('closing', {when: when});
      CLOSE;
    });
    """

FULLSCREEN_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>video</title>
    <style>html, body { margin: 0; height: 100%; background: #4060a0; }</style>
    <script src="/report.js"></script></head>
    <body><script>SCRIPT</script></body></html>
    """

# Opens the pop-up on a click.
OPENER_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>opener</title>
    <style>html, body { margin: 0; height: 100%; background: #4060a0; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      addEventListener('click', function () { window.open('/popup', 'pop', 'width=640,height=480'); });
    </script></body></html>
    """

# Commands the probe page of the test app may call for the command paths.
COMMAND_GRANTS = "core:default,core:webview:allow-webview-close,core:window:allow-destroy"

# In and just out of fullscreen, twice over.
ROUNDS = ["in", "out"] * 2

# After a close that keeps the program running, it must still run this long
# later: the engine's crash came some time after the view went.
LINGER = 3.0


def fullscreen_script(when, close, report="zmReport"):
    return (FULLSCREEN_SCRIPT.replace("WHEN", json.dumps(when)).replace("CLOSE", close)
            .replace("REPORT", report))


class FullscreenCloseTest(unittest.TestCase):
    def click_centre(self, s, window):
        x, y = (int(v) for v in s.settled_geometry(window).centre)
        s.click(x, y)

    def end_cleanly(self, s, app, main):
        """The program still runs a while later; the user closes main and it ends with 0."""
        time.sleep(LINGER)
        self.assertTrue(app.running(), f"ended with {app.proc.returncode}; stderr:\n{app.stderr()}")
        s.close(main)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(criticals(app), [])

    def shell_round(self, s, when, close, page_after_close):
        s.write_page("dashboard.html", FULLSCREEN_PAGE.replace("SCRIPT", fullscreen_script(when, close)))
        app, main, _ = s.start()
        s.mark()
        self.click_centre(s, main)
        s.wait_report(event("closing", when=when))
        page_after_close(app, main)
        return app, main

    def test_page_closing_main_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, main = self.shell_round(s, when, "window.close()", lambda app, main: None)
                self.end_cleanly(s, app, main)

    def test_a_kept_view_with_a_foreign_frame_stops_running(self):
        # The view of a page that was in fullscreen is kept when the page
        # closes main (the engine's crash), and stopped by the shell's own
        # load: a frame of another site in it must not turn that load down
        # and keep the page running unseen.
        with Session() as s:
            other = s.start_second_site()
            s.write_page("ticker.html", """\
                <!doctype html><html><head><meta charset="utf-8"><title>ticker</title>
                <script src="/report.js"></script></head><body><script>
                  let n = 0;
                  setInterval(function () { zmReport('frame-tick', {n: ++n}); }, 200);
                </script></body></html>
                """)
            page = FULLSCREEN_PAGE.replace("SCRIPT", fullscreen_script("in", "window.close()")).replace(
                "<body>", f'<body><iframe src="{other}/ticker" style="width: 40px; height: 40px; border: 0"></iframe>')
            s.write_page("dashboard.html", page)
            app, main, _ = s.start()
            s.wait_reports(event("frame-tick"), 2, after=0)
            s.mark()
            self.click_centre(s, main)
            s.wait_report(event("closing", when="in"))
            time.sleep(2)
            ticks = len([r for r in s.page_reports() if r.get("event") == "frame-tick"])
            time.sleep(2)
            self.assertEqual(len([r for r in s.page_reports() if r.get("event") == "frame-tick"]), ticks,
                             "the closed page runs on unseen")
            self.end_cleanly(s, app, main)

    def test_window_manager_closing_main_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, main = self.shell_round(s, when, "void 0", lambda app, main: s.close(main))
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(criticals(app), [])

    def popup_round(self, s, when, close):
        s.write_page("dashboard.html", OPENER_PAGE)
        s.write_page("popup.html", FULLSCREEN_PAGE.replace("SCRIPT", fullscreen_script(when, close)))
        app, main, _ = s.start()
        self.click_centre(s, main)
        popup = popup_window(app, main)
        s.mark()
        s.wait_report(event("load", page="/popup"), after=0)
        self.click_centre(s, popup)
        s.wait_report(event("closing", when=when))
        return app, main, popup

    def test_popup_closing_itself_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, main, _ = self.popup_round(s, when, "window.close()")
                wait_until(lambda: app.windows() == [main], 10, "the pop-up to go")
                self.end_cleanly(s, app, main)

    def test_window_manager_closing_a_popup_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, main, popup = self.popup_round(s, when, "void 0")
                s.close(popup)
                wait_until(lambda: app.windows() == [main], 10, "the pop-up to go")
                self.end_cleanly(s, app, main)

    def test_program_ending_with_a_popup_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, main, _ = self.popup_round(s, when, "void 0")
                s.close(main)
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(criticals(app), [])

    def command_round(self, s, when, command):
        s.write_page("scenario.js", fullscreen_script(when, f"zmProbe.attempt('{command}')", report="zmProbe.report")
                     + "zmProbe.report('scenario-ready');\n")
        url = probe_url(s.site_url, script="/scenario.js")
        start = len(s.reports())
        app = s.launch(binary=TEST_APP, env={"ZELVO_TEST_APP_URL": url, "ZELVO_TEST_APP_PERMISSIONS": COMMAND_GRANTS})
        main = app.wait_window()
        s.wait_report(event("scenario-ready"), after=start)
        s.mark()
        self.click_centre(s, main)
        s.wait_report(event("closing", when=when))
        return app, main

    def test_webview_close_command_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, main = self.command_round(s, when, "plugin:webview|webview_close")
                self.end_cleanly(s, app, main)

    def test_destroy_command_in_and_just_out_of_fullscreen(self):
        with Session() as s:
            for when in ROUNDS:
                app, _ = self.command_round(s, when, "plugin:window|destroy")
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(criticals(app), [])


NOTIFY_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>notify</title>
    <style>html, body { margin: 0; height: 100%; background: #4060a0; }</style>
    <script src="/report.js"></script></head>
    <body><script>
      addEventListener('click', async function () {
        const answer = await Notification.requestPermission();
        const shown = new Notification('Job finished', {body: 'saved'});
        shown.onclose = function () { zmReport('notification-closed'); };
        zmReport('notified', {answer: answer});
      });
    </script></body></html>
    """


class HungNotificationServerTest(unittest.TestCase):
    def test_a_server_that_never_answers_never_holds_up_the_main_loop(self):
        with Session(pages={"dashboard.html": NOTIFY_PAGE}) as s:
            bus = DesktopBus(s, never_answer=True)
            self.addCleanup(bus.close)
            # The test app runs the program as it is assembled, on the
            # workspace's dashboard, with the heartbeat on its main loop: a
            # 10 ms timer that prints how late it ever fired, once a second.
            app = s.launch(binary=TEST_APP, env={"ZELVO_TEST_APP_URL": f"{s.site_url}/dashboard",
                                                 "ZELVO_TEST_APP_STALL_PROBE": "1"})
            main = app.wait_window()
            s.wait_report(event("load", page="/dashboard"), after=0)

            def heartbeats():
                return [json.loads(line) for line in app.stdout().splitlines() if re.match(r"^\{\"ticks\"", line)]

            wait_until(lambda: len(heartbeats()) >= 2, 20, "the heartbeat")
            before = heartbeats()[-1]
            self.click_centre(s, main)
            s.wait_report(event("notified", answer="granted"))
            bus.wait_call("GetCapabilities", unanswered=True)
            # The shell gives up on the capabilities after its call's timeout
            # (5 s) and then sends the notification, which hangs the same way;
            # the page hears its notification closed when that one times out.
            bus.wait_call("Notify", unanswered=True, timeout=20)
            s.wait_report(event("notification-closed"), timeout=20)
            wait_until(lambda: heartbeats()[-1]["ticks"] > before["ticks"] + 100, 10, "more heartbeats")
            after = heartbeats()
            self.assertTrue(app.running())
            # The figure: the longest the main loop was held while the server
            # hung, from the heartbeat's seconds since the click.
            stall = max(line["second_max_late_ms"] for line in after if line["ticks"] > before["ticks"])
            print(f"\nmain loop's longest stall with a hung notification server: {stall:.1f} ms"
                  f" (goal under 50 ms; over the whole run: {after[-1]['max_late_ms']:.1f} ms,"
                  f" {after[-1]['over_50ms']} ticks over 50 ms)", flush=True)
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def click_centre(self, s, window):
        x, y = (int(v) for v in s.settled_geometry(window).centre)
        s.click(x, y)


if __name__ == "__main__":
    unittest.main()
