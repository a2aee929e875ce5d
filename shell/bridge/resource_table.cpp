#include "shell/bridge/resource_table.h"

#include <utility>

namespace zm {

Resource::~Resource() = default;

uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  // A rid is never 0, and after the counter wraps a rid still in use is
  // skipped, so a page's old handle can never start naming another object.
  while (next_rid_ == 0 || resources_.contains(next_rid_)) ++next_rid_;
  const uint32_t rid = next_rid_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> ResourceTable::find(uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

Result<void> ResourceTable::close(uint32_t rid) {
  // The resource's destructor runs outside the lock: it may release other
  // resources or toolkit objects, and must not be able to re-enter the table
  // while it is held.
  std::shared_ptr<Resource> closed;
  {
    std::lock_guard lock(mutex_);
    auto it = resources_.find(rid);
    if (it == resources_.end()) return Error{not_found_message(rid)};
    closed = std::move(it->second);
    resources_.erase(it);
  }
  return success();
}

size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

std::string ResourceTable::not_found_message(uint32_t rid) {
  return "resource id " + std::to_string(rid) + " not found";
}

std::string ResourceTable::wrong_kind_message(uint32_t rid, std::string_view actual,
                                              std::string_view expected) {
  return "resource id " + std::to_string(rid) + " is of kind `" + std::string(actual) +
         "`, expected `" + std::string(expected) + "`";
}

}  // namespace zm
