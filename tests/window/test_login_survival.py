"""The user's sign-in and the site's storage survive whatever ends the
program's processes, a full disk, and the move from an earlier version's
text cookie file to the cookie database."""

import ctypes
import os
import random
import signal
import sqlite3
import subprocess
import time
import unittest

from harness import APP_ID, HarnessError, Session, _comm, descendants, event, wait_until
from test_shell_controls import atspi, find, showing

# Signs in once (a persistent cookie from the site, a profile in local
# storage), then changes a cookie and local storage every 20 ms, as a busy
# workspace does, for as long as it runs.
DASHBOARD = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>login</title>
    <script src="/report.js"></script>
    <script>
      var signedIn = document.cookie.split('; ').indexOf('zm_login=alice') >= 0;
      var profile = localStorage.getItem('zm_profile');
      zmReport('state', {signed_in: signedIn, profile: profile});
      function tick() {
        var n = 0;
        setInterval(function () {
          n += 1;
          // Thirty cookies in turn: the store grows past what it held.
          document.cookie = 'zm_tick' + (n % 30) + '=' + n + 'x'.repeat(150) + '; max-age=86400; path=/';
          localStorage.setItem('zm_tick', String(n) + 'x'.repeat(2000));
          if (n === 5) zmReport('ticking');
        }, 20);
      }
      if (signedIn && profile) {
        tick();
      } else {
        fetch('/set-cookie?zm_login=alice').then(function () {
          localStorage.setItem('zm_profile', 'alice');
          zmReport('signed-in', {cookies: document.cookie});
          tick();
        });
      }
    </script></head><body>workspace</body></html>
    """

SEED = 24


def network_processes(app):
    return [pid for pid in descendants(app.pid) if _comm(pid).startswith("WebKitNetwork")]


def wait_gone(pids, timeout=15):
    wait_until(lambda: not any(os.path.exists(f"/proc/{pid}") for pid in pids), timeout,
               f"processes {pids} to end")


def start_and_read_state(s):
    s.mark()
    app, window, _ = s.start()
    return app, window, s.wait_report(event("state"))["report"]


def sign_in_and_close(test, s):
    """The first run: signs in, changes things for a while, and ends normally."""
    app, window, state = start_and_read_state(s)
    test.assertFalse(state["signed_in"])
    s.wait_report(event("signed-in"))
    s.wait_report(event("ticking"))
    s.close(window)
    test.assertEqual(app.wait_exit(), 0)


def shell_tree(s, app):
    """The window's accessible tree, once it holds the window's page: an empty
    tree would make every "no such line" check pass."""
    return wait_until(lambda: (lambda nodes: nodes if any(n["role"] == "document web" for n in nodes) else None)(
        atspi(s, app)), 20, "the window's accessible tree with its page")


def assert_signed_in(test, state, what):
    test.assertTrue(state["signed_in"], f"signed out after {what}")
    test.assertEqual(state["profile"], "alice", f"local storage lost after {what}")


class KillTest(unittest.TestCase):
    """Twenty kills of one kind of process at random moments while the page
    changes cookies and storage; every next start is still signed in."""

    KILLS = 20

    def run_kills(self, kind, kill):
        rng = random.Random(f"{SEED}-{kind}")
        with Session(pages={"dashboard.html": DASHBOARD}) as s:
            sign_in_and_close(self, s)
            app, window, state = start_and_read_state(s)
            assert_signed_in(self, state, "a normal close")
            for round_ in range(self.KILLS):
                s.wait_report(event("ticking"))
                time.sleep(rng.uniform(0.0, 1.2))
                before = [app.pid] + descendants(app.pid)
                kill(s, app, window)
                if app.running():
                    s.close(window)
                    try:
                        app.wait_exit(timeout=15)
                    except HarnessError:
                        app.stop()
                # Nothing of the killed run may still hold the store.
                wait_gone(before)
                app, window, state = start_and_read_state(s)
                assert_signed_in(self, state, f"kill {round_ + 1} of the {kind}")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_network_process_killed(self):
        def kill(s, app, window):
            pids = wait_until(lambda: network_processes(app), 10, "the network process")
            for pid in pids:
                os.kill(pid, signal.SIGKILL)
        self.run_kills("network process", kill)

    def test_web_process_killed(self):
        def kill(s, app, window):
            for pid in wait_until(lambda: s.web_processes(app), 10, "a web process"):
                os.kill(pid, signal.SIGKILL)
        self.run_kills("web process", kill)

    def test_ui_process_killed(self):
        def kill(s, app, window):
            os.kill(app.pid, signal.SIGKILL)
            self.assertEqual(app.wait_exit(), -signal.SIGKILL)
        self.run_kills("UI process", kill)


def private_mounts():
    """Puts this test process (and everything it starts) in a mount namespace
    of its own, so its tmpfs is nobody else's. Root only."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("mounting a small file system needs root")
    libc = ctypes.CDLL(None, use_errno=True)
    CLONE_NEWNS = 0x00020000
    if libc.unshare(CLONE_NEWNS) != 0:
        raise OSError(ctypes.get_errno(), "unshare(CLONE_NEWNS)")
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)


