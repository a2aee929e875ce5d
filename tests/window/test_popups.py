"""window.open() from the workspace site opens a related web view in a window
of its own: same session and cookies, window.opener set, closed by the page's
window.close(), and never recorded in the geometry store. Requests from other
origins, for addresses that are not http(s), and beyond the bound are refused."""

import json
import time
import unittest

from harness import Session, event, wait_until

# Sets a session cookie, then opens what the test asks for on each click:
# the pop-up page, addresses that must be refused, or a flood of pop-ups.
DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>opener</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script>
    <script>
      fetch('/set-cookie?zm_session=pop-7').then(function () { zmReport('cookie-set'); });
      document.addEventListener('click', function () {
        const plan = MODE;
        if (plan === 'one') {
          const opened = window.open('/popup', 'pop', 'width=640,height=480');
          const refused = ['about:blank', 'data:text/html,<p>x</p>', 'app://localhost/index.html',
                           'file:///etc/hostname'].map(function (a) { return window.open(a) === null; });
          zmReport('opened', {opened: opened !== null, refused: refused});
        } else {
          let count = 0;
          for (let i = 0; i < 30; i++) if (window.open('/popup?n=' + i, 'flood' + i)) count++;
          zmReport('flood', {count: count});
        }
      });
    </script></head><body></body></html>
    """

POPUP = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>Pop-up page</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script>
    <script>
      zmLoadReported.then(async function () {
        let bridge;
        try {
          bridge = {ok: true, value: await window.__shellBridge.invoke('plugin:app|version', {})};
        } catch (error) {
          bridge = {ok: false, error: String(error)};
        }
        await zmReport('popup', {opener: window.opener !== null,
                                 openerPage: window.opener ? window.opener.location.pathname : null,
                                 bridge: bridge});
        // A pop-up may not go to the shell's local app origin: the page stays.
        location.assign('app://localhost/index.html');
        setTimeout(function () { zmReport('stayed', {href: location.href}); }, 1000);
      });
      document.addEventListener('click', function () {
        zmReport('closing').then(function () { window.close(); });
      });
    </script></head><body></body></html>
    """

# On another origin: asks for pop-ups on click and reports to its own site.
FOREIGN_OPENER = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>foreign</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script>
    <script>
      document.addEventListener('click', function () {
        const same = window.open('/popup');
        const workspace = window.open('WORKSPACE/popup');
        zmReport('foreign-opened', {same: same !== null, workspace: workspace !== null});
      });
    </script></head><body></body></html>
    """


def pages(mode):
    return {"dashboard.html": DASHBOARD.replace("MODE", json.dumps(mode)), "popup.html": POPUP}


class PopupTest(unittest.TestCase):
    def click_centre(self, s, window):
        x, y = (int(v) for v in s.settled_geometry(window).centre)
        s.click(x, y)

    def test_popup_shares_the_session_and_closes_itself(self):
        with Session(pages=pages("one")) as s:
            app, main, _ = s.start()
            s.wait_report(event("cookie-set"))
            self.click_centre(s, main)
            opened = s.wait_report(event("opened"))["report"]
            self.assertIs(opened["opened"], True)
            self.assertEqual(opened["refused"], [True, True, True, True],
                             "about:, data:, the local app origin and files are refused")

            popup_load = s.wait_report(event("load", page="/popup"))
            self.assertIn("zm_session=pop-7", popup_load["cookie"] or "", "the pop-up shares the cookies")
            report = s.wait_report(event("popup"))["report"]
            self.assertIs(report["opener"], True)
            self.assertEqual(report["openerPage"], "/dashboard")
            self.assertEqual(report["bridge"], {"ok": False, "error": "Command plugin:app|version not allowed by ACL"},
                             "a pop-up is granted no command")

            stayed = s.wait_report(event("stayed"))["report"]
            self.assertEqual(stayed["href"], f"{s.site_url}/popup")

            popup = app.wait_other_window(main, "the pop-up window")
            wait_until(lambda: s.title(popup) == f"127.0.0.1:{s.site_port} — Pop-up page", 10,
                       "the pop-up titled by its page and its site")
            self.assertEqual(s.title(main), "Zelvo Meridan")
            size = s.settled_geometry(popup).size
            self.assertEqual(size, (640, 480), "the size the page asked for")

            self.click_centre(s, popup)
            s.wait_report(event("closing"))
            wait_until(lambda: app.windows() == [main], 10, "the pop-up to close itself")
            self.assertTrue(app.running())

            s.close(main)
            self.assertEqual(app.wait_exit(), 0)
            store = json.loads(s.geometry_file.read_text())
            self.assertEqual(list(store), ["main"], "pop-ups leave no record in the geometry store")

    def test_closing_main_ends_the_program_with_a_popup_open(self):
        with Session(pages=pages("one")) as s:
            app, main, _ = s.start()
            s.wait_report(event("cookie-set"))
            self.click_centre(s, main)
            s.wait_report(event("popup"))
            wait_until(lambda: len(app.windows()) == 2, 20, "the pop-up window")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(list(json.loads(s.geometry_file.read_text())), ["main"])

    def test_popup_flood_is_bounded(self):
        with Session(pages=pages("flood")) as s:
            app, main, _ = s.start()
            s.wait_report(event("cookie-set"))
            self.click_centre(s, main)
            flood = s.wait_report(event("flood"))["report"]
            self.assertEqual(flood["count"], 8, "at most eight pop-ups at a time")
            wait_until(lambda: len(app.windows()) == 9, 30, "eight pop-ups besides main")
            time.sleep(1.0)
            self.assertEqual(len(app.windows()), 9)

            # The user closes one; the others and the program stay.
            popup = next(w for w in app.windows() if w != main)
            s.close(popup)
            wait_until(lambda: len(app.windows()) == 8, 10, "the closed pop-up to go")
            self.assertIn(main, app.windows())
            self.assertTrue(app.running())

    def test_popup_from_another_origin_is_refused(self):
        with Session() as s:
            foreign = s.start_extra_site("foreign", {"opener.html": FOREIGN_OPENER.replace("WORKSPACE", s.site_url),
                                                     "popup.html": POPUP})
            s.write_page("dashboard.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>go</title>
                <script>location.replace('{foreign.url}/opener');</script></head><body></body></html>
                """)
            app = s.launch()
            main = app.wait_window()
            foreign.wait_report(event("load", page="/opener"))
            self.click_centre(s, main)
            report = foreign.wait_report(event("foreign-opened"))["report"]
            self.assertEqual((report["same"], report["workspace"]), (False, False))
            time.sleep(1.0)
            self.assertEqual(app.windows(), [main])
            self.assertEqual([r for r in s.page_reports() if r.get("page") == "/popup"], [])


if __name__ == "__main__":
    unittest.main()
