"""A local page meets the bridge's bounds with clear errors and cannot break
the shell through them: a payload nested too deep is refused without a crash,
and image reads of things that are not regular files are refused without
taking a worker of the shared task pool."""

import json
import os
import unittest

from harness import TITLE, Session, event
from test_bridge_local import probe_url, start_test_app

TOO_DEEP = "malformed invocation: JSON nested deeper than 128 levels"


class DeepPayload(unittest.TestCase):
    def test_payload_nested_past_the_bound_is_refused_and_the_shell_lives_on(self):
        scenario = """\
            (async () => {
              const bridge = window.__shellBridge;
              const nest = (depth) => { let v = 'core'; for (let i = 0; i < depth; i++) v = [v]; return v; };
              let delivered;
              const arrived = new Promise((resolve) => { delivered = resolve; });
              const handler = bridge.transformCallback((e) => delivered(e));
              const listened = await zmProbe.attempt('plugin:event|listen', {event: 'deep', handler});
              // The engine's own JSON.stringify gives up long before 100 000
              // levels, so the page writes the message itself and posts it
              // the way the bridge's page script does.
              const refused = await new Promise((resolve) => {
                addEventListener('__zelvo_bridge_response__', (e) => {
                  const answer = JSON.parse(e.detail);
                  if (answer.id === 999999) resolve(answer);
                });
                const payload = '['.repeat(100000) + ']'.repeat(100000);
                dispatchEvent(new CustomEvent('__zelvo_bridge_request__', {detail:
                  '{"id":999999,"cmd":"plugin:event|emit","args":{"event":"deep","payload":' + payload + '}}'}));
              });
              const stringified = await zmProbe.attempt('plugin:event|emit', {event: 'deep', payload: nest(100000)});
              const oneOver = await zmProbe.attempt('plugin:event|emit', {event: 'deep', payload: nest(127)});
              // The whole message is {"args":{"payload":[…]}}: 126 levels of
              // payload fill the bound, and the delivered event fits it too.
              const fits = await zmProbe.attempt('plugin:event|emit', {event: 'deep', payload: nest(126)});
              const event = await arrived;
              let depth = 0;
              for (let v = event.payload; Array.isArray(v); v = v[0]) depth++;
              const after = await zmProbe.attempt('plugin:window|title', {});
              await zmProbe.report('deep', {listened, refused, stringified, oneOver, fits, depth, after});
            })();
            """
        with Session(pages={"deep.js": scenario}) as s:
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/deep.js"))
            report = s.wait_report(event("deep"), timeout=60)["report"]

            self.assertTrue(report["listened"]["ok"], report["listened"])
            self.assertEqual(report["refused"], {"id": 999999, "ok": False, "error": TOO_DEEP})
            # Whether the engine's writer or the bridge refuses it, the call settles.
            self.assertFalse(report["stringified"]["ok"], report["stringified"])
            self.assertEqual((report["oneOver"]["ok"], report["oneOver"]["error"]), (False, TOO_DEEP))
            self.assertEqual((report["fits"]["ok"], report["fits"]["value"]), (True, None))
            self.assertEqual(report["depth"], 126)
            self.assertEqual(report["after"], {"cmd": "plugin:window|title", "ok": True, "value": TITLE})

            self.assertTrue(app.running())
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


class ImageFromPath(unittest.TestCase):
    def test_files_that_could_block_are_refused_and_the_pool_keeps_serving(self):
        with Session() as s:
            fifo = s.home / "pipe"
            os.mkfifo(fifo)
            folder = s.home / "folder"
            folder.mkdir()
            paths = {"fifo": str(fifo), "folder": str(folder), "zero": "/dev/zero"}
            # More FIFO reads than the pool has workers, all in flight at
            # once: had any blocked, the requests after them would not end.
            scenario = """\
                (async () => {
                  const paths = PATHS;
                  const fifo = [];
                  for (let i = 0; i < 8; i++)
                    fifo.push(zmProbe.attempt('plugin:image|from_path', {path: paths.fifo}));
                  const folder = zmProbe.attempt('plugin:image|from_path', {path: paths.folder});
                  const zero = zmProbe.attempt('plugin:image|from_path', {path: paths.zero});
                  // A request of the local app origin and an asynchronous
                  // command, both served by the same pool.
                  const asset = fetch('/probe.js').then((r) => r.status, (e) => String(e));
                  const made = await zmProbe.attempt('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1});
                  const size = made.ok ? await zmProbe.attempt('plugin:image|size', {rid: made.value}) : null;
                  await zmProbe.report('paths', {fifo: await Promise.all(fifo), folder: await folder,
                                                 zero: await zero, asset: await asset, size});
                })();
                """.replace("PATHS", json.dumps(paths))
            s.write_page("paths.js", scenario)
            app, window = start_test_app(s, url=probe_url(s.site_url, script="/paths.js"))
            report = s.wait_report(event("paths"), timeout=60)["report"]

            refused = "failed to read image {}: not a regular file ({})"
            for answer in report["fifo"]:
                self.assertEqual((answer["ok"], answer["error"]), (False, refused.format(fifo, "a FIFO")))
            self.assertEqual((report["folder"]["ok"], report["folder"]["error"]),
                             (False, refused.format(folder, "a directory")))
            self.assertEqual((report["zero"]["ok"], report["zero"]["error"]),
                             (False, refused.format("/dev/zero", "a character device")))
            self.assertEqual(report["asset"], 200)
            self.assertEqual(report["size"]["value"], {"width": 1, "height": 1})

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
