/*
 * Holds two HTML pages and a script as compile-time text and hands one out by path, together with
 * its content type. The script merges the caller's fields over its own event, page and href, so a
 * caller can override those, and posts the result to /report as JSON. A failed post is swallowed,
 * so its promise settles in that case too. The blank page loads the script from /report.js and
 * reports nothing unless that path is served as well; the dashboard carries a smaller inline
 * reporter and does not depend on it.
 */
#include "tests/site/builtin_pages.h"

namespace zm::site {
namespace {

// Test pages include this and call zmReport(event, fields), which settles once
// the site has the report. Every page that includes it reports "load" and
// "pageshow" (with `persisted`, which tells a restore from the page cache
// apart from a fresh load) without further code; zmLoadReported settles when
// the load report has arrived, so a page that moves on by itself can wait for
// it: a report still in flight when its page goes away may be lost.
constexpr std::string_view kReportScript = R"JS('use strict';
window.zmReport = function (event, fields) {
  const body = Object.assign({event: event, page: location.pathname + location.search,
                              href: location.href}, fields || {});
  return fetch('/report', {method: 'POST', body: JSON.stringify(body), keepalive: true})
      .catch(function () {});
};
window.zmLoadReported = new Promise(function (resolve) {
  addEventListener('load', function () { zmReport('load', {title: document.title}).then(resolve); });
});
addEventListener('pageshow', function (e) { zmReport('pageshow', {persisted: e.persisted}); });
)JS";

// A page that paints nothing at all: whatever is behind the web view shows.
constexpr std::string_view kBlankPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>blank</title>
<style>html, body { background: transparent; margin: 0; }</style>
<script src="/report.js"></script></head><body></body></html>
)HTML";

constexpr std::string_view kDashboardPage = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Dashboard · Zelvo Meridan</title>
<style>
  :root {
    color-scheme: dark;
    --bg: #0e0f16; --panel: #161824; --panel-edge: #232638; --text: #e4e6f0;
    --muted: #8a8fa8; --accent: #7aa2ff; --good: #5fd39a; --warn: #f2c46d;
  }
  * { box-sizing: border-box; }
  html, body { margin: 0; background: var(--bg); color: var(--text);
               font: 15px/1.5 "Cantarell", "Inter", "DejaVu Sans", sans-serif; }
  header { display: flex; align-items: baseline; gap: 16px; padding: 28px 40px 8px; }
  header h1 { margin: 0; font-size: 24px; font-weight: 600; letter-spacing: 0.2px; }
  header .where { color: var(--muted); font-size: 13px; }
  main { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr));
         gap: 18px; padding: 20px 40px 40px; }
  .card { background: var(--panel); border: 1px solid var(--panel-edge); border-radius: 12px;
          padding: 18px 20px; }
  .card h2 { margin: 0 0 6px; font-size: 15px; font-weight: 600; color: var(--accent); }
  .card .figure { font-size: 30px; font-weight: 600; margin: 4px 0; }
  .card p { margin: 0; color: var(--muted); font-size: 13px; }
  .card ul { margin: 8px 0 0; padding: 0; list-style: none; font-size: 13px; }
  .card li { display: flex; justify-content: space-between; padding: 4px 0;
             border-top: 1px solid var(--panel-edge); }
  .ok { color: var(--good); } .pending { color: var(--warn); }
  footer { padding: 0 40px 28px; color: var(--muted); font-size: 12px; }
</style>
</head>
<body>
<header>
  <h1>Zelvo Meridan</h1>
  <span class="where">Research workspace · local demo site</span>
</header>
<main>
  <section class="card">
    <h2>Experiments</h2>
    <div class="figure">12</div>
    <p>3 running, 9 finished this week</p>
    <ul>
      <li><span>thermal-drift-07</span><span class="pending">running</span></li>
      <li><span>baseline-sweep</span><span class="ok">finished</span></li>
    </ul>
  </section>
  <section class="card">
    <h2>Reproducibility checks</h2>
    <div class="figure">98%</div>
    <p>47 of 48 reruns matched their recorded results</p>
    <ul>
      <li><span>environment hashes</span><span class="ok">pinned</span></li>
      <li><span>seed audit</span><span class="ok">passed</span></li>
    </ul>
  </section>
  <section class="card">
    <h2>Datasets</h2>
    <div class="figure">5</div>
    <p>2.4 GiB under version control</p>
    <ul>
      <li><span>spectra-2024</span><span>v14</span></li>
      <li><span>calibration</span><span>v3</span></li>
    </ul>
  </section>
  <section class="card">
    <h2>Notebooks</h2>
    <div class="figure">8</div>
    <p>Last edited a few minutes ago</p>
    <ul>
      <li><span>drift-analysis</span><span>edited</span></li>
      <li><span>figures-for-draft</span><span>shared</span></li>
    </ul>
  </section>
</main>
<footer>Served by the local workspace test site. Nothing here is stored.</footer>
<script>
  // The in-window tests wait for this report to know that the dashboard has
  // loaded; the demo site simply drops it when it keeps no log.
  addEventListener('load', function () {
    const body = JSON.stringify({event: 'load', page: location.pathname + location.search,
                                 href: location.href, title: document.title});
    fetch('/report', {method: 'POST', body: body, keepalive: true}).catch(function () {});
  });
</script>
</body>
</html>
)HTML";

}  // namespace

// The match is exact and case-sensitive: `/dashboard.html`, `/` or a path that still carries its
// query string gives nullopt, so the query has to be cut off before the call. The views in the
// result point at constexpr text that lives as long as the program, so they outlast the call
// without a copy.
std::optional<BuiltinPage> builtin_page(std::string_view path) {
  // The charset matters here: the title and the header line hold a middle dot, which is not ASCII.
  if (path == "/dashboard") return BuiltinPage{"text/html; charset=utf-8", kDashboardPage};
  if (path == "/report.js") return BuiltinPage{"text/javascript; charset=utf-8", kReportScript};
  if (path == "/blank") return BuiltinPage{"text/html; charset=utf-8", kBlankPage};
  return std::nullopt;
}

}  // namespace zm::site
