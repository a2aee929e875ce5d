"""An https site behind HTTP Basic sign-in, for the in-window tests: a page
that only the right user and password get, 401 with a Basic challenge for
anything else. It keeps every request it answered: the path, the user the
Authorization header named (None without one) and whether it let it in. The
password it wants can change while it runs, as when a password is changed on
the server and the one a user saved is stale.

It presents the certificate the shell trusts for 127.0.0.1, on a free port."""

import base64
import binascii
import http.server
import ssl
import threading
from dataclasses import dataclass

from harness import CERT, KEY


@dataclass(frozen=True)
class Request:
    path: str
    user: str | None  # the Authorization header's user, None without a Basic one
    accepted: bool


def basic_credentials(header):
    """(user, password) of a Basic Authorization header, or None."""
    scheme, _, token = (header or "").partition(" ")
    if scheme.lower() != "basic":
        return None
    try:
        user, colon, password = base64.b64decode(token.strip(), validate=True).decode("utf-8").partition(":")
    except (binascii.Error, UnicodeDecodeError):
        return None
    return (user, password) if colon else None


class BasicAuthSite:
    def __init__(self, user, password, realm="Zelvo test realm", title="Members"):
        self.user = user
        self.password = password
        self.realm = realm
        self.title = title
        self._requests = []
        self._lock = threading.Lock()
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(str(CERT), str(KEY))
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            # Keep-alive, as a real server: the engine sends its answer to a
            # challenge on the connection that carried it.
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                site._answer(self)

            def log_message(self, *args):
                pass

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def finish_request(self, request, client_address):
                # The handshake in the request's own thread, so a client that
                # stalls in it holds up no other.
                try:
                    tls = context.wrap_socket(request, server_side=True)
                except (ssl.SSLError, OSError):
                    return
                with tls:
                    try:
                        Handler(tls, client_address, self)
                    except (ssl.SSLError, ConnectionError):
                        pass

        self._server = Server(("127.0.0.1", 0), Handler)
        self.port = self._server.server_address[1]
        self.url = f"https://127.0.0.1:{self.port}"
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def requests(self):
        with self._lock:
            return list(self._requests)

    def close(self):
        self._server.shutdown()
        self._server.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _answer(self, handler):
        credentials = basic_credentials(handler.headers.get("Authorization"))
        with self._lock:
            accepted = credentials == (self.user, self.password)
            self._requests.append(Request(handler.path, credentials[0] if credentials else None, accepted))
        if accepted:
            status, extra = 200, {}
            body = (f'<!doctype html><html><head><meta charset="utf-8"><title>{self.title}</title></head>'
                    f"<body><p>Signed in as {credentials[0]}</p></body></html>")
        else:
            status, extra = 401, {"WWW-Authenticate": f'Basic realm="{self.realm}", charset="UTF-8"'}
            body = ('<!doctype html><html><head><meta charset="utf-8"><title>Sign-in needed</title></head>'
                    "<body><p>This page needs a sign-in.</p></body></html>")
        data = body.encode()
        handler.send_response(status)
        for name, value in extra.items():
            handler.send_header(name, value)
        handler.send_header("Content-Type", "text/html; charset=utf-8")
        handler.send_header("Content-Length", str(len(data)))
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        handler.wfile.write(data)
