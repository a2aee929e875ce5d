"""The Debian package installed for real: the program it puts on the PATH
starts, opens the workspace's dashboard in a window that the desktop ties to
the package's desktop entry, and ends cleanly when that window is closed.

It installs with dpkg, as root (the test machine and CI run as root), but
never into the machine itself: the build runs it under throwaway-root, which
gives it overlays of /etc, /usr and /var that vanish when it ends, and it
refuses to run without them. An installation of the package on the machine
stays as it was, and so does the machine's package database.

The build passes, besides the rig's usual settings (tests/window/harness.py):
  ZELVO_CPACK_CONFIG  the build's CPackConfig.cmake
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "window"))
import harness  # noqa: E402
from harness import Session  # noqa: E402

PACKAGE = "zelvo-meridan"
# What dpkg writes: the files, the database, the triggers' caches.
SYSTEM_FOLDERS = ("/etc", "/usr", "/var")
DESKTOP_ENTRY = Path("/usr/share/applications/zelvo-meridan.desktop")
# The PATH a desktop session starts programs with; the entry's Exec is resolved in it.
DESKTOP_PATH = "/usr/local/bin:/usr/bin:/bin"


def run(*argv, timeout=300):
    """Runs a packaging tool; a failure carries its output into the test's log."""
    # dpkg runs ldconfig and its other helpers from the sbin folders, which a
    # test runner's PATH may lack.
    path = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/local/sbin:/usr/sbin:/sbin"
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout,
                            env=dict(os.environ, PATH=path))
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def mount_types():
    """The file system type of each mount point this process sees."""
    types = {}
    for line in Path("/proc/self/mountinfo").read_text().splitlines():
        fields = line.split()
        # mount point is field 5; the type follows the " - " separator.
        types[fields[4]] = fields[fields.index("-") + 1]
    return types


def desktop_entry_keys(path):
    """The keys of the [Desktop Entry] group, unlocalised ones only."""
    keys, in_group = {}, False
    for line in path.read_text().splitlines():
        if line.startswith("["):
            in_group = line.strip() == "[Desktop Entry]"
        elif in_group and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key.strip()] = value.strip()
    return keys


def wm_class(session, window):
    """(instance, class) of the window's WM_CLASS property."""
    out = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], env=session.x_env(), stdin=subprocess.DEVNULL,
                         capture_output=True, text=True, timeout=10, check=True).stdout
    found = re.fullmatch(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"\s*', out)
    if not found:
        raise AssertionError(f"window {window:#x} has no WM_CLASS pair: {out!r}")
    return found.groups()


class InstalledPackageTest(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("installs a Debian package with dpkg: needs root")
        types = mount_types()
        for folder in SYSTEM_FOLDERS:
            if types.get(folder) != "overlay":
                self.fail(f"{folder} is not a throwaway overlay: run this under tests/packaging/throwaway-root")
        config = os.environ.get("ZELVO_CPACK_CONFIG")
        if not config or not Path(config).is_file():
            self.fail(f"ZELVO_CPACK_CONFIG does not name the build's CPackConfig.cmake: {config!r}")
        self.scratch = Path(tempfile.mkdtemp(prefix="zelvo-deb-test-"))
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        # The test build is packaged on request only: its program trusts the test certificate.
        run("cpack", "--config", config, "-B", str(self.scratch), "-D", "ZELVO_PACKAGE_TEST_BUILD=ON")
        debs = sorted(self.scratch.glob("*.deb"))
        self.assertEqual(len(debs), 1, f"cpack made {[d.name for d in debs]}")
        self.deb = debs[0]

    def install(self):
        # Registered before the install is tried, so a half-done install (one
        # that unpacked but failed to configure) is taken away too.
        self.addCleanup(self.remove)
        run("dpkg", "-i", str(self.deb))

    def remove(self):
        run("dpkg", "-r", PACKAGE)
        self.assertFalse(Path("/usr/bin", PACKAGE).exists(), "dpkg -r left the program behind")

    def test_installed_program_opens_its_window_and_closes_cleanly(self):
        self.install()
        self.assertIn(f"{PACKAGE}: /usr/bin/{PACKAGE}", run("dpkg", "-S", f"/usr/bin/{PACKAGE}"))

        # Start it the way the desktop entry says: its Exec program, looked up
        # in the desktop's PATH, which must find the packaged binary.
        entry = desktop_entry_keys(DESKTOP_ENTRY)
        program = entry["Exec"].split()[0]
        installed = shutil.which(program, path=DESKTOP_PATH)
        self.assertEqual(installed, f"/usr/bin/{PACKAGE}")
        harness.BINARY = Path(installed)

        with Session() as s:
            app, window, loaded = s.start()
            self.assertEqual(os.readlink(f"/proc/{app.pid}/exe"), installed)
            self.assertEqual(loaded["report"]["href"], f"{s.site_url}/dashboard")
            # Launchers and task bars match a window to its entry by the class
            # half of WM_CLASS; a mismatch shows the window as an unknown
            # program without the entry's name and icon.
            _, window_class = wm_class(s, window)
            self.assertEqual(window_class, entry["StartupWMClass"])
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)
            self.assertEqual(app.stderr(), "")


if __name__ == "__main__":
    unittest.main()
