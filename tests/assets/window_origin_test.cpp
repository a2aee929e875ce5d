#include "shell/app_origin/window_origin.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zm {
namespace {

struct OriginCase {
  const char* name;
  std::string url;
  std::string origin;

  friend void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.name; }
};

class WindowOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(WindowOrigin, IsComputedFromTheUrl) { EXPECT_EQ(window_origin_for(GetParam().url), GetParam().origin); }

INSTANTIATE_TEST_SUITE_P(
    Urls, WindowOrigin,
    testing::Values(
        OriginCase{"WorkspaceSite", "https://workspace.zelvo-meridan.example/dashboard",
                   "https://workspace.zelvo-meridan.example"},
        OriginCase{"HttpsDefaultPortDropped", "https://site.example:443/a", "https://site.example"},
        OriginCase{"HttpsOtherPortKept", "https://site.example:8443/a?b#c", "https://site.example:8443"},
        OriginCase{"HttpDefaultPortDropped", "http://site.example:80/", "http://site.example"},
        OriginCase{"HttpWithHttpsPortKept", "http://site.example:443/", "http://site.example:443"},
        OriginCase{"WssDefaultPortDropped", "wss://site.example:443/socket", "wss://site.example"},
        OriginCase{"FtpDefaultPortDropped", "ftp://site.example:21/file", "ftp://site.example"},
        OriginCase{"LoopbackWithPort", "http://127.0.0.1:8000/index.html", "http://127.0.0.1:8000"},
        OriginCase{"Ipv6Literal", "http://[::1]:8080/", "http://[::1]:8080"},
        OriginCase{"CaseFolded", "HTTPS://Site.EXAMPLE/Dashboard", "https://site.example"},
        OriginCase{"UserInfoLeftOut", "https://user:secret@site.example/", "https://site.example"},
        OriginCase{"BlobOfHttpsPage", "blob:https://site.example:8443/0b7e", "https://site.example:8443"},
        OriginCase{"BlobOfDataUrl", "blob:data:text/plain,x", "null"},
        OriginCase{"DataUrl", "data:text/html,<p>offline</p>", "null"},
        OriginCase{"AppOrigin", "app://localhost/index.html", "null"},
        OriginCase{"FileUrl", "file:///tmp/page.html", "null"},
        OriginCase{"AboutBlank", "about:blank", "null"},
        OriginCase{"HttpWithoutHost", "http:///path", "null"},
        OriginCase{"NotAUrl", "workspace", "null"},
        OriginCase{"Empty", "", "null"},
        OriginCase{"EmbeddedNul", std::string("https://a.example\0.evil", 23), "null"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zm
