#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "integration/window_state/geometry_bits.h"
#include "integration/window_state/window_state_context.h"
#include "shell/bridge/command_args.h"
#include "shell/app/extension.h"
#include "base/result.h"

namespace zm {

// The bodies of the page commands of the "window-state" group, run entirely on
// the calling thread. They take the store lock and the restore guard and make
// window calls while holding them, so they must run on the main thread; the
// command registration hops there from the worker (see
// window_state_extension.cpp). Arguments have already passed the bridge's
// checks against the argument lists below, from which they are read back;
// their values still come from an untrusted page and are checked here.

// The arguments of the group's commands, declared once for the registration
// and the bodies alike.
inline constexpr OptionalArg<uint32_t> kStateFlagsArg{"flags"};
inline constexpr Arg<std::string> kWindowLabelArg{"label"};

// "flags" from the arguments: absent or null means all aspects; a value above
// 63 answers "Invalid state flags bits: " and the value.
Result<GeometryAspects> state_flags_from_args(const nlohmann::json& args);

// save_window_state: captures the live windows and rewrites the file.
Result<nlohmann::json> save_window_state_command(WindowStateContext& context, AppHandle& app,
                                                 const nlohmann::json& args);

// restore_state: re-applies one window's record.
Result<nlohmann::json> restore_state_command(WindowStateContext& context, AppHandle& app,
                                             const nlohmann::json& args);

// filename: the store's file name; needs no lock and no window.
nlohmann::json filename_command(const WindowStateContext& context);

}  // namespace zm
