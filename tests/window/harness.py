"""In-window test rig for the Zelvo Meridan shell.

One `Session` is one test's private desktop: its own HOME and XDG directories,
an Xvfb screen, a window manager, and the local https workspace site with the
test's own pages and report log. The shell is started inside it with
`Session.launch`, and everything a test looks at is read from outside the
program, the way a user would see it: X window properties, screen pixels,
process exit status, standard error, and the reports the pages post back to
the site.

Standard library only (Debian's /usr/bin/python3). Every process a session
starts is ended when the session ends, also when the test failed; on a failure
the session prints what the processes wrote so that the CTest log explains it.

A session that ends without a failure still fails the test when a program it
launched logged a CRITICAL or WARNING through GLib's log (GLib, GTK, GDK,
WebKit and every other library that uses it) that the test did not declare
with `expect_log`, or a theme parsing error, which no test may declare: such
lines are faults that the test's own checks may not see.

The build passes its paths in the environment:
  ZELVO_BINARY        the shell binary
  ZELVO_TEST_APP      the test app (tests/app), default: beside the shell binary
  ZELVO_TEST_SITE     the workspace test site binary
  ZELVO_TEST_CERT     PEM certificate the shell trusts for 127.0.0.1
  ZELVO_TEST_KEY      its private key
  ZELVO_TEST_SITE_PORT  the port in the shell's workspace address
  ZELVO_CLIPBOARD_TEXT  the clipboard reader (tests/window/clipboard_text.cpp)
Set ZELVO_KEEP_TEST_DIR=1 to keep a session's directory for inspection.
"""

import fcntl
import json
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from pathlib import Path

APP_ID = "com.ambrelquorin.zelvomeridan"
TITLE = "Zelvo Meridan"
GEOMETRY_FILE = ".window-state.json"
SCREEN = (1920, 1080)
# Display numbers the sessions draw from. Sessions run in network namespaces
# of their own, where every Xvfb left to choose takes :0: its abstract socket
# is private to the namespace, but the socket file /tmp/.X11-unix/X0 is not,
# and the last Xvfb to start takes it over. Processes that reach the display
# only through that file (the engine's sandboxed web content processes, which
# have no network namespace in common with anyone) would then talk to another
# session's screen, or to none. Numbers well above the ones Xvfb picks by
# itself, each held under a lock for the session's life, keep them apart.
DISPLAYS = range(140, 540)

_REPO = Path(__file__).resolve().parents[2]


def _setting(name, default):
    value = os.environ.get(name)
    return value if value else default


BINARY = Path(_setting("ZELVO_BINARY", _REPO / "build" / "zelvo-meridan"))
# The shell with a test frontend, a window and grants chosen by environment
# variables (ZELVO_TEST_APP_LABEL, _URL, _PERMISSIONS); see tests/app/test_app.cpp.
TEST_APP = Path(_setting("ZELVO_TEST_APP", BINARY.parent / "zelvo-test-app"))
SITE_BINARY = Path(_setting("ZELVO_TEST_SITE", _REPO / "build" / "zelvo-test-site"))
CERT = Path(_setting("ZELVO_TEST_CERT", _REPO / "build" / "test-cert" / "cert.pem"))
KEY = Path(_setting("ZELVO_TEST_KEY", CERT.parent / "key.pem"))
SITE_PORT = int(_setting("ZELVO_TEST_SITE_PORT", "47443"))
# A desktop in German: the translations, and the locale's number format (a
# decimal comma), which the toolkit's CSS must never see. scripts/install-deps
# generates the locale.
GERMAN_LOCALE = "de_DE.UTF-8"
GERMAN = {"LANGUAGE": "de", "LC_ALL": GERMAN_LOCALE, "LANG": GERMAN_LOCALE}
CLIPBOARD_TEXT = Path(_setting("ZELVO_CLIPBOARD_TEXT", BINARY.parent / "tests" / "window" / "zelvo-clipboard-text"))


def secret_service(password="zelvo-login"):
    """The command of the desktop's secret service as a session runs it: gnome-keyring's daemon with
    its login keyring under XDG_DATA_HOME, made and unlocked with `password` as a desktop login does,
    so that nothing ever prompts for it (and with no display, a prompt it wanted after all would fail
    rather than wait for a click)."""
    # --unlock reads the password up to the end of its input.
    return ["sh", "-c", f"printf %s {shlex.quote(password)}"
            " | exec gnome-keyring-daemon --foreground --unlock --components=secrets"]


class HarnessError(AssertionError):
    """Something the rig needed did not happen in time; fails the test."""


# For `expect_log` in sessions that open GTK's print dialog.
PRINT_DIALOG_WITHOUT_SYSTEM_BUS = (r"WARNING \*\*: .*Couldn't connect to D-Bus system bus",
                                   "GTK's print dialog looks for printers on the system bus, which the test"
                                   " machine does not run")


