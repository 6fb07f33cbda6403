// Pixel rules of the compositor's draws, in table form.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/compositor.h"
#include "platform/compositor_kernels.h"
#include "platform/font.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "tests/platform/draw_test_util.h"

using namespace drawtest;

namespace {
// Pixels are ARGB words, so the low byte is blue.
uint8_t blue(uint32_t p) { return uint8_t(p); }

// Blend mode, opacity and brightness are global settings that tests change, so each test resets
// them here on a 16 x 12 buffer.
class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(compositor_set_back_buffer_size(16, 12), 0);
    set_blend_mode(1, 255);
    set_draw_brightness(255, 255, 255);
  }
};
}  // namespace

// Every value up to 65535 is covered, which includes all products of two bytes up to 255 * 255 =
// 65025. For example, 25600 / 255 = 100.39 rounds to 100.
TEST(DrawRounding, Div255RoundsToNearestOverTheWholeRange) {
  for (uint32_t x = 0; x <= 65535; ++x)
    ASSERT_EQ(div255_round(x), uint32_t(std::lround(x / 255.0))) << x;
}

TEST_F(Draw, ClearMakesEveryPixelOpaqueBlack) {
  fill_back(0x123456);
  EXPECT_EQ(clear_draw_target(), 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(back_pixel(x, y), 0xff000000u);
}

// Opacity, transparency and texel alpha: source colour 200, destination 100 in every channel.
TEST_F(Draw, BlendTable) {
  // With trans 1 the coverage is param times texel alpha. For {128, 1, 128}, that is 128 * 128 /
  // 255 ≈ 64, giving 100 + 100 * 64 / 255 ≈ 125. With trans 0 the texel alpha is ignored, so {200,
  // 0, 0} gives 100 + 100 * 200 / 255 = 178.4 → 178, and param 254 gives 199.6 → 200.
  struct Case { int param, trans, texel_alpha, expected; } cases[] = {
      {255, 1, 255, 200}, {255, 1, 128, 150}, {255, 1, 0, 100},
      {128, 1, 255, 150}, {128, 1, 128, 125}, {128, 1, 0, 100},
      {0, 1, 255, 100},   {0, 0, 255, 100},
      {255, 0, 0, 200},   {255, 0, 128, 200}, {128, 0, 0, 150}, {128, 0, 255, 150},
      {1, 0, 0, 100},     {254, 0, 0, 200},   {200, 0, 0, 178},
  };
  for (const Case& c : cases) {
    fill_back(0x646464);
    int g = solid_graph(2, 2, argb(c.texel_alpha, 200, 200, 200));
    set_blend_mode(1, c.param);
    ASSERT_EQ(draw_graph(3, 3, g, c.trans), 0);
    uint32_t px = back_pixel(3, 3);
    EXPECT_EQ(blue(px), c.expected) << "param " << c.param << " trans " << c.trans << " alpha " << c.texel_alpha;
    EXPECT_EQ(px >> 24, 255u);
    // The result is opaque and grey, so every channel follows the same rule.
    EXPECT_EQ(px, argb(255, c.expected, c.expected, c.expected));
    EXPECT_EQ(back_pixel(2, 2), 0xff646464u);  // outside untouched
  }
}

TEST_F(Draw, BrightnessMultipliesTheTexelColourFirst) {
  // For green in the second case, 200 * 255 / 255 = 200. At param 128 over 50 that gives 50 + 150
  // * 128 / 255 = 125.3 → 125. Blue gives 50 - 50 * 128 / 255 = 24.9 → 25.
  struct Case { int r, g, b, param, exp_r, exp_g, exp_b; } cases[] = {
      {255, 255, 255, 255, 200, 200, 200},
      {128, 255, 0, 255, 100, 200, 0},        // 200 * 128 / 255 = 100.4
      {128, 255, 0, 128, 75, 125, 25},        // then half over 50
      {0, 0, 0, 255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    fill_back(0x323232);
    int g = solid_graph(1, 1, argb(255, 200, 200, 200));
    set_draw_brightness(c.r, c.g, c.b);
    set_blend_mode(1, c.param);
    ASSERT_EQ(draw_graph(0, 0, g, 1), 0);
    EXPECT_EQ(back_pixel(0, 0), argb(255, c.exp_r, c.exp_g, c.exp_b)) << c.r << "," << c.g << "," << c.b;
  }
}

// A 4 x 3 picture with a distinct value per texel, drawn across every edge.
TEST_F(Draw, ClippingAtEveryEdge) {
  std::vector<uint32_t> px(12);
  // Each texel's red is its index plus 1, so any misplaced texel shows up.
  for (int i = 0; i < 12; ++i) px[i] = argb(255, i + 1, 0, 0);
  int g = graph_with(4, 3, px);
  // The cases cross each edge and each corner, lie fully off the buffer ({-4, 0}, {16, 0}, {0,
  // -3}, {0, 12}, {-100, -100}), or lie fully on it.
  struct Case { int x, y; } cases[] = {{-2, 4}, {14, 4}, {6, -2}, {6, 10}, {-3, -2}, {14, 11},
                                       {-4, 0}, {16, 0}, {0, -3}, {0, 12}, {-100, -100}, {0, 0}};
  for (const Case& c : cases) {
    clear_draw_target();
    ASSERT_EQ(draw_graph(c.x, c.y, g, 0), 0);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        int tx = x - c.x, ty = y - c.y;
        uint32_t expect = (tx >= 0 && tx < 4 && ty >= 0 && ty < 3) ? px[ty * 4 + tx] : 0xff000000u;
        ASSERT_EQ(back_pixel(x, y), expect) << "at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
  }
}

TEST_F(Draw, PartDraws) {
  std::vector<uint32_t> px(16);
  for (int i = 0; i < 16; ++i) px[i] = argb(255, 0, i + 1, 0);
  int g = graph_with(4, 4, px);
  // drawn is the area of the part after clipping to the 4 x 4 graph. {2, 2, 5, 5} keeps 2 x 2 = 4
  // texels. {-1, 0, 2, 1} keeps only texel (0, 0). A start at column 4, or a zero or negative
  // size, draws nothing.
  struct Case { int sx, sy, w, h; int drawn; int first_x, first_y; } cases[] = {
      {1, 1, 2, 2, 4, 1, 1},   {0, 0, 0, 4, 0, 0, 0},  {0, 0, 4, 0, 0, 0, 0},
      {0, 0, -3, 2, 0, 0, 0},  {2, 2, 5, 5, 4, 2, 2},  {-1, 0, 2, 1, 1, 0, 0},
      {4, 0, 1, 1, 0, 0, 0},   {3, 3, 1, 1, 1, 3, 3},
  };
  for (const Case& c : cases) {
    clear_draw_target();
    ASSERT_EQ(draw_graph_part(5, 5, c.sx, c.sy, c.w, c.h, g, 0), 0);
    int drawn = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) drawn += back_pixel(x, y) != 0xff000000u;
    EXPECT_EQ(drawn, c.drawn) << c.sx << "," << c.sy << " " << c.w << "x" << c.h;
    if (c.drawn) {
      // A part clipped by the graph's left edge keeps its texels where they belong.
      int at_x = 5 + (c.sx < 0 ? -c.sx : 0), at_y = 5 + (c.sy < 0 ? -c.sy : 0);
      EXPECT_EQ(back_pixel(at_x, at_y), px[c.first_y * 4 + c.first_x]);
    }
  }
}

TEST_F(Draw, BadHandlesAndStaleHandlesFail) {
  int g = solid_graph(2, 2, 0xffffffff);
  // After the delete the handle is stale, and every entry point below must refuse it.
  ASSERT_EQ(delete_graph(g), 0);
  EXPECT_EQ(draw_graph(0, 0, g, 1), -1);
  EXPECT_EQ(draw_graph(0, 0, -1, 1), -1);
  EXPECT_EQ(draw_graph_part(0, 0, 0, 0, 1, 1, g, 1), -1);
  EXPECT_EQ(draw_graph_stretched(0, 0, 4, 4, g, 1), -1);
  EXPECT_EQ(draw_graph_rotated(4, 4, 1.0, 0.5, g, 1), -1);
  EXPECT_EQ(draw_graph_quad(0, 0, 4, 0, 4, 4, 0, 4, g, 1), -1);
  EXPECT_EQ(draw_graph_with_rule(0, 0, g, g, 0, 1, 1), -1);
  EXPECT_EQ(delete_graph(g), -1);
  int w = 7, h = 7;
  EXPECT_EQ(get_graph_size(g, &w, &h), -1);
  // A failed size query writes zero to its outputs rather than leaving the caller's 7.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(capture_screen_to_graph(0, 0, 4, 4, g), -1);
  // A soft-image handle is not a graph.
  int img = make_soft_image_argb(2, 2);
  EXPECT_EQ(draw_graph(0, 0, img, 1), -1);
  EXPECT_EQ(is_graph_valid(img), 0);
}

TEST_F(Draw, HandlesAreNeverReusedAlsoAfterDeleteAll) {
  // Handles start above zero and grow, and a deleted number is not handed out again.
  int a = make_graph(1, 1), b = make_graph(1, 1);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  delete_graph(a);
  int c = make_graph(1, 1);
  EXPECT_GT(c, b);
  // delete_all_graphs invalidates all live graphs but does not restart the numbering.
  EXPECT_EQ(delete_all_graphs(), 0);
  EXPECT_EQ(is_graph_valid(b), 0);
  EXPECT_EQ(is_graph_valid(c), 0);
  int d = make_graph(1, 1);
  EXPECT_GT(d, c);
  EXPECT_EQ(is_graph_valid(d), 1);
}

TEST_F(Draw, GraphSizesOutsideTheLimitsFail) {
  EXPECT_EQ(make_graph(0, 5), -1);
  EXPECT_EQ(make_graph(5, -1), -1);
  EXPECT_EQ(make_graph(kMaxImageSide + 1, 1), -1);
  // Each side is within the limit, but their product exceeds the pixel cap.
  EXPECT_EQ(make_graph(kMaxImageSide, kMaxImageSide), -1);  // above the pixel cap
  int g = make_graph(3, 2);
  int w, h;
  ASSERT_EQ(get_graph_size(g, &w, &h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // A new 3 x 2 graph is 24 zeroed bytes, so it is fully transparent black.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(get_graph_pixels(g)[i], 0);
}

TEST_F(Draw, GraphsFromSoftImages) {
  // XRGB: opaque whatever the fourth byte says.
  int x = make_soft_image_xrgb(2, 1);
  // The fourth argument, 0, would be the alpha byte, but XRGB images are drawn opaque anyway.
  fill_soft_image(x, 10, 20, 30, 0);
  int gx = make_graph_from_soft_image(x);
  clear_draw_target();
  ASSERT_EQ(draw_graph(0, 0, gx, 1), 0);
  EXPECT_EQ(back_pixel(0, 0), argb(255, 10, 20, 30));
  // ARGB keeps its alpha.
  int a = make_soft_image_argb(1, 1);
  fill_soft_image(a, 10, 20, 30, 0);
  int ga = make_graph_from_soft_image(a);
  clear_draw_target();
  ASSERT_EQ(draw_graph(0, 0, ga, 1), 0);
  // The ARGB pixel has alpha 0, so drawing it leaves the black buffer untouched.
  EXPECT_EQ(back_pixel(0, 0), 0xff000000u);
  // Palette images go through their palette.
  int p = make_soft_image_palette(4, 1);
  set_soft_image_palette(p, 7, 1, 2, 3, 255);
  get_soft_image_pixels(p)[2] = 7;
  int gp = make_graph_from_soft_image(p);
  // Palette index 7 sits at pixel 2, byte offset 8. Byte 8 is blue (3) and byte 11 is alpha (255).
  ASSERT_EQ(get_graph_pixels(gp)[8], 3);
  ASSERT_EQ(get_graph_pixels(gp)[11], 255);
  EXPECT_EQ(get_graph_pixels(gp)[0 + 3], 0);  // palette entry 0 is all zero
  EXPECT_EQ(make_graph_from_soft_image(-1), -1);
  EXPECT_EQ(make_rule_graph_from_soft_image(-1), -1);
}

// Stretch: texel-centre sampling with clamp to edge; a 2 x 1 picture 0 | 255 stretched to 4 x 2.
TEST_F(Draw, StretchCornersAndTexelCentres) {
  int g = graph_with(2, 1, {argb(255, 0, 0, 0), argb(255, 255, 255, 255)});
  clear_draw_target();
  ASSERT_EQ(draw_graph_stretched(2, 2, 6, 4, g, 0), 0);
  // Pixel i samples source u = (i + 0.5) * 2 / 4 - 0.5. So i = 1 gives 0.25 * 255 ≈ 64 and i = 2
  // gives 0.75 * 255 ≈ 191, while i = 0 and i = 3 fall outside and clamp to the end texels.
  const int expected[4] = {0, 64, 191, 255};
  for (int y = 2; y < 4; ++y)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blue(back_pixel(2 + i, y)), expected[i]) << i;
  // The right and bottom coordinates are exclusive, so column 6 and row 4 stay black.
  EXPECT_EQ(back_pixel(1, 2), 0xff000000u);
  EXPECT_EQ(back_pixel(6, 2), 0xff000000u);
  EXPECT_EQ(back_pixel(2, 4), 0xff000000u);
}

TEST_F(Draw, StretchToOwnSizeCopiesExactlyAndEmptyTargetsDrawNothing) {
  std::vector<uint32_t> px(12);
  for (int i = 0; i < 12; ++i) px[i] = argb(255, i * 20, 255 - i * 20, i);
  int g = graph_with(4, 3, px);
  clear_draw_target();
  ASSERT_EQ(draw_graph_stretched(1, 1, 5, 4, g, 0), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(back_pixel(1 + i % 4, 1 + i / 4), px[i]);
  auto before = back_copy();
  // A zero width, a zero height, or x2 left of x1 draws nothing.
  EXPECT_EQ(draw_graph_stretched(5, 1, 5, 4, g, 0), 0);
  EXPECT_EQ(draw_graph_stretched(5, 1, 1, 4, g, 0), 0);
  EXPECT_EQ(draw_graph_stretched(1, 4, 5, 1, g, 0), 0);
  EXPECT_EQ(back_copy(), before);
}

// A clipped stretch shows exactly the part of the unclipped one that lies on the buffer.
TEST_F(Draw, StretchClippingKeepsTheMapping) {
  std::vector<uint32_t> px(9 * 7);
  // Alpha varies per texel and trans is 1, so the comparison also checks the blending of clipped
  // pixels.
  for (size_t i = 0; i < px.size(); ++i) px[i] = argb(int(i * 4 % 256), int(i * 37 % 256), int(i * 11 % 256), int(i * 5 % 256));
  int g = graph_with(9, 7, px);
  struct Case { int x1, y1; } cases[] = {{-5, -3}, {3, 2}, {-11, 4}, {8, -6}};
  ASSERT_EQ(compositor_set_back_buffer_size(64, 64), 0);
  clear_draw_target();
  // The reference is drawn unclipped, 20 x 15 at (20, 20), on a 64 x 64 buffer.
  ASSERT_EQ(draw_graph_stretched(20, 20, 40, 35, g, 1), 0);
  auto big = back_copy();
  for (const Case& c : cases) {
    ASSERT_EQ(compositor_set_back_buffer_size(16, 12), 0);
    clear_draw_target();
    ASSERT_EQ(draw_graph_stretched(c.x1, c.y1, c.x1 + 20, c.y1 + 15, g, 1), 0);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        // This maps a pixel of the small buffer to the same spot of the drawn rectangle in the
        // reference.
        int bx = x - c.x1 + 20, by = y - c.y1 + 20;
        uint32_t expect = 0xff000000u;
        if (bx >= 20 && bx < 40 && by >= 20 && by < 35)
          std::memcpy(&expect, big.data() + (size_t(by) * 64 + bx) * 4, 4);
        ASSERT_EQ(back_pixel(x, y), expect) << c.x1 << "," << c.y1 << " at " << x << "," << y;
      }
  }
}

namespace {
// A 4 x 4 picture of four 2 x 2 quadrants: red top-left, green top-right, blue bottom-right,
// white bottom-left.
int quadrant_graph() {
  const uint32_t R = argb(255, 255, 0, 0), G = argb(255, 0, 255, 0), B = argb(255, 0, 0, 255),
                 W = argb(255, 255, 255, 255);
  return graph_with(4, 4, {R, R, G, G, R, R, G, G, W, W, B, B, W, W, B, B});
}
int count_drawn() {
  // This counts every non-black pixel of the current buffer, whatever its size.
  BackBufferView v = get_back_buffer();
  int n = 0;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) n += back_pixel(x, y) != 0xff000000u;
  return n;
}
}  // namespace

TEST_F(Draw, RotatedCorners) {
  int g = quadrant_graph();
  const uint32_t R = argb(255, 255, 0, 0), G = argb(255, 0, 255, 0), B = argb(255, 0, 0, 255),
                 W = argb(255, 255, 255, 255);
  const double pi = 3.14159265358979323846;
  // angle, top-left, top-right, bottom-right, bottom-left colour of the drawn 4 x 4 square at (6, 4)
  struct Case { double angle; uint32_t tl, tr, br, bl; } cases[] = {
      {0.0, R, G, B, W}, {pi / 2, W, R, G, B}, {pi, B, W, R, G}, {-pi / 2, G, B, W, R}};
  for (const Case& c : cases) {
    clear_draw_target();
    ASSERT_EQ(draw_graph_rotated(8, 6, 1.0, c.angle, g, 0), 0);
    EXPECT_EQ(back_pixel(6, 4), c.tl) << c.angle;
    EXPECT_EQ(back_pixel(9, 4), c.tr) << c.angle;
    EXPECT_EQ(back_pixel(9, 7), c.br) << c.angle;
    EXPECT_EQ(back_pixel(6, 7), c.bl) << c.angle;
    EXPECT_EQ(count_drawn(), 16) << c.angle;
  }
  // Angle 0, scale 1 at an even size is the plain draw; scale 2 the stretched draw.
  clear_draw_target();
  draw_graph(6, 4, g, 0);
  auto plain = back_copy();
  clear_draw_target();
  draw_graph_rotated(8, 6, 1.0, 0.0, g, 0);
  EXPECT_EQ(back_copy(), plain);
  clear_draw_target();
  // Scale 2 about (8, 6) covers 8 x 8 pixels from (4, 2), which is exactly this stretched
  // rectangle.
  draw_graph_stretched(4, 2, 12, 10, g, 0);
  auto stretched = back_copy();
  clear_draw_target();
  draw_graph_rotated(8, 6, 2.0, 0.0, g, 0);
  EXPECT_EQ(back_copy(), stretched);
  // Nothing for scales that show nothing.
  clear_draw_target();
  // Zero, negative and NaN scales still return 0 but draw nothing.
  EXPECT_EQ(draw_graph_rotated(8, 6, 0.0, 0.0, g, 0), 0);
  EXPECT_EQ(draw_graph_rotated(8, 6, -1.0, 0.0, g, 0), 0);
  EXPECT_EQ(draw_graph_rotated(8, 6, NAN, 0.0, g, 0), 0);
  EXPECT_EQ(count_drawn(), 0);
  // Off the buffer at every side: clipped, no fault.
  for (int cx : {-3, 0, 16, 19})
    for (int cy : {-3, 0, 12, 15}) EXPECT_EQ(draw_graph_rotated(cx, cy, 3.0, 0.7, g, 1), 0);
}

TEST_F(Draw, QuadCornerOrdersMirror) {
  int g = quadrant_graph();
  const uint32_t R = argb(255, 255, 0, 0), G = argb(255, 0, 255, 0), B = argb(255, 0, 0, 255),
                 W = argb(255, 255, 255, 255);
  // The square (4, 2)-(12, 10): corner points TL (4,2), TR (12,2), BR (12,10), BL (4,10).
  struct Case { int order[4]; uint32_t tl, tr, br, bl; } cases[] = {
      {{0, 1, 2, 3}, R, G, B, W},   // as it is
      {{1, 0, 3, 2}, G, R, W, B},   // sideways: mirrored left-right
      {{3, 2, 1, 0}, W, B, G, R},   // upside down
      {{2, 3, 0, 1}, B, W, R, G},   // both
  };
  const int px[4] = {4, 12, 12, 4}, py[4] = {2, 2, 10, 10};
  for (const Case& c : cases) {
    clear_draw_target();
    const int* o = c.order;
    ASSERT_EQ(draw_graph_quad(px[o[0]], py[o[0]], px[o[1]], py[o[1]], px[o[2]], py[o[2]], px[o[3]],
                              py[o[3]], g, 0),
              0);
    // An 8 x 8 square with exclusive right and bottom edges, so the last pixel is (11, 9).
    EXPECT_EQ(count_drawn(), 64);
    EXPECT_EQ(back_pixel(4, 2), c.tl);
    EXPECT_EQ(back_pixel(11, 2), c.tr);
    EXPECT_EQ(back_pixel(11, 9), c.br);
    EXPECT_EQ(back_pixel(4, 9), c.bl);
  }
  // A quad with no area draws nothing; one partly off the buffer is clipped.
  clear_draw_target();
  EXPECT_EQ(draw_graph_quad(3, 3, 3, 3, 3, 3, 3, 3, g, 0), 0);
  EXPECT_EQ(count_drawn(), 0);
  EXPECT_EQ(draw_graph_quad(-10, -10, 30, -5, 25, 30, -8, 20, g, 0), 0);
  // This quad covers the whole buffer, so all 192 pixels are drawn.
  EXPECT_EQ(count_drawn(), 16 * 12);
}

// Rule draws: old picture white (255), new picture black; level g per column.
TEST_F(Draw, RuleDrawTable) {
  const int levels[5] = {0, 64, 128, 192, 255};
  int img = make_soft_image_palette(5, 1);
  // The palette maps index i to grey i, so each column's level is its pixel byte.
  for (int i = 0; i < 256; ++i) set_soft_image_palette(img, i, i, i, i, 0);
  for (int i = 0; i < 5; ++i) get_soft_image_pixels(img)[i] = uint8_t(levels[i]);
  int rule = make_rule_graph_from_soft_image(img);
  int old_pic = solid_graph(5, 1, 0xffffffff);
  // With range 1 the rule is a hard cut: a column is drawn only when its level is at least the
  // border. For example, border 128 draws the columns at 128, 192 and 255. In the f = 1 row, level
  // 192 at border 128 gives 192 - 256 + 255 = 191.
  struct Case { int border, range; int expected[5]; } cases[] = {
      {0, 1, {255, 255, 255, 255, 255}},   {128, 1, {0, 0, 255, 255, 255}},
      {255, 1, {0, 0, 0, 0, 255}},         {0, 64, {255, 255, 255, 255, 255}},
      // f = 4: 4 g - 5 p + 255, clamped
      {128, 64, {0, 0, 127, 255, 255}},    {255, 64, {0, 0, 0, 0, 0}},
      {100, 64, {0, 11, 255, 255, 255}},
      // f = 2: 2 g - 3 p + 255
      {128, 128, {0, 0, 127, 255, 255}},   {255, 128, {0, 0, 0, 0, 0}},
      // f = 1: g - 2 p + 255
      {128, 200, {0, 63, 127, 191, 254}},  {0, 200, {255, 255, 255, 255, 255}},
      {255, 200, {0, 0, 0, 0, 0}},         {128, 65, {0, 0, 127, 255, 255}},
  };
  for (const Case& c : cases) {
    clear_draw_target();
    ASSERT_EQ(draw_graph_with_rule(2, 3, old_pic, rule, c.border, c.range, 0), 0);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(blue(back_pixel(2 + i, 3)), c.expected[i])
          << "border " << c.border << " range " << c.range << " level " << levels[i];
  }
  // The blend parameter and texel alpha scale the coverage: half of full coverage.
  clear_draw_target();
  // Over black at half opacity, white becomes 255 * 128 / 255 = 128.
  set_blend_mode(1, 128);
  draw_graph_with_rule(2, 3, old_pic, rule, 0, 1, 1);
  EXPECT_EQ(blue(back_pixel(2, 3)), 128);
}

TEST_F(Draw, RuleLevelsFromArgbImagesAndOtherSizes) {
  // Level of a 32-bit rule picture: (R + G + B) / 3.
  int img = make_soft_image_argb(2, 1);
  fill_soft_image(img, 30, 60, 91, 0);  // 181 / 3 = 60
  int rule = make_rule_graph_from_soft_image(img);
  EXPECT_EQ(get_graph_pixels(rule)[0], 60);
  int old_pic = solid_graph(4, 2, 0xffffffff);
  clear_draw_target();
  // Both rule pixels have level 60, so with range 1 every column of the old picture follows the
  // same cut.
  draw_graph_with_rule(0, 0, old_pic, rule, 60, 1, 0);  // 60 >= 60: drawn
  EXPECT_EQ(back_pixel(3, 1), 0xffffffffu);
  clear_draw_target();
  draw_graph_with_rule(0, 0, old_pic, rule, 61, 1, 0);
  EXPECT_EQ(back_pixel(3, 1), 0xff000000u);
  // A rule of another size is scaled to the picture: left half level 0, right half 255.
  int half = make_soft_image_argb(2, 1);
  std::memset(get_soft_image_pixels(half) + 4, 255, 4);
  int rule2 = make_rule_graph_from_soft_image(half);
  // The 2 x 1 rule is scaled to the 8 x 3 picture: columns 0 to 3 read level 0 and columns 4 to 7
  // read 255. At border 128, only the right half is drawn.
  int wide = solid_graph(8, 3, 0xffffffff);
  clear_draw_target();
  draw_graph_with_rule(-2, 0, wide, rule2, 128, 1, 0);
  EXPECT_EQ(back_pixel(1, 0), 0xff000000u);   // picture column 3: level 0
  EXPECT_EQ(back_pixel(2, 2), 0xffffffffu);   // picture column 4: level 255
  EXPECT_EQ(back_pixel(5, 1), 0xffffffffu);
  EXPECT_EQ(back_pixel(6, 1), 0xff000000u);   // beyond the picture
}

TEST_F(Draw, Boxes) {
  // The colour's top byte, 0x12, does not affect the result, since at param 255 the box is drawn
  // at 200. Filled counts are (x2 - x1) * (y2 - y1), and the clipped fill is 3 x 2 = 6. The
  // clipped outline keeps 2 pixels of its top row and 1 of its left column.
  struct Case { int x1, y1, x2, y2, filled, param; int inside_x, inside_y; int count; uint8_t value; } cases[] = {
      {2, 2, 6, 5, 1, 255, 3, 3, 12, 200},
      {6, 5, 2, 2, 1, 255, 3, 3, 12, 200},    // corners in any order
      {2, 2, 6, 5, 0, 255, 2, 2, 10, 200},    // outline: 4 + 4 + 1 + 1
      {-5, -5, 3, 2, 1, 255, 0, 0, 6, 200},   // clipped
      {14, 10, 40, 40, 0, 255, 14, 11, 3, 200},  // outline clipped at the bottom right
      {2, 2, 6, 5, 1, 128, 3, 3, 12, 100},    // half over black
      {2, 2, 2, 5, 1, 255, 0, 0, 0, 0},       // no width
  };
  for (const Case& c : cases) {
    clear_draw_target();
    set_blend_mode(1, c.param);
    ASSERT_EQ(draw_box(c.x1, c.y1, c.x2, c.y2, 0x12c8c8c8u, c.filled), 0);
    EXPECT_EQ(count_drawn(), c.count) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    if (c.count) {
      EXPECT_EQ(back_pixel(c.inside_x, c.inside_y), argb(255, c.value, c.value, c.value));
    }
  }
  clear_draw_target();
  set_blend_mode(1, 255);
  draw_box(2, 2, 6, 6, 0xc8c8c8, 0);
  EXPECT_EQ(back_pixel(3, 3), 0xff000000u);  // the outline leaves the inside
}

TEST_F(Draw, BlendModeOtherThanOneIsRefused) {
  // Any mode other than 1 is refused, and the parameter stays as it was.
  EXPECT_EQ(set_blend_mode(0, 100), -1);
  EXPECT_EQ(get_blend_param(), 255);
  // Out-of-range parameters are clamped to 0..255 instead of being refused.
  EXPECT_EQ(set_blend_mode(1, 300), 0);
  EXPECT_EQ(get_blend_param(), 255);
  EXPECT_EQ(set_blend_mode(1, -4), 0);
  EXPECT_EQ(get_blend_param(), 0);
}

TEST_F(Draw, TextInTheDefaultFont) {
  ASSERT_EQ(compositor_set_back_buffer_size(200, 40), 0);
  clear_draw_target();
  set_default_font_size(24);
  std::string text = "Ab";
  int width = get_text_width(text);
  ASSERT_GT(width, 0);
  ASSERT_EQ(draw_text(10, 5, text, 0xffffff), 0);
  int lit = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      uint32_t p = back_pixel(x, y);
      ASSERT_EQ(p >> 24, 255u);
      if (p != 0xff000000u) {
        ++lit;
        // Lit pixels may reach at most 2 columns past the measured width.
        if (x < 10 || x >= 10 + width + 2) ++outside;
      }
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(draw_text(-50, -50, text, 0xffffff), 0);  // clipped
}

// The rotated draw's sampler and the stretched draw's row loops compute the same bilinear
// formula: at angle 0 and scales 2 and 4 they give the same bytes on a random picture.
TEST_F(Draw, RotatedAndStretchedSampleAlike) {
  ASSERT_EQ(compositor_set_back_buffer_size(64, 64), 0);
  std::vector<uint32_t> px(6 * 4);
  uint32_t seed = 99;
  // A linear congruential sequence fills every channel, alpha included, with varied bytes.
  for (auto& p : px) p = (seed = seed * 1103515245u + 12345u);
  int g = graph_with(6, 4, px);
  for (int scale : {2, 4}) {
    clear_draw_target();
    // A box of 6 x scale by 4 x scale, centred on (30, 30), matches the rotated draw's footprint.
    draw_graph_stretched(30 - 3 * scale, 30 - 2 * scale, 30 + 3 * scale, 30 + 2 * scale, g, 1);
    auto stretched = back_copy();
    clear_draw_target();
    draw_graph_rotated(30, 30, double(scale), 0.0, g, 1);
    EXPECT_EQ(back_copy(), stretched) << scale;
  }
}

// A plain graph used as the rule is read as it is at every draw (a snapshot recaptured into it
// counts at once).
TEST_F(Draw, PlainGraphAsRuleFollowsItsPixels) {
  int old_pic = solid_graph(2, 1, 0xffffffff);
  int rule = solid_graph(2, 1, 0xff000000);  // level 0
  clear_draw_target();
  // The all-black rule reads level 0, which is below border 100, so nothing is drawn.
  draw_graph_with_rule(0, 0, old_pic, rule, 100, 1, 0);
  EXPECT_EQ(back_pixel(0, 0), 0xff000000u);
  // Filling all 8 bytes with 200 gives level 200 on any reading of the channels. Since 200 is at
  // least 100, the next draw shows the old picture.
  std::memset(get_graph_pixels(rule), 200, 8);  // level 200
  draw_graph_with_rule(0, 0, old_pic, rule, 100, 1, 0);
  EXPECT_EQ(back_pixel(1, 0), 0xffffffffu);
}

// Extreme arguments draw what they can without fault.
TEST_F(Draw, ExtremeGeometry) {
  int g = quadrant_graph();
  // Tiny and huge scales and a huge angle only need to return 0. Corners at the int limits must
  // not overflow the clipping arithmetic.
  EXPECT_EQ(draw_graph_rotated(8, 6, 1e-300, 1.0, g, 1), 0);
  EXPECT_EQ(draw_graph_rotated(8, 6, 1e300, 1.0, g, 1), 0);
  EXPECT_EQ(draw_graph_rotated(8, 6, 2.0, 1e300, g, 1), 0);
  EXPECT_EQ(draw_graph_quad(0, 0, 2147483647, 1, 0, 2, -2147483647 - 1, 1, g, 1), 0);
  EXPECT_EQ(draw_graph_quad(0, 0, 1, 0, 2147483647, 2147483647, 0, 1, g, 1), 0);
  EXPECT_EQ(draw_graph_stretched(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, g, 1), 0);
  EXPECT_EQ(draw_graph_part(2147483647, 2147483647, 2147483647, 0, 2147483647, 2147483647, g, 1), 0);
  EXPECT_EQ(draw_graph(-2147483647 - 1, 0, g, 1), 0);
  EXPECT_EQ(draw_box(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, 0xffffff, 0), 0);
  int img = make_soft_image_argb(4, 4);
  EXPECT_EQ(capture_screen_to_soft_image(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647, img), 0);
}
