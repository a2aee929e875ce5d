#pragma once

#include <string>

#include "base/result.h"

namespace zm {

// Hands a saved file to the desktop. GIO and the session bus only, no
// toolkit: both may block (starting a program, a bus call of up to
// kFileManagerTimeoutMs), so callers run them on the task pool.

// Opens the file with the desktop's default application for its type.
Result<void> open_saved_file(const std::string& path);

// Shows the file selected in its folder through the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems); without one on the bus, opens the
// folder with its default handler instead.
Result<void> show_saved_file_in_folder(const std::string& path);

}  // namespace zm
