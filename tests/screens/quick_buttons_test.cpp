// The quick-button bar: the sixteen actions and their refusals, skip and auto toggling, hover and
// its refusals, clicks, the hover zoom, the pictures drawn per type and state, the replay styles
// and the panic picture.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/game_step.h"
#include "engine/input_dispatch.h"
#include "graphics/message_layout.h"
#include "graphics/picture_loader.h"
#include "graphics/text_window.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "screens/backlog.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/quick_buttons.h"
#include "screens/save_load_screen.h"
#include "screens/screen_draws.h"
#include "screens/system_defs.h"
#include "script/script_cells.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "sound/sound.h"
#include "sound_writer.h"
#include "support/sound_fixture.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

int solid(int w, int h, uint32_t c) {
  const int img = make_soft_image_argb(w, h);
  fill_soft_image(img, (c >> 16) & 255, (c >> 8) & 255, c & 255, c >> 24);
  return img;
}

struct QuickButtonTest : ::testing::Test {
  void SetUp() override {
    ResetEngineState();
    for (int32_t& s : SysVar) s = 0;
    for (int32_t& g : VarG) g = 0;
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    GameMode = 1;
    SysVar[S_PlayState] = 1;
    SysVar[S_TextWindowShown] = 1;
    SysVar[S_LineAlreadyRead] = 1;
    SysVar[184] = 100;  // the window at (100, 400)
    SysVar[185] = 400;
    SkipActive = SkipRequest = AutoWait = AutoCounter = TypingState = 0;
    WaitState = 0;
  }
  void TearDown() override {
    CloseConfirmPanel();
    kit_end();
    ResetEngineState();
  }
  // Button n (1..16) of size 20 x 10 at (20 (n - 1), 0) relative to the window: "A" red,
  // "B" green, "C" blue.
  void add_button(int n) {
    const int i = n - 1;
    WindowImages.quick_button[i][0] = solid(20, 10, kRed);
    if (QuickButtonType == 0) WindowImages.quick_button[i][1] = solid(20, 10, kGreen);
    WindowImages.quick_button[i][2] = solid(20, 10, kBlue);
    WindowImages.quick_button_state[i] = 0;
    WindowImages.quick_button_size[i][0] = 20;
    WindowImages.quick_button_size[i][1] = 10;
    EngineConfig.QuickButtonPositions[i][0] = 20 * i;
    EngineConfig.QuickButtonPositions[i][1] = 0;
  }
  void add_all() {
    for (int n = 1; n <= 16; ++n) add_button(n);
    MakeQuickButtonGraphs();
  }
  // The pointer over button n.
  void over(int n) {
    MouseX = 100 + 20 * (n - 1) + 5;
    MouseY = 400 + 5;
    UpdateQuickButtonHover();
  }
  uint32_t pixel(int x, int y) {
    int w = 0, h = 0;
    const std::vector<uint8_t>& px = headless_presented_pixels(&w, &h);
    const uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
    return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  void frame() {
    clear_draw_target();
    DrawQuickButtons(0);
    present_frame();
  }
};

}  // namespace

