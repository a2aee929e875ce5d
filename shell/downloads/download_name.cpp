#include "shell/downloads/download_name.h"

#include <glib.h>

namespace zm {
namespace {

// An extension is kept whole when a name is shortened or numbered. Longer
// dotted tails, or ones with spaces ("Notes. Draft two"), are part of the stem.
constexpr size_t kMaxExtensionBytes = 20;

bool is_unsafe(gunichar c) {
  if (c == '/' || c == '\\') return true;
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:              // C0, DEL and C1
    case G_UNICODE_FORMAT:               // bidirectional overrides, zero-width joiners
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a
// character boundary. `text` is valid UTF-8.
std::string_view utf8_prefix(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  // Step back over continuation bytes (10xxxxxx) to the start of a character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string_view trim_trailing_space(std::string_view text) {
  while (!text.empty() && g_ascii_isspace(text.back())) text.remove_suffix(1);
  return text;
}

// Where the extension begins: the last dot that is not the first character,
// taking ".tar" along for the compound archive extensions.
size_t extension_start(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  std::string_view extension = name.substr(dot);
  if (extension.size() > kMaxExtensionBytes) return name.size();
  for (char c : extension)
    if (g_ascii_isspace(c)) return name.size();
  std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4 && g_ascii_strncasecmp(stem.data() + stem.size() - 4, ".tar", 4) == 0) return dot - 4;
  return dot;
}

}  // namespace

std::string sanitize_download_name(std::string_view suggested, size_t max_bytes) {
  // A NUL would end the name early for every C function that sees it later,
  // so it is replaced before anything reads the text as a C string.
  std::string bytes(suggested);
  for (char& c : bytes)
    if (c == '\0') c = '_';
  g_autofree gchar* valid = g_utf8_make_valid(bytes.c_str(), static_cast<gssize>(bytes.size()));

  std::string safe;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (is_unsafe(c)) {
      safe.push_back('_');
      continue;
    }
    gchar encoded[6];
    safe.append(encoded, g_unichar_to_utf8(c, encoded));
  }

  // Neither hidden nor a relative reference: leading dots and white space go
  // together, in any order ("  . .profile").
  std::string_view name = safe;
  while (!name.empty()) {
    const gunichar c = g_utf8_get_char(name.data());
    if (c != '.' && !g_unichar_isspace(c)) break;
    name.remove_prefix(g_utf8_next_char(name.data()) - name.data());
  }
  while (!name.empty()) {
    const gchar* last = g_utf8_find_prev_char(name.data(), name.data() + name.size());
    if (!last || !g_unichar_isspace(g_utf8_get_char(last))) break;
    name.remove_suffix(name.data() + name.size() - last);
  }
  if (name.empty()) name = kFallbackDownloadName;
  return numbered_name(name, 0, max_bytes);
}

std::string numbered_name(std::string_view name, unsigned n, size_t max_bytes) {
  const size_t split = extension_start(name);
  std::string_view stem = name.substr(0, split);
  std::string_view extension = name.substr(split);
  const std::string suffix = n == 0 ? std::string() : " (" + std::to_string(n) + ")";

  if (extension.size() + suffix.size() >= max_bytes) extension = {};
  const size_t room = max_bytes > extension.size() + suffix.size() ? max_bytes - extension.size() - suffix.size() : 0;
  std::string_view kept = trim_trailing_space(utf8_prefix(stem, room));
  if (kept.empty()) kept = utf8_prefix(kFallbackDownloadName, room);

  std::string result;
  result.reserve(kept.size() + suffix.size() + extension.size());
  result.append(kept).append(suffix).append(extension);
  return result;
}

Result<std::string> first_free_name(std::string_view name, const std::function<bool(const std::string&)>& taken,
                                    size_t max_bytes) {
  for (unsigned n = 0; n <= kMaxNameAlternatives; ++n) {
    std::string candidate = numbered_name(name, n, max_bytes);
    if (!taken(candidate)) return candidate;
  }
  return Error{"every name like \"" + std::string(name) + "\" is already taken in the download folder"};
}

}  // namespace zm
