// Bridge round-trip measurement, shared by the test app's bench.html and the
// raw reply-handler program of bench/bridge, so both sides are timed by the
// same code. `call()` makes one round trip and returns a promise.
//
// performance.now() may tick in whole milliseconds in a page that is not
// cross-origin isolated, far coarser than one round trip, so latencies are
// taken per batch of consecutive calls when the clock is coarse: each sample
// is a batch's duration divided by its size.
'use strict';
window.zmBridgeBench = async function (call, options) {
  const {sequential = 10000, inFlight = 100, inFlightTotal = 10000, warmup = 500} = options || {};

  // The smallest step the clock takes.
  let resolution = Infinity;
  for (let i = 0; i < 50; ++i) {
    const start = performance.now();
    let now = start;
    while (now === start) now = performance.now();
    resolution = Math.min(resolution, now - start);
  }
  const batch = resolution > 0.005 ? Math.max(1, Math.ceil(resolution * 20)) : 1;

  for (let i = 0; i < warmup; ++i) await call();

  const samples = [];
  const sequentialStart = performance.now();
  for (let done = 0; done < sequential; done += batch) {
    const start = performance.now();
    for (let i = 0; i < batch; ++i) await call();
    samples.push((performance.now() - start) / batch);
  }
  const sequentialMs = performance.now() - sequentialStart;
  samples.sort((a, b) => a - b);
  const quantile = (q) => samples[Math.min(samples.length - 1, Math.floor(q * samples.length))];

  const inFlightMs = await new Promise((resolve, reject) => {
    let started = 0, finished = 0;
    const start = performance.now();
    const next = () => {
      if (started === inFlightTotal) return;
      ++started;
      call().then(() => {
        if (++finished === inFlightTotal) resolve(performance.now() - start);
        else next();
      }, reject);
    };
    for (let i = 0; i < inFlight; ++i) next();
  });

  return {
    clockResolutionMs: resolution, batch, samples: samples.length,
    p50Ms: quantile(0.5), p99Ms: quantile(0.99),
    sequentialCallsPerS: (Math.ceil(sequential / batch) * batch) / (sequentialMs / 1000),
    inFlight, inFlightCallsPerS: inFlightTotal / (inFlightMs / 1000),
  };
};
