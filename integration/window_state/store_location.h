#pragma once

#include <string>

#include "base/result.h"
#include "base/user_dirs.h"

namespace zm {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

// Where the geometry store lives: the per-user configuration base, then the
// application identifier as a directory, then the file name. Resolved anew on
// every use, so a test can point it anywhere through the environment it holds.
struct StoreLocation {
  UserDirsEnv env;
  std::string identifier;
  std::string filename = kWindowStateFileName;

  Result<std::string> directory() const;  // the identifier directory
  Result<std::string> file_path() const;
};

}  // namespace zm
