#include "shell/commands/builtin_groups.h"
#include "shell/event_hub.h"

namespace zm {

namespace {

Result<void> check_event_name(const Json& args) {
  const std::string& name = args["event"].get_ref<const std::string&>();
  if (!EventHub::valid_event_name(name))
    return Error{"invalid event name `" + name +
                 "`: only alphanumeric characters, `-`, `/`, `:` and `_` are allowed"};
  return success();
}

// An emit target is a label, or an object whose `label` names a window or web
// view (both carry the same label here).
Result<std::string> target_label(const Json& target) {
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object() && target.contains("label") && target["label"].is_string())
    return target["label"].get<std::string>();
  return Error{"invalid target: expected a label or an object with a label"};
}

}  // namespace

CommandGroup event_commands(ShellServices& shell) {
  EventHub& hub = shell.events();
  CommandGroup group{"event", {}};
  group.commands.push_back({"listen",
                            {{"event", ArgType::String, true},
                             {"target", ArgType::Any, false},
                             {"handler", ArgType::UInt32, true}},
                            Execution::MainThread,
                            [&hub](CommandCall& call) -> Result<Json> {
                              if (auto ok = check_event_name(call.args); !ok) return ok.error();
                              return Json(hub.listen(call.caller.webview_label,
                                                     call.args["event"].get<std::string>(),
                                                     call.args["handler"].get<uint32_t>()));
                            }});
  group.commands.push_back({"unlisten",
                            {{"event", ArgType::String, true}, {"eventId", ArgType::UInt32, true}},
                            Execution::MainThread,
                            [&hub](CommandCall& call) -> Result<Json> {
                              if (auto ok = check_event_name(call.args); !ok) return ok.error();
                              hub.unlisten(call.caller.webview_label,
                                           call.args["event"].get<std::string>(),
                                           call.args["eventId"].get<uint32_t>());
                              return Json();
                            }});
  group.commands.push_back({"emit",
                            {{"event", ArgType::String, true}, {"payload", ArgType::Any, false}},
                            Execution::MainThread,
                            [&shell](CommandCall& call) -> Result<Json> {
                              if (auto ok = check_event_name(call.args); !ok) return ok.error();
                              shell.emit_event(call.args["event"].get<std::string>(),
                                               call.args.value("payload", Json()), std::nullopt);
                              return Json();
                            }});
  group.commands.push_back({"emit_to",
                            {{"target", ArgType::Any, true},
                             {"event", ArgType::String, true},
                             {"payload", ArgType::Any, false}},
                            Execution::MainThread,
                            [&shell](CommandCall& call) -> Result<Json> {
                              if (auto ok = check_event_name(call.args); !ok) return ok.error();
                              auto label = target_label(call.args["target"]);
                              if (!label) return label.error();
                              shell.emit_event(call.args["event"].get<std::string>(),
                                               call.args.value("payload", Json()), label.value());
                              return Json();
                            }});
  return group;
}

}  // namespace zm
