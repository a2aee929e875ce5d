// The test app's probe: invokes host commands from a page of the local app
// origin and posts what happened to the workspace test site's /report.
//
// Query (all optional):
//   site=ORIGIN   where reports go (default https://@ZELVO_WORKSPACE_HOST@)
//   calls=JSON    an array of [cmd, args, options] (args and options may be
//                 left out); run in order once the page has loaded, reported
//                 as one report {event, results: [{cmd, ok, value | error}]}
//   event=NAME    the name of that report (default "probe")
//   script=PATH   a script of the site (PATH resolved against site) loaded
//                 into this page after the load report: test scenarios that
//                 need more than a list of calls, running as this local page.
//
// Every load first reports {event: "load", page, href, title}. In-page API,
// for scenario scripts: zmProbe.report(event, fields) (a promise that settles
// once the site has it or the post failed; a field named event, page or href
// replaces the one the probe fills in), zmProbe.attempt(cmd, args,
// options) (never rejects: {cmd, ok, value | error}), zmProbe.run(calls).
'use strict';
(() => {
  const query = new URLSearchParams(location.search);
  const site = query.get('site') || 'https://@ZELVO_WORKSPACE_HOST@';

  // The site sends no CORS headers: a no-cors post of a text body still
  // reaches it, and its answer (opaque here) tells us it arrived.
  function report(event, fields) {
    const body = Object.assign({event, page: location.pathname + location.search, href: location.href},
                               fields || {});
    return fetch(new URL('/report', site).href,
                 {method: 'POST', mode: 'no-cors', body: JSON.stringify(body), keepalive: true})
        .then(() => true, () => false);
  }

  async function attempt(cmd, args, options) {
    try {
      return {cmd, ok: true, value: await window.__shellBridge.invoke(cmd, args, options)};
    } catch (error) {
      return {cmd, ok: false, error};
    }
  }

  async function run(calls) {
    const results = [];
    for (const [cmd, args, options] of calls) results.push(await attempt(cmd, args, options));
    return results;
  }

  window.zmProbe = Object.freeze({site, query, report, attempt, run});

  window.addEventListener('load', async () => {
    await report('load', {title: document.title});
    const script = query.get('script');
    if (script) {
      const element = document.createElement('script');
      element.src = new URL(script, site).href;
      document.head.appendChild(element);
    }
    const calls = query.get('calls');
    if (calls) await report(query.get('event') || 'probe', {results: await run(JSON.parse(calls))});
  });
})();