def fill(directory):
    """Writes a file into `directory` until its file system is full; returns it."""
    filler = directory / "filler"
    with open(filler, "wb") as out:
        try:
            while True:
                out.write(b"\0" * 65536)
                out.flush()
        except OSError:
            pass
    return filler


class FullDiskTest(unittest.TestCase):
    def test_full_disk_keeps_the_sign_in_and_says_so(self):
        private_mounts()
        full = "the test fills the disk on purpose: libsoup's cookie database, in the engine's network process," \
               " reports each write it cannot make and tries to set its table up again"
        with Session(pages={"dashboard.html": DASHBOARD}, a11y=True,
                     expect_log=[(r"libsoup-WARNING \*\*: .*Failed to execute query: database or disk is full", full),
                                 (r"libsoup-WARNING \*\*: .*Failed to execute query: table moz_cookies already exists",
                                  full)]) as s:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=24m,mode=0755", "tmpfs", str(s.data_home)],
                           check=True)
            sign_in_and_close(self, s)
            filler = fill(s.data_home)

            # No room at the start: the workspace waits, so the engine opens
            # (and, failing, deletes) none of the site's stored data, and the
            # window says so in one line.
            before = s.mark()
            app = s.launch()
            window = app.wait_window()
            find(s, app, "info bar", name="The disk is full")
            find(s, app, "label", text="opens as soon as there is room")
            time.sleep(3)
            self.assertEqual(s.page_reports(after=before), [], "the workspace loaded on a full disk")

            # Room again: it opens by itself, signed in and with its stored
            # data, and the line goes.
            filler.unlink()
            state = s.wait_report(event("state"), timeout=30)["report"]
            assert_signed_in(self, state, "a start on a full disk")
            s.wait_report(event("ticking"))
            wait_until(lambda: not [n for n in atspi(s, app) if n["name"] == "The disk is full" and showing(n)],
                       10, "the line gone once there is room")

            # The disk fills while the program runs: the line comes back, with
            # what it means for a page that is already open, and goes again.
            filler = fill(s.data_home)
            find(s, app, "label", text="may not be kept")
            filler.unlink()
            wait_until(lambda: not [n for n in atspi(s, app) if n["name"] == "The disk is full" and showing(n)],
                       10, "the line gone once there is room again")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

            # And the next start finds everything kept.
            app, window, state = start_and_read_state(s)
            assert_signed_in(self, state, "the disk was full")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


# An earlier version's text cookie file, as libsoup's text jar writes it.
FUTURE = int(time.time()) + 30 * 24 * 3600  # a month ahead, in whole seconds


