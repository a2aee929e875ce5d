"""Soak run: a local page keeps the bridge and the event channel busy for a
long time while a dashboard reloads beside it, and the UI process is watched.

The test app shows its probe page on app://localhost with the soak scenario
(soak.js, served by the test site) running as that local page: back-to-back
bridge calls (plugin:app|version and plugin:event|emit of an event the page
itself listens for), a frame with the workspace site's /dashboard that
reloads every few seconds, and a reload of the whole local page every minute,
so listeners and frames come and go. The app's stall probe (a 10 ms timer on
the main loop, ZELVO_TEST_APP_STALL_PROBE) reports how late it fires.

Prints the UI process's RSS and open file descriptors after a warm-up and at
the end, their growth, the longest main-thread stall over the measured time
and how many ticks came more than 50 ms late, and the page's call and event
counts. Figures, not a pass/fail test; the targets are no growth beyond noise
and no stall above 50 ms.

  run_soak_bench.py [--build DIR] [--minutes M] [--reload-seconds S]
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

SOAK_JS = """\
'use strict';
(async () => {
  const bridge = window.__shellBridge;
  const query = zmProbe.query;
  const reloadMs = Number(query.get('reload') || 3000);
  const pageReloadMs = Number(query.get('pageReload') || 60000);
  let calls = 0, events = 0, failures = 0;
  const handler = bridge.transformCallback(() => { events += 1; });
  await bridge.invoke('plugin:event|listen', {event: 'soak', handler});
  const frame = document.createElement('iframe');
  frame.style.cssText = 'width: 100%; height: 600px; border: 0';
  frame.src = new URL('/dashboard', zmProbe.site).href;
  document.body.appendChild(frame);
  let reloads = 0;
  setInterval(() => { reloads += 1; frame.src = new URL('/dashboard?r=' + reloads, zmProbe.site).href; }, reloadMs);
  setInterval(() => { zmProbe.report('soak-progress', {calls, events, failures, reloads}); }, 10000);
  setTimeout(() => { location.reload(); }, pageReloadMs);
  const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
  for (;;) {
    try {
      await bridge.invoke('plugin:app|version', {});
      await bridge.invoke('plugin:event|emit', {event: 'soak', payload: {n: calls}});
      calls += 2;
    } catch (error) {
      failures += 1;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    // Let the page's timers, the frame and the event deliveries run.
    if (calls % 100 === 0) await pause();
  }
})();
"""


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(REPO / "build"), help="build directory (default: build)")
    parser.add_argument("--minutes", type=float, default=10, help="measured time (default: 10)")
    parser.add_argument("--reload-seconds", type=float, default=3, help="dashboard reload period (default: 3)")
    parser.add_argument("--warmup-seconds", type=float, default=30, help="before the first sample (default: 30)")
    return parser.parse_args()


def process_figures(pid):
    status = Path(f"/proc/{pid}/status").read_text()
    fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
    rss_kib = int(fields["VmRSS"].split()[0])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss_kib, fds


def probe_lines(app):
    lines = []
    try:
        text = app.stdout()
    except OSError:
        return lines
    for line in text.splitlines():
        try:
            lines.append(json.loads(line))
        except ValueError:
            pass
    return lines


def main():
    args = parse_args()
    build = Path(args.build).resolve()
    os.environ.setdefault("ZELVO_BINARY", str(build / "zelvo-meridan"))
    os.environ.setdefault("ZELVO_TEST_APP", str(build / "zelvo-test-app"))
    os.environ.setdefault("ZELVO_TEST_SITE", str(build / "zelvo-test-site"))
    os.environ.setdefault("ZELVO_TEST_CERT", str(build / "test-cert" / "cert.pem"))
    sys.path.insert(0, str(REPO / "tests" / "window"))
    from harness import TEST_APP, Session, event  # noqa: E402 (needs the environment above)

    if not TEST_APP.exists():
        sys.exit(f"not built: {TEST_APP} (ninja -C {build} zelvo-test-app zelvo-test-site)")
    # A folder of its own for the session: the run is long, and sweeps of
    # stale test sessions in /tmp must not take its logs away meanwhile.
    tempfile.tempdir = tempfile.mkdtemp(prefix="zelvo-soak-", dir=os.environ.get("ZELVO_SOAK_DIR") or None)

    with Session(pages={"soak.js": SOAK_JS}) as s:
        reload_ms = int(args.reload_seconds * 1000)
        url = f"app://localhost/probe.html?site={s.site_url}&script=/soak.js&reload={reload_ms}"
        app = s.launch(binary=TEST_APP, env={"ZELVO_TEST_APP_URL": url, "ZELVO_TEST_APP_STALL_PROBE": "1"})
        app.wait_window()
        s.wait_report(event("soak-progress"), timeout=120, after=0)
        time.sleep(max(0.0, args.warmup_seconds - 10))

        start_rss, start_fds = process_figures(app.pid)
        start_probe = probe_lines(app)[-1]
        start_progress = [r for r in s.page_reports() if r.get("event") == "soak-progress"]
        print(f"start (after {args.warmup_seconds:g} s warm-up): UI RSS {start_rss / 1024:.1f} MiB,"
              f" open fds {start_fds}", flush=True)

        lines = probe_lines(app)
        samples = [(0.0, start_rss, start_fds)]
        began = time.monotonic()
        deadline = began + args.minutes * 60
        while time.monotonic() < deadline:
            time.sleep(min(30.0, max(0.0, deadline - time.monotonic())))
            if not app.running():
                sys.exit(f"the app ended early with {app.proc.returncode}:\n{app.stderr()}")
            rss, fds = process_figures(app.pid)
            lines = probe_lines(app) or lines
            samples.append((time.monotonic() - began, rss, fds))
            print(f"  {samples[-1][0] / 60:5.1f} min: RSS {rss / 1024:.1f} MiB, fds {fds}", flush=True)

        end_rss, end_fds = process_figures(app.pid)
        lines = probe_lines(app) or lines
        measured = [line for line in lines if line["ticks"] > start_probe["ticks"]]
        worst = max((line["second_max_late_ms"] for line in measured), default=float("nan"))
        busiest = max((line.get("second_max_busy_ms", float("nan")) for line in measured), default=float("nan"))
        over = lines[-1]["over_50ms"] - start_probe["over_50ms"]
        progress = [r for r in s.page_reports() if r.get("event") == "soak-progress"]
        app.stop()
    shutil.rmtree(tempfile.tempdir, ignore_errors=True)

    # The page reloads itself every minute, so its counters restart: sum the
    # last report of each page load.
    def totals(reports):
        total, last = {"calls": 0, "events": 0, "failures": 0}, None
        for report in reports:
            if last is not None and report["calls"] < last["calls"]:
                for key in total:
                    total[key] += last[key]
            last = report
        if last is not None:
            for key in total:
                total[key] += last[key]
        return total

    before, after = totals(start_progress), totals(progress)
    minutes = args.minutes
    print(f"end after {minutes:g} min: UI RSS {end_rss / 1024:.1f} MiB, open fds {end_fds}")
    print(f"growth: RSS {(end_rss - start_rss) / 1024:+.1f} MiB ({(end_rss / start_rss - 1) * 100:+.1f}%),"
          f" fds {end_fds - start_fds:+d}")
    print(f"RSS range while measured: {min(s[1] for s in samples) / 1024:.1f}"
          f"-{max(s[1] for s in samples) / 1024:.1f} MiB")
    print(f"longest main-thread stall: {worst:.1f} ms over {len(measured)} s measured;"
          f" ticks more than 50 ms late: {over} (target: none)")
    print(f"longest main-thread work between two ticks (its own CPU time): {busiest:.1f} ms"
          f" (lateness beyond it is time the machine did not run the process)")
    print(f"page: about {after['calls'] - before['calls']} bridge calls and {after['events'] - before['events']}"
          f" events while measured, {after['failures']} failed calls in all")


if __name__ == "__main__":
    main()
