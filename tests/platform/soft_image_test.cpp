// Soft images: handles, fills, blits, palettes, loading and the BMP export.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "platform/graph.h"
#include "platform/image_decode.h"
#include "platform/soft_image.h"
#include "support/test_support.h"

namespace {
// Reads the pixel at column x, row y of a 4-byte-per-pixel image as one uint32_t, taking the row
// stride as w * 4 (the pitch MakeSizeFormatPitch checks), so in a 3x2 image (2, 1) is at byte (1 *
// 3 + 2) * 4 = 20; memcpy avoids an unaligned load, and palette images, at one byte per pixel,
// must not be read this way.
uint32_t pixel_at(int image, int x, int y) {
  int w, h;
  get_soft_image_size(image, &w, &h);
  uint32_t p;
  std::memcpy(&p, get_soft_image_pixels(image) + (size_t(y) * w + x) * 4, 4);
  return p;
}
// Writes the four bytes of p at the same offset pixel_at reads, so a value set here reads back
// unchanged whatever the byte order.
void set_pixel(int image, int x, int y, uint32_t p) {
  int w, h;
  get_soft_image_size(image, &w, &h);
  std::memcpy(get_soft_image_pixels(image) + (size_t(y) * w + x) * 4, &p, 4);
}
}  // namespace

TEST(SoftImage, MakeSizeFormatPitch) {
  struct Case { int (*make)(int, int); int format; int bpp; } cases[] = {
      {make_soft_image_argb, kSoftImageArgb, 4},
      {make_soft_image_xrgb, kSoftImageXrgb, 4},
      {make_soft_image_palette, kSoftImagePalette, 1}};
  for (const Case& c : cases) {
    // Each maker is tried with a 6x3 image: 18 pixels that must all start at zero, with rows
    // packed with no padding, so the pitch is 24 bytes for the 32-bit formats and 6 for the
    // palette one.
    int img = c.make(6, 3);
    ASSERT_GE(img, 0);
    int w = 0, h = 0;
    EXPECT_EQ(get_soft_image_size(img, &w, &h), 0);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(get_soft_image_format(img), c.format);
    EXPECT_EQ(get_soft_image_pitch(img), 6 * c.bpp);
    const uint8_t* p = get_soft_image_pixels(img);
    for (int i = 0; i < 18 * c.bpp; ++i) ASSERT_EQ(p[i], 0);
    // Zero or negative sides, and a side past kMaxImageSide, are refused with -1 rather than
    // making an empty image.
    EXPECT_EQ(c.make(0, 3), -1);
    EXPECT_EQ(c.make(3, -2), -1);
    EXPECT_EQ(c.make(kMaxImageSide + 1, 1), -1);
  }
}

