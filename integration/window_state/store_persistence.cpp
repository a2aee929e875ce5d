/*
 * Moves geometry records between the store file and memory: loading turns a failure into an empty
 * map, while saving refreshes the locked store from the open windows and then writes all of it out
 * as text.
 */
#include "integration/window_state/store_persistence.h"

#include <string_view>
#include <unordered_map>

#include "integration/window_state/store_file.h"
#include "integration/window_state/store_format.h"
#include "integration/window_state/window_geometry.h"
#include "base/try.h"

namespace zm {

GeometryRecords load_store(const StoreLocation& location) {
  auto path = location.file_path();
  if (!path) return {};
  auto records = read_store_file(path.value());
  if (!records) return {};
  return std::move(records).value();
}

Result<void> save_store(WindowStateContext& context, const std::vector<std::shared_ptr<Window>>& live_windows,
                        GeometryAspects aspects) {
  // Both paths are resolved before the first capture, so a location failure leaves the records in
  // memory unchanged.
  auto directory = ZM_TRY(context.location.directory());
  auto path = ZM_TRY(context.location.file_path());

  // Labels are unique among live windows; should the shell ever report two,
  // the first one stands for the label.
  std::unordered_map<std::string_view, Window*> by_label;
  for (const auto& window : live_windows)
    if (window) by_label.try_emplace(window->label(), window.get());

  auto store = context.store.lock();
  // Walking the records, not the windows, means a save never adds a label; restore_window does
  // that.
  for (auto& [label, record] : store.records()) {
    auto found = by_label.find(label);
    if (found == by_label.end()) continue;
    // rule_of reads normal_geometry, which may be used only while the store is locked.
    if (auto captured = capture_window(*found->second, record, aspects, context.rule_of(label)); !captured)
      return captured;
  }
  return write_store_file(directory, path, format_store_text(store.records()));
}

}  // namespace zm
