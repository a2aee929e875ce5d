/*
 * Reads a whole regular file into memory under a size bound. The path is examined, opened and
 * examined again through the descriptor, and then read in a loop that does not rely on the
 * reported size. Each failure comes back as an error naming the path and the reason.
 */
#include "shell/commands/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zm {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

Error failure(const std::string& path, const std::string& why) {
  return Error{"failed to read image " + path + ": " + why};
}

Error refusal(const std::string& path, mode_t mode) {
  return failure(path, std::string("not a regular file (") + kind_of(mode) + ")");
}

// Closes the descriptor on every way out.
struct FileDescriptor {
  // Must not be copied, since each copy would close the same descriptor.
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

Result<std::vector<uint8_t>> read_image_file(const std::string& path, size_t max_bytes) {
  // Looking first spares devices the side effects an open can have.
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) return failure(path, std::strerror(errno));
  if (!S_ISREG(before.st_mode)) return refusal(path, before.st_mode);

  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, O_NOCTTY keeps a terminal
  // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs started
  // meanwhile.
  FileDescriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return failure(path, std::strerror(errno));
  struct stat opened {};
  if (fstat(file.fd, &opened) != 0) return failure(path, std::strerror(errno));
  if (!S_ISREG(opened.st_mode)) return refusal(path, opened.st_mode);
  if (uint64_t(opened.st_size) > max_bytes)
    return failure(path, "the file has " + std::to_string(opened.st_size) + " bytes, more than the " +
                             std::to_string(max_bytes) + " an image may have");

  // A file that grows while it is read is still cut at the bound.
  std::vector<uint8_t> bytes;
  // The spare byte lets an unchanged file reach its end without growing the buffer: 100 bytes get
  // a buffer of 101, and the next read returns 0.
  bytes.resize(std::min<uint64_t>(uint64_t(opened.st_size), max_bytes) + 1);
  size_t filled = 0;
  while (true) {
    // With a bound of 10 and a reported size of 3, the buffer grows 4, 8, 11. Filling all 11
    // proves the file is too long, while exactly 10 bytes still pass.
    if (filled == bytes.size()) {
      if (bytes.size() > max_bytes)
        return failure(path, "the file has more than the " + std::to_string(max_bytes) +
                                 " bytes an image may have");
      bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
    }
    const ssize_t got = read(file.fd, bytes.data() + filled, bytes.size() - filled);
    // A signal interrupted the read before any data came; `filled` is unchanged, so the same read
    // is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(path, std::strerror(errno));
    if (got == 0) break;
    filled += size_t(got);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace zm