TEST(SoftImage, DeletedHandlesAreRejectedAndNeverReused) {
  int a = make_soft_image_argb(2, 2);
  int b = make_soft_image_argb(2, 2);
  ASSERT_EQ(delete_soft_image(a), 0);
  EXPECT_EQ(delete_soft_image(a), -1);
  EXPECT_EQ(delete_soft_image(-1), -1);
  int w = 5, h = 5;
  // On a stale handle the size call fails and also zeroes the outputs, which is why w, seeded with
  // 5, is checked against 0.
  EXPECT_EQ(get_soft_image_size(a, &w, &h), -1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(get_soft_image_pixels(a), nullptr);
  EXPECT_EQ(fill_soft_image(a, 1, 2, 3, 4), -1);
  EXPECT_EQ(blit_soft_image(a, 0, 0, 1, 1, b, 0, 0), -1);
  EXPECT_EQ(blit_soft_image(b, 0, 0, 1, 1, a, 0, 0), -1);
  // The new handle differs from the deleted one and is greater than b, so freed handle numbers are
  // not handed out again.
  int c = make_soft_image_argb(2, 2);
  EXPECT_NE(c, a);
  EXPECT_GT(c, b);
  // Graph handles are not soft-image handles.
  int g = make_graph(2, 2);
  EXPECT_EQ(get_soft_image_pixels(g), nullptr);
  EXPECT_EQ(make_graph_from_soft_image(g), -1);
}

TEST(SoftImage, FillAndPalette) {
  int img = make_soft_image_argb(3, 2);
  ASSERT_EQ(fill_soft_image(img, 64, 65, 66, 128), 0);
  // The arguments are r, g, b, a; 64, 65, 66, 128 read back as 0x80404142, with alpha in the top
  // byte and blue in the lowest.
  EXPECT_EQ(pixel_at(img, 2, 1), 0x80404142u);
  int pal = make_soft_image_palette(4, 4);
  // On a palette image the first fill argument is the index written to every byte; byte 15 is the
  // last pixel of the 4x4 image.
  ASSERT_EQ(fill_soft_image(pal, 9, 0, 0, 0), 0);
  EXPECT_EQ(get_soft_image_pixels(pal)[15], 9);
  EXPECT_EQ(set_soft_image_palette(pal, 255, 1, 2, 3, 4), 0);
  int r, g, b, a;
  EXPECT_EQ(get_soft_image_palette(pal, 255, &r, &g, &b, &a), 0);
  // Packs the four channels 1, 2, 3, 4 into one number so that a single check covers all of them.
  EXPECT_EQ(r * 1000 + g * 100 + b * 10 + a, 1234);
  // Only indices 0 to 255 are accepted, and only on a palette image.
  EXPECT_EQ(set_soft_image_palette(pal, 256, 1, 2, 3, 4), -1);
  EXPECT_EQ(set_soft_image_palette(pal, -1, 1, 2, 3, 4), -1);
  EXPECT_EQ(set_soft_image_palette(img, 0, 1, 2, 3, 4), -1);
}

TEST(SoftImage, BlitClipsOnEverySide) {
  // Each case gives the source rectangle (end exclusive), the destination point, the expected
  // result, one destination pixel and the source pixel it must match, and how many destination
  // pixels end nonzero; e.g. drawing at (-2, -1) skips two source columns and one row, copying 2 x
  // 3 = 6 pixels with dst (0, 0) = src (2, 1).
  struct Case { int x1, y1, x2, y2, dx, dy; int result; int dst_x, dst_y, src_x, src_y; int copied; } cases[] = {
      {0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 16},
      {1, 1, 3, 3, 5, 5, 0, 5, 5, 1, 1, 4},
      {0, 0, 4, 4, -2, -1, 0, 0, 0, 2, 1, 6},     // negative destination skips source columns
      {0, 0, 4, 4, 6, 7, 0, 6, 7, 0, 0, 2},       // cut at the right and bottom edge
      {-3, -3, 2, 2, 0, 0, 0, 3, 3, 0, 0, 4},     // source rectangle before the source
      {2, 2, 9, 9, 0, 0, 0, 0, 0, 2, 2, 4},       // beyond the source
      {0, 0, 4, 4, 8, 0, 0, 0, 0, 0, 0, 0},       // entirely outside
      {3, 0, 1, 4, 0, 0, -1, 0, 0, 0, 0, 0},      // reversed rectangle
  };
  for (const Case& c : cases) {
    int src = make_soft_image_argb(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) set_pixel(src, x, y, 0x01000000u * uint32_t(y * 4 + x + 1) | 0x00abcdefu);
    int dst = make_soft_image_argb(8, 8);
    ASSERT_EQ(blit_soft_image(src, c.x1, c.y1, c.x2, c.y2, dst, c.dx, c.dy), c.result);
    int copied = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) copied += pixel_at(dst, x, y) != 0;
    EXPECT_EQ(copied, c.copied) << c.x1 << "," << c.y1 << " to " << c.dx << "," << c.dy;
    if (c.copied) {
      EXPECT_EQ(pixel_at(dst, c.dst_x, c.dst_y), pixel_at(src, c.src_x, c.src_y));
    }
  }
}

TEST(SoftImage, BlitBetweenFormats) {
  int x = make_soft_image_xrgb(2, 2);
  fill_soft_image(x, 1, 2, 3, 0);
  int a = make_soft_image_argb(2, 2);
  ASSERT_EQ(blit_soft_image(x, 0, 0, 2, 2, a, 0, 0), 0);
  // With no alpha to copy, the ARGB target gets 0xff.
  EXPECT_EQ(pixel_at(a, 1, 1), 0xff010203u);  // no alpha means opaque
  int x2 = make_soft_image_xrgb(2, 2);
  fill_soft_image(a, 1, 2, 3, 7);
  ASSERT_EQ(blit_soft_image(a, 0, 0, 2, 2, x2, 0, 0), 0);
  EXPECT_EQ(pixel_at(x2, 0, 0), 0x07010203u);  // a plain copy of the four bytes
  // Palette and 32-bit images do not blit into each other; between two palette images the indices
  // are copied, so the 2x2 block drawn at (2, 2) covers byte 15 but leaves byte 0 at zero.
  int p = make_soft_image_palette(2, 2), q = make_soft_image_palette(4, 4);
  fill_soft_image(p, 5, 0, 0, 0);
  EXPECT_EQ(blit_soft_image(p, 0, 0, 2, 2, a, 0, 0), -1);
  EXPECT_EQ(blit_soft_image(a, 0, 0, 2, 2, p, 0, 0), -1);
  ASSERT_EQ(blit_soft_image(p, 0, 0, 2, 2, q, 2, 2), 0);
  EXPECT_EQ(get_soft_image_pixels(q)[15], 5);
  EXPECT_EQ(get_soft_image_pixels(q)[0], 0);
}

