/*
 * Reports a fatal failure on standard error, piece by piece through an unbuffered write loop, then
 * aborts. An atomic flag shared by all threads limits the debugger hint to one report.
 */
#include "base/fatal.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/main_thread.h"

namespace zm {

namespace {

std::atomic<bool> reported_once{false};

void write_all(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    // Gives up on any error other than an interruption, so an unusable standard error cannot keep
    // the process from aborting.
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

// The report is put together in fixed buffers and written straight to the
// descriptor: it must still come out when the failure is that memory ran out.
void fatal(std::string_view message, std::source_location location) {
  char thread_name[64] = "main";
  if (!main_thread::is_current()) {
    if (pthread_getname_np(pthread_self(), thread_name, sizeof thread_name) != 0 || !thread_name[0])
      std::snprintf(thread_name, sizeof thread_name, "<unnamed>");
  }
  char header[1024];
  const int length = std::snprintf(header, sizeof header, "\nthread '%s' (%ld) failed at %s:%u:%u:\n",
                                   thread_name, static_cast<long>(gettid()), location.file_name(),
                                   static_cast<unsigned>(location.line()),
                                   static_cast<unsigned>(location.column()));
  // snprintf returns the length the full text needed, so a header cut short, say 1500 characters,
  // is clamped to the 1023 actually stored.
  if (length > 0) write_all(std::string_view(header, std::min<size_t>(length, sizeof header - 1)));
  write_all(message);
  write_all("\n");
  // exchange lets exactly one of several threads failing together see false.
  if (!reported_once.exchange(true))
    write_all("note: run under gdb (`gdb -ex run --args zelvo-meridan`) to see a backtrace\n");
  std::abort();
}

}  // namespace zm
