#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/app/extension.h"

namespace zm {

struct OpenerOptions {
  // Whether the link-click script goes into every top-level page.
  bool link_click_script = true;
  // Whether a wildcard in a path pattern may stand for the dot that begins a
  // hidden file or folder name. Unset means it may not, as when set to true.
  std::optional<bool> requireLiteralLeadingDot;
};

// The external-opening extension: the link-click script that takes over
// new-window link clicks, and the "opener" commands that hand URLs and paths
// to the desktop's handlers. Whether a page may use the commands is the
// bridge's access decision; their scope decides what they may open.
class OpenerExtension final : public Extension {
 public:
  explicit OpenerExtension(OpenerOptions options = {});

  std::string_view name() const override { return "opener"; }
  std::vector<PageScript> page_scripts() const override;
  std::optional<CommandGroup> commands() override;

  const OpenerOptions& options() const { return options_; }

 private:
  const OpenerOptions options_;
};

// What the entry point registers: the default options, the script enabled.
std::unique_ptr<Extension> make_opener_extension();

}  // namespace zm
