"""A hostile workspace page cannot stall the window through the bridge: huge,
deep and oddly shaped invocations are each answered with a clear error, and
the window keeps answering the window manager's ping while they are in
flight."""

import re
import time
import unittest

from harness import Session, event
from wm_ping import WmPinger

BOUND = 1024 * 1024
TOO_LARGE = f"invocation refused: a bridge message may hold at most {BOUND} bytes"
ACL = "Command {} not allowed by ACL"

DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>hostile</title>
    <script src="/report.js"></script>
    <script>
      const bridge = window.__shellBridge;
      // Each answer, cut short so the report stays small.
      const settle = (name, promise) => promise.then(
        (value) => ({name, ok: true, value}),
        (error) => ({name, ok: false, length: String(error).length, error: String(error).slice(0, 600)}));
      addEventListener('load', async () => {
        await zmLoadReported;
        const huge = 'a'.repeat(100 * 2 ** 20);
        let deep = 1;
        for (let i = 0; i < 2000; i++) deep = [deep];
        const calls = [];
        for (let i = 0; i < 10; i++)
          calls.push(settle('huge args ' + i, bridge.invoke('plugin:window|title', {x: huge})));
        calls.push(settle('huge name', bridge.invoke('plugin:window|' + 'b'.repeat(100 * 2 ** 20))));
        calls.push(settle('long name within the bound', bridge.invoke('plugin:window|' + 'c'.repeat(900000))));
        calls.push(settle('args within the bound', bridge.invoke('plugin:window|title', {x: 'd'.repeat(900000)})));
        calls.push(settle('name a number', bridge.invoke(42)));
        calls.push(settle('args a number', bridge.invoke('plugin:window|title', 5)));
        calls.push(settle('args an array', bridge.invoke('plugin:window|title', [1])));
        calls.push(settle('deep payload', bridge.invoke('plugin:event|emit', {event: 'x', payload: deep})));
        zmReport('settled', {results: await Promise.all(calls)});
      });
    </script></head><body>hostile</body></html>
    """


class HostilePageTest(unittest.TestCase):
    def test_every_call_settles_and_the_window_keeps_answering(self):
        with Session(pages={"dashboard.html": DASHBOARD}) as s:
            app, window, _ = s.start()
            pings = []
            with WmPinger(s.display) as pinger:
                # Ping until the page has its answers: each ping must come
                # back. The bound is generous; the figures are printed.
                deadline = time.monotonic() + 180
                while not [r for r in s.page_reports() if r.get("event") == "settled"]:
                    self.assertLess(time.monotonic(), deadline, "the page's calls never all settled")
                    latency = pinger.ping(window, timeout=15)
                    self.assertIsNotNone(latency, f"the window stopped answering pings after {len(pings)}")
                    pings.append(latency)
                    time.sleep(0.05)
            print(f"{len(pings)} pings while the calls were in flight, {sum(p > 0.05 for p in pings)} slower than"
                  f" 50 ms; slowest answer "
                  f"{max(pings) * 1000:.1f} ms, median {sorted(pings)[len(pings) // 2] * 1000:.1f} ms")

            results = {r["name"]: r for r in s.wait_report(event("settled"))["report"]["results"]}
            expected = {f"huge args {i}": TOO_LARGE for i in range(10)}
            expected.update({
                "huge name": TOO_LARGE,
                "long name within the bound": ACL.format("plugin:window|" + "c" * (256 - 14) + "…"),
                "args within the bound": ACL.format("plugin:window|title"),
                "name a number": ACL.format("42"),
                "args a number": ACL.format("plugin:window|title"),
                "args an array": ACL.format("plugin:window|title"),
                "deep payload": ACL.format("plugin:event|emit"),
            })
            self.assertEqual({name: (r["ok"], r.get("error")) for name, r in results.items()},
                             {name: (False, error) for name, error in expected.items()})

            # The shell never held one of the huge messages: its peak stays near
            # that of an idle shell (about 150 MiB), far below one 100 MiB copy
            # on top of it.
            status = open(f"/proc/{app.pid}/status").read()
            peak_kib = int(re.search(r"^VmHWM:\s+(\d+) kB", status, re.M).group(1))
            print(f"UI process peak RSS {peak_kib / 1024:.0f} MiB")
            self.assertLess(peak_kib, 250 * 1024)

            self.assertTrue(app.running())
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
