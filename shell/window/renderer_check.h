#pragma once

#include <memory>

#include "shell/window/rendering_rule.h"

namespace zm {

// Learns which GL renderer the machine has, on a thread of its own started
// before the toolkit, so that the answer is there, or nearly, by the time the
// first web view's settings are made. It asks EGL on the display system the
// toolkit will open (its own connection, the same platform and so the same
// driver the engine's UI process loads next), makes a context without a
// surface and reads GL_RENDERER, then lets everything go again.
class RendererCheck {
 public:
  // Starts the check, unless one of the engine's own switches already
  // decides, or the machine has no GPU device node (then nothing is started
  // and no GL is loaded). argv is read for the toolkit's --display only.
  static std::shared_ptr<RendererCheck> start(int argc, char** argv);

  // The path the web views take. The first call waits for the check (for a
  // few seconds at most: a driver that does not answer by then counts as no
  // usable GL) and logs the decision and what the check cost under the log
  // domain "zelvo-rendering" (G_MESSAGES_DEBUG=zelvo-rendering shows it).
  // Main thread only.
  RenderingPath path();

  struct State;

 private:
  explicit RendererCheck(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
  bool decided_ = false;
  RenderingPath path_ = RenderingPath::EngineDefault;
};

}  // namespace zm
