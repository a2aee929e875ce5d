#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/resource_table.h"
#include "base/result.h"

namespace zm {

// An image handed to pages by rid: packed rows of 4 bytes per pixel, red,
// green, blue, alpha, not premultiplied, from the top-left pixel. Immutable
// once made, so it can be shared between threads and with other resources
// (window and menu icons) without copying.
class ImageResource final : public Resource {
 public:
  static constexpr std::string_view kKind = "image";

  // Checks that the bytes are exactly width * height * 4 and that neither
  // side is zero.
  static Result<std::shared_ptr<ImageResource>> create(std::vector<uint8_t> rgba, uint32_t width,
                                                       uint32_t height);

  std::string_view kind() const override { return kKind; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const std::vector<uint8_t>& rgba() const { return rgba_; }

 private:
  ImageResource(std::vector<uint8_t> rgba, uint32_t width, uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  std::vector<uint8_t> rgba_;
  uint32_t width_;
  uint32_t height_;
};

// A page's byte array: a JSON array of integers 0..255.
Result<std::vector<uint8_t>> bytes_from_json(const nlohmann::json& array);
nlohmann::json bytes_to_json(std::span<const uint8_t> bytes);

// Packs decoded rows (as a decoder leaves them: `rowstride` bytes apart, 3 or
// 4 channels of 8 bits, the last row possibly without its padding) into
// packed RGBA. Pixels without alpha become opaque.
Result<std::vector<uint8_t>> pack_rgba(std::span<const uint8_t> pixels, uint32_t width,
                                       uint32_t height, size_t rowstride, int channels,
                                       bool has_alpha);

}  // namespace zm
