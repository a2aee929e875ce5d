"""Sites that ask for a user and password over HTTP (Basic) sign in as a
person expects: the engine's sign-in dialog asks once, "remember" keeps the
password in the desktop's secret service, and the next start of the shell
signs in with it without asking again. A saved password the site no longer
takes is tried once, and then the dialog asks. Without a secret service on
the desktop the dialog offers no "remember" that could not be kept.

The engine's dialog lies over the page, outside the accessible tree's walk
from the window: a screen reader meets it as the focus enters it, and so do
these tests (atspi_watch.py), from before the shell starts."""

import json
import unittest
from pathlib import Path

from basic_auth_site import BasicAuthSite, Request
from harness import Session, secret_service, wait_until
from test_shell_controls import click_node, showing

HERE = Path(__file__).resolve().parent
USER, PASSWORD = "ann", "larch-7-quill"


def dashboard(site):
    # The workspace's page is one link to the signed-in site, over the whole window.
    return f"""\
        <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
        <style>html, body {{ margin: 0; }} a {{ position: fixed; inset: 0; display: block; }}</style>
        <script src="/report.js"></script></head>
        <body><a href="{site.url}/members">members</a></body></html>
        """


class Watch:
    """What the screen reader is told in the session, written down by atspi_watch.py. Started before
    the shell, which then learns of its listening as its accessibility bridge starts."""

    def __init__(self, s):
        self.log = s.logs / "atspi-events.jsonl"
        self.log.touch()
        ready = s.logs / "atspi-watch.stdout"
        with open(ready, "wb") as out:
            proc = s._spawn_service("atspi-watch", ["/usr/bin/python3", "-B", str(HERE / "atspi_watch.py"),
                                                    str(self.log)], env=s.x_env(), stdout=out)

        def listening():
            if proc.poll() is not None:
                raise AssertionError(f"atspi_watch.py ended with {proc.returncode}")
            return ready.read_text().strip() == "ready"

        wait_until(listening, 20, "the screen reader's events to be watched", interval=0.1)

    def events(self, app):
        lines = self.log.read_text(errors="replace").split("\n")
        return [entry for entry in map(json.loads, filter(None, lines[:-1])) if entry.get("pid") == app.pid]

    def sign_in_dialogs(self, app):
        """Each time the focus entered a part of `app` with a password field: that part, as nodes."""
        return [entry["part"] for entry in self.events(app)
                if entry["event"] == "object:state-changed:focused" and entry["detail"] == 1
                and any(node["role"] == "password text" for node in entry.get("part", ()))]

    def sign_in_dialog(self, app, timeout=20):
        return wait_until(lambda: self.sign_in_dialogs(app), timeout, "the sign-in dialog to take the focus")[-1]

    def ticked(self, app, name):
        return any(entry["event"] == "object:state-changed:checked" and entry["detail"] == 1
                   and entry["on"]["role"] == "check box" and entry["on"]["name"] == name
                   for entry in self.events(app))


def node(dialog, role, name=None):
    found = [n for n in dialog if n["role"] == role and showing(n) and (name is None or n["name"] == name)]
    if len(found) != 1:
        raise AssertionError(f"no single showing {role} {name or ''!r} in the dialog: "
                             f"{[(n['role'], n['name']) for n in dialog]}")
    return found[0]


def controls(dialog):
    """What a person can act on in the dialog, as (role, name, text, ticked) tuples."""
    return [(n["role"], n["name"], n.get("text"), "checked" in n["states"]) for n in dialog
            if "focusable" in n["states"]]


def remember_box(dialog):
    return [n for n in dialog if n["role"] == "check box" and showing(n)]


def visit(s, window):
    """Follows the workspace page's link to the signed-in site, with a real click."""
    g = s.settled_geometry(window)
    s.click(int(g.x + g.width / 2), int(g.y + g.height / 2))


def let_in(site, after):
    """The requests since `after` that the site let in as USER."""
    return [r for r in site.requests()[after:] if r == Request("/members", USER, True)]


