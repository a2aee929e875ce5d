"""The user always sees which site a window shows, and a page cannot take the
window over: a cross-origin frame or pop-up replaces the workspace page only
with the user's click, and then the window shows the origin bar and names the
site in its title; pop-ups are the shell's windows (transient for their
opener, over it, on the engine's white, titled by page and site, denied every
permission without touching main's grant); window.print() needs a click and
never locks the window; links of other schemes go to the desktop's handler;
closing during a page's fullscreen transition exits cleanly; pages that
navigate or enter fullscreen in a loop leave the window closable."""

import json
import os
import time
import unittest

from harness import PRINT_DIALOG_WITHOUT_SYSTEM_BUS, Session, event, wait_until

# The shell's bars take the theme's colours; the window asks for Adwaita's
# dark variant: its base colour for the origin bar, its background colour
# for the find bar, its warning colour for the notice lines.
BAR_COLOUR = "2D2D2D"
FIND_BAR_COLOUR = "353535"
PAGE_COLOUR = "0E0F16"
NOTICE_COLOUR = "44403B"


def frame_page(top_target):
    # Inside the iframe, from the second site: tries to take the top window
    # over at once (no gesture), and again on a click in the frame.
    return f"""\
        <!doctype html>
        <html><head><meta charset="utf-8"><title>frame</title>
        <style>html, body {{ margin: 0; height: 100%; background: #0e0f16; }}</style>
        <script src="/report.js"></script></head><body><script>
          zmLoadReported.then(function () {{
            try {{ top.location = '{top_target}'; zmReport('frame-tried'); }}
            catch (e) {{ zmReport('frame-tried', {{error: String(e)}}); }}
          }});
          addEventListener('click', function () {{ top.location = '{top_target}'; }});
        </script></body></html>
        """


