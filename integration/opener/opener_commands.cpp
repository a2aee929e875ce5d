#include "integration/opener/opener_commands.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/try.h"
#include "base/desktop_launcher.h"
#include "integration/opener/item_paths.h"
#include "integration/opener/open_scope.h"
#include "shell/bridge/command_args.h"

namespace zm {

namespace {

constexpr Arg<std::string> kUrl{"url"};
constexpr Arg<std::string> kPath{"path"};
constexpr OptionalArg<std::string> kWith{"with"};  // absent or null: no program named
constexpr Arg<std::vector<std::string>> kPaths{"paths"};

Result<Json> answer(const Result<void>& outcome) {
  ZM_TRY(outcome);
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
  const std::string url = kUrl.read(args);
  const std::optional<std::string> with = kWith.read(args);

  ScopeDecision decision = decide_open_url(scope, url, with);
  if (auto* refused = std::get_if<ScopeRefused>(&decision)) return Error{refused->message};
  const std::string& target = std::get<ScopeAllowed>(decision).target;
  return open_admitted(target, target, with);
}

Result<Json> open_path_command(const Json& args, const CommandScope& scope, PathPatternOptions patterns) {
  const std::string path = kPath.read(args);
  const std::optional<std::string> with = kWith.read(args);

  const PathScopeRules rules{.base_directory = current_directory(), .patterns = patterns};
  ScopeDecision decision = decide_open_path(scope, path, with, rules);
  if (auto* refused = std::get_if<ScopeRefused>(&decision)) return Error{refused->message};
  // The program gets the very path the scope was matched against.
  const std::string& absolute = std::get<ScopeAllowed>(decision).target;
  return open_admitted(absolute, file_uri_for_path(absolute), with);
}

Result<Json> reveal_item_in_dir_command(const Json& args) {
  const std::vector<std::string> paths = kPaths.read(args);

  const std::string base = current_directory();
  std::vector<std::string> absolutes;
  std::vector<std::string> uris;
  for (const std::string& path : paths) {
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
           .args = {kUrl, kWith},
           .execution = Execution::TaskPool,
           .run = [](CommandCall& call) { return open_url_command(call.args, call.scope); }},
          {.name = "open_path",
           .args = {kPath, kWith},
           .execution = Execution::TaskPool,
           .run = [patterns](CommandCall& call) { return open_path_command(call.args, call.scope, patterns); }},
          {.name = "reveal_item_in_dir",
           .args = {kPaths},
           .execution = Execution::TaskPool,
           .run = [](CommandCall& call) { return reveal_item_in_dir_command(call.args); }},
      }};
}

}  // namespace zm
