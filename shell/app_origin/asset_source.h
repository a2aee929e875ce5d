#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zm {

// One answer of a custom scheme, complete and free of any toolkit type: the
// shell only copies it into the engine's response object.
struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::map<std::string, std::string, std::less<>> headers;
  std::string body;  // bytes
};

// What the shell serves on its own secure scheme (scheme://localhost/...).
// The shell owns the engine side — registration, threads, the window origin of
// each web view — and asks the source only for answers.
//
// respond() runs on task-pool workers, several at once, so an implementation
// must be safe to call concurrently; the URI comes from the untrusted web
// process and may hold any bytes. The source must outlive every web view the
// shell creates.
class AssetSource {
 public:
  virtual ~AssetSource() = default;

  // The URI scheme served, registered as secure ("app").
  virtual std::string_view scheme() const = 0;

  // The answer to one request. window_origin is the origin of the window
  // whose web view asked, as the engine reports it, for the response's
  // Access-Control-Allow-Origin.
  virtual SchemeResponse respond(std::string_view uri, std::string_view window_origin) const = 0;
};

}  // namespace zm
