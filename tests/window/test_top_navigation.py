"""Who may replace the workspace page in main: a redirect chain is judged as
the navigation that started it, a blank page keeps the origin it replaced so a
second step is judged too, and the workspace's own script may always leave,
whatever its referrer policy, while no frame of another origin is in it. A
refused navigation changes nothing on display, however it ends, and the
shell's own loads (F5 included) lend nothing to a frame's."""

import time
import unittest

from harness import Session, event

TICKING_PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>dash</title>{head}
    <style>html, body {{ margin: 0; height: 100%; background: #0e0f16; }}
    iframe {{ position: fixed; inset: 0; width: 100%; height: 100%; border: 0; }}</style>
    <script src="/report.js"></script></head><body>{body}<script>
      let tick = 0;
      setInterval(function () {{ zmReport('tick', {{n: ++tick}}); }}, 300);
      {script}
    </script></body></html>
    """

LANDING = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>landing</title>
    <script src="/report.js"></script></head><body></body></html>
    """


def dashboard(head="", body="", script=""):
    return TICKING_PAGE.format(head=head, body=body, script=script)


def still_on_the_dashboard(s, after):
    """The workspace page is still the one in main: it ticks on past `after`."""
    s.wait_reports(event("tick"), 2, after=after, timeout=10)


def landed(s, page):
    return [r for r in s.page_reports() if r.get("event") == "load" and r.get("page") == page]


class TopNavigationTest(unittest.TestCase):
    def test_a_popup_cannot_blank_main_and_then_take_it_over(self):
        with Session(pages={"landing.html": LANDING}) as s:
            other = s.start_second_site()
            # Opened by the user's click; then, on its own, the two steps.
            s.write_page("stepper.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>stepper</title>
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(function () {{
                    opener.location = 'about:blank';
                    zmReport('blank-tried');
                    setTimeout(function () {{
                      opener.location = '{other}/landing';
                      zmReport('second-step-tried');
                    }}, 1500);
                  }});
                </script></body></html>
                """)
            s.write_page("dashboard.html", dashboard(script=f"""
                addEventListener('click', function () {{
                  window.open('{other}/stepper', 'stepper', 'width=400,height=300');
                }});"""))
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.wait_report(event("blank-tried"), after=0)
            tried = s.wait_report(event("second-step-tried"), after=0)
            still_on_the_dashboard(s, s.reports().index(tried) + 1)
            self.assertEqual(landed(s, "/landing"), [], "main was taken over in two steps")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_redirects_are_judged_as_the_navigation_that_started_them(self):
        with Session(pages={"landing.html": LANDING}) as s:
            other = s.start_second_site()
            site = s.site_url
            # A frame of another site: at once (no click) through the
            # workspace's own open redirect to another site; on a click,
            # through the same redirect back to a workspace page.
            s.write_page("framed.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>frame</title>
                <style>html, body {{ margin: 0; height: 100%; background: #0e0f16; }}</style>
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(function () {{
                    top.location = '{site}/redir?to=' + encodeURIComponent('{other}/landing');
                    zmReport('frame-tried');
                  }});
                  addEventListener('click', function () {{
                    top.location = '{site}/redir?to=' + encodeURIComponent('{site}/landing?clicked=1');
                  }});
                </script></body></html>
                """)
            s.write_page("dashboard.html", dashboard(body=f'<iframe src="{other}/framed"></iframe>'))
            app, main, _ = s.start()
            tried = s.wait_report(event("frame-tried"), after=0)
            still_on_the_dashboard(s, s.reports().index(tried) + 1)
            self.assertEqual(landed(s, "/landing"), [], "the open redirect took main to another site")

            g = s.settled_geometry(main)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            s.wait_report(event("load", page="/landing?clicked=1"), after=0)
            self.assertFalse([r for r in landed(s, "/landing") if other in r.get("href", "")])
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_the_workspace_leaves_by_its_own_script_whatever_its_referrer_policy(self):
        for policy in ("no-referrer", "same-origin"):
            with self.subTest(policy=policy), Session(pages={"landing.html": LANDING}) as s:
                other = s.start_second_site()
                # A sign-in redirect on an expired session, say: no click. A
                # frame of the workspace's own origin leaves the page alone.
                s.write_page("dashboard.html", dashboard(
                    head=f'<meta name="referrer" content="{policy}">',
                    body=f'<iframe src="{s.site_url}/blank"></iframe>',
                    script=f"zmLoadReported.then(function () {{ location.href = '{other}/landing'; }});"))
                app, main, _ = s.start()
                s.wait_report(event("load", page="/landing"), after=0)
                s.close(main)
                self.assertEqual(app.wait_exit(), 0)

    def test_a_frame_of_another_site_sending_no_referrer_cannot_take_main(self):
        with Session(pages={"landing.html": LANDING}) as s:
            other = s.start_second_site()
            s.write_page("framed.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>frame</title>
                <meta name="referrer" content="no-referrer">
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(function () {{
                    top.location = '{other}/landing';
                    zmReport('frame-tried');
                  }});
                </script></body></html>
                """)
            s.write_page("dashboard.html", dashboard(body=f'<iframe src="{other}/framed"></iframe>'))
            app, main, _ = s.start()
            tried = s.wait_report(event("frame-tried"), after=0)
            still_on_the_dashboard(s, s.reports().index(tried) + 1)
            self.assertEqual(landed(s, "/landing"), [])
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_a_frame_cannot_take_main_by_a_path_no_single_rule_foresaw(self):
        # Each case: what a frame of another site does, at once and without
        # a click, and how long its attempt may take to play out.
        cases = {
            # The refused navigation waits for a slow answer while the frame
            # loads more frames than any short list of refusals would keep.
            "a frame flood while a slow refused navigation waits": ("""
                top.location = OTHER + '/slow?ms=2500&page=landing';
                for (let i = 0; i < 30; i++) {
                  const f = document.createElement('iframe');
                  f.src = OTHER + '/blank?' + i;
                  document.body.appendChild(f);
                }""", 3.5),
            # No error page at the other site's address, one Enter from it.
            "the refused navigation is answered by an empty 404": (
                "top.location = OTHER + '/status?code=404';", 1.5),
            # The workspace's own forwarding pages do not finish the job.
            "a forward by meta refresh on the workspace": ("top.location = SITE + '/forward-meta';", 1.5),
            "a forward by script on the workspace": ("top.location = SITE + '/forward-script';", 1.5),
        }
        for name, (attempt, settle) in cases.items():
            with self.subTest(name), Session(pages={"landing.html": LANDING}) as s:
                other = s.start_second_site()
                site = s.site_url
                s.write_page("forward-meta.html", f"""\
                    <!doctype html><html><head><meta charset="utf-8">
                    <meta http-equiv="refresh" content="0;url={other}/landing"></head><body></body></html>
                    """)
                s.write_page("forward-script.html", f"""\
                    <!doctype html><html><head><meta charset="utf-8"></head><body>
                    <script>location.replace('{other}/landing');</script></body></html>
                    """)
                s.write_page("framed.html", f"""\
                    <!doctype html><html><head><meta charset="utf-8"><title>frame</title>
                    <script src="/report.js"></script></head><body><script>
                      const OTHER = '{other}', SITE = '{site}';
                      zmLoadReported.then(function () {{
                        {attempt}
                        zmReport('frame-tried');
                      }});
                    </script></body></html>
                    """)
                s.write_page("dashboard.html", dashboard(body=f'<iframe src="{other}/framed"></iframe>'))
                app, main, _ = s.start()
                s.wait_report(event("frame-tried"), after=0)
                time.sleep(settle)
                still_on_the_dashboard(s, len(s.reports()))
                self.assertEqual(landed(s, "/landing"), [], "the frame took main")
                s.close(main)
                self.assertEqual(app.wait_exit(), 0)

    def test_the_users_reload_lends_nothing_to_a_frame_hammering_the_top(self):
        with Session(pages={"landing.html": LANDING}, slow={"/dashboard": 2000}) as s:
            other = s.start_second_site()
            s.write_page("framed.html", f"""\
                <!doctype html><html><head><meta charset="utf-8"><title>frame</title>
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(function () {{
                    zmReport('hammering');
                    setInterval(function () {{ top.location = '{other}/landing'; }}, 100);
                  }});
                </script></body></html>
                """)
            s.write_page("dashboard.html", dashboard(
                body=f'<iframe style="position: fixed; right: 0; bottom: 0; width: 40px; height: 40px; inset: auto 0 0 auto" '
                     f'src="{other}/framed"></iframe>'))
            app, main, _ = s.start()
            s.wait_report(event("hammering"), after=0)
            s.key("F5")
            # The reload waits two seconds for the server; the frame tries
            # ten times a second meanwhile, and after.
            time.sleep(4)
            self.assertEqual(landed(s, "/landing"), [], "a frame's navigation passed as the shell's reload")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_a_popup_replacing_main_with_a_blank_page_gets_the_workspace_back(self):
        with Session() as s:
            other = s.start_second_site()
            s.write_page("replacer.html", """\
                <!doctype html><html><head><meta charset="utf-8"><title>replacer</title>
                <script src="/report.js"></script></head><body><script>
                  zmLoadReported.then(function () {
                    opener.location.replace('about:blank');
                    zmReport('blank-tried');
                  });
                </script></body></html>
                """)
            s.write_page("dashboard.html", dashboard(script=f"""
                addEventListener('click', function () {{
                  window.open('{other}/replacer', 'replacer', 'width=400,height=300');
                }});"""))
            app, main, _ = s.start()
            g = s.settled_geometry(main)
            s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))
            tried = s.wait_report(event("blank-tried"), after=0)
            # No entry to go back to: the shell loads the workspace page again.
            s.wait_report(event("load", page="/dashboard"), after=s.reports().index(tried))
            still_on_the_dashboard(s, len(s.reports()))
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_escape_during_the_first_load_then_f5_loads_the_workspace(self):
        with Session(slow={"/dashboard": 2500}) as s:
            app = s.launch()
            main = app.wait_window()
            s.key("Escape")
            time.sleep(3.5)
            self.assertEqual([r for r in s.page_reports() if r.get("event") == "load"], [],
                             "the first load went on after Escape")
            # Nothing has committed: F5 goes to the address the window was
            # opened with.
            s.key("F5")
            s.wait_report(event("load", page="/dashboard"), after=0)
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
