// Feeds arbitrary bytes to the store reader. Whatever it accepts must write
// back to text that reads as the same records, so the fuzzer checks the
// writer's escaping as well as the reader's rejections.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "integration/window_state/store_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto records = zm::parse_store_text(text);
  if (!records) return 0;
  const std::string written = zm::format_store_text(records.value());
  auto again = zm::parse_store_text(written);
  if (!again || again.value() != records.value()) std::abort();
  if (zm::format_store_text(again.value()) != written) std::abort();
  return 0;
}
