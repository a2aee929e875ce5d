#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zm {

using Json = nlohmann::json;

class AppHandle;

// Argument kinds the bridge checks before a command runs, so a command body
// only ever sees arguments of the declared shape.
enum class ArgType { String, UInt32, Int32, Number, Bool, StringArray, Object, Array, Any };

struct ArgSpec {
  std::string name;
  ArgType type = ArgType::Any;
  bool required = false;  // optional arguments may be absent or null
};

// Who invoked a command. The labels and URL come from the engine, never from
// the page script.
struct Caller {
  std::string window_label;
  std::string webview_label;
  // The calling frame's URL as the relay in the web process reported it.
  std::string url;
  // The token the bridge's relay drew for the calling document; what a page
  // registers (event listeners) belongs to that document and ends with it.
  std::string document;
  // The web view's committed top-level address, as the shell's own process
  // recorded it when the engine committed the load; never from the page.
  std::string top_url;
  // The message carried the secret the shell handed to the current local
  // top-level document (see classify_caller).
  bool local_secret = false;
};

// The scope that the grants allowing this invocation carry: the lists of the
// matching grant entries, and the lists set for the whole command group.
struct CommandScope {
  std::vector<Json> allow, deny;
  std::vector<Json> global_allow, global_deny;
};

struct CommandCall {
  AppHandle& app;
  Caller caller;
  Json args;  // an object whose members passed the ArgSpec checks
  CommandScope scope;
};

enum class Execution {
  MainThread,  // answered at once on the main loop
  TaskPool,    // run on a worker; window calls hop to the main thread
};

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  Execution execution = Execution::MainThread;
  std::function<Result<Json>(CommandCall&)> run;
};

// A command group as registered with the bridge: "plugin:<name>|<command>".
struct CommandGroup {
  std::string name;
  std::vector<CommandSpec> commands;
};

}  // namespace zm
