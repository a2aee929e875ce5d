"""Client certificates for the in-window tests: a certificate authority of the
test's own with the client certificates it signs, as PKCS #12 files a user
picks from the disk; a software smart card (SoftHSM 2) holding another
client certificate and its key behind a PIN; and an https site that lets in
only clients that show a certificate of that authority, and keeps every
request it served with the name on the certificate it saw.

Everything lives in directories the test gives, so nothing of one test (or
of the machine's own tokens) leaks into another. Standard library, openssl,
softhsm2-util and p11tool (scripts/install-deps installs them).

How the shell finds the card: p11-kit registers PKCS #11 modules from
*.module files, and Debian's softhsm2 package places one in
/usr/share/p11-kit/modules. The module itself keeps its tokens where the file
named by SOFTHSM2_CONF says; `SoftToken.env` is that variable, for
`Session.launch(env=...)`. p11-kit also reads a user's own module files from
$XDG_CONFIG_HOME/pkcs11/modules (~/.config without it), but never in a
program running as root, as the tests do here and in CI: the token writes one
there all the same, so that a run as another user finds the module without
the package's file.
"""

import html
import http.server
import json
import secrets
import socket
import ssl
import subprocess
import threading
import urllib.parse
from pathlib import Path

import harness

USER_NAME = "Zelvo Test User"
TOKEN_USER_NAME = "Zelvo Token User"
TOKEN_LABEL = "Zelvo Test Token"
PKCS12_PASSWORD = "meridan-test"
TOKEN_PIN = "246810"
# The module's Debian path that is the same on every architecture (a link
# into the multiarch directory).
SOFTHSM2_MODULE = Path("/usr/lib/softhsm/libsofthsm2.so")

# A client certificate as a smart card or an institution issues one: for
# signing in with TLS and nothing else.
_CLIENT_EXTENSIONS = ("basicConstraints=critical,CA:FALSE\n"
                      "keyUsage=critical,digitalSignature,keyEncipherment\n"
                      "extendedKeyUsage=clientAuth\n")


def _run(argv, env=None, what=None):
    result = subprocess.run([str(arg) for arg in argv], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=60)
    if result.returncode != 0:
        raise harness.HarnessError(f"{what or argv[0]} failed ({result.returncode}):"
                                   f" {result.stderr.decode(errors='replace').strip()}")
    return result.stdout.decode(errors="replace")


class ClientCertificate:
    """A certificate and its unencrypted key (PEM files), issued to `common_name`."""

    def __init__(self, common_name, cert, key):
        self.common_name, self.cert, self.key = common_name, Path(cert), Path(key)

    def __repr__(self):
        return f"ClientCertificate({self.common_name!r}, {self.cert})"


class Authority:
    """A certificate authority of the test's own in `directory` (created), named `name`.

    ca_cert, ca_key: its PEM files; the site checks clients against ca_cert.
    """

    def __init__(self, directory, name="Zelvo Test CA"):
        self.directory = Path(directory)
        self.directory.mkdir(parents=True, exist_ok=True)
        self.name = name
        self.ca_cert = self.directory / "ca.pem"
        self.ca_key = self.directory / "ca-key.pem"
        _run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3650",
              "-subj", f"/CN={name}", "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign",
              "-keyout", self.ca_key, "-out", self.ca_cert], what="making the test authority")

    def issue(self, common_name, file_name=None):
        """A new client certificate for `common_name` signed by this authority, with a fresh RSA key;
        `file_name` (default: from the name) names its files <file_name>.pem and <file_name>-key.pem."""
        stem = file_name or "-".join(common_name.lower().split())
        cert, key = self.directory / f"{stem}.pem", self.directory / f"{stem}-key.pem"
        request, extensions = self.directory / f"{stem}.csr", self.directory / f"{stem}.ext"
        extensions.write_text(_CLIENT_EXTENSIONS)
        _run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-sha256", "-subj", f"/CN={common_name}",
              "-keyout", key, "-out", request], what="making a client key")
        # A random serial: certificates that share issuer and serial would be one certificate to a
        # client that remembers which one it chose.
        _run(["openssl", "x509", "-req", "-in", request, "-CA", self.ca_cert, "-CAkey", self.ca_key, "-sha256",
              "-days", "3650", "-set_serial", str(secrets.randbits(63)), "-extfile", extensions, "-out", cert],
             what="signing a client certificate")
        request.unlink()
        extensions.unlink()
        return ClientCertificate(common_name, cert, key)

    def export_pkcs12(self, certificate, password, file_name=None):
        """`certificate` with its key and this authority's certificate as a PKCS #12 file protected by
        `password`; returns its path. OpenSSL 3's own choice of algorithms (PBES2 with AES-256 and
        PBKDF2, a SHA-256 MAC), which GnuTLS and so GLib's TLS backend read."""
        path = self.directory / f"{file_name or certificate.cert.stem}.p12"
        _run(["openssl", "pkcs12", "-export", "-in", certificate.cert, "-inkey", certificate.key,
              "-certfile", self.ca_cert, "-name", certificate.common_name, "-passout", f"pass:{password}",
              "-out", path], what="exporting a PKCS #12 file")
        return path


