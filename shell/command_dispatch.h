#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "shell/access_decision.h"
#include "shell/command.h"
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
