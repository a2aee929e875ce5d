#include "config/default_window_icon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#ifdef ZM_WINDOW_ICON_PNG
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

namespace {

using Pixel = std::array<uint8_t, 4>;

Pixel pixel_at(const zm::RawIcon& icon, uint32_t x, uint32_t y) {
  const uint8_t* p = icon.rgba + (static_cast<size_t>(y) * icon.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::string describe(const Pixel& p) {
  char text[32];
  std::snprintf(text, sizeof text, "#%02X%02X%02X/%u", p[0], p[1], p[2], p[3]);
  return text;
}

TEST(DefaultWindowIcon, IsThirtyTwoSquareRgbaInExactly4096Bytes) {
  const zm::RawIcon icon = zm::default_window_icon();
  ASSERT_NE(icon.rgba, nullptr);
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.size, 4096u);
  EXPECT_EQ(icon.size, size_t{icon.width} * icon.height * 4);
  EXPECT_EQ(icon.bytes().size(), 4096u);
  EXPECT_EQ(icon.bytes().data(), icon.rgba);
}

TEST(DefaultWindowIcon, IsReferencedNotCopied) {
  // Every call hands out the same constant storage; a copy per call would
  // give each caller its own address.
  const zm::RawIcon first = zm::default_window_icon();
  const zm::RawIcon second = zm::default_window_icon();
  EXPECT_EQ(first.rgba, second.rgba);
}

// Points of the mark whose colour the design fixes: transparent outside the
// rounded square, the window background inside it, the accent on the strokes
// of the "Z". They catch a swapped channel order or a different picture even
// where the PNG cannot be decoded.
struct Probe {
  const char* name;
  uint32_t x, y;
  Pixel rgba;
};

// Names the case in test listings instead of a dump of its bytes.
void PrintTo(const Probe& probe, std::ostream* out) { *out << probe.name; }

constexpr Pixel kTransparent{0, 0, 0, 0};
constexpr Pixel kBackground{0x0E, 0x0F, 0x16, 255};
constexpr Pixel kAccent{0x6C, 0x5C, 0xE7, 255};

class DefaultWindowIconProbe : public testing::TestWithParam<Probe> {};

TEST_P(DefaultWindowIconProbe, HasTheMarksColour) {
  const Probe& probe = GetParam();
  const Pixel got = pixel_at(zm::default_window_icon(), probe.x, probe.y);
  EXPECT_EQ(got, probe.rgba) << "at (" << probe.x << ", " << probe.y << ") got " << describe(got)
                             << ", want " << describe(probe.rgba);
}

INSTANTIATE_TEST_SUITE_P(
    Mark, DefaultWindowIconProbe,
    testing::Values(Probe{"TopLeftCornerIsTransparent", 0, 0, kTransparent},
                    Probe{"BottomRightCornerIsTransparent", 31, 31, kTransparent},
                    Probe{"TopEdgeInsideIsBackground", 16, 2, kBackground},
                    Probe{"LeftEdgeInsideIsBackground", 2, 16, kBackground},
                    Probe{"TopStrokeIsAccent", 16, 9, kAccent},
                    Probe{"BottomStrokeIsAccent", 16, 22, kAccent}),
    [](const testing::TestParamInfo<Probe>& info) { return std::string(info.param.name); });

// What a PNG file says of itself: its signature, then the IHDR chunk's
// width and height (big-endian) at bytes 16 to 23.
uint32_t png_side(std::span<const uint8_t> png, int which) {
  const uint8_t* p = png.data() + 16 + which * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

TEST(WindowIconSizes, EverySizeADesktopAsksForIsAPngOfThatSize) {
  constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint32_t> sizes;
  for (const zm::EncodedIcon& icon : zm::window_icon_sizes()) {
    sizes.push_back(icon.size);
    ASSERT_GT(icon.png.size(), 24u) << icon.size;
    EXPECT_TRUE(std::equal(std::begin(kSignature), std::end(kSignature), icon.png.begin())) << icon.size;
    EXPECT_EQ(png_side(icon.png, 0), icon.size);
    EXPECT_EQ(png_side(icon.png, 1), icon.size);
  }
  EXPECT_EQ(sizes, (std::vector<uint32_t>{16, 24, 32, 48, 64, 128, 256}));
}

#ifdef ZM_WINDOW_ICON_PNG
// The array is generated from icons/32x32.png; regenerating one without the
// other shows up here as the first pixel that differs.
TEST(DefaultWindowIcon, MatchesTheCommittedPng) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) png = gdk_pixbuf_new_from_file(ZM_WINDOW_ICON_PNG, &error);
  ASSERT_NE(png, nullptr) << ZM_WINDOW_ICON_PNG << ": " << error->message;
  ASSERT_EQ(gdk_pixbuf_get_colorspace(png), GDK_COLORSPACE_RGB);
  ASSERT_EQ(gdk_pixbuf_get_bits_per_sample(png), 8);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(png));
  ASSERT_EQ(gdk_pixbuf_get_n_channels(png), 4);

  const zm::RawIcon icon = zm::default_window_icon();
  ASSERT_EQ(static_cast<uint32_t>(gdk_pixbuf_get_width(png)), icon.width);
  ASSERT_EQ(static_cast<uint32_t>(gdk_pixbuf_get_height(png)), icon.height);

  // Pixbuf rows may be padded to their stride; the raw icon's are packed.
  const guint8* pixels = gdk_pixbuf_read_pixels(png);
  const int stride = gdk_pixbuf_get_rowstride(png);
  for (uint32_t y = 0; y < icon.height; ++y) {
    for (uint32_t x = 0; x < icon.width; ++x) {
      const guint8* p = pixels + static_cast<size_t>(y) * stride + x * 4;
      const Pixel want{p[0], p[1], p[2], p[3]};
      const Pixel got = pixel_at(icon, x, y);
      ASSERT_EQ(got, want) << "first difference at (" << x << ", " << y << "): array "
                           << describe(got) << ", PNG " << describe(want);
    }
  }
}

// Each size decodes whole, and the 32 px one is the built-in raw icon, so
// the desktop shows the same mark whichever size it picks.
TEST(WindowIconSizes, DecodeToTheMarkAtTheirSize) {
  for (const zm::EncodedIcon& icon : zm::window_icon_sizes()) {
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, icon.png.data(), icon.png.size(), &error) &&
                gdk_pixbuf_loader_close(loader, &error))
        << icon.size << ": " << error->message;
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(decoded), int(icon.size));
    EXPECT_EQ(gdk_pixbuf_get_height(decoded), int(icon.size));
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(decoded));
    if (icon.size != 32) continue;
    const zm::RawIcon raw = zm::default_window_icon();
    const guint8* pixels = gdk_pixbuf_read_pixels(decoded);
    const int stride = gdk_pixbuf_get_rowstride(decoded);
    for (uint32_t y = 0; y < raw.height; ++y)
      ASSERT_TRUE(std::equal(raw.rgba + y * raw.width * 4, raw.rgba + (y + 1) * raw.width * 4,
                             pixels + size_t(y) * stride))
          << "row " << y;
  }
}
#endif

}  // namespace
