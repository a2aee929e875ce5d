/*
 * Turns the options fixed at construction into what the extension hands out: a page script when
 * enabled, and a command group configured with the path-pattern setting.
 */
#include "integration/opener/opener_extension.h"

#include "integration/opener/link_click_script.h"
#include "integration/opener/opener_commands.h"

namespace zm {

OpenerExtension::OpenerExtension(OpenerOptions options) : options_(std::move(options)) {}

std::vector<PageScript> OpenerExtension::page_scripts() const {
  if (!options_.link_click_script) return {};
  // Frames are left alone: only the top-level document's links are taken over.
  return {PageScript{.source = link_click_script(), .top_frame_only = true}};
}

std::optional<CommandGroup> OpenerExtension::commands() {
  const PathPatternOptions patterns{.literal_leading_dot = options_.requireLiteralLeadingDot.value_or(true)};
  // The patterns are copied into the open_path handler, so it does not refer back to this object.
  return make_opener_commands(patterns);
}

std::unique_ptr<Extension> make_opener_extension() { return std::make_unique<OpenerExtension>(); }

}  // namespace zm
