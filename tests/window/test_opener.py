"""The opener's host commands, granted to a page of the local app origin in
the test app (tests/app): allowed URLs reach the desktop's handler, the rest
are refused with the opener's own messages, and revealing items asks the
session's file manager over the bus.

The desktop is the session's own: a recording handler registered for the
default URL schemes in a private XDG data directory, a recording program on
PATH for `with`, and a stand-in org.freedesktop.FileManager1 on the test's
private session bus (each window test runs under its own dbus-run-session).
"""

import json
import os
import subprocess
import sys
import textwrap
import unittest
import urllib.parse

from harness import TEST_APP, HarnessError, Session, event, wait_until

GRANTS = ("core:default,opener:allow-open-url,opener:allow-open-path,"
          "opener:allow-reveal-item-in-dir,opener:allow-default-urls")
HANDLER_ID = "zelvo-record-handler.desktop"
PROGRAM = "zelvo-record-program"
SCHEMES = ("http", "https", "mailto", "tel")

# Records its arguments, NUL-separated, in a file named after its tag and
# pid; the file appears complete or not at all.
RECORDER = """\
    #!/bin/sh
    out='{records}/{tag}.'$$
    printf '%s\\0' "$@" > "$out.partial" && mv "$out.partial" "$out"
    """

# Owns org.freedesktop.FileManager1 on the session bus and appends each
# ShowItems call to a JSON-lines log. Python's standard library has no D-Bus,
# so this drives GIO through ctypes; it prints "ready" once it owns the name.
FILE_MANAGER_STUB = r"""
import ctypes, json, sys

log_path = sys.argv[1]
gio = ctypes.CDLL("libgio-2.0.so.0")
glib = ctypes.CDLL("libglib-2.0.so.0")
P, S = ctypes.c_void_p, ctypes.c_char_p

METHOD = ctypes.CFUNCTYPE(None, P, S, S, S, S, P, P, P)
NAME = ctypes.CFUNCTYPE(None, P, S, P)


class VTable(ctypes.Structure):
    _fields_ = [("method_call", METHOD), ("get_property", P), ("set_property", P), ("padding", P * 8)]


def declare(lib, name, restype, *argtypes):
    function = getattr(lib, name)
    function.restype, function.argtypes = restype, list(argtypes)
    return function


node_new = declare(gio, "g_dbus_node_info_new_for_xml", P, S, ctypes.POINTER(P))
lookup = declare(gio, "g_dbus_node_info_lookup_interface", P, P, S)
bus_get = declare(gio, "g_bus_get_sync", P, ctypes.c_int, P, ctypes.POINTER(P))
register = declare(gio, "g_dbus_connection_register_object", ctypes.c_uint, P, S, P, ctypes.POINTER(VTable),
                   P, P, ctypes.POINTER(P))
own = declare(gio, "g_bus_own_name_on_connection", ctypes.c_uint, P, S, ctypes.c_int, NAME, NAME, P, P)
return_value = declare(gio, "g_dbus_method_invocation_return_value", None, P, P)
child = declare(glib, "g_variant_get_child_value", P, P, ctypes.c_size_t)
get_strv = declare(glib, "g_variant_get_strv", ctypes.POINTER(S), P, ctypes.POINTER(ctypes.c_size_t))
get_string = declare(glib, "g_variant_get_string", S, P, P)
unref = declare(glib, "g_variant_unref", None, P)
g_free = declare(glib, "g_free", None, P)
loop_new = declare(glib, "g_main_loop_new", P, P, ctypes.c_int)
loop_run = declare(glib, "g_main_loop_run", None, P)

XML = (b"<node><interface name='org.freedesktop.FileManager1'>"
       b"<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
       b"</interface></node>")


def on_call(connection, sender, path, interface, method, parameters, invocation, data):
    uris_value, startup_value = child(parameters, 0), child(parameters, 1)
    length = ctypes.c_size_t()
    strv = get_strv(uris_value, ctypes.byref(length))
    uris = [strv[i].decode() for i in range(length.value)]
    g_free(ctypes.cast(strv, P))
    startup = get_string(startup_value, None).decode()
    unref(uris_value)
    unref(startup_value)
    with open(log_path, "a") as log:
        log.write(json.dumps({"method": method.decode(), "uris": uris, "startup_id": startup}) + "\n")
    return_value(invocation, None)


def on_acquired(connection, name, data):
    print("ready", flush=True)


def on_lost(connection, name, data):
    print("lost the name", file=sys.stderr, flush=True)
    sys.exit(1)


error = P()
node = node_new(XML, ctypes.byref(error))
bus = bus_get(2, None, ctypes.byref(error))  # G_BUS_TYPE_SESSION
if not node or not bus:
    sys.exit("no introspection data or no session bus")
callbacks = (METHOD(on_call), NAME(on_acquired), NAME(on_lost))
vtable = VTable(method_call=callbacks[0])
if not register(bus, b"/org/freedesktop/FileManager1", lookup(node, b"org.freedesktop.FileManager1"),
                ctypes.byref(vtable), None, None, ctypes.byref(error)):
    sys.exit("could not register the object")
own(bus, b"org.freedesktop.FileManager1", 4, callbacks[1], callbacks[2], None, None)  # DO_NOT_QUEUE
loop_run(loop_new(None, 0))
"""


