#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace zm {

// File-system steps of a download, apart from the web engine. Plain POSIX and
// GLib, no toolkit: each may run on any thread and is tested on a real folder.

// The user's download folder: the desktop's setting (XDG_DOWNLOAD_DIR) when it
// names one, else "Downloads" in the home directory.
std::optional<std::string> download_folder(const std::optional<std::string>& xdg_setting,
                                           const std::optional<std::string>& home);

// Makes sure the folder exists (creating it and its parents, permissions 0777
// less the umask) and returns the longest file name it takes, in bytes.
Result<size_t> prepare_download_folder(const std::string& folder);

// Creates the hidden file a download is written to until it is complete
// (".download-XXXXXX.part" in the folder, created exclusively so it cannot be
// anyone else's file) and returns its path. The error says in plain words why
// the folder cannot take it.
Result<std::string> create_partial_file(const std::string& folder);

// Names another running download of the program will take: they count as
// taken, so parallel downloads of one file get distinct names from the start.
using ReservedNames = std::function<bool(const std::string&)>;

// The name a download of `name` will be saved under if nothing else takes it
// meanwhile: the first free one of `name`, "name (1)", ... in `folder`.
Result<std::string> expected_download_name(const std::string& folder, const std::string& name, size_t name_max,
                                           const ReservedNames& reserved = {});

// Moves a completed partial file to the first free name of `name`, "name (1)",
// ... in `folder` and returns the final path. The move never replaces a file:
// a name taken between the check and the move is skipped for the next one.
Result<std::string> commit_download(const std::string& partial, const std::string& folder,
                                    const std::string& name, size_t name_max, const ReservedNames& reserved = {});

}  // namespace zm