def sign_in(s, watch, app, dialog, remember, password=PASSWORD):
    """Fills the dialog's fields with real keys, ticks "remember" if asked to, and confirms."""
    click_node(s, node(dialog, "text"))
    s.type_text(USER)
    click_node(s, node(dialog, "password text"))
    s.type_text(password)
    if remember:
        box = node(dialog, "check box")
        click_node(s, box)
        wait_until(lambda: watch.ticked(app, box["name"]), 10, f"{box['name']!r} to be ticked")
    click_node(s, node(dialog, "push button", "Authenticate"))


class SavedPasswordTest(unittest.TestCase):
    def save_a_password(self, s, site, watch):
        """The first visit: the dialog asks, the user signs in and has the password remembered; the
        shell then quits."""
        app, main, _ = s.start()
        before = len(site.requests())
        visit(s, main)
        dialog = watch.sign_in_dialog(app)
        sign_in(s, watch, app, dialog, remember=True)
        wait_until(lambda: let_in(site, before), 20, f"the site to let {USER} in")
        s.page_text_with(f"Signed in as {USER}")
        s.close(main)
        self.assertEqual(app.wait_exit(), 0)

    def test_a_saved_password_signs_in_on_the_next_start_without_asking(self):
        with BasicAuthSite(USER, PASSWORD) as site, Session(a11y=True) as s:
            s.write_page("dashboard.html", dashboard(site))
            s.start_secret_service()
            watch = Watch(s)
            self.save_a_password(s, site, watch)

            app, main, _ = s.start()
            before = len(site.requests())
            visit(s, main)
            wait_until(lambda: let_in(site, before) or watch.sign_in_dialogs(app), 20,
                       "the site to let the user in, or the dialog to ask")
            self.assertEqual([controls(dialog) for dialog in watch.sign_in_dialogs(app)], [],
                             f"asked again for a saved password; the site saw {site.requests()[before:]}")
            self.assertTrue(let_in(site, before), site.requests()[before:])
            s.page_text_with(f"Signed in as {USER}")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_a_saved_password_the_site_refuses_is_tried_once_and_then_the_dialog_asks(self):
        with BasicAuthSite(USER, PASSWORD) as site, Session(a11y=True) as s:
            s.write_page("dashboard.html", dashboard(site))
            s.start_secret_service()
            watch = Watch(s)
            self.save_a_password(s, site, watch)
            site.password = "a-new-one-3"

            app, main, _ = s.start()
            before = len(site.requests())
            visit(s, main)
            dialog = watch.sign_in_dialog(app)
            tried = [r for r in site.requests()[before:] if r.user is not None]
            self.assertEqual(tried, [Request("/members", USER, False)],
                             "the saved password, tried once before the dialog asks")
            # The user types the new password over the saved one.
            click_node(s, node(dialog, "password text"))
            s.key("ctrl+a")
            s.type_text(site.password)
            click_node(s, node(dialog, "push button", "Authenticate"))
            wait_until(lambda: let_in(site, before), 20, f"the site to let {USER} in with the new password")
            s.close(main)
            self.assertEqual(app.wait_exit(), 0)

    def test_the_dialog_offers_remember_only_with_a_secret_service_on_the_bus(self):
        # A bus of the session's own, so that the machine's installed services
        # (gnome-keyring's, started on demand) do not count.
        cases = (("none", {}, False),
                 ("started on demand", {"org.freedesktop.secrets": secret_service()}, True))
        for what, services, offered in cases:
            with self.subTest(secret_service=what), BasicAuthSite(USER, PASSWORD) as site, \
                    Session(a11y=True, bus_services=services) as s:
                s.write_page("dashboard.html", dashboard(site))
                watch = Watch(s)
                app, main, _ = s.start()
                before = len(site.requests())
                visit(s, main)
                dialog = watch.sign_in_dialog(app)
                boxes = remember_box(dialog)
                self.assertEqual(bool(boxes), offered, f"check boxes in the dialog: {[b['name'] for b in boxes]}")
                # Asking works all the same.
                sign_in(s, watch, app, dialog, remember=False)
                wait_until(lambda: let_in(site, before), 20, f"the site to let {USER} in")
                s.close(main)
                self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
