#include "integration/window_state/window_state_commands.h"

#include <string>

#include "integration/window_state/store_persistence.h"
#include "integration/window_state/window_geometry.h"

namespace zm {
namespace {

using Json = nlohmann::json;

Result<Json> answer(const Result<void>& result) {
  if (!result) return result.error();
  return Json(nullptr);
}

}  // namespace

Result<GeometryAspects> state_flags_from_args(const Json& args) {
  auto flags = args.find("flags");
  if (flags == args.end() || flags->is_null()) return GeometryAspects::all();
  if (!flags->is_number_unsigned()) return Error{"flags must be an unsigned 32-bit integer"};
  const auto bits = flags->get<uint64_t>();
  if (!GeometryAspects::is_valid(bits)) return Error{"Invalid state flags bits: " + std::to_string(bits)};
  return GeometryAspects{static_cast<uint32_t>(bits)};
}

Result<Json> save_window_state_command(WindowStateContext& context, AppHandle& app, const Json& args) {
  auto aspects = state_flags_from_args(args);
  if (!aspects) return aspects.error();
  return answer(save_store(context, app.windows(), aspects.value()));
}

Result<Json> restore_state_command(WindowStateContext& context, AppHandle& app, const Json& args) {
  auto aspects = state_flags_from_args(args);
  if (!aspects) return aspects.error();
  auto label = args.find("label");
  if (label == args.end() || !label->is_string()) return Error{"label must be a string"};
  const auto& name = label->get_ref<const std::string&>();
  auto window = app.window(name);
  if (!window) return Error{"Couldn't find window with label: " + name};
  return answer(restore_window(context, *window, aspects.value()));
}

Json filename_command(const WindowStateContext& context) { return context.location.filename; }

}  // namespace zm
