// Display modes on the headless host's fake display: the pseudo full-screen geometry, the choice
// of the exclusive resolution, every switch and its failures, the letterboxed picture, and a click
// on a running transition.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/display_modes.h"
#include "engine/engine_reset.h"
#include "engine/input_dispatch.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/picture_cache.h"
#include "graphics/transitions.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "support/test_support.h"

namespace {

using Modes = std::vector<DisplayModeInfo>;

// ---- pure geometry -----------------------------------------------------------------------------

TEST(PseudoFullScreenGeometry, BarsAndScaleByAspect) {
  // gw and gh are the game size and dw and dh the desktop; the rest are the expected back buffer,
  // picture offset and scale. Worked row 2: the scale is min(1920/800, 1080/600) = 1.8, the back
  // buffer is 1920/1.8 ≈ 1067 by 600, and the offset is (1067 - 800) / 2 = 133. Row 3: min(2.0,
  // 2.13) = 2.0, 1024/2 = 512 high, (512 - 480) / 2 = 16.
  struct Case { int gw, gh, dw, dh, display_w, display_h, ox, oy; double scale; };
  const Case cases[] = {
      {1280, 720, 1280, 1024, 1280, 1024, 0, 152, 1.0},  // top and bottom bars
      {800, 600, 1920, 1080, 1067, 600, 133, 0, 1.8},    // side bars
      {640, 480, 1280, 1024, 640, 512, 0, 16, 2.0},      // 1.25 against 1.33: bars
      {800, 600, 1024, 768, 800, 600, 0, 0, 1.28},       // the same aspect
      // Nearly the same aspect: no bars, the smaller of the two scales so that the picture fits.
      {1280, 720, 1366, 768, 1280, 720, 0, 0, 768.0 / 720.0},
  };
  for (const Case& c : cases) {
    const PseudoFullScreenGeometry g = ComputePseudoFullScreen(c.gw, c.gh, c.dw, c.dh);
    // Labels a failure with the case's sizes, since the loop otherwise reports only the line.
    SCOPED_TRACE(std::to_string(c.gw) + "x" + std::to_string(c.gh) + " on " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    EXPECT_EQ(g.display_width, c.display_w);
    EXPECT_EQ(g.display_height, c.display_h);
    EXPECT_EQ(g.offset_x, c.ox);
    EXPECT_EQ(g.offset_y, c.oy);
    // The double comparison allows only a few ULPs, so the last row states its scale as the exact
    // quotient 768.0 / 720.0.
    EXPECT_DOUBLE_EQ(g.scale, c.scale);
  }
}

TEST(FullScreenResolution, ChoiceByRule) {
  // Each entry is width, height and colour depth; 853 x 480 appears at both depths so that the
  // depth preference can show.
  const Modes wide = {{1920, 1080, 32}, {853, 480, 16}, {853, 480, 32}, {640, 480, 32}, {1280, 720, 32}};
  const Modes no16x9 = {{1280, 1024, 32}, {1280, 720, 32}, {1024, 768, 32}, {800, 600, 32}, {640, 480, 32}};
  const Modes only16 = {{853, 480, 16}, {1280, 720, 32}};
  // As the display lists them (largest first): the engine reads them in its own order.
  const Modes laptop = {{1920, 1080, 32}, {1366, 768, 32}, {1360, 768, 32}, {1280, 768, 32}, {1024, 768, 32}};
  const Modes small = {{640, 480, 32}, {320, 240, 32}};
  // fs_x and fs_y are the FS_X and FS_Y overrides, ok is the expected return, and w and h are the
  // chosen size. The size is checked only on success, so nothing depends on what a failing call
  // writes.
  struct Case { const char* what; int gw, gh, fs_x, fs_y, dw, dh; const Modes* modes; bool ok; int w, h; };
  const Case cases[] = {
      {"16:9 at 32 bits", 640, 480, 0, 0, 1280, 1024, &wide, true, 853, 480},
      {"16:9 at 16 bits", 640, 480, 0, 0, 1280, 1024, &only16, true, 853, 480},
      {"the smallest larger mode", 640, 480, 0, 0, 1280, 1024, &no16x9, true, 1024, 768},
      {"FS_X and FS_Y", 640, 480, 1024, 768, 1920, 1080, &small, true, 1024, 768},
      {"FS_Y 0 is ignored", 640, 480, 1024, 0, 1920, 1080, &wide, true, 853, 480},
      {"FS smaller than the game is ignored", 640, 480, 320, 240, 1920, 1080, &wide, true, 853, 480},
      {"800 x 600 always", 800, 600, 0, 0, 1920, 1080, &small, true, 800, 600},
      {"1024 x 768 on a 1920 x 1080 desktop", 1024, 768, 0, 0, 1920, 1080, &laptop, true, 1366, 768},
      {"1024 x 768 elsewhere", 1024, 768, 0, 0, 1920, 1200, &laptop, true, 1366, 768},
      {"1024 x 768 without 768-high modes", 1024, 768, 0, 0, 1920, 1080, &no16x9, false, 0, 0},
      {"the game's own 16:9 size", 1280, 720, 0, 0, 1920, 1080, &wide, true, 1280, 720},
      {"no mode large enough", 1280, 720, 0, 0, 1920, 1080, &small, false, 0, 0},
      {"below twice the size only", 640, 480, 0, 0, 1920, 1080, &small, false, 0, 0},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    EXPECT_EQ(ChooseFullScreenResolution(c.gw, c.gh, c.fs_x, c.fs_y, c.dw, c.dh, *c.modes, &w, &h), c.ok) << c.what;
    if (c.ok) EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.what;
  }
  // The 1366 / 1360 / 1280 search prefers the widest whatever order the display lists them in.
  Modes reversed(laptop.rbegin(), laptop.rend());
  int w = 0, h = 0;
  ASSERT_TRUE(ChooseFullScreenResolution(1024, 768, 0, 0, 1920, 1080, reversed, &w, &h));
  EXPECT_EQ(w, 1366);
}

// ---- switches on the fake display --------------------------------------------------------------

class DisplayModes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared per test so that flags such as S_ForceEffects from an earlier case do not carry
    // over.
    std::fill(std::begin(SysVar), std::end(SysVar), 0);
    dir_ = testsupport::make_temp_dir("display");
    // Files the engine writes by relative path land in the temporary directory.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // Registry() reads "Software\\G" and section "W", matching the maker key and section set next.
    settings_set_file(dir_ + "/registry.ini");
    EngineConfig.RegistryMakerKey = "G";
    EngineConfig.RegistrySection = "W";
    kit_select_host(KitHost::headless);
    headless_set_display(HeadlessDisplay{});
    // Zero failures for graphics-mode calls and for both window-mode request kinds (second
    // argument 0 for full-screen requests, 1 for windowed ones).
    headless_fail_set_graphics_mode(0);
    headless_fail_change_window_mode(0, 0);
    headless_fail_change_window_mode(0, 1);
  }
  void TearDown() override { kit_end(); }
  // Everything before kit_init sets how the kit starts: windowed, style 0, scale 1.0, the game
  // size at 32 bits. The calls after it need the running kit. The failure table calls Start again
  // after each kit_end.
  void Start(int w, int h, const HeadlessDisplay& display = HeadlessDisplay{}) {
    headless_set_display(display);
    EngineConfig.ScreenWidth = w;
    EngineConfig.ScreenHeight = h;
    set_window_style_mode(0);
    change_window_mode(1);
    set_window_extend_rate(1.0, -1.0);
    set_graphics_mode(w, h, 32, 60);
    ASSERT_EQ(kit_init(), 0);
    set_graphics_restore_callback(OnGraphicsRestore);
    GameMode = 1;
    ReleaseBackground();
    LoadImageCached("");
    RestoreAllGraphics(0);
    DisplayWidth = w;
    DisplayHeight = h;
  }
  // -1 means CFG_SCR was never written, which tests use to show that a switch recorded nothing.
  static int Registry() { return settings_read_int("Software\\G", "W", "CFG_SCR", -1); }
  static std::pair<int, int> BackBuffer() {
    int w = 0, h = 0;
    get_graphics_mode(&w, &h);
    return {w, h};
  }
  // The presented frame's colour at a back-buffer position, 0xRRGGBB.
  static uint32_t At(int x, int y) {
    int w = 0, h = 0;
    const auto& px = headless_presented_pixels(&w, &h);
    // The index is computed in size_t so that y × w × 4 cannot overflow int.
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    // The bytes are read as blue, green, red, so {0x00, 0x00, 0xF0} gives 0xF00000.
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  // Checks the whole windowed state: mode 0, no offsets or bars, back buffer and display at the
  // game size, and a plain non-full-screen window.
  void ExpectWindowed(int w, int h) {
    EXPECT_EQ(ScreenMode, 0);
    EXPECT_EQ(ScreenOffsetX, 0);
    EXPECT_EQ(ScreenOffsetY, 0);
    EXPECT_EQ(LetterboxBits, 0);
    EXPECT_EQ(BackBuffer(), std::make_pair(w, h));
    EXPECT_EQ(DisplayWidth, w);
    EXPECT_EQ(DisplayHeight, h);
    const HeadlessWindow win = headless_window();
    EXPECT_FALSE(win.full_screen);
    EXPECT_EQ(win.style, 0);
  }
  std::string dir_;
};

TEST_F(DisplayModes, PseudoFullScreenAndBackKeepThePictureLetterboxed) {
  Start(800, 600);
  SetBackground("SF00", -1);
  EXPECT_EQ(SetScreenMode(2), 0);
  EXPECT_EQ(ScreenMode, 2);
  EXPECT_EQ(Registry(), 2);
  // The default fake display is expected to give the side-bar geometry of the second table row:
  // 1067 x 600 with scale 1.8.
  EXPECT_EQ(BackBuffer(), std::make_pair(1067, 600));
  EXPECT_EQ(DisplayWidth, 1067);
  EXPECT_EQ(ScreenOffsetX, 133);
  EXPECT_EQ(ScreenOffsetY, 0);
  // 1 marks side bars; the top-and-bottom case below expects 2.
  EXPECT_EQ(LetterboxBits, 1);
  EXPECT_DOUBLE_EQ(WindowScale, 1.8);
  HeadlessWindow win = headless_window();
  EXPECT_EQ(win.style, 2);
  EXPECT_EQ(win.x, 0);
  EXPECT_EQ(win.y, 0);
  EXPECT_DOUBLE_EQ(win.extend_rate, 1.8);
  // The scene is drawn at the offset, the bars are black.
  ComposeFrame();
  present_frame();
  // The picture spans x = 133 to 133 + 800 - 1 = 932, with black bars on either side.
  EXPECT_EQ(At(133, 300), 0xF00000u);
  EXPECT_EQ(At(932, 300), 0xF00000u);
  EXPECT_EQ(At(132, 300), 0u);
  EXPECT_EQ(At(933, 300), 0u);
  // The same mode again: nothing happens.
  settings_write_int("Software\\G", "W", "CFG_SCR", 7);
  EXPECT_EQ(SetScreenMode(2), 0);
  EXPECT_EQ(Registry(), 7);
  // Back to the window.
  EXPECT_EQ(SetScreenMode(0), 0);
  ExpectWindowed(800, 600);
  EXPECT_EQ(Registry(), 0);
  EXPECT_DOUBLE_EQ(WindowScale, 1.0);
  EXPECT_DOUBLE_EQ(headless_window().extend_rate, 1.0);
  ComposeFrame();
  present_frame();
  // Back in the window, the scene fills the whole back buffer from corner to corner.
  EXPECT_EQ(At(0, 0), 0xF00000u);
  EXPECT_EQ(At(799, 599), 0xF00000u);
}

TEST_F(DisplayModes, LeavingPseudoFullScreenOnALowWorkAreaShrinksTheWindow) {
  HeadlessDisplay d;
  d.desktop_width = 1280;
  d.desktop_height = 1024;
  d.work_height = 600;
  // A 1280 x 720 game on 1280 x 1024 gives top and bottom bars of (1024 - 720) / 2 = 152.
  Start(1280, 720, d);
  EXPECT_EQ(SetScreenMode(2), 0);
  EXPECT_EQ(BackBuffer(), std::make_pair(1280, 1024));
  EXPECT_EQ(ScreenOffsetY, 152);
  EXPECT_EQ(LetterboxBits, 2);
  EXPECT_DOUBLE_EQ(WindowScale, 1.0);
  EXPECT_EQ(SetScreenMode(0), 0);
  // The work area is only 600 high, so the window scale on return is 600 / 784, not 1.0.
  EXPECT_DOUBLE_EQ(WindowScale, 600.0 / 784.0);
  ExpectWindowed(1280, 720);
}

TEST_F(DisplayModes, ExclusiveFullScreenPicksA16To9ModeWithSideBars) {
  HeadlessDisplay d;
  d.desktop_width = 1280;
  d.desktop_height = 1024;
  d.modes = {{1280, 1024, 32}, {853, 480, 16}, {853, 480, 32}, {640, 480, 32}};
  Start(640, 480, d);
  EXPECT_EQ(SetScreenMode(1), 0);
  EXPECT_EQ(ScreenMode, 1);
  EXPECT_EQ(Registry(), 1);
  EXPECT_TRUE(headless_window().full_screen);
  EXPECT_EQ(BackBuffer(), std::make_pair(853, 480));
  // Of the 853 x 480 modes the choice gives side bars of (853 - 640) / 2 = 106.
  EXPECT_EQ(ScreenOffsetX, 106);
  EXPECT_EQ(LetterboxBits, 1);
  // Exclusive to pseudo full screen and back to the window.
  EXPECT_EQ(SetScreenMode(2), 0);
  EXPECT_FALSE(headless_window().full_screen);
  // Pseudo full screen on the 1280 x 1024 desktop: the 640 x 480 game scales by 2.0, so the back
  // buffer is 640 x 512 with a 16-pixel bar above and below.
  EXPECT_EQ(BackBuffer(), std::make_pair(640, 512));
  EXPECT_EQ(ScreenOffsetX, 0);
  EXPECT_EQ(ScreenOffsetY, 16);
  EXPECT_EQ(LetterboxBits, 2);
  EXPECT_EQ(SetScreenMode(1), 0);
  EXPECT_EQ(BackBuffer(), std::make_pair(853, 480));
  // Back in exclusive mode, the top offset from pseudo full screen is gone.
  EXPECT_EQ(ScreenOffsetY, 0);
  EXPECT_EQ(SetScreenMode(0), 0);
  ExpectWindowed(640, 480);
  EXPECT_EQ(Registry(), 0);
}

TEST_F(DisplayModes, AnyOtherModeNumberIsExclusiveFullScreen) {
  Start(800, 600);
  EXPECT_EQ(SetScreenMode(3), 0);
  EXPECT_EQ(ScreenMode, 1);
  EXPECT_EQ(Registry(), 1);
  EXPECT_TRUE(headless_window().full_screen);
  // -4 also counts as mode 1, so it is a same-mode call that returns 0.
  EXPECT_EQ(SetScreenMode(-4), 0);  // already there
  // Set directly, so leaving goes through a mode value no switch produces.
  ScreenMode = 5;                   // a mode number from elsewhere
  EXPECT_EQ(SetScreenMode(0), 0);
  ExpectWindowed(800, 600);
}

TEST_F(DisplayModes, NoFullScreenModeSwitchesNothing) {
  HeadlessDisplay d;
  d.modes = {{640, 480, 32}};
  Start(1280, 720, d);
  // No listed mode fits the 1280 x 720 game, so the call returns 1 and the window and settings
  // stay as they were.
  EXPECT_EQ(SetScreenMode(1), 1);
  ExpectWindowed(1280, 720);
  EXPECT_EQ(Registry(), -1);  // not written
  EXPECT_EQ(SetScreenMode(2), 0);
  EXPECT_EQ(SetScreenMode(1), 1);
  // A failed exclusive request from pseudo full screen leaves mode 2 and its window style in
  // place.
  EXPECT_EQ(ScreenMode, 2);  // pseudo full screen stays as it was
  EXPECT_EQ(Registry(), 2);
  EXPECT_EQ(headless_window().style, 2);
}

TEST_F(DisplayModes, FailuresOfExclusiveFullScreenEndWindowed) {
  // gm_fails is how many graphics-mode calls fail in a row; cwm0_fails is how many full-screen
  // window requests fail.
  struct Case { const char* what; int gm_fails, cwm0_fails; int result; };
  const Case cases[] = {
      {"the first full-screen request fails, the second works", 0, 1, 0},
      {"both full-screen requests fail", 0, 2, 1},
      {"the mode's size fails at both depths", 2, 0, 1},
      {"the mode's size fails at 32 bits only", 1, 0, 0},
  };
  HeadlessDisplay d;
  d.modes = {{853, 480, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(640, 480, d);
    headless_fail_set_graphics_mode(c.gm_fails);
    headless_fail_change_window_mode(c.cwm0_fails, 0);
    EXPECT_EQ(SetScreenMode(1), c.result);
    if (c.result == 0) {
      EXPECT_EQ(ScreenMode, 1);
      EXPECT_EQ(BackBuffer(), std::make_pair(853, 480));
      EXPECT_EQ(Registry(), 1);
    } else {
      ExpectWindowed(640, 480);
      // Unlike a refused switch from the window, a failure here records 0.
      EXPECT_EQ(Registry(), 0);
    }
    headless_fail_set_graphics_mode(0);
    headless_fail_change_window_mode(0, 0);
    SetScreenMode(0);
    // The next Start calls kit_init again, so the kit is ended per case.
    kit_end();
  }
}

TEST_F(DisplayModes, FailedPseudoFullScreenKeepsTheWindowOrEndsWindowed) {
  Start(800, 600);
  headless_fail_set_graphics_mode(2);
  // Both depths fail, so pseudo full screen is refused from the window.
  EXPECT_EQ(SetScreenMode(2), 1);
  ExpectWindowed(800, 600);
  EXPECT_EQ(Registry(), -1);  // the window stays as it was: nothing recorded
  // From exclusive full screen that mode is left first: when the pseudo size then fails at both
  // depths (the game size of the leave fails too: four failed calls), the engine ends windowed.
  ASSERT_EQ(SetScreenMode(1), 0);
  headless_fail_set_graphics_mode(4);
  EXPECT_EQ(SetScreenMode(2), 1);
  headless_fail_set_graphics_mode(0);
  ExpectWindowed(800, 600);
  EXPECT_EQ(Registry(), 0);
}

TEST_F(DisplayModes, LeavingExclusiveFullScreenRetriesTheWindowOnceAfterMinusTwo) {
  Start(800, 600);
  ASSERT_EQ(SetScreenMode(1), 0);
  // The third argument is the code the failing windowed request returns; -2 is expected to get one
  // retry, which then succeeds.
  headless_fail_change_window_mode(1, 1, -2);
  EXPECT_EQ(SetScreenMode(0), 0);
  ExpectWindowed(800, 600);
  // Any other failure is left as it is; the engine still counts as windowed.
  ASSERT_EQ(SetScreenMode(1), 0);
  // -5 is not retried. Only the mode and the setting are checked, since the fake window may still
  // be in its full-screen state.
  headless_fail_change_window_mode(1, 1, -5);
  EXPECT_EQ(SetScreenMode(0), 0);
  EXPECT_EQ(ScreenMode, 0);
  EXPECT_EQ(Registry(), 0);
}

TEST_F(DisplayModes, WKeyTogglesPseudoFullScreen) {
  Start(800, 600);
  // Each press switches between the window (0) and pseudo full screen (2).
  OnKeyDown(17);
  EXPECT_EQ(ScreenMode, 2);
  OnKeyDown(17);
  EXPECT_EQ(ScreenMode, 0);
}

}  // namespace

// ---- a click on a running transition --------------------------------------------------------------


namespace {

TEST_F(DisplayModes, AClickCutsATransitionOnlyWhenItMayBeCut) {
  Start(800, 600);
  SetBackground("SF00", -1);
  ComposeFrame();
  present_frame();
  SetBackground("S00F", -1);
  StartTransition(3);
  // Transition type 3 starts in effect state 2, which a click may cut.
  ASSERT_EQ(ScreenEffectState, 2);
  MouseX = 100;
  MouseY = 100;
  // A cut consumes the click and clears the transition: effect state 0, type 0, no snapshot, and
  // the cut flag set to 1.
  EXPECT_TRUE(OnMouseDown(1));
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(TransitionState.type, 0);
  EXPECT_EQ(TransitionSnapshot, -1);
  EXPECT_EQ(SysVar[S_TransitionCutFlag], 1);
  ComposeFrame();
  present_frame();
  // After the cut the next frame shows the new scene straight away.
  EXPECT_EQ(At(400, 300), 0x0000F0u);  // the new scene at once
  // With ForceEffects no click cuts it: it runs to its end.
  SysVar[S_ForceEffects] = 1;
  StartTransition(1);
  // Type 1 starts in effect state 1; with ForceEffects set, the click is not consumed and the
  // transition keeps its type.
  ASSERT_EQ(ScreenEffectState, 1);
  EXPECT_FALSE(OnMouseDown(1));
  EXPECT_EQ(TransitionState.type, 1);
  // The cut flag from the earlier cut is expected back at 0 by this point.
  EXPECT_EQ(SysVar[S_TransitionCutFlag], 0);
}

}  // namespace
