#include "base/fatal.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/main_thread.h"

namespace zm {

namespace {
std::atomic<bool> reported_once{false};
}

void fatal(std::string_view message, std::source_location location) {
  std::string thread_name = "main";
  if (!main_thread::is_current()) {
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0]) thread_name = name;
    else thread_name = "<unnamed>";
  }
  std::string report = "\nthread '" + thread_name + "' (" + std::to_string(gettid()) +
                       ") failed at " + location.file_name() + ":" +
                       std::to_string(location.line()) + ":" + std::to_string(location.column()) +
                       ":\n" + std::string(message) + "\n";
  if (!reported_once.exchange(true))
    report += "note: run under gdb (`gdb -ex run --args zelvo-meridan`) to see a backtrace\n";
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zm
