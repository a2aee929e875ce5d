"""A page of the local app origin reaches the host commands its window is
granted, and nothing else: the test app (tests/app) shows its probe page in a
window whose label the test chooses, and the page reports every answer."""

import json
import unittest
import urllib.parse

from harness import TEST_APP, TITLE, Session, event

ACL = "Command {} not allowed by ACL"


def probe_url(site, calls=None, script=None, event_name=None):
    """The probe page's URL: calls to run, or a scenario script of the site."""
    query = {"site": site}
    if calls is not None:
        query["calls"] = json.dumps(calls)
    if script is not None:
        query["script"] = script
    if event_name is not None:
        query["event"] = event_name
    return "app://localhost/probe.html?" + urllib.parse.urlencode(query)


def start_test_app(session, label="main", url=None, **kwargs):
    """Starts the test app and waits for its window and the probe's load report."""
    env = {"ZELVO_TEST_APP_LABEL": label, "ZELVO_TEST_APP_URL": url}
    start = len(session.reports())
    app = session.launch(binary=TEST_APP, env=env, **kwargs)
    window = app.wait_window()
    session.wait_report(event("load", title="probe"), after=start)
    return app, window


def answers(report):
    """{cmd: (ok, value or error)} of a probe report."""
    return {r["cmd"]: (r["ok"], r["value"] if r["ok"] else r["error"]) for r in report["results"]}


class LocalPageInMainWindow(unittest.TestCase):
    def test_granted_commands_answer_and_the_rest_are_refused_or_not_found(self):
        calls = [
            ["plugin:window|title", {}],
            ["plugin:app|version", {}],
            # Not in the window group's default set.
            ["plugin:window|set_title", {"title": "changed by the page"}],
            ["plugin:window|start_dragging", {}],
            # Granted, but no tray group is registered.
            ["plugin:tray|get_by_id", {"id": "tray"}],
            # Extension commands are granted to no page.
            ["plugin:opener|open_url", {"url": "https://example.test/"}],
            ["plugin:window-state|save_window_state", {"flags": 0}],
            # A group nobody registered is not in the grant table either.
            ["plugin:no-such-group|anything", {}],
            # Application commands skip the decision on local pages.
            ["greet", {"name": "x"}],
        ]
        with Session() as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, calls))
            report = s.wait_report(event("probe"))["report"]

            self.assertEqual(answers(report), {
                "plugin:window|title": (True, TITLE),
                "plugin:app|version": (True, "1.0.0"),
                "plugin:window|set_title": (False, ACL.format("plugin:window|set_title")),
                "plugin:window|start_dragging": (False, ACL.format("plugin:window|start_dragging")),
                "plugin:tray|get_by_id": (False, "plugin tray not found"),
                "plugin:opener|open_url": (False, ACL.format("plugin:opener|open_url")),
                "plugin:window-state|save_window_state":
                    (False, ACL.format("plugin:window-state|save_window_state")),
                "plugin:no-such-group|anything": (False, ACL.format("plugin:no-such-group|anything")),
                "greet": (False, "Command greet not found"),
            })
            # The title the page was told is the window's, and the refused
            # set_title left it alone.
            self.assertEqual(s.title(window), TITLE)

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_wrong_argument_type_is_refused_before_the_command_runs(self):
        # `listen` with a string handler is refused by the bridge's argument
        # check. Had the command run anyway, its listener would be delivered
        # before the valid one registered after it.
        scenario = """\
            (async () => {
              const bridge = window.__shellBridge;
              const seen = [];
              let delivered;
              const arrived = new Promise((resolve) => { delivered = resolve; });
              const stray = bridge.transformCallback(() => seen.push('stray'));
              const valid = bridge.transformCallback((e) => { seen.push('valid'); delivered(); });
              const wrong = await zmProbe.attempt('plugin:event|listen', {event: 'typed', handler: String(stray)});
              const right = await zmProbe.attempt('plugin:event|listen', {event: 'typed', handler: valid});
              const emitted = await zmProbe.attempt('plugin:event|emit', {event: 'typed', payload: 1});
              await arrived;
              // One more round trip: any delivery queued with the first is in.
              await zmProbe.attempt('plugin:app|version', {});
              await zmProbe.report('typed', {wrong, right, emitted, seen});
            })();
            """
        with Session(pages={"typed.js": scenario}) as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/typed.js"))
            report = s.wait_report(event("typed"))["report"]

            self.assertEqual(report["wrong"], {
                "cmd": "plugin:event|listen", "ok": False,
                "error": "invalid args `handler` for command `listen`: expected an unsigned 32-bit integer,"
                         " got string"})
            self.assertTrue(report["right"]["ok"], report["right"])
            self.assertEqual(report["emitted"], {"cmd": "plugin:event|emit", "ok": True, "value": None})
            self.assertEqual(report["seen"], ["valid"])

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


