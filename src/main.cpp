#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "base/fatal.h"
#include "base/i18n.h"
#include "base/user_dirs.h"
#include "config/app_config.h"
#include "integration/opener/opener_extension.h"
#include "integration/window_state/window_state_extension.h"
#include "shell/app/app_builder.h"
#include "src/browsing_choices.h"
#include "src/build_context.h"
#include "src/desktop_choices.h"

namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;

// Memory held back while the context is built and given back at the first
// allocation that fails, before its std::bad_alloc is thrown: destroying a
// JSON value allocates, so without room the unwinding to the report would
// itself fail and end the process unreported.
// It is held in blocks below malloc's mmap threshold, so that it lies inside
// the allocating thread's own arena: a single large block would be mapped on
// its own and, freed, could not serve the arena, which under an address-space
// limit then fails to grow for the unwinding's small allocations and ends
// the process unreported.
constexpr size_t kUnwindBlock = 16 * 1024;
constexpr size_t kUnwindBlocks = 64;  // 1 MiB
void* unwind_reserve[kUnwindBlocks] = {};

void free_the_reserve() {
  for (void*& block : unwind_reserve) {
    std::free(block);
    block = nullptr;
  }
}

void give_back_the_reserve_and_throw() {
  free_the_reserve();
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// Holds the reserve back, in the calling thread's arena, and has the first
// allocation that fails give it back and throw.
void hold_the_reserve() {
  for (void*& block : unwind_reserve) block = std::malloc(kUnwindBlock);
  std::set_new_handler(give_back_the_reserve_and_throw);
}

// The context is built on a thread of its own with a generous stack, and
// moved back to the main thread, which waits for it.
zm::Context build_context_on_big_stack() {
  struct Job {
    std::optional<zm::Result<zm::Context>> result;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int failed = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "build-context");
        // Nothing may leave this thread as an exception: it would end the
        // process without the report. The report is made here, so that it
        // names this thread, and without allocating, since running out of
        // memory is the likeliest failure.
        try {
          hold_the_reserve();
          static_cast<Job*>(data)->result.emplace(zm::build_context());
          std::set_new_handler(nullptr);
          free_the_reserve();
        } catch (const std::bad_alloc&) {
          zm::fatal("error while building the compiled-in context: out of memory");
        } catch (const std::exception& error) {
          char message[512];
          std::snprintf(message, sizeof message, "error while building the compiled-in context: %s",
                        error.what());
          zm::fatal(message);
        } catch (...) {
          zm::fatal("error while building the compiled-in context: unknown exception");
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (failed)
    zm::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(failed));
  pthread_join(thread, nullptr);
  if (!*job.result) zm::fatal("error while building the compiled-in context: " + job.result->error().message);
  return std::move(*job.result).value();
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: the cache directory is read once, by whatever asks first.
  try {
    if (auto cache = zm::use_own_cache_dir(zm::kBundleIdentifier); !cache)
      std::fprintf(stderr, "zelvo-meridan: keeping the cache directory it was given: %s\n",
                   cache.error().message.c_str());
  } catch (const std::bad_alloc&) {
    zm::fatal("error while choosing the cache directory: out of memory");
  }
  zm::bind_translations(zm::translations_folder(zm::running_binary_path(), ZELVO_BUILD_TREE_BINARY,
                                                ZELVO_BUILD_TREE_LOCALEDIR, ZELVO_INSTALLED_LOCALEDIR));
  zm::AppBuilder builder(argc, argv);
  builder.extension(zm::make_opener_extension()).extension(zm::make_window_state_extension());
  if (auto allowance = zm::test_certificate_allowance()) builder.allow_certificate(std::move(*allowance));
  builder.browsing(zm::browsing_choices());
  zm::Context context = build_context_on_big_stack();
  builder.desktop(zm::desktop_choices(context));
  zm::Error error = std::move(builder).run(std::move(context));
  zm::fatal("error while running the Zelvo Meridan desktop app: " + error.message);
}
