#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace zm {

// Held for the whole of a restore, so that the moved and resized notifications
// a restore causes do not overwrite the record it is applying. Notification
// handlers only test it and never wait for it.
class RestoreGuard {
 public:
  class Hold {
   public:
    Hold(Hold&& other) noexcept : guard_(std::exchange(other.guard_, nullptr)) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold& operator=(Hold&&) = delete;
    ~Hold();

   private:
    friend class RestoreGuard;
    explicit Hold(RestoreGuard& guard) : guard_(&guard) {}
    RestoreGuard* guard_;
  };

  RestoreGuard() = default;
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;

  // Waits until no other restore runs. Not re-entrant: a thread that already
  // holds the guard must not ask for it again.
  [[nodiscard]] Hold hold();

  // Takes the guard and releases it at once if it is free; answers whether a
  // restore is running. A notification delivered synchronously from inside a
  // restore on the same thread sees the guard held, without the undefined
  // behaviour of try_lock on a mutex the caller owns.
  bool is_held();

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

}  // namespace zm
