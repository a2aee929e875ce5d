#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace zm {

// A drop of files onto a web view: the local paths and the drop position in
// the view's logical coordinates.
struct FileDrop {
  std::vector<std::string> paths;
  int x = 0;
  int y = 0;
};

// Takes drops of files from other programs away from the page: the shell
// reports them through `on_drop` instead. Drags moving over the page, drops
// from inside the page and drops that carry no local files still reach it.
void take_file_drops(WebKitWebView* web_view, std::function<void(const FileDrop&)> on_drop);

}  // namespace zm