class LocalPageInOtherWindow(unittest.TestCase):
    def test_every_plugin_command_is_refused(self):
        plugin_calls = [
            ["plugin:window|title", {}],
            ["plugin:app|version", {}],
            ["plugin:event|listen", {"event": "x", "handler": 1}],
            ["plugin:path|resolve_directory", {"directory": 1}],
            ["plugin:tray|get_by_id", {"id": "tray"}],
        ]
        with Session() as s:
            app, window = start_test_app(s, label="other",
                                         url=probe_url(s.site_url, plugin_calls + [["greet", {}]]))
            report = s.wait_report(event("probe"))["report"]

            expected = {cmd: (False, ACL.format(cmd)) for cmd, _ in plugin_calls}
            # Application commands are not judged for local pages: only the
            # lookup answers.
            expected["greet"] = (False, "Command greet not found")
            self.assertEqual(answers(report), expected)

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


class FramesAndNavigation(unittest.TestCase):
    def test_remote_frame_is_refused_while_its_local_parent_is_allowed(self):
        frame = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>remote frame</title>
            <script src="/report.js"></script>
            <script>
              addEventListener('load', () => {
                window.__shellBridge.invoke('plugin:window|title', {}).then(
                  (value) => zmReport('frame', {ok: true, value}),
                  (error) => zmReport('frame', {ok: false, error}));
              });
            </script></head><body>frame</body></html>
            """
        scenario = """\
            (async () => {
              const frame = document.createElement('iframe');
              frame.src = new URL('/frame.html', zmProbe.site).href;
              document.body.appendChild(frame);
              const own = await zmProbe.attempt('plugin:window|title', {});
              await zmProbe.report('parent', {own, top: window.top === window});
            })();
            """
        with Session(pages={"frame.html": frame, "frame.js": scenario}) as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/frame.js"))
            parent = s.wait_report(event("parent"))["report"]
            child = s.wait_report(event("frame"))["report"]

            self.assertEqual(parent["own"], {"cmd": "plugin:window|title", "ok": True, "value": TITLE})
            self.assertEqual(child["href"], s.site_url + "/frame.html")
            self.assertEqual((child["ok"], child.get("error")), (False, ACL.format("plugin:window|title")))

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_a_local_page_back_from_the_back_forward_cache_keeps_its_grants(self):
        # The page commits again when it comes back, and the shell draws it a
        # new secret; the page's relay must take that one.
        script = """\
            (async () => {
              addEventListener('pageshow', async (e) => {
                if (!e.persisted) return;
                const answer = await zmProbe.attempt('plugin:app|version', {});
                zmProbe.report('restored', {answer});
              });
              const first = await zmProbe.attempt('plugin:app|version', {});
              await zmProbe.report('first', {answer: first});
              location.href = new URL('/back.html', zmProbe.site).href;
            })();
            """
        back = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>back</title>
            <script src="/report.js"></script>
            <script>zmLoadReported.then(() => history.back());</script></head><body>back</body></html>
            """
        with Session(pages={"restored.js": script, "back.html": back}) as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/restored.js"))
            first = s.wait_report(event("first"))["report"]
            self.assertEqual(first["answer"], {"cmd": "plugin:app|version", "ok": True, "value": "1.0.0"})
            restored = s.wait_report(event("restored"), timeout=30)["report"]
            self.assertEqual(restored["answer"], {"cmd": "plugin:app|version", "ok": True, "value": "1.0.0"})
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_listener_ends_with_the_document_that_registered_it(self):
        # The local page registers a listener and navigates to the remote site
        # in the same task, so the invocation leaves while the web view starts
        # loading the remote page. The remote page comes back to a fresh local
        # page, whose first callback gets the same id as the sender's did. The
        # sender's listener went with its document: the fresh page's emit
        # must not reach that callback, while its own listener hears it.
        sender = """\
            (() => {
              const bridge = window.__shellBridge;
              const handler = bridge.transformCallback(() => {});
              bridge.invoke('plugin:event|listen', {event: 'raced', handler}).then(
                (value) => zmProbe.report('sender-answer', {ok: true, value}),
                (error) => zmProbe.report('sender-answer', {ok: false, error}));
              zmProbe.report('sent', {handler});
              location.href = new URL('/hop.html', zmProbe.site).href;
            })();
            """
        hop = """\
            <!doctype html>
            <html><head><meta charset="utf-8"><title>hop</title>
            <script src="/report.js"></script>
            <script>
              zmLoadReported.then(() => { location.href = RETURN_URL; });
            </script></head><body>hop</body></html>
            """
        receiver = """\
            (async () => {
              const bridge = window.__shellBridge;
              const heard = [];
              let delivered;
              const arrived = new Promise((resolve) => { delivered = resolve; });
              const stale = bridge.transformCallback((e) => heard.push('stale'));
              const own = bridge.transformCallback((e) => { heard.push('own'); delivered(e); });
              const listened = await zmProbe.attempt('plugin:event|listen', {event: 'raced', handler: own});
              const emitted = await zmProbe.attempt('plugin:event|emit', {event: 'raced', payload: 'back'});
              const event = await arrived;
              // One more round trip: any delivery queued with the emit is in.
              await zmProbe.attempt('plugin:app|version', {});
              await zmProbe.report('received', {stale, listened, emitted, delivered: event, heard});
            })();
            """
        with Session(pages={"sender.js": sender, "receiver.js": receiver}) as s:
            back = probe_url(s.site_url, script="/receiver.js")
            s.write_page("hop.html", hop.replace("RETURN_URL", json.dumps(back)))
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/sender.js"))
            sent = s.wait_report(event("sent"))["report"]
            s.wait_report(event("load", page="/hop.html"))
            received = s.wait_report(event("received"), timeout=30)["report"]

            self.assertEqual(received["stale"], sent["handler"])
            self.assertTrue(received["listened"]["ok"], received["listened"])
            self.assertEqual(received["emitted"], {"cmd": "plugin:event|emit", "ok": True, "value": None})
            self.assertEqual((received["delivered"]["event"], received["delivered"]["payload"]), ("raced", "back"))
            self.assertEqual(received["heard"], ["own"])
            # If the sender lived to see its answer, that was the grant.
            for answer in s.page_reports():
                if answer.get("event") == "sender-answer":
                    self.assertTrue(answer["ok"], answer)

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


