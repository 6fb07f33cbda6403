// Transitions on a 64 x 48 game, headless: how long each effect runs, what its frames show at
// exact pixels, the rule pictures (file and generated) and the special transition numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/engine_config.h"
#include "core/engine_random.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/message_layout.h"
#include "graphics/picture_cache.h"
#include "graphics/transitions.h"
#include "picture_fixtures.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {

constexpr int kW = 64, kH = 48;
constexpr uint32_t kOld = 0xFF0000, kNew = 0x0000FF;

// An engine-format picture whose grey level at column x is x * 4 (0..252): a rule picture dark at
// the left.
std::string gradient_picture() {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 4);
      p[3] = 255;
    }
  return vtool::encode_vro_image_best(px.data(), kW, kH);
}

// A headless kit with a 64 x 48 game showing a red background; Begin(n) changes it to blue and
// starts transition n, Frame() composes and presents one frame.
struct Transitions : testing::Test {
  picfix::Game game;
  void SetUp() override {
    // The cells these tests set (S3, S11, S19, G62, skipping) start at 0 in every test.
    std::fill(std::begin(SysVar), std::end(SysVar), 0);
    std::fill(std::begin(VarG), std::end(VarG), 0);
    SkipActive = 0;
    FrameSkipTicks = 0;
    ShakeState = ShakeStateRecord{};  // a shake ending would end the screen effect too
    kit_select_host(KitHost::headless);
    headless_close_after_frames(0);
    set_graphics_mode(kW, kH, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    set_graphics_restore_callback(OnGraphicsRestore);
    EngineConfig.ScreenWidth = kW;
    EngineConfig.ScreenHeight = kH;
    GameMode = 1;
    game.vro_member(0, "RULE", gradient_picture());
    game.vro_member(0, "OLD", picfix::vro(kW, kH, 0xFFFF0000));
    game.vro_member(0, "NEW", picfix::vro(kW, kH, 0xFF0000FF));
    game.apply();
    // No background or cached picture of an earlier test.
    ReleaseBackground();
    ReleaseZoomAndOverlay();
    StopBgAnimation();
    LoadImageCached("");
    RestoreAllGraphics(0);
  }
  void TearDown() override { kit_end(); }
  void Begin(int n) {
    SetBackground("OLD", -1);
    Frame();
    SetBackground("NEW", -1);
    StartTransition(n);
  }
  void Frame() {
    ComposeFrame();
    present_frame();
  }
  // Frames until the effect is over (at most limit).
  int RunToEnd(int limit = 1000) {
    int frames = 0;
    while (ScreenEffectState != 0 && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  static uint32_t At(int x, int y) {
    int w = 0, h = 0;
    const auto& px = headless_presented_pixels(&w, &h);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
};

uint8_t MadeLevel(int x, int y) {
  return get_soft_image_pixels(MadeMaskImage.soft_image)[static_cast<size_t>(y) * EngineConfig.ScreenWidth + x];
}

}  // namespace

// Frames from the start to the end of every effect, at speed 0 and 1, and the state it leaves.
TEST_F(Transitions, EveryEffectRunsItsLengthAndEndsClean) {
  struct Case { int n, speed, frames; };
  const Case cases[] = {
      {1, 0, 8},   {2, 0, 16},  {3, 0, 64},                          // alpha fades
      {5, 0, 16},  {6, 0, 32},  {7, 0, 64},  {8, 0, 16}, {9, 0, 32}, {10, 0, 64},  // MASK rule
      {11, 0, 35}, {13, 0, 35}, {12, 0, 27}, {14, 0, 27},            // strips: v > 34, v > 26
      {11, 1, 12}, {13, 1, 12}, {12, 1, 9},  {14, 1, 9},             // three times as fast
      {15, 0, 32}, {16, 0, 32}, {19, 0, 32}, {20, 0, 32}, {21, 0, 32}, {22, 0, 32}, {23, 0, 32}, {24, 0, 32},
      {15, 1, 16}, {24, 1, 16},                                      // twice as fast
      {15, 4, 256}, {17, 0, 2}, {18, 0, 2}, {17, 4, 13}, {18, 4, 13},  // iris: r > 38
      {144, 0, 100},                                                 // timed: total 1700
      {50, 0, 1},  {125, 0, 1}, {126, 0, 1}, {127, 0, 1},            // no course of their own
  };
  SetMaskImage("RULE");
  for (const Case& c : cases) {
    SCOPED_TRACE("transition " + std::to_string(c.n) + " at speed " + std::to_string(c.speed));
    Begin(c.n);
    SysVar[S_TransitionSpeed] = c.speed;
    EXPECT_EQ(ScreenEffectState, 2);
    EXPECT_EQ(YieldRequest, 1);
    EXPECT_EQ(RunOnCount, 0);
    EXPECT_EQ(is_graph_valid(TransitionSnapshot), 1);
    EXPECT_EQ(RunToEnd(), c.frames);
    EXPECT_EQ(TransitionState.type, 0);
    EXPECT_EQ(TransitionSnapshot, -1);
    EXPECT_EQ(SysVar[S_TransitionSpeed], 0);
    EXPECT_EQ(MadeMaskImage.soft_image, -1);
    EXPECT_EQ(MadeMaskImage.rule_graph, -1);
    EXPECT_EQ(is_graph_valid(MaskImage.rule_graph), 1);  // the MASK picture stays
    EXPECT_EQ(At(10, 10), kNew) << "the end frame still shows the old picture";
  }
}

// An unknown speed runs at the speed of 0 instead of standing still.
TEST_F(Transitions, SpeedOutsideItsRangeRunsAtSpeedZero) {
  for (int n : {11, 15, 17}) {
    Begin(n);
    SysVar[S_TransitionSpeed] = 9;
    EXPECT_EQ(RunToEnd(), n == 11 ? 35 : n == 15 ? 32 : 2) << n;
  }
}

TEST_F(Transitions, AlphaFadeMiddleFramesAreNeitherPicture) {
  Begin(1);
  std::vector<uint32_t> reds;
  for (int i = 0; i < 8; ++i) {
    Frame();
    reds.push_back(At(5, 5) >> 16);
  }
  // Opacity 223, 191, ... of the old red over the new blue, and 0 in the last frame.
  EXPECT_EQ(reds[0], 223u);
  EXPECT_EQ(reds[3], 127u);
  EXPECT_EQ(reds[7], 0u);
  EXPECT_EQ(At(5, 5), kNew);
  EXPECT_EQ(ScreenEffectState, 0);
}

TEST_F(Transitions, SkippedTicksAdvanceMoreAndTypeTenCountsThemTwice) {
  SetMaskImage("RULE");
  Begin(10);
  FrameSkipTicks = 2;
  DrawTransitionStep();
  EXPECT_EQ(TransitionState.progress, 255 - 20);
  EXPECT_EQ(FrameSkipTicks, 0);
  Begin(1);
  FrameSkipTicks = 2;
  DrawTransitionStep();
  EXPECT_EQ(TransitionState.progress, 255 - 96);
  FrameSkipTicks = 0;
}

// Hard-edged rule fade with the gradient: after k frames of type 8 the border is 16 k, and the old
// picture stays where the rule's level 4 x is at least the border.
TEST_F(Transitions, FileRuleHardEdgeAtExactColumns) {
  SetMaskImage("RULE");
  EXPECT_EQ(MaskImageName, "RULE");
  Begin(8);
  Frame();  // border 16: columns 0..3 new
  EXPECT_EQ(At(3, 20), kNew);
  EXPECT_EQ(At(4, 20), kOld);
  for (int i = 0; i < 4; ++i) Frame();  // border 80
  EXPECT_EQ(At(19, 20), kNew);
  EXPECT_EQ(At(20, 20), kOld);
  EXPECT_EQ(At(63, 47), kOld);
}

// Soft rule fade (range 64, f = 4): coverage clamp(4 g - 5 p + 255) at a column.
TEST_F(Transitions, FileRuleSoftEdgeBlendsByCoverage) {
  SetMaskImage("RULE");
  Begin(5);
  Frame();  // p = 16: column 2 (g = 8): 32 - 80 + 255 = 207 of the old red
  EXPECT_EQ(At(2, 0), (207u << 16) | 48u);
  EXPECT_EQ(At(0, 0), (175u << 16) | 80u);  // g = 0: 175
}

TEST_F(Transitions, MaskCommandLoadsReplacesAndRemovesTheRulePicture) {
  SetMaskImage("RULE");
  const int first = MaskImage.rule_graph;
  EXPECT_EQ(is_graph_valid(first), 1);
  EXPECT_GE(MaskImage.soft_image, 0);
  SetMaskImage("RULE");
  EXPECT_EQ(is_graph_valid(first), 0);  // the old rule graph was freed
  EXPECT_EQ(is_graph_valid(MaskImage.rule_graph), 1);
  SetMaskImage("");
  EXPECT_EQ(MaskImage.soft_image, -1);
  EXPECT_EQ(MaskImage.rule_graph, -1);
  EXPECT_EQ(MaskImageName, "");
  SetMaskImage("NOSUCH");
  EXPECT_EQ(MaskImage.rule_graph, -1);
  EXPECT_EQ(MaskImageName, "NOSUCH");
}

TEST_F(Transitions, MaskFadeRunsItsTotalAndEndsAtOnceWithoutOne) {
  SetBackground("OLD", -1);
  Frame();
  SetBackground("NEW", -1);
  StartMaskFade(170, "RULE");
  EXPECT_EQ(TransitionState.type, 126);
  EXPECT_EQ(ScreenEffectState, 2);
  EXPECT_EQ(MaskImageName, "RULE");
  Frame();  // progress 153: p = 255 - 229 = 26; column 20 (g = 80) fully old, column 0 at 125
  EXPECT_EQ(At(20, 5), kOld);
  EXPECT_EQ(At(0, 5), (125u << 16) | 130u);
  EXPECT_EQ(RunToEnd() + 1, 10);
  // MFADE 0 divides by nothing: it ends in its first frame.
  StartMaskFade(0, "RULE");
  EXPECT_EQ(RunToEnd(), 1);
  // A missing rule picture: the fade runs its time and draws no old picture.
  SetBackground("OLD", -1);
  Frame();
  SetBackground("NEW", -1);
  StartMaskFade(34, "NOSUCH");
  Frame();
  EXPECT_EQ(At(30, 30), kNew);
  EXPECT_EQ(RunToEnd(), 1);
}

// Strip wipes after 10 frames (v = 10) on two 32-pixel strips or two 24-pixel rows: the old part
// of strip i is 32 - v + i (24 - v + i) wide.
TEST_F(Transitions, StripWipeGeometry) {
  struct Edge { int x, y; uint32_t colour; };
  struct Case { int n; std::vector<Edge> edges; };
  const Case cases[] = {
      {11, {{21, 5, kOld}, {22, 5, kNew}, {32, 5, kOld}, {54, 5, kOld}, {55, 5, kNew}}},
      {13, {{41, 5, kNew}, {42, 5, kOld}, {63, 5, kOld}, {8, 5, kNew}, {9, 5, kOld}, {31, 5, kOld}}},
      {12, {{5, 13, kOld}, {5, 14, kNew}, {5, 24, kOld}, {5, 38, kOld}, {5, 39, kNew}}},
      {14, {{5, 33, kNew}, {5, 34, kOld}, {5, 47, kOld}, {5, 8, kNew}, {5, 9, kOld}, {5, 23, kOld}}},
  };
  for (const Case& c : cases) {
    Begin(c.n);
    for (int i = 0; i < 10; ++i) Frame();
    for (const Edge& e : c.edges)
      EXPECT_EQ(At(e.x, e.y), e.colour) << "transition " << c.n << " at " << e.x << "," << e.y;
  }
}

// Iris wipes at speed 4 after 5 frames (r = 15, centre 32, 24).
TEST_F(Transitions, IrisGeometry) {
  SysVar[S_TransitionSpeed] = 4;
  Begin(17);
  SysVar[S_TransitionSpeed] = 4;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(At(32, 24), kNew);
  EXPECT_EQ(At(16, 24), kOld);
  EXPECT_EQ(At(17, 24), kNew);
  EXPECT_EQ(At(46, 24), kNew);
  EXPECT_EQ(At(47, 24), kOld);
  EXPECT_EQ(At(32, 8), kOld);   // the band above the circle: rows 0..8
  EXPECT_EQ(At(32, 9), kOld);   // the circle's top row has no width
  EXPECT_EQ(At(32, 10), kNew);
  EXPECT_EQ(At(0, 0), kOld);
  // Closing: the old picture inside a circle of 38 - 15 = 23.
  Begin(18);
  SysVar[S_TransitionSpeed] = 4;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(At(8, 24), kNew);
  EXPECT_EQ(At(9, 24), kOld);
  EXPECT_EQ(At(54, 24), kOld);
  EXPECT_EQ(At(55, 24), kNew);
  EXPECT_EQ(At(32, 24), kOld);
  EXPECT_EQ(At(0, 0), kNew);
}

TEST_F(Transitions, GeneratedRuleFadeMiddleFrame) {
  Begin(16);  // pattern 1: column x and 63 - x of even x at x * 255 / 64
  ASSERT_EQ(is_graph_valid(MadeMaskImage.rule_graph), 1);
  for (int i = 0; i < 16; ++i) Frame();  // p = 128: coverage 4 g - 5 * 128 + 255
  EXPECT_EQ(At(0, 10), kNew);   // g = 0
  EXPECT_EQ(At(63, 10), kNew);
  EXPECT_EQ(At(62, 10), kOld);  // g = 62 * 255 / 64 = 247: 988 - 385 > 255
  EXPECT_EQ(At(1, 10), kOld);   // column 63 - 62
}

TEST_F(Transitions, SpecialNumbers) {
  SetBackground("OLD", -1);
  Frame();
  SysVar[S_ForceEffects] = 1;
  StartTransition(-1);  // nothing, also with ForceEffects
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(TransitionSnapshot, -1);
  EXPECT_EQ(YieldRequest, 0);
  SysVar[S_ForceEffects] = 0;
  StartTransition(0);  // run on
  EXPECT_EQ(RunOnCount, 1);
  EXPECT_EQ(YieldRequest, 0);
  StartTransition(4);  // one frame
  EXPECT_EQ(RunOnCount, 0);
  EXPECT_EQ(YieldRequest, 1);
  EXPECT_EQ(TransitionSnapshot, -1);
  EXPECT_EQ(ScreenEffectState, 0);
  // While skipping, or with FastEffects, the change shows at once unless ForceEffects is set.
  YieldRequest = 0;
  SkipActive = 1;
  StartTransition(1);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(TransitionSnapshot, -1);
  SkipActive = 0;
  VarG[62] = 1;
  StartTransition(1);
  EXPECT_EQ(ScreenEffectState, 0);
  SysVar[S_ForceEffects] = 1;
  StartTransition(1);
  EXPECT_EQ(ScreenEffectState, 1);  // not cut by a click
  EXPECT_EQ(TransitionState.type, 1);
  VarG[62] = 0;
  SysVar[S_ForceEffects] = 0;
  SysVar[S_TransitionCutFlag] = 1;
  StartTransition(200);  // timed: (200 - 127) x 100
  EXPECT_EQ(TransitionState.type, 127);
  EXPECT_EQ(TransitionState.progress, 7300);
  EXPECT_EQ(TransitionState.total, 7300);
  EXPECT_EQ(SysVar[S_TransitionCutFlag], 0);
  EXPECT_EQ(ScreenEffectState, 2);
}

TEST_F(Transitions, ANewTransitionReplacesTheRunningOne) {
  Begin(1);
  Frame();
  const int first = TransitionSnapshot;
  StartTransition(2);
  EXPECT_EQ(is_graph_valid(first), 0);
  EXPECT_EQ(is_graph_valid(TransitionSnapshot), 1);
  EXPECT_EQ(TransitionState.type, 2);
  EXPECT_EQ(RunToEnd(), 16);
}

TEST_F(Transitions, CutEndsTheEffectAndKeepsTheGeneratedRule) {
  Begin(15);
  Frame();
  SysVar[S_TransitionSpeed] = 2;
  CutTransition();
  EXPECT_EQ(SysVar[S_TransitionCutFlag], 1);
  EXPECT_EQ(TransitionState.type, 0);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(TransitionSnapshot, -1);
  EXPECT_EQ(SysVar[S_TransitionSpeed], 0);
  EXPECT_NE(MadeMaskImage.soft_image, -1);
  Frame();
  EXPECT_EQ(At(20, 20), kNew);
}

TEST_F(Transitions, WaitTransitionPresentsUntilTheEnd) {
  Begin(1);
  const int before = headless_frames_presented();
  EXPECT_EQ(WaitTransition(), 0);
  EXPECT_EQ(headless_frames_presented() - before, 8);
  EXPECT_EQ(At(1, 1), kNew);
  // A number without a course of its own does not hang the wait, even when no click may cut it.
  SysVar[S_ForceEffects] = 1;
  Begin(60);
  EXPECT_EQ(ScreenEffectState, 1);
  EXPECT_EQ(WaitTransition(), 0);
}

TEST_F(Transitions, WaitTransitionLeavesWhenTheWindowCloses) {
  Begin(3);  // 64 frames
  headless_close_after_frames(headless_frames_presented() + 5);
  EXPECT_EQ(WaitTransition(), -1);
  EXPECT_NE(ScreenEffectState, 0);
  EXPECT_LE(headless_frames_presented(), 7);
}

TEST_F(Transitions, LostDeviceDropsTheSnapshotAndRemakesTheRuleGraphs) {
  SetMaskImage("RULE");
  Begin(20);
  Frame();
  RestoreAllGraphics(1);
  EXPECT_EQ(TransitionSnapshot, -1);
  EXPECT_EQ(is_graph_valid(MaskImage.rule_graph), 1);
  EXPECT_EQ(is_graph_valid(MadeMaskImage.rule_graph), 1);
  // The effect goes on without an old picture and ends on time.
  EXPECT_EQ(RunToEnd() + 1, 32);
  EXPECT_EQ(At(3, 3), kNew);
}

// ---- generated rule pictures -------------------------------------------------------------------

TEST_F(Transitions, MakeMaskBlindsDiagonalsAndBands) {
  MakeMask(0);  // rows y and 47 - y of even y := y * 255 / 48
  EXPECT_EQ(MadeLevel(5, 0), 0);
  EXPECT_EQ(MadeLevel(5, 47), 0);
  EXPECT_EQ(MadeLevel(5, 2), 10);
  EXPECT_EQ(MadeLevel(5, 45), 10);
  EXPECT_EQ(MadeLevel(5, 1), 244);  // 47 - 46
  MakeMask(1);
  EXPECT_EQ(MadeLevel(2, 7), 7);   // 2 * 255 / 64
  EXPECT_EQ(MadeLevel(61, 7), 7);
  EXPECT_EQ(MadeLevel(1, 7), 247);  // 63 - 62
  MakeMask(8);  // N = 112 / 40 = 2, one row of 40-pixel squares: k = 0 at column 0, k = 1 at 1
  EXPECT_EQ(MadeLevel(39, 39), 0);
  EXPECT_EQ(MadeLevel(40, 0), 127);
  EXPECT_EQ(MadeLevel(63, 39), 127);
  EXPECT_EQ(MadeLevel(63, 40), 0);  // below the last whole row of squares
  MakeMask(9);  // narrower than 255: bands of one pixel
  for (int x = 0; x < kW; ++x) EXPECT_EQ(MadeLevel(x, 30), x * 255 / kW) << x;
  MakeMask(12);  // no such pattern: all 0
  EXPECT_EQ(MadeLevel(30, 30), 0);
  EXPECT_EQ(MadeMaskImage.rule_graph, -1);  // MAKE_MASK makes no rule graph
}

TEST(MakeMask, PatternNineOnA640WideScreenHasTwoPixelBands) {
  ResetEngineState();
  EngineConfig.ScreenWidth = 640;
  EngineConfig.ScreenHeight = 8;
  MakeMask(9);
  ASSERT_NE(MadeMaskImage.soft_image, -1);
  for (int x = 0; x < 640; x += 2) {
    EXPECT_EQ(MadeLevel(x, 3), x * 255 / 640);
    EXPECT_EQ(MadeLevel(x + 1, 3), x * 255 / 640);
  }
  ResetTransitions();
}

TEST_F(Transitions, RandomPatternsDrawInOrderWithConstantBlocks) {
  struct Case { int pattern, draws, block; };
  // 64 x 48: pixels, squares of 4 / 16 / 64 (one partial square), rows (+ the 24 even rows first).
  const Case cases[] = {{2, kW * kH, 1}, {3, 16 * 12, 4}, {4, 4 * 3, 16}, {5, 1, 64}, {6, 24 + kH, 0}, {7, kH, 0}};
  for (const Case& c : cases) {
    SeedRandom(1234);
    uint32_t expect = RandomState;
    for (int i = 0; i < c.draws; ++i) expect = expect * 22695477u + 1u;
    SeedRandom(1234);
    MakeMask(c.pattern);
    EXPECT_EQ(RandomState, expect) << c.pattern;
    // Every square (or row) holds one level.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int bx = c.block ? x / c.block * c.block : 0, by = c.block ? y / c.block * c.block : y;
        ASSERT_EQ(MadeLevel(x, y), MadeLevel(bx, by)) << c.pattern << " at " << x << "," << y;
      }
  }
  // Pattern 7's rows take the draws in order from the top.
  SeedRandom(99);
  const int first = NextRandom() & 255, second = NextRandom() & 255;
  SeedRandom(99);
  MakeMask(7);
  EXPECT_EQ(MadeLevel(0, 0), first);
  EXPECT_EQ(MadeLevel(63, 1), second);
}

TEST_F(Transitions, FillMaskRectAndLineOrderClipAndSkipSlants) {
  MakeMask(12);
  FillMaskRect(10, 12, 4, 6, 50);  // corners in any order
  EXPECT_EQ(MadeLevel(4, 6), 50);
  EXPECT_EQ(MadeLevel(9, 11), 50);
  EXPECT_EQ(MadeLevel(10, 11), 0);
  EXPECT_EQ(MadeLevel(9, 12), 0);
  FillMaskRect(-5, -5, 100, 2, 60);  // clipped to the picture
  EXPECT_EQ(MadeLevel(0, 0), 60);
  EXPECT_EQ(MadeLevel(63, 1), 60);
  EXPECT_EQ(MadeLevel(63, 2), 0);
  FillMaskLine(20, 30, 10, 30, 70);  // horizontal, end excluded
  EXPECT_EQ(MadeLevel(10, 30), 70);
  EXPECT_EQ(MadeLevel(19, 30), 70);
  EXPECT_EQ(MadeLevel(20, 30), 0);
  FillMaskLine(40, 10, 40, 13, 80);  // vertical
  EXPECT_EQ(MadeLevel(40, 12), 80);
  EXPECT_EQ(MadeLevel(40, 13), 0);
  // Level 90 for lines that draw nothing: a slanted one, one below the picture, one left of it.
  auto count_90 = [] {
    int n = 0;
    for (int y = 0; y < EngineConfig.ScreenHeight; ++y)
      for (int x = 0; x < EngineConfig.ScreenWidth; ++x) n += MadeLevel(x, y) == 90;
    return n;
  };
  FillMaskLine(0, 40, 5, 45, 90);  // slanted: nothing
  for (int i = 0; i < 6; ++i) EXPECT_EQ(MadeLevel(i, 40 + i), 0);
  EXPECT_EQ(count_90(), 0);
  ASSERT_EQ(EngineConfig.ScreenHeight, 48);
  FillMaskLine(0, 48, 10, 48, 90);  // below the picture
  EXPECT_EQ(count_90(), 0);
  FillMaskLine(-1, 0, -1, 10, 90);  // left of the picture
  EXPECT_EQ(count_90(), 0);
  EXPECT_EQ(MadeLevel(0, 5), 0);
  // The same lines one step inside the picture do draw.
  FillMaskLine(0, 47, 10, 47, 90);
  FillMaskLine(0, 20, 0, 25, 90);
  EXPECT_EQ(count_90(), 10 + 5);
}
