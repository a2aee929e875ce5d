/*
 * Turns JSON arguments from a page into calls on the geometry store and its windows, and the
 * outcome into a JSON answer or an error. The flags are checked before any window or record is
 * touched.
 */
#include "integration/window_state/window_state_commands.h"

#include <optional>
#include <string>

#include "base/try.h"
#include "integration/window_state/store_persistence.h"
#include "integration/window_state/window_geometry.h"

namespace zm {
namespace {

using Json = nlohmann::json;

// Success carries no data, so the page gets JSON null; an error is passed on unchanged.
Result<Json> answer(const Result<void>& result) {
  ZM_TRY(result);
  return Json(nullptr);
}

}  // namespace

Result<GeometryAspects> state_flags_from_args(const Json& args) {
  const std::optional<uint32_t> bits = kStateFlagsArg.read(args);
  if (!bits) return GeometryAspects::all();
  // 63 passes with all six bits set, while 64 is refused.
  if (!GeometryAspects::is_valid(*bits)) return Error{"Invalid state flags bits: " + std::to_string(*bits)};
  return GeometryAspects{*bits};
}

Result<Json> save_window_state_command(WindowStateContext& context, AppHandle& app, const Json& args) {
  const GeometryAspects aspects = ZM_TRY(state_flags_from_args(args));
  return answer(save_store(context, app.windows(), aspects));
}

Result<Json> restore_state_command(WindowStateContext& context, AppHandle& app, const Json& args) {
  const GeometryAspects aspects = ZM_TRY(state_flags_from_args(args));
  // Read after the flags, so a call with bad flags and an unknown label reports the flags.
  const std::string name = kWindowLabelArg.read(args);
  auto window = app.window(name);
  if (!window) return Error{"Couldn't find window with label: " + name};
  return answer(restore_window(context, *window, aspects));
}

Json filename_command(const WindowStateContext& context) { return context.location.filename; }

}  // namespace zm
