#pragma once

#include <source_location>
#include <string_view>

namespace zm {

// Writes the fatal failure report to standard error and aborts (SIGABRT).
// The report: an empty line, the failing thread and source location, the
// message, and on the first report of the process a hint for a backtrace.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location location = std::source_location::current());

}  // namespace zm