class RecordingDesktop:
    """The session's desktop: the recording handler and program, and the
    environment that makes GIO see nothing else."""

    def __init__(self, session):
        self.root = session.root / "desktop"
        self.records = self.root / "records"
        bin_dir = self.root / "bin"
        system_data = self.root / "system-data"
        system_config = self.root / "system-config"
        for folder in (self.records, bin_dir, system_data, system_config, session.data_home / "applications"):
            folder.mkdir(parents=True, exist_ok=True)

        handler = bin_dir / "zelvo-record-handler"
        for path, tag in ((handler, "handler"), (bin_dir / PROGRAM, "program")):
            path.write_text(textwrap.dedent(RECORDER).format(records=self.records, tag=tag))
            path.chmod(0o755)
        mime_types = "".join(f"x-scheme-handler/{scheme};" for scheme in SCHEMES)
        (session.data_home / "applications" / HANDLER_ID).write_text(
            "[Desktop Entry]\nType=Application\nName=Recording handler\n"
            f"Exec={handler} %u\nMimeType={mime_types}\nNoDisplay=true\n")
        (session.data_home / "applications" / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"x-scheme-handler/{s}={HANDLER_ID}\n" for s in SCHEMES))

        # The machine's data stays visible (GTK and the web engine need its
        # schemas, icons and MIME database), its applications and defaults
        # do not: nothing but the recorder may answer.
        for entry in sorted(os.listdir("/usr/share")):
            if entry != "applications":
                (system_data / entry).symlink_to(os.path.join("/usr/share", entry))
        self.env = {
            "XDG_DATA_DIRS": str(system_data),
            "XDG_CONFIG_DIRS": str(system_config),
            "GIO_USE_VFS": "local",
            "PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}",
        }

    def runs(self, tag):
        """The argument lists of every finished run of `tag`, in no particular order."""
        found = []
        for path in self.records.iterdir():
            if path.name.startswith(tag + ".") and not path.name.endswith(".partial"):
                found.append(path.read_bytes().decode().split("\0")[:-1])
        return found

    def wait_runs(self, tag, count, timeout=20):
        return wait_until(lambda: (lambda runs: runs if len(runs) >= count else None)(self.runs(tag)),
                          timeout, f"{count} run(s) of the recording {tag}")


