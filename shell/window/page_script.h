#pragma once

#include <string>

namespace zm {

// A script injected into every web view the shell creates, at document start.
struct PageScript {
  std::string source;
  bool top_frame_only = true;
};

}  // namespace zm
