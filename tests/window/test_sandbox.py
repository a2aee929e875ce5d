"""Web content runs confined: in the engine's bubblewrap sandbox, where it
sees none of the user's files (other programs' caches included), and in a
process of its own for another site.
Where the sandbox cannot be set up the window says so and nothing is loaded;
the shell's own files are the user's alone, whatever the umask."""

import http.server
import os
import subprocess
import threading
import unittest
from pathlib import Path

from harness import BINARY, Session, event, in_view_of, wait_until

MARKER_TEXT = "private to the user"


def without_bubblewrap(s):
    """A program that starts the shell in a mount namespace of its own in which
    the engine's bubblewrap fails at once, as it does where namespaces are
    refused."""
    wrapper = s.root / "without-bwrap"
    wrapper.write_text("#!/bin/sh\nexec unshare -m --propagation private sh -c "
                       "'mount --bind /bin/false /usr/bin/bwrap && exec \"$0\" \"$@\"' "
                       f"'{BINARY}'\n")
    wrapper.chmod(0o755)
    return wrapper


class ConfinementTest(unittest.TestCase):
    def test_web_content_sees_none_of_the_users_files(self):
        with Session() as s:
            # Another program's cache (thumbnails of the user's pictures, say).
            markers = [s.home / "marker-in-home", s.app_config_dir / "marker-beside-geometry",
                       s.app_data_dir / "marker-in-web-data", s.cache_home / "thumbnails" / "marker-in-other-cache"]
            for marker in markers:
                marker.parent.mkdir(parents=True, exist_ok=True)
                marker.write_text(MARKER_TEXT)
            own_cache = s.cache_home / "com.ambrelquorin.zelvomeridan"
            # The test's own desktop (its window manager) keeps caches there too.
            cached_before = {p.name for p in s.cache_home.iterdir()}
            app, window, _ = s.start()

            pids = wait_until(lambda: s.web_processes(app), 10, "a web content process of the shell")
            shell_namespace = os.readlink(f"/proc/{app.pid}/ns/mnt")
            for marker in markers:
                self.assertEqual(in_view_of(app.pid, marker).read_text(), MARKER_TEXT, "the shell sees its files")
            for pid in pids:
                self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), shell_namespace,
                                    f"web process {pid} shares the shell's mount namespace")
                for marker in markers:
                    self.assertFalse(in_view_of(pid, marker).exists(), f"web process {pid} sees {marker}")
                self.assertTrue(in_view_of(pid, own_cache).is_dir(), "the program's own cache is the web process's")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            # The program's processes keep their caches in its own folder,
            # the user's alone, and write nothing beside other programs'.
            self.assertEqual(oct(own_cache.stat().st_mode & 0o7777), oct(0o700))
            self.assertEqual({p.name for p in s.cache_home.iterdir()} - cached_before, {own_cache.name})


# Another site: plain http on "localhost", a registrable domain of its own
# (127.0.0.1 with another port would be the same site). Its page holds a
# quarter of a GiB, so the process that shows it can be told by its size.
IDP_PAGE = b"""<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title></head>
<body><script>
  window.held = new Uint8Array(256 << 20);
  window.held.fill(7);
  fetch('/loaded?held=' + window.held[12345]);
</script></body></html>"""

OPENER = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>opener</title>
    <style>html, body { margin: 0; height: 100%; background: #0e0f16; }</style>
    <script src="/report.js"></script>
    <script>
      document.addEventListener('click', function () {
        window.open(IDP, 'idp', 'noopener,width=480,height=360');
        zmReport('opened');
      });
    </script></head><body></body></html>
    """


class OtherSite(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):
        OtherSite.requests.append(self.path)
        body = IDP_PAGE if self.path == "/sign-in" else b""
        self.send_response(200 if body else 204)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def rss_mib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0


class ProcessPerSiteTest(unittest.TestCase):
    def test_a_page_of_another_site_in_a_popup_runs_in_a_process_of_its_own(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), OtherSite)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        idp = f"http://localhost:{server.server_address[1]}/sign-in"
        try:
            with Session(pages={"dashboard.html": OPENER.replace("IDP", repr(idp))}) as s:
                app, main, _ = s.start()
                workspace = set(wait_until(lambda: s.web_processes(app), 10, "the workspace's web process"))
                x, y = (int(v) for v in s.settled_geometry(main).centre)
                s.click(x, y)
                s.wait_report(event("opened"))
                wait_until(lambda: any(r.startswith("/loaded?held=7") for r in OtherSite.requests), 30,
                           "the other site's page to load")

                holding = wait_until(lambda: [pid for pid in s.web_processes(app) if rss_mib(pid) > 256], 10,
                                     "the process that holds the other site's page")
                self.assertEqual(len(holding), 1, holding)
                self.assertNotIn(holding[0], workspace, "the other site's page shares the workspace's process")
                for pid in workspace & set(s.web_processes(app)):
                    self.assertLess(rss_mib(pid), 256, "the workspace's process ran the other site's page")

                s.close(main)
                self.assertEqual(app.wait_exit(), 0)
        finally:
            server.shutdown()


class FailClosedTest(unittest.TestCase):
    def test_without_a_working_bubblewrap_the_window_says_so_and_nothing_loads(self):
        with Session() as s:
            start = len(s.reports())
            app = s.launch(binary=without_bubblewrap(s))
            window = app.wait_window()

            text = s.page_text()
            self.assertIn("Web content could not be started in its sandbox", text)
            self.assertIn("user namespaces", text)
            self.assertIn("start Zelvo Meridan again", text)
            self.assertEqual(s.web_processes(app), [], "no web content process runs")
            self.assertEqual(s.page_reports(start), [], "nothing was loaded")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            self.assertIn("Web content could not be started in its sandbox", app.stderr())


class PrivateFilesTest(unittest.TestCase):
    def test_with_umask_022_the_directories_are_private_and_the_cookies_unreadable_to_others(self):
        cookie_page = """\
            <!doctype html><html><head><meta charset="utf-8"><title>cookie</title>
            <script src="/report.js"></script>
            <script>fetch('/set-cookie?zm_session=secret-7').then(function () { zmReport('cookie-set'); });</script>
            </head><body></body></html>
            """
        with Session(pages={"dashboard.html": cookie_page}) as s:
            # An earlier run left the configuration directory open to others.
            s.app_config_dir.mkdir(mode=0o755)
            s.app_config_dir.chmod(0o775)
            parent_mode = s.config_home.stat().st_mode & 0o7777
            old_umask = os.umask(0o022)
            try:
                app, window, _ = s.start()
            finally:
                os.umask(old_umask)
            s.wait_report(event("cookie-set"))
            cookies = s.app_data_dir / "cookies.sqlite"
            wait_until(lambda: cookies.exists() and b"secret-7" in cookies.read_bytes(), 20, "the stored cookie")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

            for directory in (s.app_data_dir, s.app_config_dir):
                self.assertEqual(oct(directory.stat().st_mode & 0o7777), oct(0o700), directory)
            self.assertEqual(s.config_home.stat().st_mode & 0o7777, parent_mode, "a parent is never changed")
            self.assertEqual(oct(s.geometry_file.stat().st_mode & 0o7777), oct(0o600))
            other = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    "cat", str(cookies)], capture_output=True, timeout=10)
            self.assertNotEqual(other.returncode, 0, "another account reads the cookie file")
            self.assertIn(b"Permission denied", other.stderr, "refused for its rights, not for another reason")
            self.assertNotIn(b"secret-7", other.stdout)


if __name__ == "__main__":
    unittest.main()
