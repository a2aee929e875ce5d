#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zm::testing_support {

// Owns org.freedesktop.FileManager1 on the session bus for as long as it
// lives, on a connection and thread of its own, and records every ShowItems
// call. The code under test keeps using the process's shared bus connection,
// so its calls really travel through the bus daemon.
class FileManagerStub {
 public:
  enum class Reply { Success, Failure };
  struct Call {
    std::vector<std::string> uris;
    std::string startup_id;
  };

  explicit FileManagerStub(Reply reply = Reply::Success);
  ~FileManagerStub();
  FileManagerStub(const FileManagerStub&) = delete;
  FileManagerStub& operator=(const FileManagerStub&) = delete;

  // Empty when the stub owns the name; otherwise why it could not.
  const std::string& setup_error() const { return setup_error_; }

  std::optional<Call> wait_for_call(std::chrono::milliseconds timeout);

 private:
  void serve();
  static void handle_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  const Reply reply_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::string setup_error_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::vector<Call> calls_;
  std::thread thread_;
};

}  // namespace zm::testing_support