PHISH = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>Sign in</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body></body></html>
    """


class SiteTest(unittest.TestCase):
    def bar_shown(self, s, window):
        g = s.geometry(window)
        return s.pixel(g.x + g.width - 20, g.y + 6) == BAR_COLOUR

    def test_frame_takes_the_window_only_with_a_click_and_the_bar_says_where(self):
        with Session(pages={"phish.html": PHISH}) as s:
            other = s.start_second_site()
            port = other.rsplit(":", 1)[1]
            s.write_page("frame.html", frame_page(f"{other}/phish"))
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
                <style>html, body {{ margin: 0; height: 100%; background: #0e0f16; }}
                  iframe {{ position: fixed; inset: 0; width: 100%; height: 100%; border: 0; }}</style>
                <script src="/report.js"></script></head>
                <body><iframe src="{other}/frame"></iframe></body></html>
                """)
            app, main, _ = s.start()
            s.wait_report(event("frame-tried"), after=0)
            time.sleep(1.5)
            self.assertEqual([r for r in s.page_reports() if r.get("page") == "/phish"], [],
                             "no gesture: the frame cannot replace the workspace page")
            self.assertEqual(s.title(main), "Zelvo Meridan")
            self.assertFalse(self.bar_shown(s, main), "no bar on the workspace site")

            g = s.settled_geometry(main)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.wait_report(event("load", page="/phish"), after=0)
            wait_until(lambda: s.title(main) == f"127.0.0.1:{port} — Sign in", 10, "the title to name the site")
            wait_until(lambda: self.bar_shown(s, main), 10, "the origin bar")

            # The find bar opens below the origin bar, never over it.
            s.key("ctrl+f")
            column = g.x + g.width - 100

            def find_bar_below_origin_bar():
                shot = s.screenshot()
                below = [shot.pixel(column, y) for y in range(g.y + 6, g.y + 80)]
                return shot.pixel(column, g.y + 6) == BAR_COLOUR and FIND_BAR_COLOUR in below

            wait_until(find_bar_below_origin_bar, 10, "the find bar under the origin bar", interval=0.3)

            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_a_captive_portal_leaves_a_way_back_to_the_workspace(self):
        # The workspace's address answers with a redirect to a login page on
        # another host, which leaves no history to go back through.
        from test_shell_controls import atspi, click_node, find, showing
        with Session(a11y=True) as s:
            other = s.start_second_site()
            s.write_page("portal.html", """\
                <!doctype html><html><head><meta charset="utf-8"><title>Network login</title>
                <script src="/report.js"></script></head><body>Accept the terms</body></html>
                """)
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
                <script src="/report.js"></script><script>
                  if (!sessionStorage.getItem('portal')) {{
                    sessionStorage.setItem('portal', 'seen');
                    location.replace('/redir?to=' + encodeURIComponent('{other}/portal'));
                  }}
                </script></head><body></body></html>
                """)
            app = s.launch()
            main = app.wait_window()
            s.wait_report(event("load", page="/portal"), after=0)
            home = find(s, app, "push button", name="Back to the Workspace")
            s.mark()
            click_node(s, home)
            s.wait_report(event("load", page="/dashboard"))
            wait_until(lambda: not any(n["name"] == "Back to the Workspace" and showing(n) for n in atspi(s, app)),
                       10, "the origin bar gone with the other site")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_another_sites_page_without_a_background_is_drawn_light(self):
        # Black text on the window's dark colour cannot be read: a page of
        # another site that paints no background gets the light canvas; the
        # workspace's own page without one keeps the window's colour.
        with Session() as s:
            other = s.start_second_site()
            s.write_page("plain.html", """\
                <!doctype html><html><head><meta charset="utf-8"><title>partner</title>
                <script src="/report.js"></script></head><body>A partner site</body></html>
                """)
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
                <style>html, body {{ margin: 0; }} a {{ position: fixed; inset: 0; display: block; }}</style>
                <script src="/report.js"></script></head>
                <body><a href="{other}/plain"></a></body></html>
                """)
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            corner = (g.x + g.width - 30, g.y + g.height - 30)
            wait_until(lambda: s.pixel(*corner) == "0E0F16", 10, "the workspace on the window's colour")
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.wait_report(event("load", page="/plain"), after=0)
            wait_until(lambda: s.pixel(*corner) == "FFFFFF", 10, "the partner site on the light canvas")
            s.mark()
            s.key("alt+Left")
            s.wait_report(event("pageshow", page="/dashboard"))
            wait_until(lambda: s.pixel(*corner) == "0E0F16", 10, "the workspace back on the window's colour")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_popup_is_the_shells_window_and_cannot_take_main_over_unseen(self):
        with Session() as s:
            other = s.start_second_site()
            port = other.rsplit(":", 1)[1]
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
                <style>html, body {{ margin: 0; height: 100%; background: #0e0f16; }}</style>
                <script src="/report.js"></script></head><body><script>
                  addEventListener('click', function () {{
                    window.open('{other}/third-party', 'idp', 'width=500,height=400');
                  }});
                </script></body></html>
                """)
            # A third-party page that paints no background, and on a click
            # sends its opener elsewhere.
            s.write_page("third-party.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>Provider</title>
                <script src="/report.js"></script></head><body><p>Log in</p><script>
                  addEventListener('click', function () {{ opener.location = '{other}/phish'; }});
                </script></body></html>
                """)
            s.write_page("phish.html", PHISH)
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.wait_report(event("load", page="/third-party"), after=0)
            popup = app.wait_other_window(main, "the pop-up")
            wait_until(lambda: s.title(popup) == f"127.0.0.1:{port} — Provider", 10, "the pop-up's title")
            transient = s._x("xprop", "-id", str(popup), "WM_TRANSIENT_FOR")
            self.assertIn(hex(main), transient, "transient for main")
            p = s.settled_geometry(popup)
            cx, cy = p.centre
            self.assertTrue(g.x <= cx <= g.x + g.width and g.y <= cy <= g.y + g.height, "placed over main")
            wait_until(lambda: s.pixel(p.x + p.width - 20, p.y + p.height - 20) == "FFFFFF", 10,
                       "the engine's white behind the page")
            wait_until(lambda: self.bar_shown(s, popup), 10, "the pop-up's origin bar")

            s.click(int(cx), int(cy))
            s.wait_report(event("load", page="/phish"), after=0)
            wait_until(lambda: s.title(main) == f"127.0.0.1:{port} — Sign in", 10, "main to name the site")
            wait_until(lambda: self.bar_shown(s, main), 10, "main's origin bar")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_bar_on_wayland(self):
        # Nothing outside the program sees a Wayland window: the page's own
        # height shows the bar, which the view makes room for.
        with Session(display="wayland") as s:
            other = s.start_second_site()
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(async function () {{
                    await zmReport('height', {{h: innerHeight}});
                    location.replace('{other}/foreign');
                  }});
                </script></body></html>
                """)
            s.write_page("foreign.html", """\
                <!doctype html><html><head><meta charset="utf-8"><title>foreign</title>
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(function () { zmReport('foreign-height', {h: innerHeight}); });
                </script></body></html>
                """)
            app, _, _ = s.start()
            home = s.wait_report(event("height"), after=0)["report"]["h"]
            foreign = s.wait_report(event("foreign-height"), after=0)["report"]["h"]
            self.assertTrue(16 <= home - foreign <= 60, f"room for the bar: {home} then {foreign}")


NOTIFY_IN_POPUP = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>asker</title>
    <script src="/report.js"></script></head><body><script>
      addEventListener('click', async function () {
        const answer = await Notification.requestPermission();
        try { new Notification('from the pop-up <b>x</b>'); } catch (e) {}
        document.body.requestPointerLock();
        await new Promise(function (done) { setTimeout(done, 300); });
        navigator.geolocation.getCurrentPosition(
            function () { zmReport('popup-asked', {answer: answer, locked: !!document.pointerLockElement, geo: 'ok'}); },
            function (e) { zmReport('popup-asked', {answer: answer, locked: !!document.pointerLockElement, geo: e.code}); });
      });
    </script></body></html>
    """

MAIN_NOTIFIER = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>dash</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body><script>
      let clicks = 0;
      addEventListener('click', function () {
        if (++clicks === 1) { window.open('/asker', 'asker', 'width=400,height=300'); return; }
        zmReport('main-permission', {state: Notification.permission});
        const shown = new Notification('from main');
        shown.onshow = function () { zmReport('main-shown'); };
      });
    </script></body></html>
    """


class PopupPermissionTest(unittest.TestCase):
    def test_popup_is_denied_everything_and_main_keeps_its_grant(self):
        from test_desktop_app import DesktopBus
        with Session(pages={"dashboard.html": MAIN_NOTIFIER, "asker.html": NOTIFY_IN_POPUP}) as s:
            bus = DesktopBus(s)
            self.addCleanup(bus.close)
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            s.click(int(g.x + 40), int(g.y + 40))
            s.wait_report(event("load", page="/asker"), after=0)
            popup = app.wait_other_window(main, "the pop-up")
            p = s.settled_geometry(popup)
            s.click(int(p.centre[0]), int(p.centre[1]))
            asked = s.wait_report(event("popup-asked"), after=0)["report"]
            self.assertFalse(asked["locked"], "no pointer lock")
            self.assertEqual(asked["geo"], 1, "no position")
            time.sleep(0.5)
            self.assertEqual(bus.calls("Notify"), [], "nothing of the pop-up reaches the desktop")

            s.close(popup)
            wait_until(lambda: app.windows() == [main], 10, "the pop-up to close")
            s.click(int(g.x + 40), int(g.y + 40))
            s.wait_report(event("main-permission", state="granted"), after=0)
            call = bus.wait_call("Notify")
            self.assertEqual(call["summary"], "from main")


PRINT_LOOP = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>print</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body><script>
      zmLoadReported.then(function () { window.print(); zmReport('printed-unasked'); });
      addEventListener('click', function () {
        for (let i = 0; i < 20; ++i) window.print();
        zmReport('print-loop');
      });
    </script></body></html>
    """


class PrintTest(unittest.TestCase):
    def dialogs(self, app, main):
        return [w for w in app.windows() if w != main]

    def test_print_needs_a_click_and_never_keeps_the_window_open(self):
        with Session(pages={"dashboard.html": PRINT_LOOP}, expect_log=[PRINT_DIALOG_WITHOUT_SYSTEM_BUS]) as s:
            app, main, _ = s.start()
            s.wait_report(event("printed-unasked"), after=0)
            time.sleep(1.0)
            self.assertEqual(self.dialogs(app, main), [], "no dialog without the user's click")

            g = s.settled_geometry(main)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            wait_until(lambda: self.dialogs(app, main), 20, "the print dialog")
            s.key("Escape")
            s.wait_report(event("print-loop"), after=0)
            time.sleep(1.0)
            self.assertEqual(self.dialogs(app, main), [], "one dialog per click, not one per call")

            # Again, and the window is closed with the dialog up.
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            wait_until(lambda: self.dialogs(app, main), 20, "the print dialog again")
            s.close(main)
            self.assertEqual(app.wait_exit(timeout=5), 0)


DIALOG_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>dialogs</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }
      input { position: fixed; inset: 0; width: 100%; height: 100%; opacity: 0; }</style>
    <script src="/report.js"></script></head><body>
    <script>
      const mode = DIALOG_MODE;
      if (mode === 'file') document.write('<input type="file">');
      addEventListener('click', function () {
        if (mode === 'print') window.print();
        if (mode === 'alert') { zmReport('alerting'); alert('Are you there?'); }
      });
    </script></body></html>
    """


class CloseWithDialogTest(unittest.TestCase):
    def test_close_is_honoured_whatever_dialog_is_up(self):
        for mode in ("print", "file", "alert"):
            page = DIALOG_PAGE.replace("DIALOG_MODE", json.dumps(mode))
            with self.subTest(mode=mode), Session(pages={"dashboard.html": page},
                                                  expect_log=[PRINT_DIALOG_WITHOUT_SYSTEM_BUS]) as s:
                app, main, _ = s.start()
                g = s.settled_geometry(main)
                s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
                if mode == "alert":
                    # The engine draws a script's dialog inside the view: no
                    # window to wait for, only the page's word that it asks.
                    s.wait_report(event("alerting"), after=0)
                    time.sleep(1.0)
                else:
                    app.wait_other_window(main, f"the {mode} dialog")
                s.close(main)
                self.assertEqual(app.wait_exit(timeout=5), 0)


MAIL_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>dash</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }
      a { position: fixed; top: 0; bottom: 0; display: block; }
      #mail { left: 0; right: 50%; } #call { left: 50%; right: 0; }</style>
    <script src="/report.js"></script></head><body>
    <a id="mail" href="mailto:team@example.test?subject=Hello%20there"></a>
    <a id="call" href="tel:+4930123456"></a>
    <script>
      zmLoadReported.then(function () {
        // Without a gesture nothing happens.
        document.getElementById('mail').click();
        location.href = 'mailto:script@example.test';
        zmReport('scripted');
      });
    </script></body></html>
    """


