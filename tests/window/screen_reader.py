"""Debian's screen reader, Orca, listening to one `Session`'s shell, and what it says.

`ScreenReader(session)` starts speech-dispatcher and Orca inside the session,
which stops them with everything else it started; `follow(app)` waits until
Orca presents the shell's window, and `said(text)` until it has spoken a line
that holds `text`. A test so checks what a blind user hears, not only what the
AT-SPI tree holds: which events Orca presents, and in which words (a name, a
role, the labels beside it), is Orca's own choice, and a shell can expose
everything and still be silent.

What it takes here, headless (Xvfb and openbox, no sound card):
  - The session needs a11y=True, and so a private session bus
    (dbus-run-session): Orca finds the accessibility bus through it, where only
    the session's own programs are, and hears no other test's.
  - speech-dispatcher runs in the foreground in the session, on a socket in the
    session's runtime directory, with only its dummy output module and with
    autospawn off (Orca's client would otherwise start a daemon of its own that
    outlives the session). Its audio goes to libao's null driver (HOME/.libao):
    without any audio output the dummy module does not load, and
    speech-dispatcher ends.
  - Orca's preferences live in the session's XDG_DATA_HOME; Orca 43 shows no
    first-run wizard and writes its defaults there. It turns on
    toolkit-accessibility through GSettings, so it gets the memory backend.
  - /usr/bin/orca refuses to start while any process named "orca" runs for the
    same user anywhere on the machine (pgrep), and its --replace kills every one
    of them, other sessions' included. The launcher is loaded as a module
    instead, with that check off.
  - Orca writes --debug-file through a buffered file, and puts what it says
    there among much else. Its orca-customizations.py, which it reads from the
    preferences directory at start, makes that file line-buffered and sends
    Orca's own speech log (one record per utterance, each key it echoes
    included) to a file of its own, one JSON string a line: what `said` reads.
    The debug file tells why something was or was not said (which events came,
    which script presented them); ZELVO_KEEP_TEST_DIR=1 keeps it.
  - Orca is ready once it has said that the screen reader is on: its event
    listeners are registered by then. The shell is started after that, so that
    its accessibility bridge knows of them from the start.
"""

import json
import re
import subprocess
import textwrap

from harness import TITLE, HarnessError, wait_until

# What Orca 43 says first, in English, once it listens.
STARTED = "Screen reader on."

# /usr/bin/orca without its refusal to run beside another Orca.
_LAUNCHER = textwrap.dedent("""\
    import importlib.machinery, importlib.util, sys
    loader = importlib.machinery.SourceFileLoader("orca_launcher", "/usr/bin/orca")
    launcher = importlib.util.module_from_spec(importlib.util.spec_from_loader("orca_launcher", loader))
    loader.exec_module(launcher)
    launcher.otherOrcas = lambda: []
    sys.exit(launcher.main())
    """)

_CUSTOMIZATIONS = textwrap.dedent("""\
    import json, logging
    from orca import debug

    class _OneLine(logging.Formatter):
        def format(self, record):
            return json.dumps(record.getMessage())

    _handler = logging.FileHandler({speech_log!r}, encoding="utf-8")
    _handler.setFormatter(_OneLine())
    logging.getLogger("speech").addHandler(_handler)
    if debug.debugFile:
        debug.debugFile.reconfigure(line_buffering=True)
    """)

_SPEECHD_CONF = textwrap.dedent("""\
    AudioOutputMethod "libao"
    AddModule "dummy" "sd_dummy" ""
    DefaultModule dummy
    DisableAutoSpawn
    """)

# One record of Orca's speech log: the text, then the voice when it is not the
# default one, and for an echoed key the voice's settings.
_UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?: \{.*\})?", re.S)

# The applications on the accessibility bus, as [name, pid] pairs.
_APPLICATIONS = ("import json, pyatspi\n"
                 "print(json.dumps([[a.name, a.get_process_id()] for a in pyatspi.Registry.getDesktop(0) if a]))")


class ScreenReader:
    """Orca on the session's accessibility bus, listening once constructed."""

    def __init__(self, session, timeout=60):
        if not session.want_a11y:
            raise HarnessError("a screen reader needs a session with a11y=True")
        self.session = session
        self.speech_log = session.logs / "orca-speech.jsonl"
        self.debug_file = session.logs / "orca-debug.out"
        self._cursor = 0
        env = session.x_env()
        env["GSETTINGS_BACKEND"] = "memory"
        socket = session.runtime_dir / "speechd.sock"
        env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"

        conf = session.root / "speech-dispatcher"
        conf.mkdir()
        (conf / "speechd.conf").write_text(_SPEECHD_CONF)
        (session.home / ".libao").write_text("default_driver=null\n")
        speechd = session._spawn_service(
            "speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", str(conf),
                                  "--socket-path", str(socket), "--log-dir", str(session.logs)], env=env)
        wait_until(lambda: self._running(speechd, "speech-dispatcher") and socket.exists(), 20,
                   "speech-dispatcher to open its socket", interval=0.1)

        prefs = session.data_home / "orca"
        prefs.mkdir(parents=True, exist_ok=True)
        (prefs / "orca-customizations.py").write_text(_CUSTOMIZATIONS.format(speech_log=str(self.speech_log)))
        self.speech_log.touch()
        self._orca = session._spawn_service(
            "orca", ["/usr/bin/python3", "-c", _LAUNCHER, "--user-prefs", str(prefs),
                     "--debug-file", str(self.debug_file), "--disable", "braille"], env=env)
        self.said(STARTED, timeout=timeout)

    def _running(self, proc, name):
        if proc.poll() is not None:
            raise HarnessError(f"{name} exited with {proc.returncode}:\n{self.session._service_log(name)}")
        return True

    def follow(self, app, timeout=30):
        """Waits until Orca has presented the window of `app` (it says the window's title as the window
        gets the focus), and checks that `app` is the only program it hears: Orca itself is the only
        other application on the accessibility bus. Marks the end of what was said so far."""
        self.said(TITLE, timeout=timeout, after=0)
        result = subprocess.run(["/usr/bin/python3", "-c", _APPLICATIONS], env=self.session.x_env(),
                                capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise HarnessError(f"listing the accessibility bus's applications failed: {result.stderr}")
        others = [entry for entry in json.loads(result.stdout) if entry[1] not in (app.pid, self._orca.pid)]
        if others:
            raise HarnessError(f"Orca hears applications other than the shell: {others}")
        self.mark()

    def spoken(self):
        """Everything Orca has said so far, one utterance a line, in order."""
        said = []
        for line in self.speech_log.read_text(encoding="utf-8", errors="replace").split("\n")[:-1]:
            text = json.loads(line)
            match = _UTTERANCE.fullmatch(text)
            said.append(match.group(1) if match else text)
        return said

    def mark(self):
        """Later waits look only at what is said from now on."""
        self._cursor = len(self.spoken())
        return self._cursor

    def said(self, text, timeout=30, after=None):
        """Waits until Orca has said a line that holds `text`, past `after` (default: the last mark),
        and returns the lines said from there up to that one; fails with all it said."""
        start = self._cursor if after is None else after

        def probe():
            self._running(self._orca, "orca")
            lines = self.spoken()[start:]
            return next((lines[:index + 1] for index, line in enumerate(lines) if text in line), None)

        try:
            return wait_until(probe, timeout, f"Orca to say {text!r}", interval=0.1)
        except HarnessError as error:
            said = "\n".join(f"  {line!r}" for line in self.spoken())
            raise HarnessError(f"{error}; it said:\n{said}") from None
