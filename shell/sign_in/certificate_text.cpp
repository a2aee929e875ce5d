/*
 * Pure text and size checks behind the sign-in dialogs, with no state between calls.
 */
#include "shell/sign_in/certificate_text.h"

#include <gio/gio.h>

#include <string_view>
#include <vector>

#include "base/i18n.h"

namespace zm {
namespace {

// The attributes of a distinguished name, split at commas that are not
// escaped, each with its escapes undone.
std::vector<std::string> attributes_of(std::string_view name) {
  std::vector<std::string> attributes(1);
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\\' && i + 1 < name.size()) {
      // The escaped character is taken as it stands: "CN=Doe\, Ann" stays one attribute, "CN=Doe,
      // Ann".
      attributes.back().push_back(name[++i]);
    } else if (c == ',' || c == '+') {
      // A plus sign splits too, so "OU=Staff+CN=Ann" still yields "Ann".
      attributes.emplace_back();
    } else {
      attributes.back().push_back(c);
    }
  }
  return attributes;
}

}  // namespace

std::string common_name_of(const std::string& distinguished_name) {
  for (std::string attribute : attributes_of(distinguished_name)) {
    const size_t start = attribute.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    attribute.erase(0, start);
    // The first CN with a value wins, in either letter case; a bare "CN=" is passed over.
    if (attribute.size() > 3 && g_ascii_strncasecmp(attribute.c_str(), "CN=", 3) == 0) return attribute.substr(3);
  }
  return distinguished_name;
}

std::string site_name(const std::string& host, unsigned port) {
  // Port 0 counts as the default. The result is also the key for kept and declined certificates,
  // so "example.org" and "example.org:8443" are separate sites there.
  if (port == 0 || port == 443) return host;
  return host + ":" + std::to_string(port);
}

std::string pin_tries_text(unsigned flags) {
  // Tested from gravest to mildest, since several flags can be set together and the gravest must
  // win.
  if (flags & G_TLS_PASSWORD_FINAL_TRY)
    return _("The PIN was not right. This is the last try: after another wrong PIN the card or token locks.");
  if (flags & G_TLS_PASSWORD_MANY_TRIES)
    return _("The PIN was not right, several times now. The card or token locks after a few more wrong PINs.");
  if (flags & G_TLS_PASSWORD_RETRY) return _("The PIN was not right. Try again.");
  return "";
}

Result<void> check_certificate_file_size(std::uint64_t bytes) {
  // Exactly 1 MiB still passes.
  if (bytes > kMaxCertificateFileBytes) return Error{_("This file is too large to be a certificate file.")};
  if (bytes == 0) return Error{_("This file is empty.")};
  return success();
}

}  // namespace zm