class OtherSchemeTest(unittest.TestCase):
    def test_mailto_goes_to_the_desktop_handler_and_the_page_stays(self):
        with Session(pages={"dashboard.html": MAIL_PAGE}) as s:
            record = s.root / "mail-handler.txt"
            handler = s.root / "record-mail"
            handler.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> {record}\n")
            handler.chmod(0o755)
            apps = s.data_home / "applications"
            apps.mkdir(parents=True, exist_ok=True)
            (apps / "record-mail.desktop").write_text(
                "[Desktop Entry]\nType=Application\nName=Record mail\n"
                f"Exec={handler} %u\nMimeType=x-scheme-handler/mailto;\nNoDisplay=true\n")
            (s.config_home / "mimeapps.list").write_text(
                "[Default Applications]\nx-scheme-handler/mailto=record-mail.desktop\n")

            app, main, _ = s.start()
            s.wait_report(event("scripted"), after=0)
            time.sleep(1.0)
            self.assertFalse(record.exists(), "no gesture, no mail program")

            g = s.settled_geometry(main)
            s.mark()
            s.click(int(g.x + g.width / 4), int(g.y + g.height / 2))
            wait_until(lambda: record.exists() and record.read_text(), 10, "the recording handler to run")
            self.assertEqual(record.read_text(), "mailto:team@example.test?subject=Hello%20there\n")
            self.assertEqual(s.title(main), "Zelvo Meridan")

            # No program for tel: a line of its own above the page, which stays.
            s.click(int(g.x + 3 * g.width / 4), int(g.y + g.height / 2))
            wait_until(lambda: s.pixel(g.x + 8, g.y + 8) == NOTICE_COLOUR, 10, "the notice line at the top")
            time.sleep(0.5)
            self.assertEqual([r for r in s.page_reports(s._report_cursor) if r.get("event") == "load"], [],
                             "the page was never replaced")
            self.assertTrue(app.running())
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)


