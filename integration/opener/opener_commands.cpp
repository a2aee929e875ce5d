#include "integration/opener/opener_commands.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "integration/opener/desktop_launcher.h"
#include "integration/opener/item_paths.h"
#include "integration/opener/open_scope.h"

namespace zm {

namespace {

Result<std::string> string_argument(const Json& args, const char* key) {
  if (args.is_object())
    if (auto found = args.find(key); found != args.end() && found->is_string())
      return found->get<std::string>();
  return Error{std::string("Expected the string argument ") + key};
}

// Absent and null both mean that no program was named.
Result<std::optional<std::string>> optional_string_argument(const Json& args, const char* key) {
  if (!args.is_object()) return Error{"Expected an argument object"};
  auto found = args.find(key);
  if (found == args.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return Error{std::string("Expected the argument ") + key + " to be a string"};
  return std::optional<std::string>(found->get<std::string>());
}

Result<std::vector<std::string>> string_array_argument(const Json& args, const char* key) {
  if (args.is_object())
    if (auto found = args.find(key); found != args.end() && found->is_array()) {
      std::vector<std::string> items;
      for (const Json& item : *found) {
        if (!item.is_string()) break;
        items.push_back(item.get<std::string>());
      }
      if (items.size() == found->size()) return items;
    }
  return Error{std::string("Expected the argument ") + key + " to be an array of strings"};
}

Result<Json> answer(const Result<void>& outcome) {
  if (!outcome) return outcome.error();
  return Json(nullptr);
}

// Opens what the scope admitted, with the named program or the default handler.
Result<Json> open_admitted(const std::string& target, const std::string& default_handler_uri,
                           const std::optional<std::string>& with) {
  if (with) return answer(open_with_program(*with, target));
  return answer(open_with_default_handler(default_handler_uri));
}

}  // namespace

Result<Json> open_url_command(const Json& args, const CommandScope& scope) {
  Result<std::string> url = string_argument(args, "url");
  if (!url) return url.error();
  Result<std::optional<std::string>> with = optional_string_argument(args, "with");
  if (!with) return with.error();

  ScopeDecision decision = decide_open_url(scope, url.value(), with.value());
  if (auto* refused = std::get_if<ScopeRefused>(&decision)) return Error{refused->message};
  const std::string& target = std::get<ScopeAllowed>(decision).target;
  return open_admitted(target, target, with.value());
}

Result<Json> open_path_command(const Json& args, const CommandScope& scope, PathPatternOptions patterns) {
  Result<std::string> path = string_argument(args, "path");
  if (!path) return path.error();
  Result<std::optional<std::string>> with = optional_string_argument(args, "with");
  if (!with) return with.error();

  const PathScopeRules rules{.base_directory = current_directory(), .patterns = patterns};
  ScopeDecision decision = decide_open_path(scope, path.value(), with.value(), rules);
  if (auto* refused = std::get_if<ScopeRefused>(&decision)) return Error{refused->message};
  // The program gets the very path the scope was matched against.
  const std::string& absolute = std::get<ScopeAllowed>(decision).target;
  return open_admitted(absolute, file_uri_for_path(absolute), with.value());
}

Result<Json> reveal_item_in_dir_command(const Json& args) {
  Result<std::vector<std::string>> paths = string_array_argument(args, "paths");
  if (!paths) return paths.error();

  const std::string base = current_directory();
  std::vector<std::string> absolutes;
  std::vector<std::string> uris;
  for (const std::string& path : paths.value()) {
    // An empty path would silently become the current directory, and a NUL
    // byte would cut the path short, so neither names an item.
    if (path.empty() || path.find('\0') != std::string::npos)
      return Error{"Cannot reveal the path \"" + path + "\""};
    absolutes.push_back(absolute_path(path, base));
    uris.push_back(file_uri_for_path(absolutes.back()));
  }
  if (uris.empty()) return Json(nullptr);

  Result<void> shown = show_items_in_file_manager(uris);
  if (shown) return Json(nullptr);

  // Without a file manager on the bus the folders are the next best thing:
  // each opens once, and the first failure is reported after all were tried.
  std::optional<Error> failure;
  for (const std::string& folder : distinct_parent_directories(absolutes)) {
    Result<void> opened = open_with_default_handler(file_uri_for_path(folder));
    if (!opened && !failure) failure = opened.error();
  }
  if (failure) return Error{shown.error().message + "; opening the folder instead failed: " + failure->message};
  return Json(nullptr);
}

CommandGroup make_opener_commands(PathPatternOptions patterns) {
  return CommandGroup{
      .name = "opener",
      .commands = {
          {.name = "open_url",
           .args = {{"url", ArgType::String, true}, {"with", ArgType::String, false}},
           .execution = Execution::TaskPool,
           .run = [](CommandCall& call) { return open_url_command(call.args, call.scope); }},
          {.name = "open_path",
           .args = {{"path", ArgType::String, true}, {"with", ArgType::String, false}},
           .execution = Execution::TaskPool,
           .run = [patterns](CommandCall& call) { return open_path_command(call.args, call.scope, patterns); }},
          {.name = "reveal_item_in_dir",
           .args = {{"paths", ArgType::StringArray, true}},
           .execution = Execution::TaskPool,
           .run = [](CommandCall& call) { return reveal_item_in_dir_command(call.args); }},
      }};
}

}  // namespace zm
