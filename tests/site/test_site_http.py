"""The workspace test site over real https, driven the way the in-window tests
drive it: through the harness, which starts it and reads its report log."""

import http.client
import ssl
import sys
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "window"))
from harness import CERT, Session, event  # noqa: E402


def tls_context():
    # Verify like a browser would: the site's certificate, for 127.0.0.1.
    return ssl.create_default_context(cafile=str(CERT))


class Response:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def header(self, name):
        return self.headers.get(name.lower())


def request(session, method, path, body=None, headers=None):
    """One request with the path sent exactly as given (no normalisation)."""
    connection = http.client.HTTPSConnection("127.0.0.1", session.site_port, context=tls_context(), timeout=30)
    try:
        connection.putrequest(method, path, skip_accept_encoding=True)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        data = body.encode() if isinstance(body, str) else body
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        headers = {}
        for name, value in response.getheaders():
            headers.setdefault(name.lower(), value)
        return Response(response.status, headers, response.read().decode(errors="replace"))
    finally:
        connection.close()


def site(**kwargs):
    return Session(x=False, site_port=0, **kwargs)


class PagesTest(unittest.TestCase):
    def test_builtin_pages_are_served_without_caching(self):
        with site() as s:
            dashboard = request(s, "GET", "/dashboard")
            self.assertEqual(dashboard.status, 200)
            self.assertEqual(dashboard.header("Content-Type"), "text/html; charset=utf-8")
            self.assertEqual(dashboard.header("Cache-Control"), "no-store")
            self.assertIn("<title>Dashboard · Zelvo Meridan</title>", dashboard.body)

            helper = request(s, "GET", "/report.js")
            self.assertEqual(helper.status, 200)
            self.assertEqual(helper.header("Content-Type"), "text/javascript; charset=utf-8")

            root = request(s, "GET", "/")
            self.assertEqual(root.status, 302)
            self.assertTrue(root.header("Location").endswith("/dashboard"), root.headers)

            self.assertEqual(request(s, "GET", "/no-such-page").status, 404)

    def test_pages_directory_overrides_builtin_pages(self):
        with site(pages={"dashboard.html": "<p>fixture dashboard</p>", "nested/b": "plain b",
                         "data.json": '{"a": 1}'}) as s:
            dashboard = request(s, "GET", "/dashboard")
            self.assertEqual((dashboard.status, dashboard.body), (200, "<p>fixture dashboard</p>"))
            self.assertEqual(dashboard.header("Cache-Control"), "no-store")
            self.assertEqual(request(s, "GET", "/nested/b").body, "plain b")
            self.assertEqual(request(s, "GET", "/data.json").header("Content-Type"), "application/json")

    def test_nothing_outside_the_pages_directory_is_served(self):
        with site(pages={"ok.html": "inside"}) as s:
            (s.root / "secret.html").write_text("outside")
            (s.pages_dir / ".hidden").write_text("hidden")
            for path in ("/../secret.html", "/..%2Fsecret.html", "/%2E%2E/secret.html", "/.hidden",
                         "/nested/../../secret.html"):
                with self.subTest(path):
                    response = request(s, "GET", path)
                    self.assertNotIn(response.status, (200, 302), response.body)
                    self.assertNotIn("outside", response.body)
                    self.assertNotIn("hidden", response.body)
            self.assertEqual(request(s, "GET", "/ok").body, "inside")


class ReportTest(unittest.TestCase):
    def test_reports_are_logged_with_the_cookie_they_carried(self):
        with site() as s:
            first = request(s, "POST", "/report", '{"event": "load", "page": "/dashboard"}',
                            {"Cookie": "zm_session=abc; other=1"})
            self.assertEqual(first.status, 204)
            self.assertEqual(request(s, "POST", "/report", "not json").status, 204)
            line = s.wait_report(event("load", page="/dashboard"))
            self.assertEqual(line["cookie"], "zm_session=abc; other=1")
            plain = s.wait_report(lambda line: line["report"] == "not json")
            self.assertIsNone(plain["cookie"])
            self.assertEqual([line["report"] for line in s.reports()],
                             [{"event": "load", "page": "/dashboard"}, "not json"])

    def test_reports_must_be_posted(self):
        with site() as s:
            self.assertEqual(request(s, "GET", "/report").status, 405)
            self.assertEqual(s.reports(), [])


