#include "base/task_pool.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace zm::task_pool {

namespace {

void run_task(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
}

GThreadPool* pool() {
  // Created on first use and kept for the life of the process: workers may
  // still be finishing a request while the loop winds down.
  static GThreadPool* instance = [] {
    int threads = std::max(2, static_cast<int>(g_get_num_processors()));
    return g_thread_pool_new(run_task, nullptr, threads, FALSE, nullptr);
  }();
  return instance;
}

}  // namespace

void spawn(std::function<void()> fn) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(fn)), nullptr);
}

}  // namespace zm::task_pool
