"""The shell's own controls are readable under whatever theme the desktop
runs: light, dark and the two high-contrast ones. Every control a screen
reader finds in the downloads area (a running and a finished file, a held
question), the notice line, the find bar, the origin bar, the question
before closing, and the notice shown where the sandbox cannot start is
measured on screen, at the box AT-SPI gives for it: its text or icon must stand out from what it is
drawn on by a contrast of at least 4.5 (the WCAG figure for normal text).

The contrast of a box is that of its most common colour (what the control
is drawn on) against the pixel that differs from it most (the ink of its
text or icon). Buttons are measured inside their border, which a theme
may draw darker than the face. Controls that are switched off are left out:
a theme draws them faint on purpose. Run under dbus-run-session.
"""

import collections
import unittest

from harness import Session, event, wait_until
from test_desktop_app import steer_downloads, visible_files
from test_sandbox import without_bubblewrap
from test_shell_controls import atspi, click_node, downloads_without_a_gesture, find, showing

# Readable text, and what the report prints for the other figures.
MINIMUM = 4.5
THEMES = (("light", "Adwaita"), ("dark", "Adwaita:dark"),
          ("high_contrast", "HighContrast"), ("high_contrast_inverse", "HighContrastInverse"))

# Ten downloads without a gesture (one goes through and keeps running, the
# rest are asked about), a tel: link on the left half (no program for it:
# a notice line); on the right a link to another site, a download that
# finishes, and words to find.
PAGE = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>dash</title>
    <style>html, body {{ margin: 0; height: 100%; background: #0e0f16; color: #e4e6f0; font: 16px sans-serif; }}
      #call {{ position: fixed; left: 0; top: 0; bottom: 0; width: 50%; }}
      #away {{ position: fixed; right: 0; top: 0; width: 50%; height: 40%; display: block; }}
      #get {{ position: fixed; right: 0; top: 40%; width: 50%; height: 20%; display: block; }}
      p {{ position: fixed; right: 0; top: 65%; width: 45%; }}</style>
    <script src="/report.js"></script></head>
    <body><a id="call" href="tel:+4930123456"></a><p>apple pie, apple tart</p>
    <a id="away" href="{other}/away">away</a><a id="get" href="/download?name=report.pdf&bytes=1000">get</a>
    {downloads}</body></html>
    """
AWAY = """\
    <!doctype html>
    <html><head><meta charset="utf-8"><title>away</title>
    <script src="/report.js"></script></head><body>another site</body></html>
    """

# 200 chunks half a second apart: still running when the test closes the window.
RUNNING = "100000&chunks=200&ms=500"
MEASURED_ROLES = ("push button", "toggle button", "label", "text", "icon")


def luminance(colour):
    def channel(value):
        c = value / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(int(colour[i:i + 2], 16)) for i in (0, 2, 4))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def box_contrast(shot, box, inset):
    """(contrast, surface colour, ink colour) of a box of the screenshot."""
    x, y, w, h = box
    pixels = [shot.pixel(px, py)
              for py in range(max(0, y + inset), min(shot.height, y + h - inset))
              for px in range(max(0, x + inset), min(shot.width, x + w - inset))]
    if not pixels:
        return None
    surface = collections.Counter(pixels).most_common(1)[0][0]
    ink = max(set(pixels), key=lambda p: contrast(surface, p))
    return contrast(surface, ink), surface, ink


def measured(nodes):
    """The showing, switched-on controls with a box on screen."""
    for node in nodes:
        if node["role"] not in MEASURED_ROLES or not showing(node) or "sensitive" not in node["states"]:
            continue
        box = node.get("box")
        if not box or box[2] < 4 or box[3] < 4 or box[0] < 0 or box[1] < 0:
            continue
        if node["role"] == "label" and not node.get("text", "").strip():
            continue
        yield node


class ThemeContrastTest(unittest.TestCase):
    def check_theme(self, theme):
        with Session(a11y=True) as s:
            other = s.start_second_site()
            s.write_page("dashboard.html", PAGE.format(other=other, downloads=downloads_without_a_gesture(RUNNING)))
            s.write_page("away.html", AWAY)
            folder = steer_downloads(s)
            app, window, _ = s.start(env={"GTK_THEME": theme})
            find(s, app, "label", text="wants to download several files")
            g = s.settled_geometry(window)
            s.click(g.x + 3 * g.width // 4, g.y + g.height * 45 // 100)
            wait_until(lambda: visible_files(folder) == ["report.pdf"], 20, "report.pdf")
            find(s, app, "push button", name="Open report.pdf")
            s.click(g.x + g.width // 4, g.y + g.height // 2)
            find(s, app, "push button", name="Close the notice")
            s.key("ctrl+f")
            find(s, app, "text", name="Find in page")
            s.type_text("apple", delay=50)
            find(s, app, "label", text="1 of 2")
            wanted = {"Allow this site to download several files", "Open report.pdf", "Clear finished downloads",
                      "Close the downloads area", "Close the notice", "Next match", "Close the find bar",
                      "Find in page"}
            failures, seen = self.measure(s, app, wanted)
            self.assertTrue(any(name.startswith("Cancel the download of auto-") for name in seen), seen)

            # Another site: the origin bar says where the window is.
            s.key("Escape")
            s.click(g.x + 3 * g.width // 4, g.y + g.height // 4)
            s.wait_report(event("load", page="/away"), after=0)
            port = other.rsplit(":", 1)[1]
            find(s, app, "label", text=f"127.0.0.1:{port}")
            more_failures, more_seen = self.measure(s, app, set())
            failures += more_failures
            self.assertTrue(any(f"127.0.0.1:{port}" in name for name in more_seen), more_seen)

            # The question before closing, with the download still running:
            # the window behind it is inactive, and only the dialog is measured.
            s.close(window)
            find(s, app, "push button", name="Keep Window Open")
            failures += self.measure(s, app, {"Keep Window Open", "Cancel Downloads and Close"}, within="alert")[0]
            click_node(s, find(s, app, "push button", name="Cancel Downloads and Close"))
            self.assertEqual(app.wait_exit(), 0)

            # The notice in place of the page where the sandbox cannot start,
            # drawn on the window's own colour.
            app = s.launch(binary=without_bubblewrap(s), env={"GTK_THEME": theme})
            notice = find(s, app, "label", text="Web content could not be started in its sandbox")
            failures += self.measure(s, app, {notice["name"] or notice["text"]})[0]
            self.assertEqual(failures, [], f"controls below {MINIMUM} under {theme}")

    def measure(self, s, app, wanted, within=None):
        """Failures as "role 'name': ratio (ink on surface)", and the names measured; with `within`,
        only below the accessible of that role."""
        shot = s.screenshot()
        nodes = atspi(s, app)
        if within:
            top = next(i for i, n in enumerate(nodes) if n["role"] == within and showing(n))
            end = next((i for i in range(top + 1, len(nodes)) if nodes[i]["depth"] <= nodes[top]["depth"]),
                       len(nodes))
            nodes = nodes[top:end]
        nodes = list(measured(nodes))
        failures, seen = [], []
        for node in nodes:
            inset = 4 if node["role"] in ("push button", "toggle button", "text") else 0
            result = box_contrast(shot, node["box"], inset)
            if result is None:
                continue
            ratio, surface, ink = result
            name = node["name"] or node.get("text", "")
            seen.append(name)
            if ratio < MINIMUM:
                failures.append(f"{node['role']} {name!r}: {ratio:.2f} ({ink} on {surface})")
        self.assertEqual(wanted - set(seen), set(), f"controls not measured; measured: {seen}")
        return failures, seen


def _theme_test(theme):
    def test(self):
        self.check_theme(theme)
    return test


for _name, _theme in THEMES:
    setattr(ThemeContrastTest, f"test_{_name}_theme", _theme_test(_theme))


if __name__ == "__main__":
    unittest.main()
