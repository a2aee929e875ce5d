#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/bridge/access_decision.h"
#include "shell/bridge/command.h"
#include "base/result.h"

namespace zm {

// One message from a page, as its bridge script sent it. Every field is
// checked: the page is untrusted.
struct Invocation {
  Json id;  // echoed back so the page can settle the right promise
  std::string command;
  Json args = Json::object();
  Json options;
};

// Parses a whole message, no deeper than the bridge's JSON bound. The
// bridge calls it only for invocations that passed the access decision.
Result<Invocation> parse_invocation(std::string_view message);

// Checks the arguments against the command's declaration before it runs.
Result<void> check_args(const CommandSpec& spec, const Json& args);

// Routes invocations: the access decision, then the group and command
// lookup, the argument checks, and the run on the main thread or a worker.
class Dispatcher {
 public:
  // Called exactly once per invocation, always on the main thread.
  using Reply = std::function<void(Result<Json>)>;

  explicit Dispatcher(const AccessControl& access) : access_(access) {}

  void add_group(CommandGroup group);
  bool has_group(std::string_view name) const { return groups_.contains(name); }

  void dispatch(AppHandle& app, const Caller& caller, Invocation invocation, Reply reply) const;

  // Called exactly once per message, always on the main thread, with the id
  // to echo (null when the message carried none).
  using MessageReply = std::function<void(const Json& id, Result<Json>)>;

  // Answers one message as a page sent it. The size bound, the id and the
  // command name come first, and the access decision is made on the name
  // alone: the arguments of a refused call are never parsed, and nothing of
  // it outlives the answer.
  void dispatch_message(AppHandle& app, const Caller& caller, std::string_view message,
                        MessageReply reply) const;

 private:
  struct Route {
    const CommandSpec* spec;
    CommandScope scope;
  };
  // Returns the command to run with its scope, or the refusal or lookup
  // failure to answer.
  Result<Route> route(const Caller& caller, const Invocation& invocation) const;

  const AccessControl& access_;
  std::map<std::string, CommandGroup, std::less<>> groups_;
};

}  // namespace zm
