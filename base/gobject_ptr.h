#pragma once

#include <glib-object.h>

#include <utility>

namespace zm {

// Owns one reference to a GObject. Adopts by default (the usual transfer-full
// return of a *_new function); `retain` takes an extra reference instead.
template <class T>
class GRef {
 public:
  GRef() = default;
  explicit GRef(T* adopted) : ptr_(adopted) {}
  static GRef retain(T* ptr) { return GRef(ptr ? static_cast<T*>(g_object_ref(ptr)) : nullptr); }

  GRef(const GRef& other) : ptr_(other.ptr_ ? static_cast<T*>(g_object_ref(other.ptr_)) : nullptr) {}
  GRef(GRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GRef() {
    if (ptr_) g_object_unref(ptr_);
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

}  // namespace zm