FULLSCREEN_THEN = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>video</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body><script>
      addEventListener('click', function () {
        document.documentElement.requestFullscreen();
        if (CLOSE) window.close();
      });
    </script></body></html>
    """


class FullscreenCloseTest(unittest.TestCase):
    RUNS = int(__import__("os").environ.get("ZELVO_FULLSCREEN_RUNS", "3"))

    def run_case(self, page_closes):
        page = FULLSCREEN_THEN.replace("CLOSE", "true" if page_closes else "false")
        with Session(pages={"dashboard.html": page}) as s:
            app, main, _ = s.start()
            before = s.settled_geometry(main)
            s.click(int(before.x + before.width / 2), int(before.y + before.height / 2))
            # The user closes the window in the first moments of the transition.
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)
            stored = json.loads(s.geometry_file.read_text())["main"]
            self.assertFalse(stored["fullscreen"])
            self.assertEqual((stored["width"], stored["height"]), before.size)

    def test_closing_while_the_page_enters_fullscreen_by_the_user_or_the_page(self):
        for page_closes in (False, True):
            for run in range(self.RUNS):
                with self.subTest(page_closes=page_closes, run=run):
                    self.run_case(page_closes)



NAVIGATION_LOOP = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>loop</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body><script>
      const lap = Number(new URLSearchParams(location.search).get('lap') || 0);
      zmLoadReported.then(function () { location.href = '/dashboard?lap=' + (lap + 1); });
    </script></body></html>
    """

