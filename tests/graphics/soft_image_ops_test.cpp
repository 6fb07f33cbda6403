/*
 * Exercises the pixel operations on soft images: blending with and without clipping, a max-alpha
 * blend, a grey copy, a masked blend, rectangle fill and outline, duplication, raw blits and
 * direct 32-bit access. Images come from make, filled with one colour. They are probed or poked
 * one pixel at a time through px and put, which copy four bytes at the row-major offset (y * w +
 * x) * 4. Failing calls are judged by their return codes and by pixels left as they were.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/soft_image_ops.h"
#include "platform/soft_image.h"

namespace {

int make(int w, int h, uint32_t argb) {
  const int img = make_soft_image_argb(w, h);
  FillSoftImageRect(img, 0, 0, w, h, argb);
  return img;
}

uint32_t px(int img, int x, int y) {
  int w, h;
  get_soft_image_size(img, &w, &h);
  uint32_t v;
  std::memcpy(&v, get_soft_image_pixels(img) + (static_cast<size_t>(y) * w + x) * 4, 4);
  return v;  // bytes B, G, R, A read as 0xAARRGGBB
}

void put(int img, int x, int y, uint32_t v) {
  int w, h;
  get_soft_image_size(img, &w, &h);
  std::memcpy(get_soft_image_pixels(img) + (static_cast<size_t>(y) * w + x) * 4, &v, 4);
}

}  // namespace

TEST(SoftImageOps, BlendArithmeticAndClipping) {
  const int dst = make(50, 10, 0xFF000000);
  const int src = make(100, 10, 0xFFFFFFFF);
  for (int x = 0; x < 100; ++x) put(src, x, 0, 0xFF000000u | static_cast<uint32_t>(x));
  EXPECT_EQ(BlendSoftImage(dst, -10, 0, src), 0);
  // Columns 0..49 come from source columns 10..59; 255 over black gives 254.
  for (int x = 0; x < 50; ++x) EXPECT_EQ(px(dst, x, 0), 0xFF000000u | static_cast<uint32_t>(((x + 10) * 255) >> 8)) << x;
  EXPECT_EQ(px(dst, 0, 1), 0xFFFEFEFEu);
  // Right and bottom edges: a source placed partly outside writes only inside.
  const int small = make(4, 4, 0xFF000000);
  EXPECT_EQ(BlendSoftImage(small, 2, 2, src), 0);
  EXPECT_EQ(px(small, 1, 3), 0xFF000000u);
  // (3, 3) lies under source pixel (1, 1), which is white; (1, 3) lies left of the placed source.
  EXPECT_EQ(px(small, 3, 3) & 0xFF, 254u);
  // Half alpha keeps the destination alpha.
  const int d2 = make(1, 1, 0x40000000);
  const int s2 = make(1, 1, 0x80FF0000);
  BlendSoftImage(d2, 0, 0, s2);
  EXPECT_EQ(px(d2, 0, 0), 0x407F0000u);  // 255 * 128 >> 8 = 127
  EXPECT_EQ(BlendSoftImage(-1, 0, 0, s2), 1);
  EXPECT_EQ(BlendSoftImage(d2, 0, 0, -1), 1);
}

TEST(SoftImageOps, MaxAlphaGreyAndMask) {
  const int dst = make(2, 1, 0x00000000);
  const int src = make(2, 1, 0x00000000);
  put(src, 1, 0, 0x80FFFFFF);
  BlendSoftImageMaxAlpha(dst, 0, 0, src);
  EXPECT_EQ(px(dst, 0, 0), 0x00000000u);  // transparent source pixel untouched
  // The destination alpha becomes the source's 0x80, and the colour is scaled as 255 * 128 >> 8 =
  // 127.
  EXPECT_EQ(px(dst, 1, 0), 0x807F7F7Fu);
  const int grey_src = make(1, 1, 0xFF306090);
  const int grey_dst = make(1, 1, 0x11000000);
  CopySoftImageAsGrey(grey_dst, 0, 0, grey_src, 1);
  EXPECT_EQ(px(grey_dst, 0, 0), 0x11000000u);  // flag other than 0 writes nothing
  CopySoftImageAsGrey(grey_dst, 0, 0, grey_src, 0);
  EXPECT_EQ(px(grey_dst, 0, 0), 0x11606060u);  // (0x30 + 0x60 + 0x90) / 3 = 0x60
  // Mask: m = 0 leaves the pixel, otherwise all four bytes move.
  const int d = make(3, 2, 0x00000000);
  const int s = make(3, 2, 0xFFFFFFFF);
  const int m = make_soft_image_palette(2, 1);  // smaller than the others: common size used
  get_soft_image_pixels(m)[1] = 128;
  // The mask holds one byte per pixel, so (2, 0) and (1, 1), outside its 2 x 1 area, stay 0.
  EXPECT_EQ(BlendSoftImageByMask(d, s, m), 0);
  EXPECT_EQ(px(d, 0, 0), 0u);
  // Mask 128 scales every byte of 0xFF to 0x7F, alpha included.
  EXPECT_EQ(px(d, 1, 0), 0x7F7F7F7Fu);
  EXPECT_EQ(px(d, 2, 0), 0u);
  EXPECT_EQ(px(d, 1, 1), 0u);
}

TEST(SoftImageOps, BlendsThatTheEngineCallsUnclippedStayInside) {
  const int dst = make(4, 4, 0xFF000000);
  const int src = make(6, 6, 0xFFFFFFFF);
  // Placements far outside or negative, and a source rect starting at -2 and larger than the
  // source, all return 0 and must not write outside the 4 x 4 target.
  for (auto [x, y] : {std::pair{-3, -3}, {2, 2}, {100, 0}, {-100, -100}, {3, -5}}) {
    EXPECT_EQ(BlendSoftImageNoClip(dst, x, y, src), 0);
    EXPECT_EQ(BlendSoftImageRect(dst, x, y, src, -2, 4, 10, 10), 0);
  }
  // Only the placement at (2, 2) reaches (3, 3), and the repeated white blends leave it at 254.
  EXPECT_EQ(px(dst, 3, 3) & 0xFF, 254u);
}

TEST(SoftImageOps, FillAndOutline) {
  struct Case { int x1, y1, x2, y2; int filled; };
  // Corners may come in either order, and the far corner is exclusive: (1,1)-(3,2) fills two
  // pixels, clipping at -5 leaves one, and a range outside the image or of zero width fills none.
  const Case fills[] = {{1, 1, 3, 2, 2}, {3, 2, 1, 1, 2}, {-5, -5, 1, 1, 1}, {4, 4, 9, 9, 0}, {2, 2, 2, 5, 0}};
  for (const Case& c : fills) {
    const int img = make(4, 4, 0);
    FillSoftImageRect(img, c.x1, c.y1, c.x2, c.y2, 0x11223344);
    int count = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) count += px(img, x, y) == 0x11223344u;
    EXPECT_EQ(count, c.filled) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
  const int img = make(5, 5, 0);
  OutlineSoftImageRect(img, 4, 4, 0, 0, 0xFFFFFFFF);
  int count = 0;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) count += px(img, x, y) != 0;
  // The outline from (4,4) to (0,0) traces four edges of four pixels that share four corners,
  // giving 12.
  EXPECT_EQ(count, 12);  // the border of 4 x 4
  EXPECT_EQ(px(img, 1, 1), 0u);
  OutlineSoftImageRect(img, 2, 2, 2, 9, 0xFF0000FF);  // no width: nothing
  EXPECT_EQ(px(img, 2, 2), 0u);
  EXPECT_EQ(FillSoftImageRect(-1, 0, 0, 1, 1, 0), 0);
}

TEST(SoftImageOps, CopiesAndBadHandles) {
  const int src = make(3, 2, 0x80102030);
  const int dup = DuplicateSoftImage(src);
  ASSERT_GE(dup, 0);
  EXPECT_NE(dup, src);
  EXPECT_EQ(px(dup, 2, 1), 0x80102030u);
  const int opaque = DuplicateSoftImageNoAlpha(src);
  EXPECT_EQ(get_soft_image_format(opaque), kSoftImageXrgb);
  EXPECT_EQ(DuplicateSoftImage(-1), -1);
  const int dst = make(4, 4, 0);
  EXPECT_NE(BlitSoftImage(-1, 0, 0, src), 0);
  // A blit copies the pixel as is, alpha 0x80 included, with no blending; the rest of the source
  // falls outside and is clipped.
  EXPECT_EQ(BlitSoftImage(dst, 2, 3, src), 0);
  EXPECT_EQ(px(dst, 3, 3), 0x80102030u);
  EXPECT_EQ(px(dst, 1, 3), 0u);
  // The source rect (1,0)-(2,1) is a single pixel, so only (0,0) is written.
  EXPECT_EQ(BlitSoftImageRect(dst, 0, 0, src, 1, 0, 2, 1), 0);
  EXPECT_EQ(px(dst, 0, 0), 0x80102030u);
  EXPECT_EQ(px(dst, 1, 0), 0u);
  delete_soft_image(src);
  EXPECT_EQ(BlendSoftImage(dst, 0, 0, src), 1);  // stale handle
}

TEST(SoftImageOps, Pixels32GivesWordsOfThirtyTwoBitImagesOnly) {
  const int argb = make(3, 2, 0x80102030);
  const int xrgb = make_soft_image_xrgb(4, 1);
  const int palette = make_soft_image_palette(5, 5);
  const int gone = make_soft_image_argb(2, 2);
  delete_soft_image(gone);
  struct Case { int image; bool has_pixels; int w, h; } cases[] = {
      {argb, true, 3, 2}, {xrgb, true, 4, 1}, {palette, false, 0, 0}, {gone, false, 0, 0}, {-1, false, 0, 0},
  };
  // Only the two 32-bit formats give a pointer; for the palette image, the deleted handle and -1,
  // the sizes are overwritten with 0.
  for (const Case& c : cases) {
    int w = -7, h = -7;
    uint32_t* p = SoftImagePixels32(c.image, &w, &h);
    EXPECT_EQ(p != nullptr, c.has_pixels) << c.image;
    EXPECT_EQ(w, c.w) << c.image;
    EXPECT_EQ(h, c.h) << c.image;
  }
  // Index 5 of a 3 x 2 image is pixel (2, 1), and the size pointers may be null.
  EXPECT_EQ(SoftImagePixels32(argb, nullptr, nullptr)[5], 0x80102030u);
  SoftImagePixels32(argb, nullptr, nullptr)[4] = 0x11223344u;
  EXPECT_EQ(px(argb, 1, 1), 0x11223344u);
  for (int img : {argb, xrgb, palette}) delete_soft_image(img);
}