TEST_F(QuickButtonTest, SkipTogglesBySkipPolicyAndReadState) {
  struct Case {
    int g65, read, active, request;   // before
    int want_active, want_request, want_s8;
  } cases[] = {
      {0, 1, 0, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0},
      {1, 1, 0, 0, 1, 1, 0}, {1, 1, 1, 1, 0, 0, 0},
      // Unread line: only the request toggles; skipping starts when a read line comes.
      {1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 0, 0, 0},
      {2, 0, 0, 0, 1, 0, 1}, {2, 1, 1, 0, 0, 0, 0}, {2, 0, 0, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    VarG[65] = c.g65;
    SysVar[S_LineAlreadyRead] = c.read;
    SkipActive = c.active;
    SkipRequest = c.request;
    SysVar[S_ScriptSkipFlag] = c.active;
    AutoWait = 5;
    RunQuickButtonAction(1);
    SCOPED_TRACE(testing::Message() << "G65 " << c.g65 << " read " << c.read << " active " << c.active
                                    << " request " << c.request);
    EXPECT_EQ(SkipActive, c.want_active);
    EXPECT_EQ(SkipRequest, c.want_request);
    if (c.g65 != 1 || c.read == 0) EXPECT_EQ(SysVar[S_ScriptSkipFlag], c.want_s8);
    EXPECT_EQ(AutoWait, 0);  // skipping ends the auto mode
  }
}

TEST_F(QuickButtonTest, AutoWaitFromSpeedAndTable) {
  struct Case { int count, g69, want; } cases[] = {
      {0, 0, 16}, {0, 255, 1}, {0, 127, 9}, {0, 300, 1}, {0, -4, 16},
      // With the table the entry of G69 counts, G69 clamped into the table.
      {3, 0, 16}, {3, 1, 10}, {3, 2, 1}, {3, 200, 1}, {3, -1, 16},
  };
  EngineConfig.AutoSpeedTable[0] = 10;
  EngineConfig.AutoSpeedTable[1] = 100;
  EngineConfig.AutoSpeedTable[2] = 250;
  for (const Case& c : cases) {
    EngineConfig.AutoSpeedCount = c.count;
    EXPECT_EQ(QuickAutoWait(c.g69), c.want) << c.count << " " << c.g69;
  }
}

TEST_F(QuickButtonTest, AutoRunsAndStops) {
  VarG[69] = 255;
  SkipActive = 1;
  RunQuickButtonAction(4);
  EXPECT_EQ(AutoWait, 1);
  EXPECT_EQ(SkipActive, 0);
  EXPECT_EQ(AutoCounter, 0);  // the interpreter does not wait: no count started
  // Off again; typing that was under way is told so.
  TypingState = 1;
  AutoCounter = 7;
  RunQuickButtonAction(4);
  EXPECT_EQ(AutoWait, 0);
  EXPECT_EQ(AutoCounter, 0);
  EXPECT_EQ(TypingState, 2);
  // Switched on while the interpreter waits: the count of a short page starts at once.
  VarG[69] = 0;
  WaitState = 1;
  RunQuickButtonAction(4);
  EXPECT_EQ(AutoWait, 16);
  EXPECT_EQ(AutoCounter, (10 / 15 + 5) * (16 + 1));
}

TEST_F(QuickButtonTest, ActionsAndTheirRefusals) {
  struct Case {
    int n, s0, s1;
    int want_screen, want_confirm;
  } cases[] = {
      {2, 0, 1, 1, 0},                 // the window hides
      {11, 0, 1, 0, CpExit},           // end the game
      {14, 0, 1, 0, CpExit},
      {15, 0, 2, 0, CpEndReplay},      // in a scene replay: end the replay
      {5, 1, 1, 0, 0},                 // quick save refused by S0
      {5, 0, 2, 0, 0},                 // and in a replay
      {9, 2, 1, 4, 0},                 // the configuration screen
      {9, 3, 1, 0, 0},                 // refused by S0 3
      {12, 0, 1, 0, 0},                // the title hooks: nothing of their own
      {13, 0, 1, 0, 0},
      {3, 0, 1, 2, 0},                 // the backlog screen
      {3, 3, 1, 0, 0},                 // refused by S0 3
      {7, 0, 1, 5, 0},                 // the save screen
      {7, 1, 1, 0, 0},                 // refused by S0 1
      {8, 1, 1, 5, 0},                 // the load screen, still open with S0 1
      {8, 2, 1, 0, 0},                 // refused by S0 2
  };
  for (const Case& c : cases) {
    SysVar[S_SaveLockLevel] = c.s0;
    SysVar[S_PlayState] = c.s1;
    SysVar[S_TextWindowShown] = 1;
    RunQuickButtonAction(c.n);
    EXPECT_EQ(SystemScreenId, c.want_screen) << c.n;
    EXPECT_EQ(ConfirmKind, c.want_confirm) << c.n;
    if (c.n == 2) EXPECT_EQ(SysVar[S_TextWindowShown], 0);
    // The save screen opens in save mode, the load screen in load mode (the save row comes first,
    // so a load screen left in save mode shows).
    if (SystemScreenId == 5) {
      EXPECT_EQ(SaveScreenState.mode, c.n == 7 ? 1 : 0) << c.n;
    }
    if (SystemScreenId == 4) CloseConfigScreen(1);
    if (SystemScreenId == 2) CloseBacklogScreen();
    if (SystemScreenId == 5) CloseSaveLoadScreen();
    CloseConfirmPanel();
    SystemScreenId = 0;
  }
  // The hidden window: any press shows it again.
  RunQuickButtonAction(2);
  ASSERT_EQ(SystemScreenId, 1);
  EXPECT_EQ(ClickHiddenWindow(1), 1);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(WindowFade.target, 0xFFFF);  // fading in
  EXPECT_GT(WindowFade.frames, 0);
  // Hiding a hidden window is refused.
  SysVar[S_TextWindowShown] = 0;
  RunQuickButtonAction(2);
  EXPECT_EQ(SystemScreenId, 0);
}

TEST_F(QuickButtonTest, ReplayVoicePlaysTheLastVoiceAgain) {
  testsupport::SoundGameFolder game;
  game.voice("V1", vtool::make_sine(22050, 1, 0.3, 440, 8000));
  ASSERT_TRUE(game.build());
  ASSERT_EQ(InitSound(), 0);
  // No voice yet on this page: nothing starts.
  LastVoiceName.clear();
  RunQuickButtonAction(10);
  EXPECT_EQ(SoundHandles.voice, -1);
  LastVoiceName = "V1";
  RunQuickButtonAction(10);
  ASSERT_NE(SoundHandles.voice, -1);
  EXPECT_EQ(IsVoicePlaying(), 1);
  // Stopped: the button plays it again.
  StopVoice();
  EXPECT_EQ(IsVoicePlaying(), 0);
  RunQuickButtonAction(10);
  EXPECT_EQ(IsVoicePlaying(), 1);
  // A name no archive holds starts nothing.
  StopVoice();
  LastVoiceName = "NONE";
  RunQuickButtonAction(10);
  EXPECT_EQ(IsVoicePlaying(), 0);
  ResetSoundState();
}

TEST_F(QuickButtonTest, NothingRunsWhileTheGameIsBusy) {
  struct Case { const char* what; int mode, screen, effect_wait, confirm; } cases[] = {
      {"at the title", 0, 0, 0, 0}, {"viewer", 5, 0, 0, 0}, {"a screen is open", 1, 4, 0, 0},
      {"effect objects hold the script", 1, 0, 1, 0}, {"a panel is open", 1, 0, 0, CpNotice},
  };
  for (const Case& c : cases) {
    GameMode = c.mode;
    SystemScreenId = c.screen;
    EffectObjectWait = c.effect_wait;
    ConfirmKind = c.confirm;
    RunQuickButtonAction(4);
    EXPECT_EQ(AutoWait, 0) << c.what;
    RunQuickButtonAction(11);
    EXPECT_EQ(ConfirmKind, c.confirm) << c.what;
  }
}

TEST_F(QuickButtonTest, HoverAndItsRefusals) {
  add_all();
  struct Case {
    const char* what;
    int n, s0, s1, g65, read, s20, mode, map_over, effect;
    int want;
  } cases[] = {
      {"auto", 4, 0, 1, 0, 1, 0, 1, 0, 0, 4},
      {"skip on an unread line with G65 0", 1, 0, 1, 0, 0, 0, 1, 0, 0, 0},
      {"skip on an unread line with G65 1", 1, 0, 1, 1, 0, 0, 1, 0, 0, 1},
      {"quick save with S0 2", 5, 2, 1, 0, 1, 0, 1, 0, 0, 0},
      {"quick save with S0 1", 5, 1, 1, 0, 1, 0, 1, 0, 0, 0},
      {"save screen with S0 1", 7, 1, 1, 0, 1, 0, 1, 0, 0, 0},
      {"quick load with S0 1", 6, 1, 1, 0, 1, 0, 1, 0, 0, 6},
      {"load screen with S0 1", 8, 1, 1, 0, 1, 0, 1, 0, 0, 8},
      {"quick load with S0 2", 6, 2, 1, 0, 1, 0, 1, 0, 0, 0},
      {"save screen at the title", 7, 0, 0, 0, 1, 0, 1, 0, 0, 0},
      {"load screen in a replay", 8, 0, 2, 0, 1, 0, 1, 0, 0, 0},
      {"end game while a game runs (not drawn)", 11, 0, 1, 0, 1, 0, 1, 0, 0, 0},
      {"end replay", 11, 0, 2, 0, 1, 0, 1, 0, 0, 11},
      {"forced auto", 4, 0, 1, 0, 1, 30, 1, 0, 0, 0},
      {"choice", 9, 0, 1, 0, 1, 0, 2, 0, 0, 9},
      {"map choice", 9, 0, 1, 0, 1, 0, 3, 0, 0, 0},
      {"map over the scene", 9, 0, 1, 0, 1, 0, 3, 1, 0, 9},
      {"battle", 9, 0, 1, 0, 1, 0, 4, 0, 0, 0},
      {"screen effect", 9, 0, 1, 0, 1, 0, 1, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SysVar[S_SaveLockLevel] = c.s0;
    SysVar[S_PlayState] = c.s1;
    VarG[65] = c.g65;
    SysVar[S_LineAlreadyRead] = c.read;
    SysVar[S_ForcedAutoWait] = c.s20;
    GameMode = c.mode;
    MapOverScene = c.map_over;
    ScreenEffectState = c.effect;
    over(c.n);
    EXPECT_EQ(HoveredQuickButton, c.want) << c.what;
    if (c.want) EXPECT_EQ(WindowImages.quick_button_state[c.n - 1], 1) << c.what;
  }
  // Positions are relative to the window unless absolute.
  GameMode = 1;
  MapOverScene = ScreenEffectState = 0;
  SysVar[S_PlayState] = 1;
  SysVar[S_ForcedAutoWait] = SysVar[S_SaveLockLevel] = 0;
  MouseX = 45;
  MouseY = 5;
  UpdateQuickButtonHover();
  EXPECT_EQ(HoveredQuickButton, 0);
  EngineConfig.QuickButtonsAbsolute = 1;
  UpdateQuickButtonHover();
  EXPECT_EQ(HoveredQuickButton, 3);
  // A hidden window has no buttons to hover: the states stay as they were.
  SysVar[S_TextWindowShown] = 0;
  MouseX = 65;
  UpdateQuickButtonHover();
  EXPECT_EQ(HoveredQuickButton, 3);
}

TEST_F(QuickButtonTest, RunningModesShowAsOn) {
  add_all();
  SkipRequest = 1;
  AutoWait = 3;
  MouseX = MouseY = 0;
  UpdateQuickButtonHover();
  EXPECT_EQ(WindowImages.quick_button_state[0], 2);
  EXPECT_EQ(WindowImages.quick_button_state[3], 2);
  SkipRequest = 0;
  AutoWait = 0;
  UpdateQuickButtonHover();
  EXPECT_EQ(WindowImages.quick_button_state[0], 0);
  EXPECT_EQ(WindowImages.quick_button_state[3], 0);
}

TEST_F(QuickButtonTest, ClickRunsTheHoveredButton) {
  add_all();
  VarG[69] = 255;
  MouseX = 100 + 60 + 3;  // button 4
  MouseY = 403;
  EXPECT_EQ(HandleQuickButtonClick(1), 1);
  EXPECT_EQ(AutoWait, 1);
  DrawQuickButtons(0);
  EXPECT_EQ(WindowImages.quick_button_state[3], 2);  // drawn as on while auto runs
  // Beside the bar the click goes on to the text.
  MouseX = 10;
  EXPECT_EQ(HandleQuickButtonClick(1), 0);
  // A hidden window takes no clicks.
  MouseX = 163;
  SysVar[S_TextWindowShown] = 0;
  EXPECT_EQ(HandleQuickButtonClick(1), 0);
  EXPECT_EQ(AutoWait, 1);
}

TEST_F(QuickButtonTest, ClickThroughInputDispatch) {
  add_all();
  WaitState = 1;  // a text click wait
  VarG[69] = 255;
  MouseX = 100 + 3;  // button 1
  MouseY = 403;
  VarG[65] = 2;
  EXPECT_TRUE(OnMouseDown(1));
  EXPECT_EQ(SkipActive, 1);
  EXPECT_EQ(WaitState, 1);  // the click did not go to the text
}

TEST_F(QuickButtonTest, HoverZoomGrowsAndShrinks) {
  add_all();
  EngineConfig.QuickButtonZoomMax = 30;
  over(2);
  const int want_up[] = {10, 20, 30, 30};
  for (int z : want_up) {
    frame();
    EXPECT_EQ(QuickButtonZoom[1], z);
  }
  // Zoomed by 30 per cent: the button covers 26 x 13 pixels about its centre.
  const int cx = 100 + 20 + 10, cy = 400 + 5;
  EXPECT_EQ(pixel(cx - 12, cy), kGreen);
  EXPECT_EQ(pixel(cx - 14, cy), kRed);  // button 1 next to it (drawn first, under)
  EXPECT_EQ(pixel(cx, cy - 6), kGreen);
  EXPECT_EQ(pixel(cx, cy + 5), kGreen);
  EXPECT_EQ(pixel(cx, cy - 7), 0xFF000000u);
  MouseX = MouseY = 0;
  UpdateQuickButtonHover();
  const int want_down[] = {25, 20, 15, 10, 5, 0, 0};
  for (int z : want_down) {
    frame();
    EXPECT_EQ(QuickButtonZoom[1], z);
  }
}

TEST_F(QuickButtonTest, PictureByTypeAndState) {
  EngineConfig.QuickButtonMarkOffset[0] = 0;
  EngineConfig.QuickButtonMarkOffset[1] = 50;
  add_all();
  // Type 0: "B" for the hovered one, moved by the mark offset; "C" while on.
  AutoWait = 4;
  over(2);
  frame();
  EXPECT_EQ(pixel(100 + 5, 405), kRed);
  EXPECT_EQ(pixel(100 + 25, 405), 0xFF000000u);  // moved down
  EXPECT_EQ(pixel(100 + 25, 455), kGreen);
  EXPECT_EQ(pixel(100 + 65, 405), kBlue);
  // Type 1: no "B"; "C" when on, else "A"; the overlay SYS_QB_ON at the hovered one (plus the
  // offset), SYS_QB_ON2 for button 2.
  ResetQuickButtons();
  QuickButtonType = 1;
  for (int n = 1; n <= 16; ++n) WindowImages.quick_button[n - 1][1] = -1;
  WindowImages.quick_button_overlay[0] = solid(4, 4, kWhite);
  WindowImages.quick_button_overlay[1] = solid(4, 4, 0xFF808080);
  MakeQuickButtonGraphs();
  over(3);
  frame();
  EXPECT_EQ(pixel(100 + 45, 405), kRed);
  EXPECT_EQ(pixel(100 + 41, 451), kWhite);
  EXPECT_EQ(pixel(100 + 65, 405), kBlue);
  over(2);
  frame();
  EXPECT_EQ(pixel(100 + 21, 451), 0xFF808080u);
  // Zoomed, type 1 still shows "A" for the hovered button.
  EngineConfig.QuickButtonZoomMax = 20;
  frame();
  EXPECT_EQ(pixel(100 + 30, 405), kRed);
}

TEST_F(QuickButtonTest, ReplayStylesAndTheHiddenEndButton) {
  add_all();
  struct Case { int s1, style; uint32_t b5, b11; } cases[] = {
      {1, 0, kRed, 0xFF000000u},          // in a game: button 11 not drawn
      {2, 1, 0xFF000000u, kRed},          // replay style 1: 5..8 not drawn
      {2, 2, 0xFF800000u, kRed},          // replay style 2: half opacity
  };
  for (const Case& c : cases) {
    SysVar[S_PlayState] = c.s1;
    EngineConfig.ReplayQuickButtonStyle = c.style;
    frame();
    const uint32_t b5 = pixel(100 + 85, 405);
    EXPECT_NEAR(static_cast<int>((b5 >> 16) & 255), static_cast<int>((c.b5 >> 16) & 255), 1) << c.style;
    EXPECT_EQ(pixel(100 + 205, 405), c.b11) << c.style;
  }
}

TEST_F(QuickButtonTest, PanicPicture) {
  const std::string dir = testsupport::make_temp_dir("panic");
  ASSERT_EQ(set_current_folder(dir), 0);
  // Missing: the game stays as it was.
  RunQuickButtonAction(16);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(PanicGraph, -1);
  const int img = solid(8, 8, kBlue);
  ASSERT_EQ(SaveSoftImageAsBmp("PANIC.BMP", img), 0);
  RunQuickButtonAction(16);
  EXPECT_EQ(SystemScreenId, 7);
  EXPECT_NE(PanicGraph, -1);
  // Lost with the graphics device: loaded again.
  delete_all_graphs();
  MakeQuickButtonGraphs();
  EXPECT_EQ(is_graph_valid(PanicGraph), 1);
  // Any press closes it.
  EXPECT_EQ(ClickPanicPicture(1), 1);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(PanicGraph, -1);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
