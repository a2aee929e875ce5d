#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zm {

struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none
  bool operator==(const SemanticVersion&) const = default;
  std::string to_string() const;
};

// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" (semver.org 2.0.0): no leading
// zeros in numeric parts, identifiers of [0-9A-Za-z-], none empty.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
  // How the program was built to be distributed ("deb" for the Debian
  // package's program); empty for a build tree or any other build.
  std::string bundle_type;
};

}  // namespace zm
