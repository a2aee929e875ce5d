#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zm {

// The longest file name most Linux file systems take, in bytes.
inline constexpr size_t kDefaultNameMax = 255;

// The name a download is saved under when the server suggests nothing usable.
inline constexpr std::string_view kFallbackDownloadName = "download";

// Turns the file name a server suggests into one that is safe to create inside
// the download folder. The suggestion comes from a remote site and is treated
// as hostile: path separators ("/" and "\") become "_", so the result is one
// name and never a path; control characters (NUL included) and invisible
// formatting characters (such as the right-to-left override, which can disguise
// an extension) become "_"; bytes that are not UTF-8 are replaced; leading dots
// and surrounding white space go, so the file is neither hidden nor "." or "..";
// and the name is cut, at a character boundary and keeping its extension, to at
// most `max_bytes` bytes. What is left empty becomes kFallbackDownloadName.
std::string sanitize_download_name(std::string_view suggested, size_t max_bytes = kDefaultNameMax);

// The n-th alternative of a sanitised name: n = 0 is the name itself, n >= 1
// puts " (n)" before the extension ("report (2).pdf", "data (1).tar.gz"). The
// stem is shortened at a character boundary when the result would exceed
// `max_bytes`.
std::string numbered_name(std::string_view name, unsigned n, size_t max_bytes = kDefaultNameMax);

// How many alternatives of one name are tried before giving up: enough for any
// folder a person keeps, few enough that a full folder fails quickly.
inline constexpr unsigned kMaxNameAlternatives = 9999;

// The first of `name`, "name (1)", "name (2)", ... for which `taken` answers
// false; an error when every alternative up to kMaxNameAlternatives is taken.
Result<std::string> first_free_name(std::string_view name, const std::function<bool(const std::string&)>& taken,
                                    size_t max_bytes = kDefaultNameMax);

}  // namespace zm
