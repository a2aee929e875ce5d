/*
 * Works on path text alone, splitting it at slashes. join and resolve first assemble one string
 * and leave the clean-up to normalize. basename, dirname and extname look at the path as written
 * and do not resolve "..", so the dirname of "a/../b" is "a/..".
 */
#include "shell/commands/path_ops.h"

#include "base/try.h"

namespace zm::path_ops {

namespace {

Result<void> check(std::string_view path) {
  if (path.empty()) return Error{"path is empty"};
  if (path.find('\0') != std::string_view::npos) return Error{"path contains a NUL character"};
  return success();
}

// Stops at one character, so "///" becomes "/" and the root is not lost.
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The last component as written, or empty for the root.
std::string_view last_component(std::string_view path) {
  path = strip_trailing_slashes(path);
  if (path == "/") return {};
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

Result<std::string> normalize(std::string_view path) {
  ZM_TRY(check(path));
  const bool absolute = is_absolute(path);
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The last part ends at path.size(), so start becomes size + 1 and the loop stops. For
  // "a/b/../c" the list grows to a and b, loses b at "..", and ends as "a/c".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." must not be cancelled by the next one: "../../x" keeps both, while "a/../x"
      // becomes "x".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!absolute) parts.push_back(part);
      // Above the root there is only the root.
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
  ZM_TRY(check(path));
  std::string_view name = last_component(path);
  if (name.empty() || name == "." || name == "..") return Error{"path does not have a basename"};
  if (ext && !ext->empty()) {
    std::string suffix = ext->front() == '.' ? std::string(*ext) : "." + std::string(*ext);
    // The strict comparison keeps a name that is nothing but the suffix: with ext "txt", "a.txt"
    // becomes "a" but ".txt" stays.
    if (name.size() > suffix.size() && name.ends_with(suffix))
      name.remove_suffix(suffix.size());
  }
  return std::string(name);
}

Result<std::string> dirname(std::string_view path) {
  ZM_TRY(check(path));
  path = strip_trailing_slashes(path);
  if (path == "/") return Error{"path does not have a parent"};
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(".");
  // Stripping again handles repeated separators: "a//b" first gives "a/" and then "a".
  std::string_view parent = strip_trailing_slashes(path.substr(0, slash));
  // "/a" has the parent "/", and so has "//a".
  if (parent.empty() || parent.find_first_not_of('/') == std::string_view::npos)
    return std::string("/");
  return std::string(parent);
}

Result<std::string> extname(std::string_view path) {
  ZM_TRY(check(path));
  std::string_view name = last_component(path);
  // The last dot decides, so "a.tar.gz" yields "gz".
  const size_t dot = name.rfind('.');
  if (name == ".." || dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
    return Error{"path does not have an extension"};
  return std::string(name.substr(dot + 1));
}

Result<std::string> join(const std::vector<std::string>& segments) {
  std::string joined;
  for (const std::string& segment : segments) {
    if (segment.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  // If there are no segments, or only empty ones, joined is empty and normalize returns its error.
  return normalize(joined);
}

Result<std::string> resolve(const std::vector<std::string>& segments, std::string_view cwd) {
  if (!is_absolute(cwd)) return Error{"the current directory is not available"};
  std::string path(cwd);
  for (const std::string& segment : segments) {
    if (segment.empty()) continue;
    // Checked for each segment, because a later absolute segment could discard this one before
    // normalize sees it.
    if (segment.find('\0') != std::string::npos) return Error{"path contains a NUL character"};
    // With cwd "/" and segment "x" the result is "//x", which normalize reduces to "/x".
    if (is_absolute(segment)) path = segment;
    else path += "/" + segment;
  }
  return normalize(path);
}

}  // namespace zm::path_ops
