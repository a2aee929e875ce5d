/*
 * Keeps one entry per watched object and learns of its end through a destroy notice that clears
 * the entry's pointer. The survivor check runs the default main context so that pending releases
 * can happen, then reports the entries whose pointer is still set. Entries stay in the order they
 * were watched, and so do the reported names.
 */
#include "tests/shell_window/object_watch.h"

#include <gtest/gtest.h>

namespace zm::testing {

// Each mark holds a bare pointer to its entry. Left in place, it would make a later finalize write
// into freed memory.
ObjectWatch::~ObjectWatch() {
  // Taking the mark back runs no destroy notice.
  for (auto& entry : entries_)
    if (entry->object) g_object_steal_qdata(entry->object, entry->mark);
}

void ObjectWatch::watch(gpointer object, std::string what) {
  ASSERT_TRUE(G_IS_OBJECT(object)) << what << " is not a GObject";
  // The entry lives on the heap because its address serves as both key and notice data, and must
  // not change when the vector grows.
  auto entry = std::make_unique<Entry>(Entry{G_OBJECT(object), 0, std::move(what)});
  g_autofree gchar* key = g_strdup_printf("zelvo-object-watch-%p", static_cast<void*>(entry.get()));
  entry->mark = g_quark_from_string(key);
  g_object_set_qdata_full(entry->object, entry->mark, entry.get(), on_finalized);
  entries_.push_back(std::move(entry));
}

void ObjectWatch::on_finalized(gpointer data) { static_cast<Entry*>(data)->object = nullptr; }

std::vector<std::string> ObjectWatch::alive() const {
  std::vector<std::string> names;
  for (const auto& entry : entries_) {
    if (!entry->object) continue;
    names.push_back(entry->what + " (" + G_OBJECT_TYPE_NAME(entry->object) + ", " +
                    std::to_string(g_atomic_int_get(&entry->object->ref_count)) + " refs)");
  }
  return names;
}

std::vector<std::string> ObjectWatch::survivors(unsigned patience_ms) {
  GMainContext* context = g_main_context_default();
  const gint64 deadline = g_get_monotonic_time() + gint64(patience_ms) * 1000;
  for (;;) {
    while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
    // Checked after draining, so a patience of 0 still runs the work already queued.
    if (alive().empty() || g_get_monotonic_time() >= deadline) break;
    // Something is still held, possibly until a helper process answers:
    // sleep in the loop until a source fires or a short tick passes.
    guint tick = g_timeout_add(20, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(context, TRUE);
    // If another source ended the wait, the tick is still pending and is removed here; if it
    // fired, the lookup finds nothing.
    if (GSource* source = g_main_context_find_source_by_id(context, tick)) g_source_destroy(source);
  }
  return alive();
}

void ObjectWatch::expect_all_released(unsigned patience_ms) {
  for (const std::string& survivor : survivors(patience_ms))
    ADD_FAILURE() << "still alive after the test: " << survivor;
}

}  // namespace zm::testing
