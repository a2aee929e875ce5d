#include "base/main_thread.h"

#include <glib.h>

#include <memory>
#include <thread>

namespace zm::main_thread {

namespace {

// Static initialisation runs on the process's main thread before main(), which
// is the thread that GTK and the default main context belong to.
const std::thread::id main_thread_id = std::this_thread::get_id();

gboolean run_once(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy_closure(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool is_current() { return std::this_thread::get_id() == main_thread_id; }

void post(std::function<void()> fn, int priority) {
  // The closure lives on the heap until the source is destroyed, which also
  // frees it when the loop is torn down before it ran.
  g_idle_add_full(priority, run_once, new std::function<void()>(std::move(fn)), destroy_closure);
}

}  // namespace zm::main_thread
