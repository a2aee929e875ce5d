"""Fetches one page over https with GIO's TLS (glib-networking), showing a
client certificate from a PKCS #12 file or from a PKCS #11 token, the way the
shell's network stack does; the token's PIN is answered through a
GTlsInteraction, like a PIN dialog would.

Run as its own process, so that the token's environment (SOFTHSM2_CONF) is in
place before GnuTLS loads the PKCS #11 modules, and no login outlives it.
Prints one JSON object: {"status": the HTTP status line or null, "body": the
response's body, "error": GLib's message or null, "asked": [{"flags": [...],
"description": ..., "warning": ...}] for each time the PIN was asked}.

  gio_tls_client.py URL --trust CERT (--pkcs12 FILE --password PW |
                    --cert-uri URI [--key-uri URI] [--pin PIN])
Without --pin the interaction refuses to give one.
"""

import argparse
import json
import sys
import urllib.parse

from gi.repository import Gio, GLib


class PinInteraction(Gio.TlsInteraction):
    """Answers every PIN request with `pin`, or refuses it when `pin` is None."""

    def __init__(self, pin):
        super().__init__()
        self.pin = pin
        self.asked = []

    def do_ask_password(self, password, cancellable):
        flags = [nick for nick in password.get_flags().value_nicks if nick != "none"]
        self.asked.append({"flags": flags, "description": password.get_description(),
                           "warning": password.get_warning()})
        # Never UNHANDLED: GLib's TLS backend (2.74) then asks again at once, without end.
        if self.pin is None:
            return Gio.TlsInteractionResult.FAILED
        password.set_value(self.pin.encode())
        return Gio.TlsInteractionResult.HANDLED


def fetch(url, trust, certificate, interaction):
    """(status line, body) of a GET of `url`, over a connection that trusts only `trust`."""
    parts = urllib.parse.urlsplit(url)
    client = Gio.SocketClient()
    client.set_enable_proxy(False)  # the site is on this machine; no desktop proxy settings to read
    connection = client.connect_to_host(parts.netloc, 443, None)
    tls = Gio.TlsClientConnection.new(connection, Gio.NetworkAddress.new(parts.hostname, parts.port or 443))
    tls.set_database(Gio.TlsFileDatabase.new(trust))
    tls.set_certificate(certificate)
    tls.set_interaction(interaction)
    tls.handshake(None)
    request = f"GET {parts.path or '/'} HTTP/1.1\r\nHost: {parts.netloc}\r\nConnection: close\r\n\r\n"
    tls.get_output_stream().write_all(request.encode(), None)
    response = b""
    while True:
        chunk = tls.get_input_stream().read_bytes(65536, None).get_data()
        if not chunk:
            break
        response += chunk
    tls.close(None)
    head, _, body = response.partition(b"\r\n\r\n")
    return head.split(b"\r\n", 1)[0].decode(), body.decode(errors="replace")


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("url")
    parser.add_argument("--trust", required=True)
    parser.add_argument("--pkcs12")
    parser.add_argument("--password")
    parser.add_argument("--cert-uri")
    parser.add_argument("--key-uri")
    parser.add_argument("--pin")
    args = parser.parse_args(argv)
    interaction = PinInteraction(args.pin)
    result = {"status": None, "body": "", "error": None}
    try:
        if args.pkcs12:
            with open(args.pkcs12, "rb") as file:
                certificate = Gio.TlsCertificate.new_from_pkcs12(file.read(), args.password)
        else:
            certificate = Gio.TlsCertificate.new_from_pkcs11_uris(args.cert_uri, args.key_uri)
        result["status"], result["body"] = fetch(args.url, args.trust, certificate, interaction)
    except GLib.Error as error:
        result["error"] = error.message
    result["asked"] = interaction.asked
    print(json.dumps(result))


if __name__ == "__main__":
    main(sys.argv[1:])
