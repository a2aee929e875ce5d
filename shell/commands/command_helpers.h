#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/command.h"

// Small pieces shared by the built-in command groups.
namespace zm::commands {

// The answer of a command whose feature the Linux desktop does not have.
inline Error unsupported(std::string_view command) {
  return Error{std::string(command) + " is not supported on this platform"};
}

inline CommandSpec unsupported_command(std::string name, std::vector<ArgSpec> args = {}) {
  return CommandSpec{name, std::move(args), Execution::MainThread,
                     [name](CommandCall&) -> Result<Json> { return unsupported(name); }};
}

// The optional `label` argument that picks another window or web view than the
// caller's own.
inline ArgSpec label_arg() { return {"label", ArgType::String, false}; }

// An optional argument as the bridge leaves it: absent and null both mean
// "not given".
inline const Json* optional_arg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

inline std::string target_label(const CommandCall& call) {
  const Json* label = optional_arg(call.args, "label");
  return label ? label->get<std::string>() : call.caller.window_label;
}

}  // namespace zm::commands
