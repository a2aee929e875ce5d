"""Bridge round trip in the real engine, printed as figures.

Interleaves runs of two programs under one Xvfb session:
  raw  bench/bridge's bare web view with a script-message reply handler;
  app  the test app's bench.html, calling plugin:app|version through the
       command bridge (the relay, the access decision, the dispatch).
Both pages time themselves with the same bench.js: 10,000 sequential calls
(p50, p99, calls/s) and 10,000 calls kept 100 in flight (calls/s). Prints
every run, the medians, and the ratios app/raw beside their targets
(p50 within 1.2x, throughput at least 0.8x). Figures, not a pass/fail test.

  run_bridge_bench.py [--build DIR] [--rounds N]
"""

import argparse
import json
import os
import statistics
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=str(REPO / "build"), help="build directory (default: build)")
    parser.add_argument("--rounds", type=int, default=3, help="runs of each program (default: 3)")
    return parser.parse_args()


def main():
    args = parse_args()
    build = Path(args.build).resolve()
    os.environ.setdefault("ZELVO_BINARY", str(build / "zelvo-meridan"))
    os.environ.setdefault("ZELVO_TEST_APP", str(build / "zelvo-test-app"))
    os.environ.setdefault("ZELVO_TEST_SITE", str(build / "zelvo-test-site"))
    os.environ.setdefault("ZELVO_TEST_CERT", str(build / "test-cert" / "cert.pem"))
    sys.path.insert(0, str(REPO / "tests" / "window"))
    from harness import TEST_APP, Session, event  # noqa: E402 (needs the environment above)

    raw_binary = build / "bench" / "bridge" / "zelvo_bridge_raw_bench"
    bench_js = REPO / "tests" / "app" / "dist" / "bench.js"
    for needed in (raw_binary, TEST_APP):
        if not needed.exists():
            sys.exit(f"not built: {needed} (ninja -C {build} zelvo_bridge_raw_bench zelvo-test-app)")

    runs = {"raw": [], "app": []}
    with Session() as s:
        def run_raw():
            app = s.launch(binary=raw_binary, args=[str(bench_js)])
            status = app.wait_exit(timeout=300)
            if status != 0:
                raise RuntimeError(f"raw bench exited with {status}: {app.stderr()}")
            return json.loads(app.stdout().strip().splitlines()[-1])

        def run_app():
            start = len(s.reports())
            url = f"app://localhost/bench.html?site={s.site_url}"
            app = s.launch(binary=TEST_APP, env={"ZELVO_TEST_APP_URL": url})
            figures = s.wait_report(event("bench"), timeout=300, after=start)["report"]
            app.stop()
            return figures

        for round_index in range(args.rounds):
            for name, run in (("raw", run_raw), ("app", run_app)):
                figures = run()
                if figures.get("value") != "1.0.0":
                    raise RuntimeError(f"{name}: unexpected answer {figures.get('value')!r}")
                runs[name].append(figures)
                print(f"round {round_index + 1} {name}: p50 {figures['p50Ms']:.4f} ms, p99 {figures['p99Ms']:.4f} ms,"
                      f" sequential {figures['sequentialCallsPerS']:.0f} calls/s,"
                      f" {figures['inFlight']} in flight {figures['inFlightCallsPerS']:.0f} calls/s"
                      f" (clock step {figures['clockResolutionMs']:g} ms, batch {figures['batch']})", flush=True)

    def median(name, key):
        return statistics.median(run[key] for run in runs[name])

    print("\nmedians over", args.rounds, "rounds:")
    keys = [("p50Ms", "p50 ms", "lower", 1.2), ("p99Ms", "p99 ms", "lower", None),
            ("sequentialCallsPerS", "sequential calls/s", "higher", 0.8),
            ("inFlightCallsPerS", "100 in flight calls/s", "higher", 0.8)]
    print(f"  {'figure':<24}{'raw':>12}{'app':>12}{'app/raw':>10}  target")
    for key, label, better, target in keys:
        raw, app = median("raw", key), median("app", key)
        ratio = app / raw if raw else float("nan")
        if target is None:
            verdict = ""
        elif better == "lower":
            verdict = f"<= {target}x: {'met' if ratio <= target else 'missed'}"
        else:
            verdict = f">= {target}x: {'met' if ratio >= target else 'missed'}"
        print(f"  {label:<24}{raw:>12.4f}{app:>12.4f}{ratio:>10.3f}  {verdict}")
    batch = runs["app"][0]["batch"]
    if batch > 1:
        print(f"\n  (the page clock ticks in {runs['app'][0]['clockResolutionMs']:g} ms: p50 and p99 are per-call means"
              f" of batches of {batch} consecutive calls)")


if __name__ == "__main__":
    main()
