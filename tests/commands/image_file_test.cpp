/*
 * Checks that reading an image file accepts regular files up to a byte bound and refuses other
 * kinds with an error, without hanging on a FIFO or an endless device. The fixture fills a fresh
 * temporary directory before the test and deletes it afterwards. The case table refers to those
 * entries by name, so the names in SetUp and in the table must stay in step. No time limit is set
 * here, so a read that blocks shows up as a test that never ends.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/commands/image_file.h"

namespace zm {
namespace {

namespace fs = std::filesystem;

// A private directory holding one of each kind of file.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zelvo-image-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // These 9 bytes are no decodable PNG, so the case passes only while the reader returns bytes
    // without decoding them.
    write("small.png", std::string("\x89PNG tiny", 9));
    write("empty", "");
    write("at-bound", std::string(kBound, 'b'));
    write("over-bound", std::string(kBound + 1, 'o'));
    fs::create_directory(dir_ / "directory");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // The links check that the kind of the target decides, not the link itself.
    fs::create_symlink(dir_ / "fifo", dir_ / "link-to-fifo");
    fs::create_symlink(dir_ / "small.png", dir_ / "link-to-file");
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (dir_ / "socket").string();
    // sun_path is a short fixed array. The strict comparison leaves room for the final zero, which
    // comes from address{} because copy() does not write one.
    ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
    socket_path.copy(address.sun_path, socket_path.size());
    // bind() is what creates the socket's entry in the directory; nobody has to listen on it.
    ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  }

  void TearDown() override {
    // TearDown also runs after a failed SetUp, when socket_ may still be -1.
    if (socket_ >= 0) close(socket_);
    fs::remove_all(dir_);
  }

  void write(const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is on file before
    // the test reads it.
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }

  // The expected message of the over-bound case spells this number out; change both together.
  static constexpr size_t kBound = 4096;
  fs::path dir_;
  int socket_ = -1;
};

TEST_F(ImageFileTest, ReadsRegularFilesWithinTheBoundAndRefusesEverythingElseWithoutBlocking) {
  struct Case {
    const char* name;
    std::string path;
    std::optional<size_t> size;  // read: its size; refused: the error holds `error`
    const char* error;
  };
  const Case cases[] = {
      {"regular file", "small.png", 9, nullptr},
      {"empty file", "empty", 0, nullptr},
      {"exactly at the bound", "at-bound", kBound, nullptr},
      {"symlink to a regular file", "link-to-file", 9, nullptr},
      {"one byte over the bound", "over-bound", std::nullopt, "more than the 4096"},
      // A FIFO with no writer would block a plain open, and a read for ever.
      {"FIFO", "fifo", std::nullopt, "not a regular file (a FIFO)"},
      {"symlink to a FIFO", "link-to-fifo", std::nullopt, "not a regular file (a FIFO)"},
      {"directory", "directory", std::nullopt, "not a regular file (a directory)"},
      {"socket", "socket", std::nullopt, "not a regular file (a socket)"},
      {"character device", "/dev/null", std::nullopt, "not a regular file (a character device)"},
      {"endless device", "/dev/zero", std::nullopt, "not a regular file (a character device)"},
      {"missing", "missing.png", std::nullopt, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path.starts_with("/") ? c.path : (dir_ / c.path).string();
    auto read = read_image_file(path, kBound);
    if (c.size) {
      ASSERT_TRUE(read.ok()) << read.error().message;
      EXPECT_EQ(read.value().size(), *c.size);
    } else {
      ASSERT_FALSE(read.ok());
      // The message names the path as it was passed in, so for a symlink it is the link and not
      // its target.
      EXPECT_TRUE(read.error().message.starts_with("failed to read image " + path + ": "))
          << read.error().message;
      EXPECT_NE(read.error().message.find(c.error), std::string::npos) << read.error().message;
    }
  }
  // The table compares sizes alone; this checks the content, including the leading byte above 127.
  auto bytes = read_image_file((dir_ / "small.png").string(), kBound);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()), std::string("\x89PNG tiny", 9));
}

}  // namespace
}  // namespace zm
