/*
 * A mutex plus its owner's thread id lets is_held answer without blocking.
 */
#include "integration/window_state/restore_guard.h"

namespace zm {

RestoreGuard::Hold::~Hold() {
  if (!guard_) return;
  // Cleared before unlocking; afterwards it could erase the next holder's id.
  guard_->owner_.store(std::thread::id{});
  guard_->mutex_.unlock();
}

RestoreGuard::Hold RestoreGuard::hold() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id());
  return Hold(*this);
}

bool RestoreGuard::is_held() {
  if (owner_.load() == std::this_thread::get_id()) return true;
  if (!mutex_.try_lock()) return true;
  mutex_.unlock();
  return false;
}

}  // namespace zm