# A CRITICAL or WARNING as GLib's default log writer puts it on standard
# error: "(prgname:pid): Domain-WARNING **: ..." or, without a domain,
# "** (prgname:pid): WARNING **: ...". Searched anywhere in a line, as the
# web processes write to the same standard error as the program.
_GLIB_LOG_LINE = re.compile(r"\([^()]+:\d+\): (?:[\w.+-]+-)?(?:CRITICAL|WARNING) \*\*")
# GTK's report of CSS it could not read; the rule it is in is dropped.
_THEME_PARSING_ERROR = re.compile(r"Theme parsing error")


def unexpected_log_lines(text, expected=()):
    """The lines of `text` that are GLib CRITICALs or WARNINGs that none of the `expected`
    (pattern, after) pairs allows, and every theme parsing error. A pair allows a line that matches
    its regular expression `pattern`, and when `after` is not None, only right after a CRITICAL or
    WARNING that matches `after`."""
    found = []
    previous = ""
    for line in text.splitlines():
        if _THEME_PARSING_ERROR.search(line):
            found.append(line)
        elif _GLIB_LOG_LINE.search(line):
            if not any(re.search(pattern, line) and (after is None or re.search(after, previous))
                       for pattern, after in expected):
                found.append(line)
            previous = line
    return found


def require_locale(name):
    """Fails the test unless the C library has locale `name`: without it a program silently runs in
    the C locale, and a test of the locale would pass without testing it."""
    wanted = name.lower().replace("-", "")
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout.split()
    if wanted not in {entry.lower().replace("-", "") for entry in have}:
        raise HarnessError(f"locale {name} is not generated (scripts/install-deps generates it)")


def wait_until(probe, timeout, what, interval=0.05):
    """Calls probe() until it returns something truthy and returns that.

    Raises HarnessError naming `what` after `timeout` seconds; every wait in
    the rig is bounded so a broken build fails a test instead of hanging it.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def event(name, **fields):
    """A report predicate: the page reported `name` with these field values."""

    def matches(line):
        report = line.get("report")
        if not isinstance(report, dict) or report.get("event") != name:
            return False
        return all(report.get(key) == value for key, value in fields.items())

    matches.description = f"report {name!r} with {fields}" if fields else f"report {name!r}"
    return matches


# openbox with nothing bound to Alt (or any other modifier) on the client, so
# modified clicks reach the page, and without its own centring of new windows,
# so the position a test reads is the one the program asked for.
_OPENBOX_RC = textwrap.dedent("""\
    <?xml version="1.0" encoding="UTF-8"?>
    <openbox_config xmlns="http://openbox.org/3.4/rc">
      <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
      <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
      <placement><policy>Smart</policy><center>no</center></placement>
      <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder></theme>
      <desktops><number>1</number></desktops>
      <keyboard></keyboard>
      <mouse>
        <dragThreshold>1</dragThreshold>
        <doubleClickTime>500</doubleClickTime>
        <context name="Titlebar">
          <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
        </context>
        <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
          <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
        </context>
        <context name="BRCorner">
          <mousebind button="Left" action="Drag"><action name="Resize"/></mousebind>
        </context>
        <context name="Close">
          <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
        </context>
        <context name="Client">
          <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
        </context>
      </mouse>
      <applications></applications>
    </openbox_config>
    """)


class Geometry:
    """A window's client area: absolute position and inner size, in pixels."""

    def __init__(self, x, y, width, height, viewable):
        self.x, self.y, self.width, self.height, self.viewable = x, y, width, height, viewable

    @property
    def size(self):
        return (self.width, self.height)

    @property
    def centre(self):
        return (self.x + self.width / 2, self.y + self.height / 2)

    def __eq__(self, other):
        return isinstance(other, Geometry) and vars(self) == vars(other)

    def __repr__(self):
        state = "" if self.viewable else " (not viewable)"
        return f"{self.width}x{self.height}+{self.x}+{self.y}{state}"


class Screenshot:
    """The whole Xvfb screen as 8-bit RGB."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        """The colour at (x, y) as upper-case "RRGGBB"."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise HarnessError(f"pixel ({x}, {y}) is off the {self.width}x{self.height} screen")
        offset = (y * self.width + x) * 3
        return self.data[offset:offset + 3].hex().upper()


