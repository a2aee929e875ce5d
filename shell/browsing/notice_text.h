#pragma once

#include <string>

namespace zm {

// What a notice line above a page says.
struct NoticeText {
  std::string line;  // the sentence shown and announced, translated
  std::string name;  // what a screen reader calls the line, translated
  std::string detail;  // a tooltip with the technical detail; may be empty
};

}  // namespace zm
