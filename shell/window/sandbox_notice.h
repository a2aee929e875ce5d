#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "base/gobject_ptr.h"
#include "shell/window/window_definition.h"
#include "shell/window/sandbox_probe.h"

namespace zm {

// The shell's own trial of the engine's sandbox. Started as early as the
// program starts, so that it runs while the toolkit comes up; the first
// window waits for its answer before it makes any web view.
class SandboxCheck {
 public:
  static SandboxCheck start(const SandboxPrograms& programs = {});

  // Waits for the trial the first time; the same answer afterwards.
  const SandboxProbeResult& result();
  SandboxTrouble trouble() { return diagnose_sandbox(result()); }

 private:
  GRef<GSubprocess> process_;
  std::optional<SandboxProbeResult> result_;
};

// A native page, not a web page (no web content can be shown safely): the
// notice in the window's colours, its text selectable so that it can be
// copied into a bug report or a search.
GtkWidget* sandbox_notice_widget(const SandboxNoticeText& text, const std::optional<Rgba>& background);

}  // namespace zm
