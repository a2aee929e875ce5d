#pragma once

#include "integration/opener/scope_pattern.h"
#include "shell/bridge/command.h"
#include "base/result.h"

namespace zm {

// The bodies of the "opener" commands, callable without the bridge. The
// bridge has already checked the access decision and the arguments against
// the group's argument list, from which the bodies read them back; callers
// outside the bridge must pass arguments of that shape. Each answers
// null on success and one message on failure, and blocks while the desktop
// is asked, so the bridge runs them on workers.

// {url, with?}: opens the URL once the command's scope admits it.
Result<Json> open_url_command(const Json& args, const CommandScope& scope);

// {path, with?}: opens the file or folder once the command's scope admits its
// absolute path (relative paths are taken from the current directory).
Result<Json> open_path_command(const Json& args, const CommandScope& scope, PathPatternOptions patterns);

// {paths}: shows the items in the desktop's file manager; when no file
// manager answers on the session bus, opens their folders with the default
// handler instead and fails only when that fails too. No scope applies.
Result<Json> reveal_item_in_dir_command(const Json& args);

// The group as registered with the bridge: open_url, open_path and
// reveal_item_in_dir, all on the task pool.
CommandGroup make_opener_commands(PathPatternOptions patterns);

}  // namespace zm
