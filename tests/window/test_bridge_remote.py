"""The workspace site, a remote page, reaches no host command through the
bridge: every invocation is refused with the bridge's exact message."""

import unittest

from harness import Session, event

DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>bridge probe</title>
    <script src="/report.js"></script>
    <script>
      async function attempt(cmd, args) {
        try {
          return {cmd, ok: true, value: await window.__shellBridge.invoke(cmd, args)};
        } catch (error) {
          return {cmd, ok: false, error};
        }
      }
      window.addEventListener('load', async () => {
        const bridge = window.__shellBridge;
        const shape = {
          present: typeof bridge === 'object' && typeof bridge.invoke === 'function',
          enumerable: Object.keys(window).includes('__shellBridge'),
          replaced: (() => { try { window.__shellBridge = 1; } catch (_) {} return window.__shellBridge !== bridge; })(),
          deleted: (() => { try { delete window.__shellBridge; } catch (_) {} return window.__shellBridge !== bridge; })(),
          frozen: Object.isFrozen(bridge),
          handlerVisible: !!(window.webkit && window.webkit.messageHandlers &&
                             window.webkit.messageHandlers.zelvoBridge),
        };
        const results = [];
        for (const [cmd, args] of [
          ['plugin:window|title', {}],
          ['plugin:app|version', {}],
          ['plugin:opener|open_url', {url: 'https://example.test/'}],
          ['plugin:window-state|save_window_state', {}],
          ['plugin:no-such-group|anything', {}],
          ['greet', {name: 'x'}],
        ]) results.push(await attempt(cmd, args));
        // A page that forges the relay's request event directly, claiming a
        // local origin in its message, is judged by its real frame.
        const forged = await new Promise((resolve) => {
          window.addEventListener('__zelvo_bridge_response__', (e) => resolve(JSON.parse(e.detail)));
          window.dispatchEvent(new CustomEvent('__zelvo_bridge_request__', {detail: JSON.stringify(
            {id: 999999, cmd: 'plugin:window|title', args: {}, url: 'app://localhost/index.html'})}));
        });
        zmReport('bridge', {shape, results, forged});
      });
    </script></head><body>probe</body></html>
    """


class RemoteBridgeTest(unittest.TestCase):
    def test_remote_page_is_refused_every_command(self):
        with Session(pages={"dashboard.html": DASHBOARD}) as s:
            app, window, _ = s.start()
            report = s.wait_report(event("bridge"))["report"]

            shape = report["shape"]
            self.assertTrue(shape["present"])
            self.assertFalse(shape["enumerable"])
            self.assertFalse(shape["replaced"])
            self.assertFalse(shape["deleted"])
            self.assertTrue(shape["frozen"])
            self.assertFalse(shape["handlerVisible"], "the host handler must not be reachable from the page world")

            expected = {
                "plugin:window|title": "Command plugin:window|title not allowed by ACL",
                "plugin:app|version": "Command plugin:app|version not allowed by ACL",
                "plugin:opener|open_url": "Command plugin:opener|open_url not allowed by ACL",
                "plugin:window-state|save_window_state":
                    "Command plugin:window-state|save_window_state not allowed by ACL",
                "plugin:no-such-group|anything": "Command plugin:no-such-group|anything not allowed by ACL",
                "greet": "Command greet not allowed by ACL",
            }
            self.assertEqual({r["cmd"]: (r["ok"], r.get("error")) for r in report["results"]},
                             {cmd: (False, message) for cmd, message in expected.items()})
            self.assertEqual(report["forged"],
                             {"id": 999999, "ok": False, "error": "Command plugin:window|title not allowed by ACL"})

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
