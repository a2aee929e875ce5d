/*
 * Builds the "event" command group, through which pages listen for events and emit them. Listening
 * and unlistening go straight to the event hub under the caller's web view label and document,
 * while both emit commands go through the shell. Each handler checks the event name first and
 * returns the error before touching anything else. The handlers hold references to the hub or the
 * shell, so both must outlive the group.
 */
#include "shell/bridge/command_args.h"
#include "base/try.h"
#include "shell/commands/builtin_groups.h"
#include "shell/bridge/event_hub.h"

namespace zm {

namespace {

// An emit target is a label, or an object whose `label` names a window or web
// view (both carry the same label here).
Result<std::string> emit_target_label(const Json& target) {
  // The label may be given bare or inside an object. An object whose label is missing or not a
  // string fails like any other type, and the text is not checked against existing windows here.
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object() && target.contains("label") && target["label"].is_string())
    return target["label"].get<std::string>();
  return Error{"invalid target: expected a label or an object with a label"};
}

}  // namespace

// Each constant serves both the command's declaration and the read in its handler, which keeps the
// argument's name and type the same in both places.
constexpr Arg<std::string> kEvent{"event"};
constexpr Arg<uint32_t> kHandler{"handler"};
constexpr Arg<uint32_t> kEventId{"eventId"};
constexpr OptionalArg<Json> kPayload{"payload"};
constexpr OptionalArg<Json> kListenTarget{"target"};
constexpr Arg<Json> kEmitTarget{"target"};

CommandGroup event_commands(ShellServices& shell) {
  EventHub& hub = shell.events();
  CommandGroup group{"event", {}};
  group.commands.push_back({"listen", {kEvent, kListenTarget, kHandler}, Execution::MainThread,
                            [&hub](CommandCall& call) -> Result<Json> {
                              const std::string event = kEvent.read(call);
                              ZM_TRY(EventHub::check_event_name(event));
                              // The label and document are taken from the caller, not from the
                              // arguments, so a page cannot register a listener in another's name.
                              // The hub's return value is the command's answer.
                              return Json(hub.listen(call.caller.webview_label, call.caller.document, event,
                                                     kHandler.read(call)));
                            }});
  group.commands.push_back({"unlisten", {kEvent, kEventId}, Execution::MainThread,
                            [&hub](CommandCall& call) -> Result<Json> {
                              const std::string event = kEvent.read(call);
                              ZM_TRY(EventHub::check_event_name(event));
                              // Passes the same caller label and document as listen does, along
                              // with the event and its id.
                              hub.unlisten(call.caller.webview_label, call.caller.document, event,
                                           kEventId.read(call));
                              return Json();
                            }});
  group.commands.push_back({"emit", {kEvent, kPayload}, Execution::MainThread,
                            [&shell](CommandCall& call) -> Result<Json> {
                              const std::string event = kEvent.read(call);
                              ZM_TRY(EventHub::check_event_name(event));
                              // A payload left out is delivered as null. The empty last argument
                              // means that no target label is given, which is the difference from
                              // emit_to.
                              shell.emit_event(event, kPayload.read(call).value_or(Json()), std::nullopt);
                              return Json();
                            }});
  group.commands.push_back({"emit_to", {kEmitTarget, kEvent, kPayload}, Execution::MainThread,
                            [&shell](CommandCall& call) -> Result<Json> {
                              const std::string event = kEvent.read(call);
                              ZM_TRY(EventHub::check_event_name(event));
                              // The target is resolved after the event name, so a call with both
                              // wrong reports the name. A malformed target returns here and
                              // nothing is emitted.
                              std::string label = ZM_TRY(emit_target_label(kEmitTarget.read(call)));
                              shell.emit_event(event, kPayload.read(call).value_or(Json()), label);
                              return Json();
                            }});
  return group;
}

}  // namespace zm