class Pki(Authority):
    """A test authority in `directory` and a client certificate it signed for `common_name`, also as
    a PKCS #12 file protected by `password`.

    ca_cert, ca_key, common_name, password, pkcs12 (the file's path), client (a ClientCertificate)."""

    def __init__(self, directory, common_name=USER_NAME, password=PKCS12_PASSWORD, name="Zelvo Test CA"):
        super().__init__(directory, name)
        self.common_name, self.password = common_name, password
        self.client = self.issue(common_name, "client")
        self.pkcs12 = self.export_pkcs12(self.client, password)


class SoftToken:
    """A SoftHSM 2 token in `directory` (created), initialised with `label`, the user `pin` and an SO
    PIN, holding a client certificate for `common_name` that `authority` signs and its private key:
    both objects carry the label `object_label` (default: the common name) and the CKA_ID
    `object_id` (bytes), as a smart card's certificate and key do.

    With `config_home` (e.g. Session.config_home) it also writes the module file that p11-kit reads
    there for a program not run as root.

    env: the environment a program needs to see this token ({"SOFTHSM2_CONF": ...}).
    token_uri, cert_uri, key_uri: PKCS #11 URIs of the token and of the two objects.
    client: the ClientCertificate whose certificate and key were stored.
    """

    def __init__(self, directory, authority, common_name=TOKEN_USER_NAME, label=TOKEN_LABEL, pin=TOKEN_PIN,
                 so_pin="13579135", object_label=None, object_id=b"\x01", config_home=None):
        if not SOFTHSM2_MODULE.exists():
            raise harness.HarnessError(f"no SoftHSM 2 module at {SOFTHSM2_MODULE} (scripts/install-deps installs"
                                       " softhsm2)")
        self.directory = Path(directory)
        self.label, self.pin, self.common_name = label, pin, common_name
        self.object_label = object_label or common_name
        self.object_id = bytes(object_id)
        tokens = self.directory / "tokens"
        tokens.mkdir(parents=True)
        conf = self.directory / "softhsm2.conf"
        conf.write_text(f"directories.tokendir = {tokens}\n"
                        "objectstore.backend = file\n"
                        "log.level = ERROR\n"
                        "slots.removable = false\n")
        self.env = {"SOFTHSM2_CONF": str(conf)}
        tool_env = {"PATH": "/usr/bin:/bin", **self.env}
        _run(["softhsm2-util", "--init-token", "--free", "--label", label, "--pin", pin, "--so-pin", so_pin],
             env=tool_env, what="initialising the token")

        self.token_uri = f"pkcs11:token={_uri_value(label)}"
        # The token's label and the objects' CKA_ID, as a program that lists the token's
        # certificates finds them; the object label is not needed.
        objects = f"{self.token_uri};id={_uri_value(self.object_id)}"
        self.cert_uri = f"{objects};type=cert"
        self.key_uri = f"{objects};type=private"

        self.client = authority.issue(common_name, "token-client")
        # Written through the module itself, not through p11-kit's list, so that setting the token up
        # depends on nothing a test may want to check. The key is private and sensitive: it never
        # leaves the token, and is used only after logging in.
        write = ["p11tool", "--provider", SOFTHSM2_MODULE, "--login", "--write", "--label", self.object_label,
                 "--id", self.object_id.hex()]
        login_env = {**tool_env, "GNUTLS_PIN": pin}
        _run([*write, "--load-privkey", self.client.key, "--mark-private", "--mark-sign",
              self.token_uri], env=login_env, what="storing the key on the token")
        _run([*write, "--load-certificate", self.client.cert, self.token_uri], env=login_env,
             what="storing the certificate on the token")

        if config_home is not None:
            modules = Path(config_home) / "pkcs11" / "modules"
            modules.mkdir(parents=True, exist_ok=True)
            # The name of Debian's own file, so that this one replaces it rather than loading the
            # module a second time.
            (modules / "softhsm2.module").write_text(f"module: {SOFTHSM2_MODULE}\n")


