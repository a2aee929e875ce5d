#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace zm::main_thread {

// True on the thread that owns GLib's default main context (GTK's thread).
bool is_current();

// Queues fn on the main loop at the given GLib priority and returns at once.
void post(std::function<void()> fn, int priority = 200 /* G_PRIORITY_DEFAULT_IDLE */);

// Runs fn on the main loop and waits for its result; runs it inline when the
// caller already is the main thread, so a main-thread caller can never
// deadlock on itself.
template <class Fn>
auto invoke(Fn&& fn) -> std::invoke_result_t<Fn&> {
  using R = std::invoke_result_t<Fn&>;
  if (is_current()) return fn();
  std::promise<R> promise;
  auto future = promise.get_future();
  post(
      [&] {
        if constexpr (std::is_void_v<R>) {
          fn();
          promise.set_value();
        } else {
          promise.set_value(fn());
        }
      },
      0 /* G_PRIORITY_DEFAULT */);
  return future.get();
}

}  // namespace zm::main_thread
