"""A frame is local only when its window's top-level document, as the shell's
own process knows it, is on the local app origin too, and its message holds
the secret the shell handed that local document: a local page framed by a
remote one is refused, and so is a web process that claims the local origin
for a frame of a remote page, or a claim without the secret under a local
page; a local page's own local frames keep their commands."""

import json
import unittest

from harness import TEST_APP, TITLE, Session, event
from test_bridge_local import ACL, probe_url, start_test_app

# What a compromised web process could send: through the test app's forged
# relay, a call that claims to come from app://localhost/probe.html.
FORGE = """\
    function forged(cmd) {
      return new Promise((resolve) => {
        const id = 424242;
        addEventListener('__zelvo_test_forged_response__', (e) => {
          const answer = JSON.parse(e.detail);
          if (answer.id === id) resolve(answer);
        });
        dispatchEvent(new CustomEvent('__zelvo_test_forged_request__',
                                      {detail: JSON.stringify({id, cmd, args: {}})}));
      });
    }
    """

REMOTE_FORGER = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>forger</title>
    <script src="/report.js"></script>
    <script src="/forge.js"></script>
    <script>
      addEventListener('load', async () => zmReport('forged', {answer: await forged('plugin:window|title')}));
    </script></head><body>forger</body></html>
    """

LOCAL_FORGER = """\
    (async () => zmProbe.report('forged', {answer: await forged('plugin:window|title')}))();
    """

REMOTE_FRAMER = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>framer</title>
    <script src="/report.js"></script>
    <script>
      addEventListener('load', () => {
        const frame = document.createElement('iframe');
        frame.src = FRAME;
        frame.addEventListener('load', () => zmReport('framed'));
        document.body.appendChild(frame);
      });
    </script></head><body>framer</body></html>
    """


def launch(s, url, forged_relay=False):
    """The test app with its window "main" (granted the local default set) on `url`."""
    env = {"ZELVO_TEST_APP_LABEL": "main", "ZELVO_TEST_APP_URL": url}
    if forged_relay:
        env["ZELVO_TEST_APP_FORGED_RELAY"] = "1"
    app = s.launch(binary=TEST_APP, env=env)
    return app, app.wait_window()


class FramesWithinTheirWindow(unittest.TestCase):
    def test_forged_local_frame_url_under_a_remote_page_is_refused(self):
        with Session(pages={"forge.js": FORGE, "forger.html": REMOTE_FORGER}) as s:
            app, window = launch(s, f"{s.site_url}/forger", forged_relay=True)
            answer = s.wait_report(event("forged"))["report"]["answer"]
            self.assertEqual((answer["ok"], answer.get("error")), (False, ACL.format("plugin:window|title")))
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_the_same_forged_call_from_a_local_page_is_answered(self):
        # The forged relay itself works: under a local top-level page the
        # call it claims for the local origin is granted.
        with Session(pages={"forge-local.js": FORGE + LOCAL_FORGER}) as s:
            app, window = launch(s, probe_url(s.site_url, script="/forge-local.js"), forged_relay=True)
            answer = s.wait_report(event("forged"))["report"]["answer"]
            self.assertEqual((answer["ok"], answer.get("value")), (True, TITLE))
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_local_page_framed_by_a_remote_page_is_refused(self):
        # The local origin's answers forbid framing by other origins, but the
        # engine does not hold a document of a custom scheme to that: the
        # local page loads inside the remote one, and the bridge is what
        # refuses it, judging the frame within its remote top-level page.
        with Session() as s:
            frame_url = probe_url(s.site_url, calls=[["plugin:window|title", {}]], event_name="framed-probe")
            s.write_page("framer.html", REMOTE_FRAMER.replace("FRAME", json.dumps(frame_url)))
            app, window = launch(s, f"{s.site_url}/framer")
            s.wait_report(event("framed"))
            probe = s.wait_report(event("framed-probe"))["report"]
            self.assertEqual(probe["results"], [{"cmd": "plugin:window|title", "ok": False,
                                                 "error": ACL.format("plugin:window|title")}])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_forged_local_claim_of_a_remote_frame_under_a_local_page_is_refused(self):
        # A remote frame's document shares the local page's process and
        # claims the local origin for itself, as a compromised process could:
        # it holds no secret of the local document, so it gets a remote
        # page's answer, while the local page itself is answered.
        scenario = """\
            (() => {
              const frame = document.createElement('iframe');
              frame.src = zmProbe.site + '/forger';
              document.body.appendChild(frame);
            })();
            """
        with Session(pages={"forge.js": FORGE, "forger.html": REMOTE_FORGER, "frame-forger.js": scenario}) as s:
            app, window = launch(s, probe_url(s.site_url, calls=[["plugin:window|title", {}]],
                                              script="/frame-forger.js"), forged_relay=True)
            answer = s.wait_report(event("forged"), after=0)["report"]["answer"]
            self.assertEqual((answer["ok"], answer.get("error")), (False, ACL.format("plugin:window|title")))
            probe = s.wait_report(event("probe"), after=0)["report"]
            self.assertEqual(probe["results"], [{"cmd": "plugin:window|title", "ok": True, "value": TITLE}])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_local_frame_of_a_local_page_keeps_its_commands(self):
        scenario = """\
            (() => {
              const frame = document.createElement('iframe');
              frame.src = 'app://localhost/probe.html?' + new URLSearchParams({
                site: zmProbe.site, event: 'inner', calls: JSON.stringify([['plugin:window|title', {}]])});
              document.body.appendChild(frame);
            })();
            """
        with Session(pages={"inner.js": scenario}) as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/inner.js"))
            inner = s.wait_report(event("inner"))["report"]
            self.assertEqual(inner["results"], [{"cmd": "plugin:window|title", "ok": True, "value": TITLE}])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
