#pragma once

#include <utility>

#include "base/result.h"

namespace zm {

namespace detail {
template <class T>
T take_value(Result<T>&& result) {
  return std::move(result).value();
}
inline void take_value(Result<void>&&) {}
}  // namespace detail

}  // namespace zm

// Passes a failure up in one step. ZM_TRY(expr) evaluates a Result; when it
// failed, the enclosing function returns its error at once, otherwise the
// expression is the value (nothing for Result<void>):
//
//   std::string text = ZM_TRY(read_file(path));
//   ZM_TRY(write_file(path, text));
//
// The enclosing function must return a Result (of any type) or an Error.
// Built on a statement expression, which GCC and Clang both support.
#define ZM_TRY(...)                                                  \
  ({                                                                 \
    auto zm_try_result_ = (__VA_ARGS__);                             \
    if (!zm_try_result_) return zm_try_result_.error();              \
    ::zm::detail::take_value(std::move(zm_try_result_));             \
  })
