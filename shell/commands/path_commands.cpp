/*
 * Offers the path_ops functions to pages as a command group named "path", with one further command
 * that starts from a numbered base directory. Each handler reads its declared arguments, calls the
 * operation and turns the resulting value or error into a JSON result. The environment and the
 * source of the current directory are passed in, and path_commands supplies those of the running
 * process.
 */
#include "shell/commands/path_commands.h"

#include <glib.h>

#include <memory>

#include "shell/commands/builtin_groups.h"
#include "shell/commands/command_helpers.h"
#include "shell/commands/path_ops.h"
#include "base/try.h"

namespace zm {

namespace {

Result<Json> to_json(Result<std::string> path) {
  if (!path) return path.error();
  return Json(std::move(path).value());
}

// Wraps a one-path operation as a command over its `path` argument.
CommandSpec single(const char* name, Result<std::string> (*op)(std::string_view)) {
  // The handler captures op by value, as a plain function pointer, so it stays valid after single
  // returns. get_ref needs a stored string, which matches the declared ArgType::String.
  return {name, {{"path", ArgType::String, true}}, Execution::MainThread,
          [op](CommandCall& call) -> Result<Json> {
            return to_json(op(call.args["path"].get_ref<const std::string&>()));
          }};
}

}  // namespace

CommandGroup make_path_commands(std::string identifier, DirectoryEnv env,
                                std::function<std::optional<std::string>()> current_dir) {
  using namespace commands;
  // Copies of the handler that captures this pointer share one constant environment instead of
  // each holding its own.
  auto shared_env = std::make_shared<const DirectoryEnv>(std::move(env));
  CommandGroup group{"path", {}};
  auto& c = group.commands;

  c.push_back({"basename",
               {{"path", ArgType::String, true}, {"ext", ArgType::String, false}},
               Execution::MainThread,
               [](CommandCall& call) -> Result<Json> {
                 // Stays unset when the page gives no extension, and basename then keeps the whole
                 // name.
                 std::optional<std::string_view> ext;
                 if (const Json* given = optional_arg(call.args, "ext"))
                   ext = given->get_ref<const std::string&>();
                 return to_json(path_ops::basename(call.args["path"].get_ref<const std::string&>(), ext));
               }});
  c.push_back(single("dirname", path_ops::dirname));
  c.push_back(single("extname", path_ops::extname));
  c.push_back({"is_absolute", {{"path", ArgType::String, true}}, Execution::MainThread,
               [](CommandCall& call) -> Result<Json> {
                 return Json(path_ops::is_absolute(call.args["path"].get_ref<const std::string&>()));
               }});
  c.push_back({"join", {{"paths", ArgType::StringArray, true}}, Execution::MainThread,
               [](CommandCall& call) -> Result<Json> {
                 return to_json(path_ops::join(call.args["paths"].get<std::vector<std::string>>()));
               }});
  c.push_back(single("normalize", path_ops::normalize));
  c.push_back({"resolve", {{"paths", ArgType::StringArray, true}}, Execution::MainThread,
               [current_dir](CommandCall& call) -> Result<Json> {
                 // Asked on each call, not once at setup. A missing directory becomes "", which
                 // path_ops::resolve refuses as not absolute, even when one of the segments is
                 // absolute.
                 const std::string cwd = current_dir().value_or("");
                 return to_json(
                     path_ops::resolve(call.args["paths"].get<std::vector<std::string>>(), cwd));
               }});
  c.push_back({"resolve_directory",
               {{"directory", ArgType::UInt32, true}, {"path", ArgType::String, false}},
               Execution::MainThread,
               [shared_env, identifier](CommandCall& call) -> Result<Json> {
                 const uint32_t number = call.args["directory"].get<uint32_t>();
                 auto directory = base_directory_from_number(number);
                 if (!directory) return Error{"unknown directory: " + std::to_string(number)};
                 auto base = ZM_TRY(resolve_base_directory(*directory, *shared_env, identifier));
                 const Json* path = optional_arg(call.args, "path");
                 // Without a relative part the base is returned as it came, without passing
                 // through normalize.
                 if (!path || path->get_ref<const std::string&>().empty()) return Json(base);
                 const std::string& relative = path->get_ref<const std::string&>();
                 // join does not restart at an absolute segment: "/data" and "/x" would give
                 // "/data/x". The absolute path is therefore refused here instead of being
                 // silently placed under the base.
                 if (path_ops::is_absolute(relative))
                   return Error{"path must be relative to the directory"};
                 return to_json(path_ops::join({base, relative}));
               }});
  return group;
}

CommandGroup path_commands(ShellServices& shell) {
  return make_path_commands(shell.context().config.identifier, DirectoryEnv::process(),
                            []() -> std::optional<std::string> {
                              // g_autofree releases the GLib string when the lambda returns, after
                              // its contents have been copied into the std::string.
                              g_autofree gchar* cwd = g_get_current_dir();
                              if (!cwd) return std::nullopt;
                              return std::string(cwd);
                            });
}

}  // namespace zm
