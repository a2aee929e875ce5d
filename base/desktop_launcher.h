#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace zm {

// Hands targets to the desktop through GIO and the session bus. Nothing here
// touches GTK, so every function may run on a worker thread; each blocks only
// for as long as starting a process or one bounded bus call takes.

// The file:// URI of an absolute path.
std::string file_uri_for_path(const std::string& absolute_path);

// Opens a URI with the desktop's default handler for its scheme, or, for a
// file:// URI, for the file's content type.
Result<void> open_with_default_handler(const std::string& uri);

// Starts the program (looked up in PATH unless it contains a "/") with the
// target as its one argument. No shell is involved, so the target reaches the
// program byte for byte, and the process is not waited for.
Result<void> open_with_program(const std::string& program, const std::string& target);

// How long the file manager may take to answer, including its start when the
// bus has to activate it.
inline constexpr int kFileManagerTimeoutMs = 10'000;

// Asks the session's file manager (org.freedesktop.FileManager1.ShowItems) to
// show the items, given as file:// URIs.
Result<void> show_items_in_file_manager(const std::vector<std::string>& uris);

}  // namespace zm
