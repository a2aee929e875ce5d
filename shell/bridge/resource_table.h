#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zm {

// A host object handed to pages by number. Pages never hold the object itself,
// only its rid; the table keeps it alive until a page closes the rid or the
// shell ends. A resource may also be held by other host objects (an image used
// as a menu icon), so closing a rid ends the page's handle, not necessarily
// the object.
class Resource {
 public:
  virtual ~Resource();
  // A short noun for messages ("image", "menu item").
  virtual std::string_view kind() const = 0;
};

// The table of resources handed to pages, keyed by rid. Safe to use from any
// thread: commands on the main thread and on workers share it.
class ResourceTable {
 public:
  // Stores the resource and returns its new rid. Rids start at 1 and are not
  // reused while the table holds them.
  uint32_t add(std::shared_ptr<Resource> resource);

  // The resource with this rid as a T, or a message saying that the rid is
  // unknown or names a resource of another kind. T names its kind for the
  // message through a static `kKind`.
  template <class T>
  Result<std::shared_ptr<T>> get(uint32_t rid) const {
    std::shared_ptr<Resource> found = find(rid);
    if (!found) return Error{not_found_message(rid)};
    auto typed = std::dynamic_pointer_cast<T>(found);
    if (!typed) return Error{wrong_kind_message(rid, found->kind(), T::kKind)};
    return typed;
  }

  std::shared_ptr<Resource> find(uint32_t rid) const;

  // Drops the table's hold on the resource.
  Result<void> close(uint32_t rid);

  size_t size() const;

  static std::string not_found_message(uint32_t rid);
  static std::string wrong_kind_message(uint32_t rid, std::string_view actual,
                                        std::string_view expected);

 private:
  mutable std::mutex mutex_;
  std::map<uint32_t, std::shared_ptr<Resource>> resources_;
  uint32_t next_rid_ = 1;
};

}  // namespace zm
