/*
 * Pins down how raw pixel bytes become an image resource, how they travel as JSON arrays, and how
 * decoder rows are packed into tight RGBA. The conversions that can fail return a result holding
 * either a value or an error, which the tests check before they touch either side. The refusal
 * tables compare the whole message, so rewording an error in the implementation breaks them. The
 * tests share no state; each one builds its own buffers.
 */
#include "shell/commands/image_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace zm {
namespace {

TEST(ImageData, CreateChecksTheByteCount) {
  struct Case {
    const char* name;
    size_t bytes;
    uint32_t width, height;
    std::string error;  // empty: accepted
  };
  // The expected size is width * height * 4, so 2x3 needs 24 bytes. Both 23 and 25 are refused:
  // extra bytes count as an error just as missing ones do.
  const Case cases[] = {
      {"exact", 2 * 3 * 4, 2, 3, ""},
      {"one pixel", 4, 1, 1, ""},
      {"one byte short", 2 * 3 * 4 - 1, 2, 3, "image data has 23 bytes, expected 24 for 2x3 RGBA"},
      {"one byte over", 25, 2, 3, "image data has 25 bytes, expected 24 for 2x3 RGBA"},
      {"RGB instead of RGBA", 2 * 3 * 3, 2, 3, "image data has 18 bytes, expected 24 for 2x3 RGBA"},
      {"zero width", 0, 0, 3, "image width and height must be greater than zero"},
      {"zero height", 0, 3, 0, "image width and height must be greater than zero"},
      // 65536 * 65536 * 4 does not fit 32 bits; the check must not wrap to 0.
      {"no overflow", 0, 65536, 65536, "image data has 0 bytes, expected 17179869184 for 65536x65536 RGBA"},
  };
  for (const Case& c : cases) {
    // Names the case in failure output. A failing ASSERT below returns from the whole test, so the
    // cases after it do not run.
    SCOPED_TRACE(c.name);
    auto image = ImageResource::create(std::vector<uint8_t>(c.bytes, 7), c.width, c.height);
    if (c.error.empty()) {
      ASSERT_TRUE(image) << image.error().message;
      EXPECT_EQ(image.value()->width(), c.width);
      EXPECT_EQ(image.value()->height(), c.height);
    } else {
      ASSERT_FALSE(image);
      EXPECT_EQ(image.error().message, c.error);
    }
  }
}

TEST(ImageData, JsonBytesRoundTrip) {
  // Covers both ends of the byte range and the step from 127 to 128, where a detour through signed
  // char would turn negative.
  const std::vector<uint8_t> rgba = {0, 1, 127, 128, 254, 255, 10, 20};
  auto image = ImageResource::create(rgba, 2, 1);
  ASSERT_TRUE(image);
  const nlohmann::json sent = bytes_to_json(image.value()->rgba());
  EXPECT_EQ(sent, nlohmann::json({0, 1, 127, 128, 254, 255, 10, 20}));
  auto back = bytes_from_json(sent);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.value(), rgba);
  // An empty buffer must become [] and not null, which is what a default-constructed json value
  // would be.
  EXPECT_EQ(bytes_to_json({}), nlohmann::json::array());
}

TEST(ImageData, BytesFromJsonRefusals) {
  struct Case {
    const char* name;
    // A braced list turns into a JSON array here, so {-1} is the one-element array [-1].
    nlohmann::json value;
    std::string error;
  };
  const Case cases[] = {
      {"not an array", nlohmann::json::object(), "expected an array of bytes"},
      {"above 255", {1, 256}, "expected an array of bytes: 256 is not 0-255"},
      {"negative", {-1}, "expected an array of bytes: -1 is not 0-255"},
      {"fraction", {1.5}, "expected an array of bytes: every element must be an integer 0-255"},
      {"string", {"1"}, "expected an array of bytes: every element must be an integer 0-255"},
      {"null element", {nullptr}, "expected an array of bytes: every element must be an integer 0-255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = bytes_from_json(c.value);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, c.error);
  }
}

TEST(ImageData, PackRgbaFromDecoderRows) {
  // 2 x 2 RGB with rows padded to 8 bytes; the last row lacks its padding, as
  // decoders leave it.
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE,  //
                                    7, 8, 9, 10, 11, 12};
  // Each row holds 2 * 3 = 6 pixel bytes and 2 of padding. The least size is 8 + 6 = 14 bytes,
  // exactly what rgb has. The padding must not reach the output, and each pixel gains an alpha of
  // 255.
  auto packed = pack_rgba(rgb, 2, 2, 8, 3, false);
  ASSERT_TRUE(packed) << packed.error().message;
  EXPECT_EQ(packed.value(), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

  // The first pixel has alpha 0 but keeps its colour 1, 2, 3; premultiplying would turn it to
  // zeros.
  const std::vector<uint8_t> rgba = {1, 2, 3, 0, 4, 5, 6, 128};
  auto same = pack_rgba(rgba, 2, 1, 8, 4, true);
  ASSERT_TRUE(same);
  EXPECT_EQ(same.value(), rgba) << "alpha is kept as it is, not premultiplied";
}

TEST(ImageData, PackRgbaRefusals) {
  const std::vector<uint8_t> data(64, 0);
  struct Case {
    const char* name;
    size_t size;
    uint32_t width, height;
    size_t rowstride;
    int channels;
    bool alpha;
    std::string error;
  };
  // The truncated case needs 2 * 8 + 2 * 3 = 22 bytes and gets 21. In the stride case a row takes
  // 3 * 3 = 9 bytes, more than the stride of 8.
  const Case cases[] = {
      {"truncated", 2 * 8 + 5, 2, 3, 8, 3, false, "image data is truncated"},
      {"stride shorter than a row", 64, 3, 1, 8, 3, false, "unsupported pixel layout"},
      {"alpha with three channels", 64, 1, 1, 4, 3, true, "unsupported pixel layout"},
      {"two channels", 64, 1, 1, 4, 2, false, "unsupported pixel layout"},
      {"empty", 64, 0, 1, 4, 4, true, "image width and height must be greater than zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passes just the first c.size bytes of the shared buffer, which is how the truncated case
    // becomes short.
    auto packed = pack_rgba({data.data(), c.size}, c.width, c.height, c.rowstride, c.channels, c.alpha);
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().message, c.error);
  }
}

}  // namespace
}  // namespace zm
