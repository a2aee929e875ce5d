#include "shell/commands/builtin_groups.h"
#include "shell/bridge/resource_table.h"
#include "base/try.h"

namespace zm {

CommandGroup resources_commands(ShellServices& shell) {
  CommandGroup group{"resources", {}};
  // Closing may drop the last hold on toolkit objects (a menu shown in a
  // window), so it runs on the main thread like everything that owns them.
  group.commands.push_back({"close", {{"rid", ArgType::UInt32, true}}, Execution::MainThread,
                            [&shell](CommandCall& call) -> Result<Json> {
                              ZM_TRY(shell.resources().close(call.args["rid"].get<uint32_t>()));
                              return Json();
                            }});
  return group;
}

}  // namespace zm
