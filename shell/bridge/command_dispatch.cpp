/*
 * Carries a page's message through to a command run and its answer. dispatch_message judges the
 * call from the front of the message alone and parses the rest only once the name is allowed.
 * dispatch then routes the parsed invocation, which takes the access decision again on the parsed
 * name and gathers the scopes, checks the arguments, and runs the command in place or on a worker.
 * A failing step hands its Error to the same reply that would have carried the result, so the page
 * gets an answer either way.
 */
#include "shell/bridge/command_dispatch.h"

#include <limits>
#include <memory>

#include "base/main_thread.h"
#include "base/task_pool.h"
#include "shell/bridge/bridge_message.h"

namespace zm {

Result<Invocation> parse_invocation(std::string_view message) {
  auto whole = parse_bounded_json(message);
  if (!whole) return Error{"malformed invocation: " + whole.error().message};
  Json& parsed = whole.value();
  if (!parsed.is_object()) return Error{"malformed invocation"};
  Invocation invocation;
  // A missing id becomes null and fails the same test as a wrong one: 7 passes, while -1, 7.5 and
  // "7" are refused.
  invocation.id = parsed.contains("id") ? parsed["id"] : Json();
  if (!invocation.id.is_number_unsigned()) return Error{"malformed invocation: no id"};
  auto command = parsed.find("cmd");
  if (command == parsed.end() || !command->is_string())
    return Error{"malformed invocation: the command name must be a string"};
  invocation.command = command->get<std::string>();
  // Absent or null args leave the default empty object in place, so a command without arguments
  // may omit them; an array or a string is an error.
  if (auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    if (!args->is_object())
      return Error{"invalid args for command " + echoed_name(invocation.command) + ": expected an object"};
    invocation.args = std::move(*args);
  }
  if (auto options = parsed.find("options"); options != parsed.end()) invocation.options = std::move(*options);
  return invocation;
}

namespace {

// The unsigned test must come first, because is_number_integer also holds for unsigned values:
// 18446744073709551615 read as int64_t would become -1 and pass as an Int32. That branch skips
// min, which is right only while callers pass a min of 0 or less. A float such as 3.0 matches
// neither branch and is refused.
bool is_integer_in(const Json& value, int64_t min, int64_t max) {
  if (value.is_number_unsigned()) return value.get<uint64_t>() <= uint64_t(max);
  if (value.is_number_integer()) {
    int64_t n = value.get<int64_t>();
    return n >= min && n <= max;
  }
  return false;
}

// Returns the expectation the value fails, or nothing when it fits.
const char* mismatch(ArgType type, const Json& value) {
  switch (type) {
    case ArgType::String: return value.is_string() ? nullptr : "a string";
    case ArgType::UInt32:
      return is_integer_in(value, 0, std::numeric_limits<uint32_t>::max()) ? nullptr
                                                                           : "an unsigned 32-bit integer";
    case ArgType::Int32:
      return is_integer_in(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
                 ? nullptr
                 : "a signed 32-bit integer";
    case ArgType::Number: return value.is_number() ? nullptr : "a number";
    case ArgType::Bool: return value.is_boolean() ? nullptr : "a boolean";
    case ArgType::StringArray:
      if (!value.is_array()) return "an array of strings";
      for (const Json& item : value)
        if (!item.is_string()) return "an array of strings";
      // An empty array fits, since it holds no item that could fail.
      return nullptr;
    case ArgType::Object: return value.is_object() ? nullptr : "an object";
    case ArgType::Array: return value.is_array() ? nullptr : "an array";
    case ArgType::Any: return nullptr;
  }
  // Reached only for a value outside the enumerators; returning text rather than nullptr makes
  // such a declaration refuse its argument.
  return "a known type";
}

}  // namespace

// Stops at the first failing argument in declaration order. Null counts as absent, so it satisfies
// an optional argument but gives the missing-key error for a required one. Keys the command does
// not declare pass unreported.
Result<void> check_args(const CommandSpec& spec, const Json& args) {
  for (const ArgSpec& arg : spec.args) {
    auto found = args.find(arg.name);
    const bool absent = found == args.end() || found->is_null();
    if (absent) {
      if (arg.required)
        return Error{"invalid args `" + arg.name + "` for command `" + spec.name + "`: command " +
                     spec.name + " missing required key " + arg.name};
      continue;
    }
    if (const char* expected = mismatch(arg.type, *found))
      return Error{"invalid args `" + arg.name + "` for command `" + spec.name + "`: expected " +
                   expected + ", got " + found->type_name()};
  }
  return success();
}

void Dispatcher::add_group(CommandGroup group) {
  // The key is copied out first because the group, its name included, is moved into the map. A
  // second group of the same name replaces the first, and running commands are referenced in
  // place, so groups belong here before calls are dispatched.
  std::string name = group.name;
  groups_.insert_or_assign(std::move(name), std::move(group));
}

namespace {

void append(std::vector<Json>& to, const std::vector<Json>& from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

Result<Dispatcher::Route> Dispatcher::route(const Caller& caller, const Invocation& invocation) const {
  const Decision decision =
      access_.decide(invocation.command, caller.window_label, caller.webview_label, caller.url,
                     caller.top_url, caller.local_secret);
  if (auto* refused = std::get_if<Refused>(&decision)) return Error{refused->message};
  const GrantTables& tables = access_.tables();
  CommandScope scope;
  // The lists of the allowing entries are joined in order: entries with scope ids 1 and 3 give the
  // lists of 1 followed by those of 3. An entry without an id adds nothing.
  for (const GrantEntry* entry : std::get<Allowed>(decision).entries) {
    if (!entry->scope_id) continue;
    if (auto lists = tables.command_scopes.find(*entry->scope_id); lists != tables.command_scopes.end()) {
      append(scope.allow, lists->second.allow);
      append(scope.deny, lists->second.deny);
    }
  }

  auto name = split_command_name(invocation.command);
  // Application commands: this program registers none.
  if (!name) return Error{command_not_found_message(invocation.command)};
  auto group = groups_.find(name->group);
  if (group == groups_.end()) return Error{group_not_found_message(name->group)};
  // The global scope is keyed by the group's catalog key.
  for (const std::string& key : {std::string(name->group), "core:" + std::string(name->group)}) {
    // The bare key is tried first and the first hit ends the search, so for the group `window` a
    // scope stored under `window` hides one under `core:window`.
    if (auto lists = tables.global_scopes.find(key); lists != tables.global_scopes.end()) {
      append(scope.global_allow, lists->second.allow);
      append(scope.global_deny, lists->second.deny);
      break;
    }
  }
  // The route points into the stored group instead of copying the command, so it is valid only
  // while that group stays registered.
  for (const CommandSpec& spec : group->second.commands)
    if (spec.name == name->command) return Route{&spec, std::move(scope)};
  return Error{command_not_found_message(name->command)};
}

void Dispatcher::dispatch(AppHandle& app, const Caller& caller, Invocation invocation,
                          Reply reply) const {
  auto routed = route(caller, invocation);
  if (!routed) return reply(routed.error());
  const CommandSpec& spec = *routed.value().spec;
  // The check must precede both runs below, as they move the arguments into the call and the body
  // reads them without testing their types again.
  if (auto checked = check_args(spec, invocation.args); !checked) return reply(checked.error());

  if (spec.execution == Execution::MainThread) {
    CommandCall call{app, caller, std::move(invocation.args), std::move(routed.value().scope)};
    return reply(spec.run(call));
  }
  // The command groups live as long as the application, so the worker may
  // keep a reference to the command; the answer goes back through the main loop.
  auto call = std::make_shared<CommandCall>(
      CommandCall{app, caller, std::move(invocation.args), std::move(routed.value().scope)});
  task_pool::spawn([&spec, call, reply = std::move(reply)]() mutable {
    // The result is held by pointer because the posted lambda is not mutable: its captures are
    // const, yet the object pointed to can still be moved into the reply.
    auto result = std::make_shared<Result<Json>>(spec.run(*call));
    main_thread::post([reply = std::move(reply), result] { reply(std::move(*result)); }, 0);
  });
}

void Dispatcher::dispatch_message(AppHandle& app, const Caller& caller, std::string_view message,
                                  MessageReply reply) const {
  const InvocationHead head = read_invocation_head(message);
  // The id is copied in before the first check, so refusals and size errors carry it as well.
  // Answers use this id even after the full parse has produced its own.
  auto settle = [reply = std::move(reply), id = head.id](Result<Json> result) {
    reply(id, std::move(result));
  };
  // Counted as the relay counts what it posts: the URL, the token, the
  // message and the two line feeds between them.
  if (caller.url.size() + caller.document.size() + message.size() + 2 > kMaxBridgeMessageBytes)
    return settle(Error{message_too_large_message()});
  if (head.malformed) return settle(Error{*head.malformed});

  // The decision needs nothing but the name, so a page that may not make the
  // call costs no more than reading the front of its message. A name that is
  // not a string is judged by its JSON text, which no grant names.
  const Decision decision =
      access_.decide(head.command_text, caller.window_label, caller.webview_label, caller.url,
                     caller.top_url, caller.local_secret);
  if (std::holds_alternative<Refused>(decision))
    return settle(Error{refusal_message(head.command_text)});
  if (!head.command)
    return settle(Error{"malformed invocation: the command name must be a string"});

  auto invocation = parse_invocation(message);
  if (!invocation) return settle(invocation.error());
  // settle is moved only here, at its last use; the earlier exits return right after calling it,
  // which keeps the reply to one call.
  dispatch(app, caller, std::move(invocation).value(), std::move(settle));
}

}  // namespace zm
