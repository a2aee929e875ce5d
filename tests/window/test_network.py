"""The institution's network as the shell meets it: a proxy that refuses the
workspace (its policy, or the site unreachable behind it) gives the shell's
error page, which says that the proxy answered and where, and Try Again asks
again through the proxy once it lets the page through."""

import socket
import unittest

from connect_proxy import ConnectProxy
from harness import Session, event


class ProxyTest(unittest.TestCase):
    def test_a_proxys_refusal_is_readable_and_try_again_asks_again(self):
        for answer in ("403 Forbidden", "502 Bad Gateway"):
            with self.subTest(answer), ConnectProxy() as proxy, Session() as s:
                proxy.answer = answer
                app = s.launch(env={"https_proxy": proxy.url, "http_proxy": proxy.url})
                window = app.wait_window()
                text = s.page_text_with("proxy server")
                self.assertIn("proxy server did not let this page through", text)
                self.assertIn(f"The proxy server 127.0.0.1:{proxy.port} answered in place of the site", text)
                self.assertIn(f"HTTP {answer}", text)
                self.assertIn(f"{s.site_url}/dashboard", text)
                self.assertTrue(any(line.startswith("CONNECT 127.0.0.1:") for line in proxy.seen), proxy.seen)
                # The proxy lets it through now: Try Again has the focus.
                proxy.answer = None
                s.key("Return")
                s.wait_report(event("load", page="/dashboard"), after=0)
                s.close(window)
                self.assertEqual(app.wait_exit(), 0)

    def test_a_proxy_that_cannot_be_reached_is_named_and_try_again_goes_through_it_once_it_is_up(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        with Session() as s:
            url = f"http://127.0.0.1:{port}"
            app = s.launch(env={"https_proxy": url, "http_proxy": url})
            window = app.wait_window()
            text = s.page_text_with("could not be reached")
            self.assertIn("Your network's proxy server could not be reached", text)
            self.assertIn(f"through the proxy server 127.0.0.1:{port}, which did not answer", text)
            self.assertNotIn("The server refused the connection", text, "the site was never asked")
            with ConnectProxy(port=port) as proxy:
                s.key("Return")
                s.wait_report(event("load", page="/dashboard"), after=0)
                self.assertTrue(any(line.startswith("CONNECT 127.0.0.1:") for line in proxy.seen), proxy.seen)
            s.close(window)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
