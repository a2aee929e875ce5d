#pragma once

#include <functional>

namespace zm::task_pool {

// Runs fn on a worker of the shell's shared thread pool, which is created the
// first time work is scheduled. Workers never touch GTK directly.
void spawn(std::function<void()> fn);

}  // namespace zm::task_pool
