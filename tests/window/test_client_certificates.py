"""Signing in to a site that asks for a client certificate, as a user of an
institution does: the shell's own dialog names the site and lists the
certificates on the user's smartcards and tokens (a SoftHSM token here, found
through p11-kit), or takes a certificate file with its password; a token's
PIN is asked in the shell's own dialog; Cancel gives an error page that says
the site needs a certificate, and Try Again asks again. What reaches the site
is read from the site itself."""

import time
import unittest

from client_certificates import (PKCS12_PASSWORD, TOKEN_USER_NAME, USER_NAME, Authority, ClientCertificateSite, Pki,
                                 SoftToken)
from harness import Session, event, wait_until
from test_shell_controls import atspi, find, showing

DASHBOARD = """\
    <!doctype html><html><head><meta charset="utf-8"><title>dash</title>
    <script src="/report.js"></script></head><body style="height:100vh;margin:0">
    <script>addEventListener('click', function () {{ location.assign('{target}'); }});</script></body></html>
    """


def signed_in(site, name):
    return wait_until(lambda: name in site.names(), 30, f"{name} signed in at the site")


def expect_chooser_logs(s):
    """What a session that goes through the file chooser may log without a fault of the shell's."""
    s.expect_log(r"Gtk-CRITICAL \*\*: .*gtk_widget_event: assertion 'WIDGET_REALIZED_FOR_EVENT",
                 "a Return pressed again for a chooser still completing can reach the dialog as it closes "
                 "on the first; GTK drops that key with this critical")
    forall = r"Gtk-CRITICAL \*\*: .*gtk_container_forall: assertion 'GTK_IS_CONTAINER \(container\)'"
    s.expect_log(forall, "the accessibility bridge, asked by the test's AT-SPI dump for the children of a "
                         "dialog that is going away")
    s.expect_log(r"GLib-GObject-CRITICAL \*\*: .*g_object_unref: assertion 'G_IS_OBJECT \(object\)'",
                 "the same bridge, as it lets go of that dialog", after=forall)


