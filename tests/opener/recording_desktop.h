#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zm::testing_support {

// A private desktop for one test process: XDG data and configuration
// directories that hold nothing but a recording handler, registered as the
// default for http and https links and for folders, and a recording program
// on PATH. Both write the arguments of each run to a file of their own, so a
// test sees exactly what the desktop was handed. Must be installed before
// anything in the process asks GIO about applications, because GIO reads
// these directories once.
class RecordingDesktop {
 public:
  // The handler's desktop id and the recording program's name on PATH.
  static constexpr const char* kHandlerId = "zelvo-record-handler.desktop";
  static constexpr const char* kProgram = "zelvo-record-program";

  // Creates the directories, writes the files and points the environment at
  // them. Fails the calling test on any error.
  static void install();
  static void remove();

  // The scratch folder the tests work in (and the current directory while
  // they run).
  static std::string work_directory();

  // Forgets every recorded run.
  static void clear_records();

  // Waits until `count` runs of the handler or the program have been
  // recorded, then returns the argument lists of all runs so far, one per
  // run, in no particular order. Returns what there is when time runs out.
  static std::vector<std::vector<std::string>> wait_for_handler_runs(size_t count, std::chrono::milliseconds timeout);
  static std::vector<std::vector<std::string>> wait_for_program_runs(size_t count, std::chrono::milliseconds timeout);
};

}  // namespace zm::testing_support
