"""The client certificate rig itself, without the shell: the site lets in
only clients with a certificate of the test's authority and keeps going after
the ones it turns away; GLib's TLS (the shell's network stack) reads the
PKCS #12 file, and finds the SoftHSM token through p11-kit, asks for its PIN
and signs in with the card's key. A shell test that fails then points at the
shell, not at the rig."""

import http.client
import shutil
import ssl
import tempfile
import unittest
from pathlib import Path

import harness
from client_certificates import (TOKEN_USER_NAME, USER_NAME, Authority, ClientCertificateSite, Pki, SoftToken,
                                 glib_fetch)


class ClientCertificateRigTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = Path(tempfile.mkdtemp(prefix="zelvo-client-certificates-"))
        cls.pki = Pki(cls.root / "pki")
        home, config = cls.root / "home", cls.root / "config"
        home.mkdir()
        cls.token = SoftToken(cls.root / "token", cls.pki, config_home=config)
        # As a session would give the shell.
        cls.env = {"HOME": str(home), "XDG_CONFIG_HOME": str(config), **cls.token.env}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.site = ClientCertificateSite(self.pki.ca_cert)
        self.addCleanup(self.site.close)

    def get(self, path, client=None):
        """(status, body) of a GET with Python's TLS, showing `client`'s certificate if given."""
        context = ssl.create_default_context(cafile=str(harness.CERT))
        if client:
            context.load_cert_chain(client.cert, client.key)
        connection = http.client.HTTPSConnection("127.0.0.1", self.site.port, context=context, timeout=10)
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            return response.status, response.read().decode()
        finally:
            connection.close()

    def wait_refused(self, count):
        # The site notes a refusal after its alert has gone out, so the client may see it first.
        return harness.wait_until(lambda: self.site.refused if len(self.site.refused) >= count else None, 5,
                                  f"{count} refused handshakes")

    def test_the_site_lets_in_only_certificates_of_its_authority(self):
        status, body = self.get("/first", self.pki.client)
        self.assertEqual(status, 200)
        self.assertIn(f"Signed in as {USER_NAME}", body)

        with self.assertRaises((ssl.SSLError, ConnectionError)):
            self.get("/without")
        stranger = Authority(self.root / "stranger", "Zelvo Other CA").issue("Zelvo Stranger")
        with self.assertRaises((ssl.SSLError, ConnectionError)):
            self.get("/stranger", stranger)
        self.assertEqual(self.wait_refused(2), ["PEER_DID_NOT_RETURN_A_CERTIFICATE", "CERTIFICATE_VERIFY_FAILED"])

        self.assertEqual(self.get("/again", self.pki.client)[0], 200)
        self.assertEqual(self.site.seen, [("/first", USER_NAME), ("/again", USER_NAME)])

    def test_glib_signs_in_with_the_pkcs12_file_and_its_password(self):
        wrong = glib_fetch(f"{self.site.url}/wrong", pkcs12=self.pki.pkcs12, password="not-" + self.pki.password)
        self.assertIsNone(wrong["status"])
        self.assertIn("PKCS #12", wrong["error"])

        result = glib_fetch(f"{self.site.url}/file", pkcs12=self.pki.pkcs12, password=self.pki.password)
        self.assertEqual((result["error"], result["status"]), (None, "HTTP/1.1 200 OK"))
        self.assertIn(f"Signed in as {USER_NAME}", result["body"])
        self.assertEqual(self.site.seen, [("/file", USER_NAME)])

    def test_glib_signs_in_with_the_token_once_its_pin_is_given(self):
        result = glib_fetch(f"{self.site.url}/card", env=self.env, cert_uri=self.token.cert_uri,
                            key_uri=self.token.key_uri, pin=self.token.pin)
        self.assertEqual((result["error"], result["status"]), (None, "HTTP/1.1 200 OK"))
        self.assertEqual(self.site.seen, [("/card", TOKEN_USER_NAME)])
        self.assertEqual(len(result["asked"]), 1, result["asked"])
        self.assertEqual(result["asked"][0]["flags"], ["pkcs11-user"])
        self.assertIn(self.token.label, result["asked"][0]["description"])

    def test_the_token_key_is_of_no_use_without_its_pin(self):
        result = glib_fetch(f"{self.site.url}/card", env=self.env, cert_uri=self.token.cert_uri,
                            key_uri=self.token.key_uri, pin=None)
        self.assertIsNone(result["status"])
        self.assertEqual(len(result["asked"]), 1, result["asked"])
        self.assertEqual(self.site.seen, [])
        self.wait_refused(1)


if __name__ == "__main__":
    unittest.main()