FULLSCREEN_LOOP = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>flicker</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script></head><body><script>
      addEventListener('click', function () { document.documentElement.requestFullscreen(); });
      document.addEventListener('fullscreenchange', function () {
        if (document.fullscreenElement) document.exitFullscreen();
        else zmReport('left-fullscreen');
      });
    </script></body></html>
    """


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def engine_memory_monitor_started(pid, timeout=15):
    """Waits until the engine's memory-pressure monitor has opened its files in
    the UI process (/proc/meminfo and the cgroup's memory files, seven in all,
    once, about 5 s after the first web process): descriptors counted before
    and after that would differ by them whatever the page does. Gives up
    quietly after `timeout` s for an engine that has no such monitor."""
    def opened():
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == "/proc/meminfo":
                    return True
            except OSError:
                continue
        return False

    deadline = time.monotonic() + timeout
    while not opened() and time.monotonic() < deadline:
        time.sleep(0.1)


class LoopingPageTest(unittest.TestCase):
    def test_page_that_navigates_in_a_loop_leaves_the_window_closable_and_holds_nothing(self):
        with Session(pages={"dashboard.html": NAVIGATION_LOOP}) as s:
            app, main, _ = s.start()
            s.wait_report(event("load", page="/dashboard?lap=10"), after=0, timeout=30)
            engine_memory_monitor_started(app.pid)
            early = open_descriptors(app.pid)
            lap = max(int(r["report"]["page"].split("=")[1]) for r in s.reports()
                      if r.get("report", {}).get("event") == "load" and "lap=" in r["report"].get("page", ""))
            s.wait_report(event("load", page=f"/dashboard?lap={lap + 50}"), after=0, timeout=60)
            self.assertLessEqual(open_descriptors(app.pid), early + 4, "descriptors pile up with each page")
            self.assertEqual(app.windows(), [main])
            s.close(main)
            self.assertEqual(app.wait_exit(timeout=5), 0)

    def test_page_that_enters_and_leaves_fullscreen_on_every_click_stays_closable(self):
        with Session(pages={"dashboard.html": FULLSCREEN_LOOP}) as s:
            app, main, _ = s.start()
            before = s.settled_geometry(main)
            for _ in range(5):
                s.click(int(before.x + before.width / 2), int(before.y + before.height / 2))
                time.sleep(0.4)
            s.wait_reports(event("left-fullscreen"), 2, after=0, timeout=20)
            s.close(main)
            self.assertEqual(app.wait_exit(timeout=8), 0)
            stored = json.loads(s.geometry_file.read_text())["main"]
            self.assertFalse(stored["fullscreen"])
            self.assertEqual((stored["width"], stored["height"]), before.size)

if __name__ == "__main__":
    unittest.main()
