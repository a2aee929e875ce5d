/*
 * Checks and converts pixel data between a page's JSON arrays, a decoder's padded rows and the
 * packed RGBA that an image resource holds. Input that does not fit is refused with an error
 * before an image or a packed buffer is made from it.
 */
#include "shell/commands/image_data.h"

#include <string>

namespace zm {

Result<std::shared_ptr<ImageResource>> ImageResource::create(std::vector<uint8_t> rgba,
                                                             uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return Error{"image width and height must be greater than zero"};
  const uint64_t expected = uint64_t(width) * height * 4;
  // The size must match exactly: a 2x3 image needs 2 * 3 * 4 = 24 bytes, and 23 or 25 are both
  // refused.
  if (rgba.size() != expected)
    return Error{"image data has " + std::to_string(rgba.size()) + " bytes, expected " +
                 std::to_string(expected) + " for " + std::to_string(width) + "x" +
                 std::to_string(height) + " RGBA"};
  return std::shared_ptr<ImageResource>(new ImageResource(std::move(rgba), width, height));
}

Result<std::vector<uint8_t>> bytes_from_json(const nlohmann::json& array) {
  if (!array.is_array()) return Error{"expected an array of bytes"};
  std::vector<uint8_t> bytes;
  bytes.reserve(array.size());
  for (const auto& element : array) {
    // A number written as 3.0 is a float in JSON terms and is refused too. An empty array passes
    // and gives an empty vector.
    if (!element.is_number_integer())
      return Error{"expected an array of bytes: every element must be an integer 0-255"};
    const auto value = element.get<int64_t>();
    if (value < 0 || value > 255)
      return Error{"expected an array of bytes: " + std::to_string(value) + " is not 0-255"};
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

nlohmann::json bytes_to_json(std::span<const uint8_t> bytes) {
  nlohmann::json array = nlohmann::json::array();
  array.get_ref<nlohmann::json::array_t&>().reserve(bytes.size());
  for (uint8_t byte : bytes) array.push_back(byte);
  return array;
}

Result<std::vector<uint8_t>> pack_rgba(std::span<const uint8_t> pixels, uint32_t width,
                                       uint32_t height, size_t rowstride, int channels,
                                       bool has_alpha) {
  if (width == 0 || height == 0) return Error{"image width and height must be greater than zero"};
  // The channel count and the alpha flag must agree, because the loop below reads `pixel[3]` on
  // the strength of the flag alone.
  if (channels != (has_alpha ? 4 : 3)) return Error{"unsupported pixel layout"};
  const uint64_t row_bytes = uint64_t(width) * channels;
  if (rowstride < row_bytes) return Error{"unsupported pixel layout"};
  // The decoder may leave off the padding of the last row.
  const uint64_t needed = uint64_t(rowstride) * (height - 1) + row_bytes;
  // With width 3, height 2, 3 channels and a rowstride of 12, a row holds 9 bytes, so 12 * 1 + 9 =
  // 21 bytes are enough, not 24.
  if (pixels.size() < needed) return Error{"image data is truncated"};

  std::vector<uint8_t> rgba;
  rgba.reserve(uint64_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows start a full rowstride apart, so padding between them is stepped over and never copied.
    const uint8_t* row = pixels.data() + size_t(rowstride) * y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = row + size_t(x) * channels;
      rgba.insert(rgba.end(), pixel, pixel + 3);
      rgba.push_back(has_alpha ? pixel[3] : 255);
    }
  }
  return rgba;
}

}  // namespace zm