TEST(SoftImage, BlitWithinOneImageOverlaps) {
  int img = make_soft_image_argb(1, 4);
  for (int y = 0; y < 4; ++y) set_pixel(img, 0, y, uint32_t(y + 1));
  // Rows 0..2 are copied one row down; 1, 1, 2, 3 is what results when each source row is read
  // before it is overwritten, whereas a top-down copy in place would give 1, 1, 1, 1.
  ASSERT_EQ(blit_soft_image(img, 0, 0, 1, 3, img, 0, 1), 0);
  EXPECT_EQ(pixel_at(img, 0, 0), 1u);
  EXPECT_EQ(pixel_at(img, 0, 1), 1u);
  EXPECT_EQ(pixel_at(img, 0, 2), 2u);
  EXPECT_EQ(pixel_at(img, 0, 3), 3u);
}

TEST(SoftImage, BmpExportLoadsBackWithAlpha) {
  std::string dir = testsupport::make_temp_dir("softimg");
  int img = make_soft_image_argb(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) set_pixel(img, x, y, 0x10203040u + uint32_t(y * 3 + x));
  ASSERT_EQ(save_soft_image_as_bmp(dir + "/out.bmp", img), 0);
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(dir + "/out.bmp", bytes));
  // A 54-byte header plus 3 * 2 * 4 = 24 bytes of pixels: 32 bits per pixel with no row padding,
  // which lets the alpha byte 0x10 survive the trip back.
  EXPECT_EQ(bytes.size(), 54u + 24u);
  int back = load_soft_image_from_memory(bytes.data(), bytes.size());
  ASSERT_GE(back, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel_at(back, x, y), pixel_at(img, x, y));
  EXPECT_EQ(save_soft_image_as_bmp(dir + "/no/such/folder.bmp", img), -1);
  EXPECT_EQ(save_soft_image_as_bmp(dir + "/bad.bmp", -1), -1);
}

TEST(SoftImage, LoadThroughThePictureReader) {
  std::string dir = testsupport::make_temp_dir("softimg");
  int img = make_soft_image_argb(2, 2);
  fill_soft_image(img, 9, 8, 7, 255);
  ASSERT_EQ(mkdir((dir + "/vr_pg").c_str(), 0755), 0);
  ASSERT_EQ(save_soft_image_as_bmp(dir + "/vr_pg/Pic.bmp", img), 0);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // Picture names resolve against the current directory, so the test moves into the temporary
  // folder and goes back at the end.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  int loaded = load_soft_image("vr_pg\\PIC.BMP");  // letter case does not matter
  EXPECT_GE(loaded, 0);
  // The fill of 9, 8, 7, 255 reads back as 0xff090807.
  EXPECT_EQ(pixel_at(loaded, 1, 1), 0xff090807u);
  int g = load_graph("vr_pg\\pic.bmp");
  EXPECT_GE(g, 0);
  EXPECT_EQ(load_soft_image("vr_pg\\missing.png"), -1);
  EXPECT_EQ(load_graph("vr_pg\\missing.png"), -1);
  EXPECT_EQ(load_soft_image("..\\x.png"), -1);  // names from data stay in the game folder
  // An installed reader replaces the plain files.
  set_picture_file_reader([](const std::string& path, std::vector<uint8_t>& out) {
    if (path != "member") return -1;
    DecodedImage none;
    std::vector<uint8_t> png;
    uint8_t px[4] = {1, 2, 3, 4};
    encode_png(px, 1, 1, 4, true, &png);
    out = png;
    return 0;
  });
  int m = load_soft_image("member");
  EXPECT_GE(m, 0);
  // The PNG's single RGBA pixel 1, 2, 3, 4 reads as 0x04030201.
  EXPECT_EQ(pixel_at(m, 0, 0), 0x04030201u);
  EXPECT_EQ(load_soft_image("vr_pg\\PIC.BMP"), -1);
  set_picture_file_reader(nullptr);
  EXPECT_GE(load_soft_image("vr_pg\\PIC.BMP"), 0);
  ASSERT_EQ(chdir(old), 0);
}
