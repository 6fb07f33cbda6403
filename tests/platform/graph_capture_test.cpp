// Capture of the last composed frame.
#include <gtest/gtest.h>

#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/soft_image.h"
#include "tests/platform/draw_test_util.h"

using namespace drawtest;

namespace {
// Every test starts on a 20 x 10 back buffer drawn at full opacity. Resizing also forgets any
// frame presented by an earlier test, as ResizingTheBackBufferForgetsTheLastFrame shows, and
// BeforeAnyPresentReadsTheBackBuffer depends on that.
class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(compositor_set_back_buffer_size(20, 10), 0);
    set_blend_mode(1, 255);
  }
};
}  // namespace

TEST_F(Capture, AfterPresentReadsThePresentedFrameEvenWhenTheNextIsBeingDrawn) {
  fill_back(0x102030);
  compositor_frame_presented();
  int g = make_graph(4, 4);
  // Nothing drawn since the present: the back buffer is the last frame.
  ASSERT_EQ(capture_screen_to_graph(2, 2, 6, 6, g), 0);
  EXPECT_EQ(drawtest::back_pixel(0, 0), 0xff102030u);
  uint32_t px;
  std::memcpy(&px, get_graph_pixels(g), 4);
  EXPECT_EQ(px, 0xff102030u);
  // The next frame starts (clear and draws): capture still reads the presented one.
  for (int first_draw = 0; first_draw < 2; ++first_draw) {
    if (first_draw == 0) clear_draw_target(); else fill_back(0x405060);
    fill_back(0x708090);
    int g2 = make_graph(4, 4);
    ASSERT_EQ(capture_screen_to_graph(2, 2, 6, 6, g2), 0);
    // Byte offset 20 is pixel 5, which is (1, 1) in the 4-wide graph.
    std::memcpy(&px, get_graph_pixels(g2) + 20, 4);
    EXPECT_EQ(px, first_draw == 0 ? 0xff102030u : 0xff708090u) << first_draw;
    compositor_frame_presented();
  }
}

TEST_F(Capture, BeforeAnyPresentReadsTheBackBuffer) {
  fill_back(0x0a0b0c);
  int img = make_soft_image_argb(20, 10);
  ASSERT_EQ(capture_screen_to_soft_image(0, 0, 20, 10, img), 0);
  const uint8_t* p = get_soft_image_pixels(img);
  // Bytes are in blue, green, red, alpha order, so p[0] is the blue of 0x0a0b0c and p[3] is the
  // alpha.
  EXPECT_EQ(p[0], 0x0c);
  EXPECT_EQ(p[3], 255);
}

TEST_F(Capture, GameAreaRectangleAndClipping) {
  clear_draw_target();
  set_blend_mode(1, 255);
  draw_box(5, 3, 6, 4, 0xff0000, 1);  // one red pixel at (5, 3)
  compositor_frame_presented();
  // The red pixel lands at (5 - x1, 3 - y1) in the graph, so the third case finds it at (7, 4). A
  // rectangle with x1 == x2 fails with -1.
  struct Case { int x1, y1, x2, y2, gw, gh; int result; int red_x, red_y; } cases[] = {
      {5, 3, 9, 7, 4, 4, 0, 0, 0},     {4, 2, 8, 6, 4, 4, 0, 1, 1},
      {-2, -1, 10, 8, 12, 9, 0, 7, 4},  // rectangle beyond the top-left: stays aligned
      {3, 3, 3, 5, 2, 2, -1, -1, -1},   // empty
      {4, 2, 40, 40, 2, 2, 0, 1, 1},    // larger than the graph: clipped to it
  };
  for (const Case& c : cases) {
    int g = make_graph(c.gw, c.gh);
    ASSERT_EQ(capture_screen_to_graph(c.x1, c.y1, c.x2, c.y2, g), c.result);
    if (c.result != 0) continue;
    const uint8_t* px = get_graph_pixels(g);
    for (int y = 0; y < c.gh; ++y)
      for (int x = 0; x < c.gw; ++x) {
        const uint8_t* q = px + (size_t(y) * c.gw + x) * 4;
        bool red = x == c.red_x && y == c.red_y;
        int sx = c.x1 + x, sy = c.y1 + y;
        // Graph pixels whose screen source lies off the 20 x 10 buffer stay fully transparent,
        // while on-screen ones get alpha 255.
        bool on_screen = sx >= 0 && sx < 20 && sy >= 0 && sy < 10;
        EXPECT_EQ(q[2], red ? 255 : 0) << x << "," << y;
        EXPECT_EQ(q[3], on_screen ? 255 : 0) << x << "," << y;
      }
  }
}

TEST_F(Capture, BadTargetsFail) {
  EXPECT_EQ(capture_screen_to_graph(0, 0, 4, 4, -1), -1);
  EXPECT_EQ(capture_screen_to_soft_image(0, 0, 4, 4, -1), -1);
  int pal = make_soft_image_palette(4, 4);
  // A palette image cannot take a capture, but an XRGB one can.
  EXPECT_EQ(capture_screen_to_soft_image(0, 0, 4, 4, pal), -1);
  int x = make_soft_image_xrgb(4, 4);
  EXPECT_EQ(capture_screen_to_soft_image(0, 0, 4, 4, x), 0);
}

TEST_F(Capture, ResizingTheBackBufferForgetsTheLastFrame) {
  fill_back(0x111111);
  compositor_frame_presented();
  fill_back(0x222222);
  ASSERT_EQ(compositor_set_back_buffer_size(8, 8), 0);
  BackBufferView v = get_back_buffer();
  EXPECT_EQ(v.width, 8);
  // The pitch is 8 pixels times 4 bytes.
  EXPECT_EQ(v.pitch, 32);
  EXPECT_EQ(back_pixel(7, 7), 0xff000000u);
  int g = make_graph(2, 2);
  ASSERT_EQ(capture_screen_to_graph(0, 0, 2, 2, g), 0);
  // The capture reads neither 0x11 nor 0x22 blue, because the resize cleared the buffer and
  // dropped the presented frame.
  EXPECT_EQ(get_graph_pixels(g)[0], 0);
  // A zero side fails, so the size must be at least 1 x 1.
  EXPECT_EQ(compositor_set_back_buffer_size(0, 8), -1);
}
