#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace zm {

// The common name (CN) in a distinguished name as GIO gives it
// ("CN=Ann Example,O=Example University"), with RFC 4514's escapes undone;
// the whole name when it has none, so a certificate is never listed blank.
std::string common_name_of(const std::string& distinguished_name);

// The site as a person reads it: its host, and its port when it is not
// https' own.
std::string site_name(const std::string& host, unsigned port);

// What the PIN dialog says of the tries so far, from the token's answer as
// GIO's password flags (a wrong PIN before, several, the last try); empty
// for a first ask.
std::string pin_tries_text(unsigned gio_password_flags);

// A certificate file (PKCS #12) is a few kilobytes; anything far larger is
// not one, and is refused before it is read.
inline constexpr std::uint64_t kMaxCertificateFileBytes = 1024 * 1024;
Result<void> check_certificate_file_size(std::uint64_t bytes);

}  // namespace zm
