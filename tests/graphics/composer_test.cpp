#include <gtest/gtest.h>

#include <cstring>

#include "engine/display_modes.h"
#include "core/engine_config.h"
#include "engine/game_step.h"
#include "graphics/background.h"
#include "graphics/bg_animation.h"
#include "platform/clock.h"
#include <cstdio>
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "interpreter/picture_scroll.h"
#include "graphics/picture_cache.h"
#include "graphics/sprite_definitions.h"
#include "picture_fixtures.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

namespace {

constexpr int kW = 64, kH = 48;

// A headless kit with a 64 x 48 game and the restore callback, and a picture game folder.
struct Scene {
  picfix::Game game;
  Scene() {
    kit_select_host(KitHost::headless);
    set_graphics_mode(kW, kH, 32, 0);
    EXPECT_EQ(kit_init(), 0);
    set_graphics_restore_callback(OnGraphicsRestore);
    EngineConfig.ScreenWidth = kW;
    EngineConfig.ScreenHeight = kH;
    GameMode = 1;
    SystemScreenId = 0;
    RestoreAllGraphics(0);
  }
  ~Scene() { kit_end(); }
  // Composes and presents one frame; the colour of a pixel as 0xRRGGBB.
  void frame() {
    ComposeFrame();
    present_frame();
  }
  uint32_t at(int x, int y) {
    int w = 0, h = 0;
    const auto& px = headless_presented_pixels(&w, &h);
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
};

}  // namespace

TEST(Background, ColourNames) {
  EXPECT_EQ(ParseHexColor3("F80"), 0xF08000u);
  EXPECT_EQ(ParseHexColor3("12G"), 0x1020FFu);
  EXPECT_EQ(ParseHexColor3("a00"), 0xFF0000u);  // lower case is no digit
  EXPECT_EQ(ParseHexColor3(""), 0xFFFFFFu);
}

TEST(Background, PicturesFromEverySourceAtTheRightPixels) {
  Scene s;
  s.game.png_in_archive(0, "ARCPNG.png", picfix::png(kW, kH, 0xFF112233));
  s.game.png_in_folder(0, "DIRPNG.png", picfix::png(kW, kH, 0xFF445566));
  s.game.vro_member(0, "VROBG", picfix::vro(kW, kH, 0xFF778899));
  s.game.vro_member(0, "BASE", picfix::vro(kW, kH, 0xFF000000));
  s.game.vro_member(0, "PART", picfix::vro(8, 8, 0xFFFF0000));
  s.game.apply();
  BgDefinitions = {"#COMBO", "BASE", "PART,10,20", "PART"};
  struct Case { const char* name; int x, y; uint32_t colour; };
  const Case cases[] = {
      {"arcpng", 5, 5, 0x112233}, {"dirpng", 5, 5, 0x445566}, {"vrobg", 63, 47, 0x778899},
      {"SF80", 0, 0, 0xF08000},   {"#COMBO", 12, 22, 0xFF0000}, {"#COMBO", 30, 30, 0x000000},
      {"#COMBO", 2, 2, 0xFF0000}, {"S12G", 1, 1, 0x1020FF},
  };
  for (const Case& c : cases) {
    SetBackground(c.name, -1);
    s.frame();
    EXPECT_EQ(s.at(c.x, c.y), c.colour) << c.name;
  }
  // The overlay: a colour with alpha 0x80 over black, at slot 1.
  SetBackground("S000", -1);
  SysVar[18] = 1;
  SetOverlay("SF008", -1);
  s.frame();
  EXPECT_EQ(s.at(3, 3) >> 16, 0x78u);  // 0xF0 at alpha 128 over black
  SysVar[18] = 5;  // no slot: hidden
  s.frame();
  EXPECT_EQ(s.at(3, 3), 0u);
  SetOverlay("OFF", -1);
  EXPECT_EQ(OverlayGraph, -1);
}

TEST(Background, StateRules) {
  Scene s;
  s.game.vro_member(0, "PIC", picfix::vro(4, 4, 0xFF010203));
  s.game.vro_member(0, "P", picfix::vro(2, 2, 0xFF000000));
  s.game.apply();
  BgDefinitions = {"#TEN", "PIC", "P", "", "P,1,1", "P", "P", "P", "P", "P", "P", "P", "#NEXT", "PIC"};
  SetBackground("pic", -1);
  const int graph = BgGraph;
  EXPECT_EQ(BgName, "pic");
  SetBackground("", -1);  // changes the name only
  EXPECT_EQ(BgName, "");
  EXPECT_EQ(BgGraph, graph);
  SetBackground("pic", -1);
  EXPECT_EQ(BgGraph, graph);  // the same cached picture keeps its graph
  // A composite uses the base and the next nine lines; an empty line's slot draws nothing.
  SetBackground("#TEN", -1);
  EXPECT_EQ(BgLayerParts.count, 9);
  EXPECT_EQ(BgLayerParts.slots[1], -1);
  EXPECT_GE(BgLayerParts.slots[2], 0);
  EXPECT_EQ(BgLayerParts.x[2], 1);  // each use keeps its own offset
  EXPECT_EQ(BgLayerParts.x[3], 0);
  // A missing plain picture leaves an empty background; zoomed, the zoom is ending.
  SysVar[150] = 2;
  SetBackground("MISSING", -1);
  EXPECT_EQ(BgGraph, -1);
  EXPECT_EQ(SysVar[150], 0);  // 3, then released by the zoom set-up
  SetBackground("#UNDEFINED", -1);
  EXPECT_EQ(BgName, "#UNDEFINED");
}

TEST(Background, AMissingLayerPartDrawsNothingOfTheLastBackground) {
  Scene s;
  s.game.vro_member(0, "ROOM", picfix::vro(kW, kH, 0xFF000000));
  s.game.vro_member(0, "SKY", picfix::vro(kW, kH, 0xFF0000FF));
  s.game.vro_member(0, "WINDOW", picfix::vro(8, 8, 0xFFFF0000));
  s.game.apply();
  BgDefinitions = {"#ROOM", "ROOM", "WINDOW,10,10", "WINDOW,30,30",
                   "#OUT", "SKY", "NOSUCH,10,10",
                   "#HALF", "SKY", "WINDOW,10,10", "NOSUCH,30,30"};
  struct Case { const char* name; int parts; uint32_t at_12, at_32; };
  const Case cases[] = {
      {"#ROOM", 2, 0xFF0000, 0xFF0000},
      {"#OUT", 0, 0x0000FF, 0x0000FF},   // the part count changes only with a loaded part
      {"#ROOM", 2, 0xFF0000, 0xFF0000},
      {"#HALF", 1, 0xFF0000, 0x0000FF},  // the part before the missing one stays
  };
  for (const Case& c : cases) {
    SetBackground(c.name, -1);
    s.frame();
    EXPECT_EQ(BgLayerParts.count, c.parts) << c.name;
    EXPECT_EQ(s.at(12, 12), c.at_12) << c.name;
    EXPECT_EQ(s.at(32, 32), c.at_32) << c.name;
  }
}

TEST(Background, ZoomSteppingAndTheStretchedRectangle) {
  Scene s;
  s.game.vro_member(0, "BIG", picfix::vro(kW * 2, kH * 2, 0xFF00FF00));
  s.game.apply();
  StartBgZoom(1000, 0, 64, 48);  // frames 0: prepared, built by the next background
  EXPECT_EQ(SysVar[150], 1);
  SetBackground("big", -1);
  EXPECT_EQ(SysVar[150], 2);
  EXPECT_EQ(SysVar[155], kW * 2);
  EXPECT_GE(ZoomBgImage.graph, 0);
  StartBgZoom(2000, 64, 32, 24);  // four steps
  EXPECT_EQ(SysVar[152], 4);
  for (int i = 0; i < 4; ++i) s.frame();
  EXPECT_EQ(SysVar[152], 0);
  EXPECT_EQ(SysVar[151], 2000 * 256);
  EXPECT_EQ(SysVar[153], 32 * 256);
  EXPECT_EQ(SysVar[154], 24 * 256);
  // Centre (32, 24) at 200 %: x1 = -32 * 2 + 32 = -32, so the picture covers the screen.
  EXPECT_EQ(s.at(0, 0), 0x00FF00u);
  // An uneven difference ends short by the truncation.
  StartBgZoom(2001, 48, 0, 0);
  EXPECT_EQ(SysVar[161], 256 / 3);
  for (int i = 0; i < 3; ++i) s.frame();
  EXPECT_EQ(SysVar[151], 2000 * 256 + 3 * (256 / 3));
  // Fewer than two steps apply at once.
  StartBgZoom(1500, 31, 10, 10);
  EXPECT_EQ(SysVar[152], 0);
  EXPECT_EQ(SysVar[151], 1500 * 256);
  // Outside the zoomed modes nothing counts the steps down: applied at once.
  ReleaseBackground();
  StartBgZoom(3000, 640, 5, 5);
  EXPECT_EQ(SysVar[152], 0);
  EXPECT_EQ(SysVar[151], 3000 * 256);
  StartBgZoom(0, 0, 0, 0);
  EXPECT_EQ(SysVar[150], 0);  // not zoomed: stays
  SysVar[150] = 2;
  StartBgZoom(0, 0, 0, 0);
  EXPECT_EQ(SysVar[150], 3);  // the view stays until the next background
}

TEST(Composer, FramesRepeatAndADeviceLossRebuildsEveryGraph) {
  Scene s;
  s.game.vro_member(0, "BASE", picfix::vro(kW, kH, 0xFF203040));
  s.game.vro_member(0, "PART", picfix::vro(8, 8, 0x80FF0000));
  s.game.apply();
  BgDefinitions = {"#COMBO", "BASE", "PART,10,20"};
  SetBackground("#COMBO", -1);
  SysVar[18] = 0;
  SetOverlay("S0F08", -1);
  s.frame();
  const uint64_t first = headless_frame_hash();
  s.frame();
  EXPECT_EQ(headless_frame_hash(), first);
  const int old_bg = BgGraph;
  headless_simulate_device_loss();
  s.frame();  // the probe fails; the restore runs at the present
  EXPECT_EQ(is_graph_valid(old_bg), 0);
  s.frame();
  EXPECT_EQ(headless_frame_hash(), first);
  EXPECT_EQ(is_graph_valid(BgGraph), 1);
  EXPECT_EQ(is_graph_valid(OverlayGraph), 1);
  EXPECT_EQ(is_graph_valid(ProbeGraph), 1);
}

TEST(Composer, LayerOrderByMode) {
  Scene s;
  s.game.apply();
  SetBackground("SF00", -1);
  ScreenOffsetX = 8;
  ScreenOffsetY = 4;
  LetterboxBits = 3;
  s.frame();
  EXPECT_EQ(s.at(0, 20), 0u);          // left bar
  EXPECT_EQ(s.at(kW - 1, 20), 0u);     // right bar
  EXPECT_EQ(s.at(20, 0), 0u);          // top bar
  EXPECT_EQ(s.at(20, 20), 0xF00000u);  // the game area
  GameMode = 8;  // cleared screen and the bars only
  s.frame();
  EXPECT_EQ(s.at(20, 20), 0u);
  GameMode = 1;
  LetterboxBits = 0;
  ScreenOffsetX = ScreenOffsetY = 0;
}

TEST(Composer, ShakeCountsDownEveryThirdFrame) {
  ShakeState = ShakeStateRecord{1, 10, 6, 6, 0};
  ScreenEffectState = 1;
  std::vector<int> xs;
  for (int i = 0; i < 18; ++i) {
    UpdateScreenShake();
    xs.push_back(ComposerState.scene_shake_x);
  }
  const std::vector<int> expect = {10, 10, 10, -8, -8, -8, 6, 6, 6, -5, -5, -5, 3, 3, 3, -1, -1, -1};
  EXPECT_EQ(xs, expect);
  EXPECT_EQ(ShakeState.mode, 0);
  EXPECT_EQ(ScreenEffectState, 0);
  // Amplitude and divisor below 1 give no offset and no division by zero.
  ShakeState = ShakeStateRecord{3, 0, 2, 0, 0};
  UpdateScreenShake();
  EXPECT_EQ(ComposerState.scene_shake_x, 0);
}

TEST(Composer, ClickWaitIconPingPong) {
  GameMode = 1;
  SystemScreenId = 0;
  WaitState = 1;
  EngineConfig.ClickWaitIconConfig[0] = 1;
  EngineConfig.ClickWaitIconConfig[1] = 4;
  EngineConfig.ClickWaitIconConfig[2] = 2;
  std::vector<int> shown;
  for (int i = 0; i < 16; ++i) {
    DrawClickWaitIcon();
    const int f = ComposerState.click_frame;
    shown.push_back(f < 4 ? f : 6 - f);
  }
  const std::vector<int> expect = {0, 1, 1, 2, 2, 3, 3, 2, 2, 1, 1, 0, 0, 1, 1, 2};
  EXPECT_EQ(shown, expect);
  EngineConfig.ClickWaitIconConfig[1] = 0;  // no frames: nothing, no division
  DrawClickWaitIcon();
}

TEST(BgAnimation, ProbesDigitsLoopsAndSurvivesARestore) {
  Scene s;
  for (int i = 1; i <= 12; ++i) {  // "ANIM1" is missing, "ANIM10" is there: two digits
    char name[32];
    std::snprintf(name, sizeof name, "vr_jpg/ANIM%02d.JPG", i);
    s.game.write(name, picfix::png(kW, kH, 0xFF000000u | static_cast<uint32_t>(i * 20)));
  }
  s.game.apply();
  StartBgAnimation("NOSUCH");
  EXPECT_EQ(SysVar[150], 0);  // a sequence without frames is not started
  StartBgAnimation("ANIM");
  EXPECT_EQ(SysVar[150], 5);
  EXPECT_EQ(BgAnimState.digits, 2);
  const int64_t t0 = get_now_ms();
  BgAnimState.start_time = t0;
  BgAnimState.current_frame = 0;
  s.frame();
  EXPECT_EQ(s.at(1, 1), 20u);
  headless_advance_ms(t0 + 2 * 33 - get_now_ms());
  s.frame();
  EXPECT_EQ(s.at(1, 1), 60u);  // frame 3
  headless_advance_ms(t0 + 12 * 33 - get_now_ms());  // frame 13 is missing: back to frame 1
  s.frame();
  EXPECT_EQ(s.at(1, 1), 20u);
  // A lost device: the sequence runs on (the background is not shown over it).
  headless_simulate_device_loss();
  s.frame();
  s.frame();
  EXPECT_EQ(SysVar[150], 5);
  EXPECT_EQ(BgAnimName, "ANIM");
  EXPECT_EQ(is_graph_valid(BgAnimState.frame_graph), 1);
  // A new background ends it.
  SetBackground("S0F0", -1);
  EXPECT_EQ(SysVar[150], 0);
  EXPECT_EQ(BgAnimName, "");
}

TEST(BgAnimation, AStoppedSequenceStaysStoppedAndARestoreKeepsTheBackgroundBehindIt) {
  Scene s;
  for (int i = 1; i <= 3; ++i)
    s.game.write("vr_jpg/SEQ" + std::to_string(i) + ".JPG", picfix::png(kW, kH, 0xFF000000u | static_cast<uint32_t>(i * 40)));
  s.game.apply();
  SetBackground("S0F0", -1);
  // A restore while the sequence runs: the sequence starts again, and the background behind it
  // is rebuilt, so it shows once the sequence is stopped.
  StartBgAnimation("SEQ");
  ASSERT_EQ(SysVar[150], 5);
  s.frame();
  EXPECT_EQ(s.at(1, 1), 40u);
  RestoreAllGraphics(1);
  EXPECT_EQ(SysVar[150], 5);
  EXPECT_EQ(BgAnimName, "SEQ");
  s.frame();
  EXPECT_EQ(s.at(1, 1), 40u);
  StartBgAnimation("");
  EXPECT_EQ(SysVar[150], 0);
  EXPECT_EQ(BgAnimName, "");  // a stopped sequence has no name to restart from
  s.frame();
  EXPECT_EQ(s.at(1, 1), 0x00F000u);
  // What restores the scene (a lost device, MEMCLR, a jump, GAMECLR, a load) leaves it stopped.
  RestoreAllGraphics(1);
  EXPECT_EQ(SysVar[150], 0);
  headless_simulate_device_loss();
  s.frame();
  s.frame();
  EXPECT_EQ(SysVar[150], 0);
  EXPECT_EQ(s.at(1, 1), 0x00F000u);
}

TEST(ScrollPicture, PansAndLeavesTheFinalViewAsTheBackground) {
  Scene s;
  std::vector<uint8_t> px = picfix::flat(kW, kH * 3, 0xFF0000FF);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[(static_cast<size_t>(y) * kW + x) * 4 + 1] = 0xFF;  // top part: cyan
  s.game.vro_member(0, "TALL", vtool::encode_vro_image_best(px.data(), kW, kH * 3));
  s.game.apply();
  const int before = headless_frames_presented();
  ScrollPicture("tall", 0, 3);
  EXPECT_EQ(headless_frames_presented() - before, (kH * 2) / 8);
  EXPECT_EQ(BgSoftImage, -1);
  s.frame();
  EXPECT_EQ(s.at(5, 5), 0x00FFFFu);
  EXPECT_EQ(s.at(60, 40), 0x00FFFFu);
  const int presented = headless_frames_presented();
  ScrollPicture("tall", 4, 3);  // outside the direction range: nothing
  ScrollPicture("missing", 0, 3);
  EXPECT_EQ(headless_frames_presented(), presented);
}

TEST(Composer, CaptureScreenCopiesTheGameArea) {
  Scene s;
  s.game.apply();
  SetBackground("S0F0", -1);
  SysVar[18] = 2;  // the overlay above the text window
  SetOverlay("S00F", -1);
  s.frame();
  EXPECT_EQ(s.at(10, 10), 0x0000F0u);
  const int first = CaptureScreen();
  ASSERT_GE(first, 0);
  int w = 0, h = 0;
  get_soft_image_size(first, &w, &h);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  uint32_t v;
  std::memcpy(&v, get_soft_image_pixels(first), 4);
  EXPECT_EQ(v, 0xFF0000F0u);  // opaque
  const int second = CaptureScreen();
  EXPECT_NE(second, first);
  EXPECT_EQ(get_soft_image_format(first), -1);  // the previous capture is deleted
}