class Events(unittest.TestCase):
    def test_page_hears_its_own_events_until_it_stops_listening(self):
        scenario = """\
            (async () => {
              const bridge = window.__shellBridge;
              const heard = [];
              let next;
              const handler = bridge.transformCallback((e) => { heard.push(e); if (next) next(); });
              const nextEvent = () => new Promise((resolve) => { next = resolve; });
              const listened = await zmProbe.attempt('plugin:event|listen', {event: 'echo', handler});
              let arrival = nextEvent();
              const first = await zmProbe.attempt('plugin:event|emit', {event: 'echo', payload: {n: 1, text: 'ü "q"'}});
              await arrival;
              const unlistened = await zmProbe.attempt('plugin:event|unlisten', {event: 'echo', eventId: listened.value});
              const second = await zmProbe.attempt('plugin:event|emit', {event: 'echo', payload: {n: 2}});
              // An emit to a listener that is still there, as a marker: once
              // it has arrived, anything the second emit queued has too.
              const marker = bridge.transformCallback(() => next());
              await zmProbe.attempt('plugin:event|listen', {event: 'marker', handler: marker});
              arrival = nextEvent();
              await zmProbe.attempt('plugin:event|emit', {event: 'marker'});
              await arrival;
              await zmProbe.report('echo', {listened, first, unlistened, second, heard});
            })();
            """
        with Session(pages={"echo.js": scenario}) as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/echo.js"))
            report = s.wait_report(event("echo"))["report"]

            self.assertTrue(report["listened"]["ok"], report["listened"])
            event_id = report["listened"]["value"]
            self.assertIsInstance(event_id, int)
            for step in ("first", "unlistened", "second"):
                self.assertEqual((report[step]["ok"], report[step]["value"]), (True, None), step)
            self.assertEqual(report["heard"], [{"event": "echo", "id": event_id, "payload": {"n": 1, "text": 'ü "q"'}}])

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