class FileManagerStub:
    """The stand-in file manager, running for the duration of a `with` block."""

    def __init__(self, session):
        self.session = session
        self.log = session.root / "file-manager.jsonl"
        self.log.touch()

    def __enter__(self):
        script = self.session.root / "file_manager_stub.py"
        script.write_text(FILE_MANAGER_STUB)
        self.stderr = open(self.session.logs / "file-manager.log", "wb")
        self.proc = subprocess.Popen([sys.executable, str(script), str(self.log)], env=self.session.x_env(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.stderr)
        line = self.proc.stdout.readline().decode().strip()
        if line != "ready":
            self.__exit__(None, None, None)
            raise HarnessError(f"the file manager stub did not start: {line!r}, "
                               f"{(self.session.logs / 'file-manager.log').read_text()}")
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=5)
        self.proc.stdout.close()
        self.stderr.close()
        return False

    def calls(self):
        lines = self.log.read_text().split("\n")
        return [json.loads(line) for line in lines[:-1] if line]

    def wait_calls(self, count, timeout=20):
        return wait_until(lambda: (lambda calls: calls if len(calls) >= count else None)(self.calls()),
                          timeout, f"{count} ShowItems call(s)")


def probe_url(site, calls=None, script=None):
    query = {"site": site}
    if calls is not None:
        query["calls"] = json.dumps(calls)
    if script is not None:
        query["script"] = script
    return "app://localhost/probe.html?" + urllib.parse.urlencode(query)


def start_granted_app(session, desktop, url):
    """Starts the test app with the opener granted and waits for its probe page."""
    if not TEST_APP.exists():
        raise unittest.SkipTest(f"the test app is not built: {TEST_APP}")
    env = dict(desktop.env, ZELVO_TEST_APP_URL=url, ZELVO_TEST_APP_PERMISSIONS=GRANTS)
    start = len(session.reports())
    app = session.launch(binary=TEST_APP, env=env)
    window = app.wait_window()
    session.wait_report(event("load", title="probe"), after=start)
    return app, window


def answers(report):
    """(ok, value or error) of each call of a probe report, in call order."""
    return [(r["ok"], r["value"] if r["ok"] else r["error"]) for r in report["results"]]


OPEN_URL = "plugin:opener|open_url"
OPEN_PATH = "plugin:opener|open_path"
REVEAL = "plugin:opener|reveal_item_in_dir"

# (name, command, arguments, expected (ok, value or error)). The refused calls
# come first: the handler only ever records the allowed ones at the end, so
# any run it records beyond those would have to come from a refused call.
OPEN_CASES = [
    ("ftp is outside the default URLs", OPEN_URL, {"url": "ftp://example.test/pub/file"},
     (False, "Not allowed to open url ftp://example.test/pub/file")),
    ("schemes match case-sensitively", OPEN_URL, {"url": "HTTPS://example.test/"},
     (False, "Not allowed to open url HTTPS://example.test/")),
    ("file URLs are not default URLs", OPEN_URL, {"url": "file:///etc/hostname"},
     (False, "Not allowed to open url file:///etc/hostname")),
    ("an allowed URL with a program", OPEN_URL, {"url": "https://example.test/", "with": PROGRAM},
     (False, f"Not allowed to open url https://example.test/ with {PROGRAM}")),
    ("mailto with a program", OPEN_URL, {"url": "mailto:someone@example.test", "with": "/bin/true"},
     (False, "Not allowed to open url mailto:someone@example.test with /bin/true")),
    ("a path without any path scope", OPEN_PATH, {"path": "notes.txt"},
     (False, "Not allowed to open path notes.txt")),
    ("a path with a program", OPEN_PATH, {"path": "/etc/hostname", "with": PROGRAM},
     (False, f"Not allowed to open path /etc/hostname with {PROGRAM}")),
    ("https", OPEN_URL, {"url": "https://example.test/"}, (True, None)),
    ("http, with null standing for no program", OPEN_URL, {"url": "http://example.test/a?b=c#d", "with": None},
     (True, None)),
    ("mailto", OPEN_URL, {"url": "mailto:someone@example.test"}, (True, None)),
    ("tel", OPEN_URL, {"url": "tel:+15550100"}, (True, None)),
]