class App:
    """One started shell process; its output goes to files in the session."""

    def __init__(self, session, proc, stdout_path, stderr_path, argv):
        self.session = session
        self.proc = proc
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self.argv = argv

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def stdout(self):
        return self.stdout_path.read_text(errors="replace")

    def wait_exit(self, timeout=15):
        """The exit status (negative: killed by that signal), after at most `timeout` s."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"pid {self.pid} still running {timeout:g} s after it should have ended") from None

    def windows(self):
        """The viewable top-level windows that carry this process's pid."""
        return self.session.search_windows("--pid", str(self.pid))

    def wait_other_window(self, known, what, timeout=20):
        """A viewable window of this process that is not `known` (a pop-up, a
        dialog), once there is one."""
        return wait_until(lambda: [w for w in self.windows() if w != known], timeout, what)[0]

    def wait_window(self, timeout=20):
        """The program's window id, once it is mapped and viewable."""

        def probe():
            if not self.running():
                raise HarnessError(f"pid {self.pid} exited with {self.proc.returncode} before showing a window;"
                                   f" stderr:\n{self.stderr()}")
            found = self.windows()
            return found[0] if found else None

        return wait_until(probe, timeout, f"a window of pid {self.pid}", interval=0.1)

    def stop(self, grace=5):
        """Ends the process group the app leads (the app and its web engine helpers)."""
        if self.proc.poll() is None:
            _signal_group(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
        # The web engine's helper processes share the group; make sure none outlives the test.
        _signal_group(self.proc.pid, signal.SIGKILL)
        if self.proc.poll() is None:
            self.proc.wait(timeout=grace)


def _signal_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


class Session:
    """A private desktop for one test. Use as a context manager.

    pages:  {relative file name: text} written to the site's pages directory;
            they override the site's built-in pages of the same path.
    slow:   {path: milliseconds} the site holds requests for that path back.
    x:      start an Xvfb screen (False: no display at all).
    wm:     start the window manager on it.
    site:   start the workspace test site.
    site_port: the site's port; 0 picks a free one (for tests without the shell).
    cert, key: the site's certificate and key instead of the ones the shell trusts.
    display: "x11" (Xvfb and openbox) or "wayland" (weston's headless
            compositor on a private socket; no X at all, and no input devices,
            so a test drives the window from a page of the test app).
    scale:  the desktop's scale factor: GDK_SCALE for the shell on X11,
            weston's output scale on Wayland.
    a11y:   start the session's own accessibility bus and let the shell
            join it (no NO_AT_BRIDGE); needs a private session bus
            (dbus-run-session), on which the bus is announced.
    bus_services: None: the session bus the test runs on. A dict
            {D-Bus name: command} instead runs the session on a session bus
            of its own on which only these services are started on demand
            ({}: none), in the session's surroundings: a desktop without, say,
            a secret service, whatever the machine has installed.
    expect_log: [(regular expression, reason)] of GLib CRITICALs and
            WARNINGs the test provokes on purpose (see `expect_log`).
    """

    def __init__(self, pages=None, slow=None, x=True, wm=True, site=True, site_port=None, screen=SCREEN,
                 cert=None, key=None, display="x11", scale=1, a11y=False, bus_services=None, expect_log=()):
        self.pages = dict(pages or {})
        self.slow = dict(slow or {})
        if display not in ("x11", "wayland"):
            raise ValueError(f"unknown display system {display!r}")
        self.wayland = display == "wayland"
        self.scale = scale
        self.wayland_display = None
        self.want_x = x and not self.wayland
        self.want_wm = wm and self.want_x
        self.want_site = site
        self.site_port = SITE_PORT if site_port is None else site_port
        self.screen = screen
        self.site_cert = Path(cert) if cert else CERT
        self.site_key = Path(key) if key else KEY
        self.want_a11y = a11y
        self.bus_services = None if bus_services is None else dict(bus_services)
        self.bus_address = None
        self.display = None
        self.apps = []
        self._services = []  # (name, Popen, log path), ended in reverse order
        self._report_cursor = 0
        self._display_lock = None
        self._expected_log = []
        # The sandboxed web process (pid 2 in its own namespace) may still be
        # opening its D-Bus connection through the engine's proxy when the
        # program ends and the proxy with it; GLib logs the write that finds
        # the peer gone. Rare, and only as a session ends.
        self.expect_log(r"\*\* \(process:2\): WARNING \*\*: .*Error writing credentials to socket: "
                        r"Error sending message: Broken pipe",
                        "the web process's D-Bus connection through the engine's proxy, cut as the program ends")
        if self.wayland:
            self.expect_log(r"Gdk-CRITICAL \*\*: .*(gdk_seat_get_keyboard|gdk_seat_get_pointer|"
                            r"gdk_device_get_position_double): assertion",
                            "weston's headless backend has no seat and no input devices; the toolkit and the"
                            " engine ask it for a keyboard and a pointer all the same")
            self.expect_log(r"Gdk-WARNING \*\*: .*Failed to read portal settings",
                            "the session has no desktop portal, which GDK on Wayland asks for the desktop's"
                            " settings")
        if self.want_a11y:
            # at-spi2-atk answers the test's AT-SPI dump about an accessible
            # that is being destroyed (a dialog, a row that was cleared) with
            # its own criticals, and unrefs the state set it never got.
            bridge = ("the accessibility bridge, asked by the test's AT-SPI dump for the state of an"
                      " accessible that is going away")
            atk = r"Atk-CRITICAL \*\*: .*atk_state_set_contains_state: assertion"
            self.expect_log(atk, bridge)
            self.expect_log(r"GLib-GObject-CRITICAL \*\*: .*g_object_unref: assertion 'G_IS_OBJECT \(object\)'",
                            bridge, after=atk)
        for pattern, reason in expect_log:
            self.expect_log(pattern, reason)

    def expect_log(self, pattern, reason, after=None):
        """Declares GLib CRITICALs or WARNINGs matching the regular expression `pattern` as expected
        in this session, for `reason` (which must say why they are not a fault); with `after`, only
        right after one that matches that expression."""
        if not reason or not reason.strip():
            raise ValueError(f"an expected log line needs a reason: {pattern!r}")
        re.compile(pattern)
        if after is not None:
            re.compile(after)
        self._expected_log.append((pattern, after))

    def unexpected_log(self):
        """Each launched program's stderr lines that end the test as a failure, as "pid N: line"."""
        return [f"pid {app.pid}: {line}" for app in self.apps
                for line in unexpected_log_lines(app.stderr(), self._expected_log)]

    # -- lifecycle ---------------------------------------------------------

    def __enter__(self):
        self.root = Path(tempfile.mkdtemp(prefix="zelvo-window-test-"))
        self.home = self._dir("home")
        self.config_home = self._dir("config")
        self.data_home = self._dir("data")
        self.cache_home = self._dir("cache")
        self.runtime_dir = self._dir("runtime")
        self.runtime_dir.chmod(0o700)
        self.pages_dir = self._dir("pages")
        self.logs = self._dir("logs")
        self.report_log = self.logs / "reports.jsonl"
        self.report_log.touch()
        for name, text in self.pages.items():
            self.write_page(name, text)
        try:
            if self.want_x:
                self._start_xvfb()
            if self.want_wm:
                self._start_openbox()
            if self.wayland:
                self._start_weston()
            if self.bus_services is not None:
                self._start_own_bus()
            if self.want_a11y:
                self._start_a11y_bus()
            if self.want_site:
                self._start_site()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        unexpected = []
        if exc_type is None:
            # Everything the programs will write, their ending included.
            for app in reversed(self.apps):
                app.stop()
            unexpected = self.unexpected_log()
        if unexpected or (exc_type is not None and not issubclass(exc_type, unittest.SkipTest)):
            # Diagnostics must never keep the processes below from being stopped.
            try:
                self._print_diagnostics()
            except OSError as error:
                print(f"(diagnostics incomplete: {error})", file=sys.stderr)
        for app in reversed(self.apps):
            app.stop()
        for _, proc, _ in reversed(self._services):
            _signal_group(proc.pid, signal.SIGTERM)
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                _signal_group(proc.pid, signal.SIGKILL)
                proc.wait(timeout=5)
        self._services.clear()
        if self._display_lock:
            self._display_lock.close()
            self._display_lock = None
        if os.environ.get("ZELVO_KEEP_TEST_DIR"):
            print(f"session directory kept: {self.root}", file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
        if unexpected:
            raise HarnessError("the program logged what the test did not expect:\n" + "\n".join(unexpected))
        return False

    def _dir(self, name):
        path = self.root / name
        path.mkdir()
        return path

    def _spawn_service(self, name, argv, env, **kwargs):
        log_path = self.logs / f"{name}.log"
        with open(log_path, "wb") as log:
            proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=kwargs.pop("stdout", log),
                                    stderr=log, start_new_session=True, **kwargs)
        self._services.append((name, proc, log_path))
        return proc

    def _claim_display(self):
        """A display number that no other session and no running X server uses; held until the session
        ends (the lock goes with the file, across network namespaces)."""
        for number in DISPLAYS:
            lock = open(f"/tmp/.zelvo-window-test-display-{number}.lock", "a")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                lock.close()
                continue
            if Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
                lock.close()
                continue
            self._display_lock = lock
            return number
        raise HarnessError(f"no free display number in :{DISPLAYS.start}-:{DISPLAYS.stop - 1}")

    def _start_xvfb(self):
        number = self._claim_display()
        read_end, write_end = os.pipe()
        try:
            width, height = self.screen
            # -displayfd only tells when the server is ready to take clients.
            self._spawn_service("xvfb", ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                                         f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                env=self._base_env(), pass_fds=(write_end,))
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            ready, _, _ = select.select([pipe], [], [], 15)
            line = pipe.readline() if ready else b""
        if line.strip() != str(number).encode():
            raise HarnessError(f"Xvfb did not report its display; log:\n{self._service_log('xvfb')}")
        self.display = f":{number}"

    def _start_openbox(self):
        rc = self.root / "openbox-rc.xml"
        rc.write_text(_OPENBOX_RC)
        self._spawn_service("openbox", ["openbox", "--config-file", str(rc), "--sm-disable"], env=self.x_env())
        # The manager is ready once it has announced itself on the root window.
        wait_until(lambda: "window id #" in self._x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                   10, "openbox to manage the screen", interval=0.05)

    def _start_a11y_bus(self):
        # Started here rather than by D-Bus activation: an activated launcher
        # gets the environment of whoever started the session bus, so every
        # run on the machine would put its socket at the same path under
        # ~/.cache, and a launcher that ends removes the socket of the next.
        # This one uses the session's private runtime directory and ends with
        # the session.
        if not self._private_bus():
            raise HarnessError("an accessibility test needs a private session bus: run it under dbus-run-session")
        self._spawn_service("a11y-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                            env=self.x_env())
        wait_until(lambda: self.bus_has_owner("org.a11y.Bus"), 20, "the accessibility bus launcher to take its name",
                   interval=0.1)

    def _private_bus(self):
        return self.bus_address or os.environ.get("DBUS_SESSION_BUS_ADDRESS")

    def bus_has_owner(self, name):
        """Whether a process owns the D-Bus name `name` on the session's bus."""
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                             env=self.x_env(), capture_output=True, timeout=10)
        return out.returncode == 0 and b"boolean true" in out.stdout

    def _start_own_bus(self):
        # No standard service directories: only the session's own services
        # can be started on demand, and they get the session's surroundings
        # (the bus daemon's), not the caller's.
        services = self._dir("bus-services")
        for name, argv in self.bus_services.items():
            (services / f"{name}.service").write_text(f"[D-BUS Service]\nName={name}\nExec={shlex.join(argv)}\n")
        config = self.root / "session-bus.conf"
        socket = self.runtime_dir / "bus"
        config.write_text(textwrap.dedent(f"""\
            <!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
             "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
            <busconfig>
              <type>session</type>
              <listen>unix:path={socket}</listen>
              <auth>EXTERNAL</auth>
              <servicedir>{services}</servicedir>
              <policy context="default">
                <allow send_destination="*" eavesdrop="true"/>
                <allow eavesdrop="true"/>
                <allow own="*"/>
              </policy>
            </busconfig>
            """))
        # Set first: the services it starts are to find it, not the caller's bus.
        self.bus_address = f"unix:path={socket}"
        self._spawn_service("session-bus", ["dbus-daemon", "--nofork", "--nosyslog", f"--config-file={config}"],
                            env=self._base_env())
        wait_until(lambda: self.bus_has_owner("org.freedesktop.DBus"), 10, "the session's own bus", interval=0.05)

    def start_secret_service(self, password="zelvo-login"):
        """Starts the desktop's secret service (`secret_service`) on the session's bus. It ends with the
        session: a shell started again in the session finds what an earlier one stored."""
        if not self._private_bus():
            raise HarnessError("a secret service needs a private session bus: run the test under dbus-run-session")
        proc = self._spawn_service("secret-service", secret_service(password), env=self._base_env())

        def owned():
            if proc.poll() is not None:
                raise HarnessError(f"the secret service exited with {proc.returncode}:\n"
                                   f"{self._service_log('secret-service')}")
            return self.bus_has_owner("org.freedesktop.secrets")

        wait_until(owned, 20, "the secret service to take its name", interval=0.1)

    def _start_weston(self):
        # Logical size: weston's headless output at --scale=2 is twice as
        # many pixels, as a real high-density screen would be.
        width, height = self.screen
        name = "zelvo-wayland"
        self._spawn_service("weston", ["weston", "--backend=headless-backend.so", f"--socket={name}",
                                       "--idle-time=0", f"--width={width}", f"--height={height}",
                                       f"--scale={self.scale}"], env=self._base_env())
        socket = self.runtime_dir / name
        wait_until(socket.exists, 15, f"weston to open {socket}", interval=0.05)
        self.wayland_display = name

    def _spawn_site(self, name, port, pages_dir=None, report_log=None, cert=None, key=None, slow=True):
        """Starts a test site, by default with the session's pages, report log, certificate and slow
        paths; returns (process, port)."""
        argv = [str(SITE_BINARY), "--port", str(port), "--cert", str(cert or self.site_cert),
                "--key", str(key or self.site_key), "--pages", str(pages_dir or self.pages_dir),
                "--log", str(report_log or self.report_log)]
        for path, ms in (self.slow.items() if slow else ()):
            argv += ["--slow", f"{path}={int(ms)}"]
        stdout_path = self.logs / f"{name}.stdout"
        with open(stdout_path, "wb") as out:
            proc = self._spawn_service(name, argv, env=self._base_env(), stdout=out)

        def ready():
            if proc.poll() is not None:
                raise HarnessError(f"the test site exited with {proc.returncode}:\n{self._service_log(name)}")
            match = re.search(r"listening on https://127\.0\.0\.1:(\d+)", stdout_path.read_text())
            return int(match.group(1)) if match else None

        return proc, wait_until(ready, 10, f"the test site {name} to listen")

    def _start_site(self):
        self.site_process, self.site_port = self._spawn_site("site", self.site_port)
        self.site_url = f"https://127.0.0.1:{self.site_port}"

    def start_second_site(self):
        """The URL of a second test site on another port: the same pages and report log, another origin.

        The test build trusts its certificate per host, not per port, so pages
        of the main site can frame it as a cross-origin document.
        """
        _, port = self._spawn_site("site2", 0)
        return f"https://127.0.0.1:{port}"

    def _service_log(self, name):
        for service, _, path in self._services:
            if service == name:
                return path.read_text(errors="replace")
        return ""

    def _print_diagnostics(self):
        out = sys.stderr
        print(f"\n==== session {self.root} (display {self.display}) ====", file=out)
        for app in self.apps:
            state = "running" if app.running() else f"exit status {app.proc.returncode}"
            print(f"---- app pid {app.pid} {app.argv[1:]} ({state}); stderr:", file=out)
            print(app.stderr(), file=out)
        for name, _, path in self._services:
            text = path.read_text(errors="replace").strip()
            if text:
                print(f"---- {name} log:\n{text}", file=out)
        print(f"---- reports:\n{self.report_log.read_text(errors='replace')}", file=out)
        out.flush()

    # -- environment -------------------------------------------------------

    def _base_env(self):
        """The surroundings every process gets: no trace of the caller's desktop."""
        env = {key: value for key, value in os.environ.items()
               if key in ("PATH", "LANG", "LC_ALL", "TZ", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS")
               or key.startswith("ASAN_") or key.startswith("UBSAN_") or key.startswith("LSAN_")}
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
        })
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def x_env(self):
        env = self._base_env()
        if self.display:
            env["DISPLAY"] = self.display
        return env

    def app_env(self, display=True, extra=None, unset=()):
        """The shell's environment: the session's dirs, its display, and no accessibility bus unless the
        session has its own."""
        env = self.x_env() if display else self._base_env()
        if display and self.wayland:
            env.update({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": self.wayland_display})
        elif display and self.scale != 1:
            env["GDK_SCALE"] = str(self.scale)
        env["GSETTINGS_BACKEND"] = "memory"
        if not self.want_a11y:
            env["NO_AT_BRIDGE"] = "1"
        env.update(extra or {})
        for key in unset:
            env.pop(key, None)
        return env

    # -- the shell ---------------------------------------------------------

    def launch(self, args=(), display=True, env=None, unset=(), binary=None):
        """Starts the shell (or `binary`, e.g. TEST_APP). display=False starts it with no DISPLAY at all."""
        binary = Path(binary) if binary else BINARY
        if not binary.exists():
            raise HarnessError(f"program not built: {binary}")
        index = len(self.apps)
        stdout_path = self.logs / f"app{index}.stdout"
        stderr_path = self.logs / f"app{index}.stderr"
        argv = [str(binary), *args]
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            proc = subprocess.Popen(argv, env=self.app_env(display, env, unset), stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, start_new_session=True, cwd=self.home)
        app = App(self, proc, stdout_path, stderr_path, argv)
        self.apps.append(app)
        return app

    def start(self, args=(), page="/dashboard", **kwargs):
        """Launches the shell and waits for its window and the first page's load report.

        Returns (app, window id, the load report line).
        """
        start = len(self.reports())
        app = self.launch(args, **kwargs)
        # Under Wayland nothing outside the program sees its window; the
        # page's load report is the sign that it is up. The window is None.
        window = None if self.wayland else app.wait_window()
        loaded = self.wait_report(event("load", page=page), after=start)
        return app, window, loaded

    @property
    def app_config_dir(self):
        return self.config_home / APP_ID

    @property
    def app_data_dir(self):
        return self.data_home / APP_ID

    @property
    def geometry_file(self):
        return self.app_config_dir / GEOMETRY_FILE

    # -- pages and reports -------------------------------------------------

    def write_page(self, name, text):
        path = self.pages_dir / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(textwrap.dedent(text))

    def reports(self):
        """Every complete report line so far, parsed, in arrival order."""
        lines = self.report_log.read_text(errors="replace").split("\n")
        return [json.loads(line) for line in lines[:-1] if line]

    def mark(self):
        """Remembers the current end of the report log; later waits look past it."""
        self._report_cursor = len(self.reports())
        return self._report_cursor

    def wait_report(self, predicate, timeout=20, after=None):
        """The first report past `after` (default: the last mark) for which predicate(line) holds.

        A line is {"report": <what the page posted>, "cookie": <its Cookie header or None>}.
        """
        start = self._report_cursor if after is None else after

        def probe():
            for line in self.reports()[start:]:
                if predicate(line):
                    return line
            latest = self.apps[-1] if self.apps else None
            if latest and latest.proc.poll() not in (None, 0):
                raise HarnessError(f"pid {latest.pid} ended with {latest.proc.returncode} while a report was"
                                   f" awaited; stderr:\n{latest.stderr()}")
            return None

        what = getattr(predicate, "description", "a matching report")
        return wait_until(probe, timeout, what, interval=0.05)

    def wait_reports(self, predicate, count, timeout=20, after=None):
        """The first `count` reports past `after` (default: the last mark) that satisfy predicate."""
        start = self._report_cursor if after is None else after

        def probe():
            found = [line for line in self.reports()[start:] if predicate(line)]
            return found[:count] if len(found) >= count else None

        what = getattr(predicate, "description", "matching reports")
        return wait_until(probe, timeout, f"{count} x {what}", interval=0.05)

    def page_reports(self, after=0):
        return [line["report"] for line in self.reports()[after:] if isinstance(line.get("report"), dict)]

    # -- X -----------------------------------------------------------------

    def _x(self, *argv, check=True, timeout=10):
        result = subprocess.run(argv, env=self.x_env(), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.decode().strip()}")
        return result.stdout.decode(errors="replace")

    def search_windows(self, *criteria):
        """Ids of viewable windows matching xdotool search criteria, e.g. ("--name", "^Zelvo")."""
        # A search walks the whole window tree; a window destroyed during the
        # walk ends it with an X error and no output, which is not "no match".
        for _ in range(20):
            result = subprocess.run(("xdotool", "search", "--onlyvisible", *criteria), env=self.x_env(),
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            if b"X Error" not in result.stderr:
                return [int(token) for token in result.stdout.decode(errors="replace").split()]
            time.sleep(0.05)
        raise HarnessError(f"xdotool search {' '.join(criteria)} kept failing: {result.stderr.decode().strip()}")

    def geometry(self, window):
        """The client area of `window`, as the X server sees it."""
        out = self._x("xwininfo", "-id", str(window))

        def field(label):
            match = re.search(rf"^\s*{re.escape(label)}:\s*(-?\d+)", out, re.M)
            if not match:
                raise HarnessError(f"xwininfo gave no {label!r}:\n{out}")
            return int(match.group(1))

        viewable = re.search(r"Map State:\s*IsViewable", out) is not None
        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                        field("Height"), viewable)

    def settled_geometry(self, window, timeout=10, quiet=0.4):
        """The client area once it has stopped changing for `quiet` seconds."""
        last = [self.geometry(window), time.monotonic()]

        def probe():
            now = self.geometry(window)
            if now != last[0]:
                last[:] = [now, time.monotonic()]
                return None
            return now if now.viewable and time.monotonic() - last[1] >= quiet else None

        return wait_until(probe, timeout, f"window {window:#x} to stop moving", interval=0.05)

    def frame_extents(self, window):
        """(left, right, top, bottom) of the window manager's frame; zeros without one."""
        out = self._x("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
        match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in match.groups()) if match else (0, 0, 0, 0)

    def title(self, window):
        return self._x("xdotool", "getwindowname", str(window)).rstrip("\n")

    def close(self, window):
        """Asks the window manager to close `window`, like the title bar's close button."""
        self._x("wmctrl", "-i", "-c", hex(window))

    def move(self, window, x, y):
        self._x("xdotool", "windowmove", str(window), str(x), str(y))

    def resize(self, window, width, height):
        """Asks for a new client size; the window manager applies the window's size hints."""
        self._x("xdotool", "windowsize", str(window), str(width), str(height))

    def pointer(self):
        out = self._x("xdotool", "getmouselocation", "--shell")
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def move_pointer(self, x, y):
        # Not `mousemove --sync`: it waits for motion and hangs when the
        # pointer is already there. Poll the position instead.
        self._x("xdotool", "mousemove", str(x), str(y))
        wait_until(lambda: self.pointer() == (x, y), 5, f"the pointer to reach ({x}, {y})")

    def click(self, x, y, button=1, hold=()):
        """A real click of `button` at screen (x, y), with the keys in `hold` held down.

        Buttons 8 and 9 are the side (back and forward) buttons; keys are
        xdotool names such as "ctrl", "shift", "alt", "super".
        """
        self.move_pointer(x, y)
        argv = ["xdotool"]
        for key in hold:
            argv += ["keydown", key]
        argv += ["click", str(button)]
        for key in reversed(hold):
            argv += ["keyup", key]
        self._x(*argv)

    def key(self, *keys):
        self._x("xdotool", "key", *keys)

    def type_text(self, text, delay=None):
        """Types `text` into the focused window as real key presses; `delay`
        in ms between keys (xdotool's own 12 ms when None)."""
        self._x("xdotool", "type", *(["--delay", str(delay)] if delay is not None else []), text)

    def screenshot(self):
        width, height = self.screen
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=self.x_env(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30, check=True).stdout
        if len(data) != width * height * 3:
            raise HarnessError(f"screenshot has {len(data)} bytes, expected {width * height * 3}")
        return Screenshot(width, height, data)

    def pixel(self, x, y):
        return self.screenshot().pixel(x, y)

    # -- window manager state (used by the geometry tests) -----------------

    def wm_state(self, window):
        """The _NET_WM_STATE atoms of `window`, without the prefix: {"MAXIMIZED_VERT", ...}."""
        out = self._x("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
        return set(re.findall(r"_NET_WM_STATE_(\w+)", out))

    def set_maximized(self, window, maximized):
        """Asks the window manager to maximize or unmaximize `window`, like its title bar would."""
        action = "add" if maximized else "remove"
        self._x("wmctrl", "-i", "-r", hex(window), "-b", f"{action},maximized_vert,maximized_horz")

    def active_window(self):
        """The window the window manager reports as focused, or None."""
        out = self._x("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        match = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
        return int(match.group(1), 16) if match else None

    def frame_origin(self, window):
        """The top-left corner of the window manager's frame around `window`."""
        client = self.geometry(window)
        left, _, top, _ = self.frame_extents(window)
        return (client.x - left, client.y - top)

    # -- sites, processes and page text (desktop-app behaviour tests) -------

    def start_site(self, cert=None, key=None):
        """Starts the workspace site later, e.g. after a test began with it down."""
        if cert:
            self.site_cert, self.site_key = Path(cert), Path(key)
        self._start_site()

    def start_extra_site(self, name, pages):
        """A second https site on another free port of 127.0.0.1, with the shell's trusted certificate:
        another origin, with its own pages and report log."""
        return ExtraSite(self, name, pages)

    def make_certificate(self, name):
        """A fresh self-signed certificate and key that the shell does not trust."""
        directory = self.root / name
        subprocess.run([str(_REPO / "scripts" / "make-test-cert"), str(directory)], check=True,
                       capture_output=True, timeout=60)
        return directory / "cert.pem", directory / "key.pem"

    def web_processes(self, app):
        """Pids of the web content processes among all descendants of `app`: confined by the engine's
        sandbox they run under bubblewrap, not as the shell's children."""
        return [pid for pid in descendants(app.pid) if _comm(pid).startswith("WebKitWebProces")]

    def page_text(self):
        """What the focused page shows, as text: select all, copy, and read the clipboard."""
        self.key("ctrl+a")
        self.key("ctrl+c")

        def probe():
            result = subprocess.run([str(CLIPBOARD_TEXT)], env=self.x_env(), capture_output=True, timeout=10)
            return result.stdout.decode(errors="replace") if result.returncode == 0 else None

        return wait_until(probe, 10, "text on the clipboard", interval=0.2)

    def page_text_with(self, expected, timeout=30):
        """The page's text once it holds `expected` (the page may still be on its way)."""
        seen = []

        def probe():
            try:
                seen[:] = [self.page_text()]
            except HarnessError:
                return None
            return seen[0] if expected in seen[0] else None

        try:
            return wait_until(probe, timeout, f"page text with {expected!r}", interval=0.5)
        except HarnessError as error:
            raise HarnessError(f"{error}; last text: {seen[:1]}") from None


class ExtraSite:
    """Another instance of the test site, started by Session.start_extra_site."""

    def __init__(self, session, name, pages):
        self.pages_dir = session._dir(f"{name}-pages")
        self.report_log = session.logs / f"{name}-reports.jsonl"
        self.report_log.touch()
        for file_name, text in pages.items():
            path = self.pages_dir / file_name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(textwrap.dedent(text))
        # Always the certificate the shell trusts, whatever the session's own site uses.
        _, self.port = session._spawn_site(name, 0, pages_dir=self.pages_dir, report_log=self.report_log,
                                           cert=CERT, key=KEY, slow=False)
        self.url = f"https://127.0.0.1:{self.port}"

    def reports(self):
        lines = self.report_log.read_text(errors="replace").split("\n")
        return [json.loads(line) for line in lines[:-1] if line]

    def wait_report(self, predicate, timeout=20):
        what = getattr(predicate, "description", "a matching report")
        return wait_until(lambda: next((line for line in self.reports() if predicate(line)), None), timeout,
                          f"{what} on the extra site")


def in_view_of(pid, path):
    """`path` as process `pid` sees the file system (a confined web process
    sees only what its sandbox shows it)."""
    return Path(f"/proc/{pid}/root{path}")


def _comm(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return ""


def descendants(pid):
    """Every process below `pid`, at any depth (not `pid` itself)."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the fields after
        # its closing parenthesis are fixed.
        ppid = int(stat[stat.rfind(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry.name))
    found, todo = [], list(children.get(pid, []))
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def fatal_report(stderr):
    """Splits a fatal failure report into (thread, tid, location, message, rest).

    The report is an empty line, "thread '<name>' (<tid>) failed at <file>:<line>:<col>:",
    the message line, and on the process's first report a hint line. Returns
    None when `stderr` does not start with that shape.
    """
    lines = stderr.split("\n")
    if len(lines) < 3 or lines[0] != "":
        return None
    header = re.fullmatch(r"thread '([^']+)' \((\d+)\) failed at (.+:\d+:\d+):", lines[1])
    if not header:
        return None
    return header.group(1), int(header.group(2)), header.group(3), lines[2], lines[3:]
