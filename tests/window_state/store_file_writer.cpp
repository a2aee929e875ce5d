// Saves a store file the way the program does, from a separate process, so
// that tests can run the save as another user (setpriv) or kill it half way.
//
//   store_file_writer DIR PATH TEXT            one save; exit 1 with the
//                                              failure on standard error
//   store_file_writer --loop DIR PATH A B      saves A, B, A, ... until killed

#include <cstdio>
#include <cstring>
#include <string>

#include "integration/window_state/store_file.h"

int main(int argc, char** argv) {
  if (argc == 4) {
    auto saved = zm::write_store_file(argv[1], argv[2], argv[3]);
    if (saved) return 0;
    std::fprintf(stderr, "%s\n", saved.error().message.c_str());
    return 1;
  }
  if (argc == 6 && std::strcmp(argv[1], "--loop") == 0) {
    for (unsigned long round = 0;; ++round) {
      auto saved = zm::write_store_file(argv[2], argv[3], argv[4 + round % 2]);
      if (!saved) {
        std::fprintf(stderr, "%s\n", saved.error().message.c_str());
        return 1;
      }
    }
  }
  std::fprintf(stderr, "usage: store_file_writer DIR PATH TEXT | --loop DIR PATH A B\n");
  return 2;
}
