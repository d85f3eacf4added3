/*
 * Tests that PNG bytes decode into an icon of packed, top-down RGBA rows, and that check_icon
 * accepts a pixel buffer only when it fits the icon's size. Each PNG is real encoder output: the
 * test draws into a GdkPixbuf and saves it through png_of. Decoded bytes are then compared at
 * known offsets. Broken, truncated or non-PNG input must fail.
 */
#include "shell/desktop/gtk_tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace vantoli::shell::desktop {
namespace {

// Encodes the pixbuf as PNG in memory. The buffer GdkPixbuf allocates is copied into a vector and
// freed with g_free, so the caller owns only the vector.
std::vector<std::uint8_t> png_of(GdkPixbuf* pixbuf) {
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

TEST(TrayIconPng, DecodesToRgbaRowsFromTheTop) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(pixbuf, 0x00000000);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // A pixbuf row can be wider than width times four, so the pixel is found by stride: row 1,
  // column 3 starts at stride + 12.
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  // One green pixel at column 3, row 1.
  guchar* p = pixels + 1 * stride + 3 * 4;
  p[0] = 79;
  p[1] = 138;
  p[2] = 94;
  p[3] = 255;
  auto icon = decode_png_icon(png_of(pixbuf));
  g_object_unref(pixbuf);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 32U);
  EXPECT_EQ(icon->height, 32U);
  // 32 × 32 pixels at 4 bytes each gives 4096 bytes, so rows carry no padding.
  ASSERT_EQ(icon->rgba.size(), 4096U);
  // Decoded rows are packed, so row 1, column 3 sits at (1 × 32 + 3) × 4 = 140.
  std::size_t at = (1 * 32 + 3) * 4;
  EXPECT_EQ(icon->rgba[at], 79);
  EXPECT_EQ(icon->rgba[at + 1], 138);
  EXPECT_EQ(icon->rgba[at + 2], 94);
  EXPECT_EQ(icon->rgba[at + 3], 255);
  // The filled background keeps alpha 0 after decoding.
  EXPECT_EQ(icon->rgba[0 + 3], 0);
  EXPECT_TRUE(check_icon(*icon));
}

TEST(TrayIconPng, AnOpaqueImageGainsAnAlphaChannel) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 3, 2);
  // Without alpha, gdk_pixbuf_fill ignores the low byte, so each pixel is 0x10, 0x20, 0x30, and
  // the decoder must add full alpha.
  gdk_pixbuf_fill(pixbuf, 0x102030ff);
  auto icon = decode_png_icon(png_of(pixbuf));
  g_object_unref(pixbuf);
  ASSERT_TRUE(icon);
  std::vector<std::uint8_t> expected(6 * 4);
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    expected[i] = 0x10;
    expected[i + 1] = 0x20;
    expected[i + 2] = 0x30;
    expected[i + 3] = 0xff;
  }
  EXPECT_EQ(icon->rgba, expected);
}

TEST(TrayIconPng, RefusesWhatIsNotAPng) {
  std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'p', 'n', 'g'};
  EXPECT_FALSE(decode_png_icon(junk));
  EXPECT_FALSE(decode_png_icon({}));
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(pixbuf, 0);
  auto png = png_of(pixbuf);
  g_object_unref(pixbuf);
  // Halving a valid PNG cuts it mid-stream, so truncated data must be refused rather than partly
  // decoded.
  png.resize(png.size() / 2);
  EXPECT_FALSE(decode_png_icon(png));
}

TEST(TrayIcon, PixelsMustMatchTheSize) {
  EXPECT_TRUE(check_icon({std::vector<std::uint8_t>(4096), 32, 32}));
  EXPECT_FALSE(check_icon({std::vector<std::uint8_t>(4095), 32, 32}));
  EXPECT_FALSE(check_icon({{}, 0, 0}));
  // The length agrees here (2000 × 1 × 4), so check_icon also bounds the dimensions themselves.
  EXPECT_FALSE(check_icon({std::vector<std::uint8_t>(4 * 2000), 2000, 1}));
}

} // namespace
} // namespace vantoli::shell::desktop
