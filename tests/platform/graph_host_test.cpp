// The compositor with the headless host: lost device and capture after present_frame.
#include <gtest/gtest.h>

#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "tests/platform/draw_test_util.h"

using namespace drawtest;

namespace {
// Counts calls of on_restore; it is never reset here, so the expected counts hold only while this
// test is the sole one to lose the device.
int g_restores = 0;
void on_restore() { ++g_restores; }

class WithHost : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_select_host(KitHost::headless);
    // Set before kit_init so the back buffer opens at 64 x 48, 32 bits, 60 Hz.
    set_graphics_mode(64, 48, 32, 60);
    ASSERT_EQ(kit_init(), 0);
  }
  void TearDown() override { kit_end(); }
};
}  // namespace

TEST_F(WithHost, BackBufferHasTheGraphicsModeSize) {
  BackBufferView v = get_back_buffer();
  EXPECT_EQ(v.width, 64);
  EXPECT_EQ(v.height, 48);
  // A new back buffer starts opaque black.
  EXPECT_EQ(back_pixel(63, 47), 0xff000000u);
}

TEST_F(WithHost, LostDeviceFailsEveryDrawThenInvalidatesGraphsAndRunsTheCallback) {
  set_graphics_restore_callback(on_restore);
  int probe = solid_graph(1, 1, 0xffffffff);
  int rule = solid_graph(1, 1, 0xffffffff);
  // Opacity 0 changes no pixel, yet the draw still reports whether the device works.
  set_blend_mode(1, 0);
  ASSERT_EQ(draw_graph(0, 0, probe, 0), 0);
  headless_simulate_device_loss();
  EXPECT_EQ(draw_graph(0, 0, probe, 0), -1);  // the probe at opacity 0 sees the loss
  set_blend_mode(1, 255);
  EXPECT_EQ(draw_graph_part(0, 0, 0, 0, 1, 1, probe, 1), -1);
  EXPECT_EQ(draw_graph_stretched(0, 0, 4, 4, probe, 1), -1);
  EXPECT_EQ(draw_graph_with_rule(0, 0, probe, rule, 0, 1, 1), -1);
  EXPECT_EQ(draw_box(0, 0, 4, 4, 0xffffff, 1), -1);
  EXPECT_EQ(clear_draw_target(), -1);
  EXPECT_EQ(back_pixel(0, 0), 0xff000000u);  // nothing was drawn
  EXPECT_EQ(g_restores, 0);
  // The restore callback runs at the message pump, not at the loss, and every earlier graph
  // becomes invalid there.
  process_messages();
  EXPECT_EQ(g_restores, 1);
  EXPECT_EQ(is_graph_valid(probe), 0);
  EXPECT_EQ(is_graph_valid(rule), 0);
  int fresh = solid_graph(1, 1, 0xffffffff);
  // Handles are not reused after invalidation.
  EXPECT_GT(fresh, rule);
  // Opacity is still 255 from the earlier call, so the pixel turns white.
  EXPECT_EQ(draw_graph(0, 0, fresh, 0), 0);
  EXPECT_EQ(back_pixel(0, 0), 0xffffffffu);
}

TEST_F(WithHost, CaptureAfterPresentSeesThePresentedFrame) {
  fill_back(0x336699);
  present_frame();
  clear_draw_target();
  fill_back(0x000080);  // half-way through the next frame
  int snap = make_graph(64, 48);
  // The capture reads the presented frame, not the half-drawn back buffer.
  ASSERT_EQ(capture_screen_to_graph(0, 0, 64, 48, snap), 0);
  uint32_t px;
  // Byte offset (10 * 64 + 10) * 4 = 2600 is pixel (10, 10).
  std::memcpy(&px, get_graph_pixels(snap) + (10 * 64 + 10) * 4, 4);
  EXPECT_EQ(px, 0xff336699u);
  int w, h;
  const auto& shown = headless_presented_pixels(&w, &h);
  ASSERT_EQ(w, 64);
  // The first byte of a presented pixel is blue: 0x99 of 0x336699.
  EXPECT_EQ(shown[0], 0x99);
}