def text_line(domain, name, value, secure=False, http_only=False, expires=FUTURE, path="/", same_site="Lax"):
    host_only = "TRUE" if domain.startswith(".") else "FALSE"
    prefix = "#HttpOnly_" if http_only else ""
    return f"{prefix}{domain}\t{host_only}\t{path}\t{'TRUE' if secure else 'FALSE'}\t{expires}\t{name}\t{value}\t{same_site}\n"


OLD_COOKIES = (
    "# HTTP Cookie File\n\n"
    + text_line("127.0.0.1", "zm_login", "alice", secure=True, same_site="Strict")
    + text_line("127.0.0.1", "zm_secret", "h-1", secure=True, http_only=True)
    + text_line(".sign-in.example", "idp", "d-1", path="/auth", same_site="None")
    + text_line("127.0.0.1", "zm_old", "x", expires=1000)
    + text_line("127.0.0.1", "zm_session", "s", expires=0)
)


class CarryTest(unittest.TestCase):
    def test_old_text_cookies_are_carried_once(self):
        # The site's own dashboard, which sets no cookie of its own.
        with Session() as s:
            data = s.data_home / APP_ID
            data.mkdir(mode=0o700)
            old = data / "cookies"
            old.write_text(OLD_COOKIES)

            s.mark()
            app, window, loaded = s.start()
            sent = loaded["cookie"] or ""
            for cookie in ("zm_login=alice", "zm_secret=h-1"):
                self.assertIn(cookie, sent, "the carried cookie reaches the site")
            for cookie in ("zm_old", "zm_session", "idp"):
                self.assertNotIn(cookie, sent)
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

            self.assertEqual(old.read_text(), OLD_COOKIES, "the old file is left as it was")
            with sqlite3.connect(f"file:{data / 'cookies.sqlite'}?mode=ro", uri=True) as db:
                rows = {row[0]: row[1:] for row in db.execute(
                    "SELECT name, value, host, path, expiry, isSecure, isHttpOnly, sameSite FROM moz_cookies")}
            self.assertEqual(rows["zm_login"], ("alice", "127.0.0.1", "/", FUTURE, 1, 0, 2))
            self.assertEqual(rows["zm_secret"], ("h-1", "127.0.0.1", "/", FUTURE, 1, 1, 1))
            self.assertEqual(rows["idp"], ("d-1", ".sign-in.example", "/auth", FUTURE, 0, 0, 0))
            self.assertNotIn("zm_old", rows)

            # A cookie the old file gains later is not carried: the move was once.
            old.write_text(OLD_COOKIES + text_line("127.0.0.1", "zm_late", "y"))
            s.mark()
            app, window, loaded = s.start()
            self.assertIn("zm_login=alice", loaded["cookie"] or "")
            self.assertNotIn("zm_late", loaded["cookie"] or "")
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


class DamagedDatabaseTest(unittest.TestCase):
    def test_damaged_cookie_database_is_set_aside_and_said(self):
        with Session(pages={"dashboard.html": DASHBOARD}, a11y=True) as s:
            data = s.data_home / APP_ID
            data.mkdir(mode=0o700)
            damaged = b"SQLite format 2\0 not what the engine wrote" * 100
            (data / "cookies.sqlite").write_bytes(damaged)

            # Told once, and signed in again into a database that keeps it.
            app, window, state = start_and_read_state(s)
            self.assertFalse(state["signed_in"])
            find(s, app, "info bar", name="Your saved sign-in could not be read")
            s.wait_report(event("signed-in"))
            s.wait_report(event("ticking"))
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            kept = [p for p in data.iterdir() if p.name.startswith("cookies.sqlite.damaged-")]
            self.assertEqual([p.read_bytes() for p in kept], [damaged], "the damaged file is kept whole")

            app, window, state = start_and_read_state(s)
            assert_signed_in(self, state, "a damaged database was set aside")
            time.sleep(1)
            self.assertEqual([n for n in shell_tree(s, app) if n["role"] == "info bar" and "showing" in n["states"]], [])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