# A _blank link on the granted local page, placed and reported by a scenario
# script that the probe loads from the site.
LINK_SCENARIO = """\
    'use strict';
    (function () {
      const link = document.createElement('a');
      link.target = '_blank';
      link.href = 'https://example.test';
      link.textContent = 'site root';
      link.style.cssText = 'position: fixed; left: 40px; top: 60px; width: 240px; height: 40px; display: block;' +
                           'background: #dde';
      document.body.appendChild(link);
      addEventListener('click', function (e) {
        zmProbe.report('click', {defaultPrevented: e.defaultPrevented, href: location.href});
      });
      const r = link.getBoundingClientRect();
      zmProbe.report('link', {x: r.left, y: r.top, w: r.width, h: r.height});
    })();
    """


class OpenerCommandsTest(unittest.TestCase):
    def test_default_urls_reach_the_desktop_handler_and_the_rest_are_refused(self):
        calls = [[command, args] for _, command, args, _ in OPEN_CASES]
        with Session() as s:
            desktop = RecordingDesktop(s)
            app, window = start_granted_app(s, desktop, probe_url(s.site_url, calls))
            report = s.wait_report(event("probe"))["report"]

            for (name, _, _, expected), answer in zip(OPEN_CASES, answers(report), strict=True):
                with self.subTest(name):
                    self.assertEqual(answer, expected)

            allowed = sorted([args["url"]] for _, command, args, (ok, _) in OPEN_CASES if ok)
            runs = desktop.wait_runs("handler", len(allowed))
            self.assertEqual(sorted(runs), allowed, "the handler must get exactly the allowed URLs, unchanged")
            self.assertEqual(desktop.runs("program"), [], "a refused program must never start")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_reveal_asks_the_file_manager_with_absolute_file_uris(self):
        calls = [
            # Nothing to show: answered without asking anyone.
            [REVEAL, {"paths": []}],
            # Relative paths are taken from the program's current directory,
            # which the rig makes the session's home.
            [REVEAL, {"paths": ["notes.txt", "/srv/data/run 1/out.csv", "sub/report.pdf"]}],
            # Not an array of strings: never reaches the file manager.
            [REVEAL, {"paths": "notes.txt"}],
        ]
        with Session() as s, FileManagerStub(s) as file_manager:
            desktop = RecordingDesktop(s)
            app, window = start_granted_app(s, desktop, probe_url(s.site_url, calls))
            report = s.wait_report(event("probe"))["report"]

            results = answers(report)
            self.assertEqual(results[:2], [(True, None), (True, None)])
            self.assertFalse(results[2][0], results[2])
            # The calls ran one after another, so the one call the stub has
            # is the second's: the empty list and the malformed one asked nothing.
            home = s.home.as_uri()
            self.assertEqual(file_manager.wait_calls(1), [{
                "method": "ShowItems",
                "uris": [f"{home}/notes.txt", "file:///srv/data/run%201/out.csv", f"{home}/sub/report.pdf"],
                "startup_id": "",
            }])
            self.assertEqual(desktop.runs("handler"), [], "a folder must not be opened when the file manager answered")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)

    def test_granted_link_click_opens_the_site_root_with_its_path(self):
        with Session(pages={"link-scenario.js": LINK_SCENARIO}) as s:
            desktop = RecordingDesktop(s)
            app, window = start_granted_app(s, desktop, probe_url(s.site_url, script="/link-scenario.js"))
            link = s.wait_report(event("link"))["report"]

            geometry = s.geometry(window)
            start = s.mark()
            s.click(round(geometry.x + link["x"] + link["w"] / 2), round(geometry.y + link["y"] + link["h"] / 2))
            click = s.wait_report(event("click"), after=start)["report"]
            self.assertTrue(click["defaultPrevented"])
            # The link was written without a path; the request carries the
            # parsed URL, so the desktop gets it with "/".
            self.assertEqual(desktop.wait_runs("handler", 1), [["https://example.test/"]])
            self.assertTrue(click["href"].startswith("app://localhost/probe.html?"), "the page navigated")

            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