def _uri_value(value):
    """`value` (text or bytes) percent-encoded for a PKCS #11 URI attribute."""
    raw = value.encode() if isinstance(value, str) else value
    return urllib.parse.quote_from_bytes(raw, safe="")


def common_name(subject):
    """The common name in a subject as Python's ssl module gives it, or None."""
    for rdn in subject:
        for key, value in rdn:
            if key == "commonName":
                return value
    return None


class ClientCertificateSite:
    """An https site on a free port of 127.0.0.1 that requires a client certificate signed by the
    authority in `ca_cert`. It shows the certificate the shell trusts for 127.0.0.1 (or
    `cert`/`key`), and answers every GET with a page naming the common name it saw.

    seen:    [(path, common name)] of every request served, in order.
    refused: [reason] of every connection whose handshake failed (no certificate, one of another
             authority, or a client that went away); the site goes on serving after each.
    url:     https://127.0.0.1:<port>

    Python's ssl module sends no list of acceptable authorities in its certificate request, so a
    client sees none (GTlsClientConnection's accepted-cas is empty).
    """

    def __init__(self, ca_cert, cert=None, key=None, handshake_seconds=15):
        self.seen = []
        self.refused = []
        self._lock = threading.Lock()
        self._open = set()
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(cert or harness.CERT), str(key or harness.KEY))
        context.load_verify_locations(str(ca_cert))
        context.verify_mode = ssl.CERT_REQUIRED
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            # An idle kept-alive connection is let go after this long.
            timeout = 30

            def do_GET(self):
                name = common_name(self.connection.getpeercert().get("subject", ()))
                with site._lock:
                    site.seen.append((self.path, name))
                body = site.page(self.path, name).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def finish_request(self, request, client_address):
                # The handshake runs in the connection's own thread, so a client that stalls or fails
                # in it holds up no other.
                request.settimeout(handshake_seconds)
                try:
                    tls = context.wrap_socket(request, server_side=True)
                except (ssl.SSLError, OSError) as error:
                    with site._lock:
                        site.refused.append(getattr(error, "reason", None) or str(error))
                    return
                with site._lock:
                    site._open.add(tls)
                try:
                    Handler(tls, client_address, self)
                    # A close_notify, so that a client reading to the end of the connection sees an
                    # end and not a cut.
                    tls.settimeout(5)
                    tls.unwrap()
                except (ssl.SSLError, OSError):
                    pass  # the client went away, or close() cut the connection
                finally:
                    with site._lock:
                        site._open.discard(tls)
                    tls.close()

        self._server = Server(("127.0.0.1", 0), Handler)
        self.port = self._server.server_address[1]
        self.url = f"https://127.0.0.1:{self.port}"
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    @staticmethod
    def page(path, name):
        """The page for `path` to a client that showed the certificate of `name`."""
        name = html.escape(name or "")
        return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                f"<title>Signed in as {name}</title></head>\n"
                f"<body><h1>Signed in as {name}</h1><p id=\"path\">{html.escape(path)}</p></body></html>\n")

    def names(self):
        """The common names of the requests served so far, in order."""
        with self._lock:
            return [name for _, name in self.seen]

    def close(self):
        self._server.shutdown()
        self._server.server_close()
        # Kept-alive connections would otherwise outlive the site in their threads.
        with self._lock:
            connections = list(self._open)
        for tls in connections:
            try:
                tls.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


_GIO_CLIENT = Path(__file__).resolve().parent / "gio_tls_client.py"


def glib_fetch(url, env=None, pkcs12=None, password=None, cert_uri=None, key_uri=None, pin=None, trust=None):
    """GETs `url` with GLib's TLS in a process of its own (gio_tls_client.py) whose environment is
    PATH and `env`, showing the PKCS #12 file `pkcs12` (with `password`) or the token objects
    `cert_uri` and `key_uri` (answering the PIN with `pin`, or refusing it when None); trusts only
    `trust` (default: the certificate the shell trusts). Returns the client's report: {"status",
    "body", "error", "asked"}."""
    argv = ["/usr/bin/python3", "-B", _GIO_CLIENT, url, "--trust", trust or harness.CERT]
    if pkcs12:
        argv += ["--pkcs12", pkcs12, "--password", password]
    else:
        argv += ["--cert-uri", cert_uri]
        argv += ["--key-uri", key_uri] if key_uri else []
        argv += ["--pin", pin] if pin is not None else []
    return json.loads(_run(argv, env={"PATH": "/usr/bin:/bin", **(env or {})}, what="the GLib TLS client"))