class ClientCertificateTest(unittest.TestCase):
    def open_site(self, s, window, site):
        """Clicks the dashboard, which sends main to the site that asks for a certificate."""
        g = s.settled_geometry(window)
        s.click(g.x + g.width // 2, g.y + g.height // 2)

    def dialog_for(self, s, app, site):
        find(s, app, "dialog", name="Certificate Required")
        return find(s, app, "label", text=f"127.0.0.1:{site.port} asks for a certificate")

    def test_a_certificate_file_signs_in_after_files_that_are_none_and_a_wrong_password(self):
        with Session(a11y=True) as s:
            expect_chooser_logs(s)
            pki = Pki(s.root / "pki")
            not_one = s.root / "notes.p12"
            not_one.write_text("meeting notes\n")
            huge = s.root / "huge.p12"
            with open(huge, "wb") as out:
                out.truncate(50 * 1024 * 1024)
            # The site waits for the handshake while the user tries file
            # after file (a server gives up after a minute or so).
            with ClientCertificateSite(pki.ca_cert, handshake_seconds=120) as site:
                s.write_page("dashboard.html", DASHBOARD.format(target=f"{site.url}/members"))
                app, window, _ = s.start()
                self.open_site(s, window, site)
                self.dialog_for(s, app, site)
                find(s, app, "label", text="No certificate was found on this computer's smartcards or tokens")
                # Each file in turn through the file chooser: a clear message for
                # the ones that are no certificate file, and the dialog stays.
                for path, says in ((not_one, "This file is not a certificate file"),
                                   (huge, "This file is too large to be a certificate file")):
                    with self.subTest(path.name):
                        self.choose_file(s, app, path)
                        find(s, app, "label", text=says)
                s.key("alt+f")
                self.type_path(s, app, pki.pkcs12)
                password = find(s, app, "password text", name="Password")
                self.assertIn("focused", password["states"])
                s.type_text("not-the-password", delay=20)
                s.key("Return")
                find(s, app, "label", text="The password is not right. Try again.")
                s.type_text(pki.password, delay=20)
                s.key("Return")
                signed_in(site, USER_NAME)
                self.assertIn(f"Signed in as {USER_NAME}", s.page_text_with("Signed in as"))
                self.assertEqual(site.names(), [USER_NAME], "nothing reached the site without the certificate")
                s.close(window)
                self.assertEqual(app.wait_exit(), 0)

    def choose_file(self, s, app, path):
        find(s, app, "push button", name="Choose File…")
        s.key("alt+f")
        self.type_path(s, app, path)

    def type_path(self, s, app, path):
        find(s, app, "file chooser", name="Choose a Certificate File")
        s.key("ctrl+l")
        s.type_text(str(path), delay=10)
        # The location field may still be completing what was typed when
        # the first Return comes, and takes it for the completion; a person
        # waits a moment, or presses Return again, and so does the test.
        time.sleep(0.5)
        for _ in range(3):
            s.key("Return")
            try:
                wait_until(lambda: not any(n["role"] == "file chooser" and showing(n) for n in atspi(s, app)), 5,
                           "the file chooser gone")
                return
            except AssertionError:
                pass
        self.fail(f"the file chooser did not take {path}")

    def test_a_certificate_on_a_token_signs_in_once_its_pin_is_given(self):
        with Session(a11y=True) as s:
            pki = Pki(s.root / "pki")
            token = SoftToken(s.root / "token", pki, config_home=s.config_home)
            with ClientCertificateSite(pki.ca_cert) as site:
                s.write_page("dashboard.html", DASHBOARD.format(target=f"{site.url}/members"))
                start = len(s.reports())
                app = s.launch(env=token.env)
                window = app.wait_window()
                s.wait_report(event("load", page="/dashboard"), after=start)
                self.open_site(s, window, site)
                self.dialog_for(s, app, site)
                row = find(s, app, "list item", name=TOKEN_USER_NAME)
                self.assertIn("Issued by Zelvo Test CA, on Zelvo Test Token", row["description"])
                self.assertIn("focused", row["states"])
                s.key("Return")
                find(s, app, "dialog", name="PIN Required")
                find(s, app, "label", text=f"Enter the PIN of your certificate for 127.0.0.1:{site.port}")
                find(s, app, "label", text="The certificate is on “Zelvo Test Token”, which a PIN protects.")
                s.type_text("000000", delay=20)
                s.key("Return")
                find(s, app, "label", text="The PIN was not right")
                s.type_text(token.pin, delay=20)
                s.key("Return")
                signed_in(site, TOKEN_USER_NAME)
                self.assertIn(f"Signed in as {TOKEN_USER_NAME}", s.page_text_with("Signed in as"))
                s.close(window)
                self.assertEqual(app.wait_exit(), 0)

    def test_cancel_says_the_site_needs_a_certificate_and_try_again_asks_again(self):
        with Session(a11y=True) as s:
            pki = Pki(s.root / "pki")
            with ClientCertificateSite(pki.ca_cert) as site:
                s.write_page("dashboard.html", DASHBOARD.format(target=f"{site.url}/members"))
                app, window, _ = s.start()
                self.open_site(s, window, site)
                self.dialog_for(s, app, site)
                s.key("Escape")
                text = s.page_text_with("needs a certificate")
                self.assertIn("This site needs a certificate", text)
                self.assertIn(f"{site.url}/members", text)
                wait_until(lambda: not any(n["role"] == "dialog" and showing(n) for n in atspi(s, app)), 10,
                           "the dialog gone")
                # Try Again has the focus, and asks again.
                s.key("Return")
                self.dialog_for(s, app, site)
                self.assertEqual(site.names(), [])
                s.close(window)
                self.assertEqual(app.wait_exit(), 0)

    def test_a_certificate_the_site_does_not_accept_is_not_offered_again_unasked(self):
        with Session(a11y=True) as s:
            expect_chooser_logs(s)
            pki = Pki(s.root / "pki")
            stranger = Authority(s.root / "other", name="Another CA")
            wrong = stranger.export_pkcs12(stranger.issue("Someone Else"), PKCS12_PASSWORD)
            with ClientCertificateSite(pki.ca_cert) as site:
                s.write_page("dashboard.html", DASHBOARD.format(target=f"{site.url}/members"))
                app, window, _ = s.start()
                self.open_site(s, window, site)
                self.dialog_for(s, app, site)
                self.choose_file(s, app, wrong)
                find(s, app, "password text", name="Password")
                s.type_text(PKCS12_PASSWORD, delay=20)
                s.key("Return")
                text = s.page_text_with("did not accept")
                self.assertIn("The site did not accept your certificate", text)
                # Try Again lets the user choose another, instead of the same
                # certificate going out again unasked.
                s.key("Return")
                self.dialog_for(s, app, site)
                self.assertEqual(site.names(), [])
                s.close(window)
                self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