class CookieTest(unittest.TestCase):
    def test_set_cookie_keeps_it_for_a_day_on_the_whole_site(self):
        with site() as s:
            response = request(s, "GET", "/set-cookie?zm_session=kept-42")
            self.assertEqual(response.status, 200)
            self.assertEqual(response.header("Set-Cookie"), "zm_session=kept-42; Max-Age=86400; Path=/")
            self.assertEqual(response.header("Cache-Control"), "no-store")

    def test_malformed_cookie_requests_are_refused(self):
        with site() as s:
            for query in ("", "?a=1&b=2", "?n=v%3B%20Domain%3Devil"):
                with self.subTest(query):
                    response = request(s, "GET", f"/set-cookie{query}")
                    self.assertEqual(response.status, 400)
                    self.assertIsNone(response.header("Set-Cookie"))


class SlowTest(unittest.TestCase):
    def start_request(self, session, path):
        result = {}

        def run():
            started = time.monotonic()
            result["response"] = request(session, "GET", path)
            result["elapsed"] = time.monotonic() - started

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return thread, result

    def test_slow_answer_waits_without_holding_up_other_requests(self):
        with site(pages={"b.html": "page b"}) as s:
            thread, result = self.start_request(s, "/slow?ms=2500&page=b")
            time.sleep(0.2)
            # Answered while the slow request is still being held back.
            self.assertEqual(request(s, "GET", "/report.js").status, 200)
            self.assertTrue(thread.is_alive(), "the slow answer came too early")
            thread.join(30)
            self.assertEqual(result["response"].status, 200)
            self.assertEqual(result["response"].body, "page b")
            self.assertGreaterEqual(result["elapsed"], 2.5)

    def test_slow_option_holds_back_one_path(self):
        with site(slow={"/dashboard": 2000}) as s:
            thread, result = self.start_request(s, "/dashboard")
            time.sleep(0.2)
            self.assertEqual(request(s, "GET", "/blank").status, 200)
            self.assertTrue(thread.is_alive(), "the held-back page came too early")
            thread.join(30)
            self.assertIn("Zelvo Meridan", result["response"].body)
            self.assertGreaterEqual(result["elapsed"], 2.0)

    def test_bad_slow_queries_are_refused(self):
        with site() as s:
            for query in ("", "?ms=x", "?ms=600001", "?page=b"):
                with self.subTest(query):
                    self.assertEqual(request(s, "GET", f"/slow{query}").status, 400)

    def test_client_leaving_during_a_delay_does_not_disturb_the_site(self):
        with site() as s:
            connection = http.client.HTTPSConnection("127.0.0.1", s.site_port, context=tls_context(), timeout=30)
            connection.request("GET", "/slow?ms=800")
            connection.close()
            time.sleep(1.2)
            self.assertEqual(request(s, "GET", "/blank").status, 200)
            self.assertIsNone(s.site_process.poll())


class LifecycleTest(unittest.TestCase):
    def test_sigterm_ends_the_site_cleanly_even_with_a_request_held_back(self):
        with site() as s:
            connection = http.client.HTTPSConnection("127.0.0.1", s.site_port, context=tls_context(), timeout=30)
            connection.request("GET", "/slow?ms=60000")
            time.sleep(0.3)
            s.site_process.terminate()
            self.assertEqual(s.site_process.wait(10), 0)
            connection.close()

    def test_a_taken_port_is_reported(self):
        with site() as first:
            with self.assertRaisesRegex(AssertionError, "cannot listen on 127.0.0.1"):
                with Session(x=False, site_port=first.site_port):
                    pass


if __name__ == "__main__":
    unittest.main()
