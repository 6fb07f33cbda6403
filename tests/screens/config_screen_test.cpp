// The configuration screen: the slider arithmetic, the rows' clicks and what each shows selected,
// hovering rows and arrows, dragging, the click guard after a display change, OK and Cancel (the
// settings restored, the settings store and the system file written), the font variables and the
// reset to the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/game_step.h"
#include "graphics/message_layout.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/graph.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "screens/config_screen.h"
#include "screens/confirm_panel.h"
#include "screens/save_load.h"
#include "script/script_cells.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "support/test_support.h"

namespace {

// Row r has the rectangle (10 r mod 800, 20 (r / 80)) .. +8 x +16 unless set otherwise.
void put_row(int r, int x1, int y1, int x2, int y2, int type = 1) {
  ConfigButtonTable[r] = ConfigButtonRow{x1, y1, x2, y2, type, 0, 0, 0};
}
void put_row(int r) { put_row(r, (r % 80) * 10, (r / 80) * 20, (r % 80) * 10 + 8, (r / 80) * 20 + 16); }

struct ConfigScreenTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    ResetEngineState();
    for (int32_t& s : SysVar) s = 0;
    for (int32_t& g : VarG) g = 0;
    for (auto& r : ConfigButtonTable) r = ConfigButtonRow{};
    dir = testsupport::make_temp_dir("config");
    ASSERT_EQ(set_current_folder(dir), 0);
    settings_set_file(dir + "/registry.ini");
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    EngineConfig.RegistryMakerKey = "Test";
    EngineConfig.RegistrySection = "CFG";
    ASSERT_EQ(create_folder("save"), 0);
    SaveFolder = get_current_folder() + "\\save";
    GameMode = 1;
    SysVar[S_PlayState] = 1;
  }
  void TearDown() override {
    if (SystemScreenId == 4) CloseConfigScreen(1);
    CloseConfirmPanel();
    kit_end();
    settings_set_file("");
    ResetEngineState();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Points at the middle of row r (or at x, y) and clicks it.
  void click_row(int r) {
    const ConfigButtonRow& b = ConfigButtonTable[r];
    point((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    HandleConfigClick(1);
    HandleConfigMouseUp();
  }
  void point(int x, int y) {
    MouseX = x;
    MouseY = y;
    UpdateConfigHover();
  }
};

}  // namespace

TEST_F(ConfigScreenTest, SliderValueFromThePointer) {
  put_row(23, 100, 10, 356, 30);
  struct Case { int knob, style, x, want; } cases[] = {
      {0, 0, 100, 0},   {0, 0, 99, 0},    {0, 0, 228, 127}, {0, 0, 355, 254}, {0, 0, 356, 255},
      {8, 0, 103, 0},   {8, 0, 104, 0},   {8, 0, 352, 255}, {8, 0, 228, 127},
      // With a bar style the knob does not count.
      {8, 4, 100, 0},   {8, 4, 228, 127},
  };
  for (const Case& c : cases) {
    ConfigScreenState.knob_width = c.knob;
    EngineConfig.VolumeKnobStyle = c.style;
    MouseX = c.x;
    EXPECT_EQ(ConfigSliderValue(23, 77), c.want) << c.knob << " " << c.style << " " << c.x;
  }
  // A slider no wider than its knob: 0 or 255 by side, never a division by zero.
  put_row(24, 100, 10, 109, 30);
  ConfigScreenState.knob_width = 9;
  EngineConfig.VolumeKnobStyle = 0;
  for (int x = 95; x < 115; ++x) {
    MouseX = x;
    const int v = ConfigSliderValue(24, 50);
    EXPECT_TRUE(v == 0 || v == 255) << x;
    EXPECT_EQ(v, x < 104 ? 0 : 255) << x;
  }
  // No row: 0.
  EXPECT_EQ(ConfigSliderValue(25, 99), 0);
}

TEST_F(ConfigScreenTest, ArrowsMoveBySixteen) {
  EngineConfig.ConfigArrowParts[0] = -20;  // minus at x1 - 20
  EngineConfig.ConfigArrowParts[1] = 0;
  EngineConfig.ConfigArrowParts[2] = 300;  // plus at x1 + 300
  EngineConfig.ConfigArrowParts[3] = 0;
  EngineConfig.ConfigArrowParts[4] = 16;
  EngineConfig.ConfigArrowParts[5] = 16;
  put_row(29, 100, 10, 356, 26);
  OpenConfigScreen(1);
  EXPECT_EQ(ConfigButtonTable[29].type, 2);  // sliders get arrows
  VarG[67] = 10;
  point(85, 15);
  EXPECT_EQ(ConfigScreenState.hovered, 30);
  EXPECT_EQ(ConfigScreenState.arrow_part, 1);
  HandleConfigClick(1);
  EXPECT_EQ(VarG[67], 0);
  HandleConfigMouseUp();
  // Held on the plus arrow, through the engine's input poll and game step: the press gives 16,
  // then every frame 16 more while the button stays down (the pointer does not move, and no
  // frame is a forced hover frame), nothing after the release.
  VarG[67] = 0;
  FrameCounter = 1;
  const int now = headless_frames_presented();
  auto at = [&](int f, const char* ev) { return std::to_string(now + f) + " " + ev; };
  std::string error;
  ASSERT_EQ(headless_set_script_input({at(0, "move 405 15"), at(0, "down left"), at(5, "up left")}, &error), 0)
      << error;
  std::vector<int> values;
  for (int f = 0; f < 8; ++f) {
    GameStep();
    present_frame();
    values.push_back(VarG[67]);
  }
  EXPECT_EQ(ConfigScreenState.arrow_part, 2);
  EXPECT_EQ(values, (std::vector<int>{16, 32, 48, 64, 80, 80, 80, 80}));
}

TEST_F(ConfigScreenTest, RowClicksSetTheirSettings) {
  struct Case { int row, cell, before, after; } cases[] = {
      {4, 61, 0, 1},   {5, 62, 1, 0},   {8, 63, 0, 1},    {10, 64, 0, 1},  {13, 65, 0, 2},
      {17, 66, 0, 3},  {20, 96, 0, 1},  {20, 96, 1, 0},   {31, 68, 0, 1},  {34, 70, 0, 4},
      {34, 70, 5, 1},  {55, 87, 0, 3},  {72, 59, 1, 0},   {74, 54, 0, 1},  {79, 57, 1, 0},
      {92, 58, 0, 2},  {99, 69, 0, 4},  {229, 60, 0, 1},  {230, 53, 0, 1}, {232, 82, 0, 1},
      {235, 52, 0, 2}, {237, 67, 200, 0}, {281, 72, 250, 255}, {291, 72, 10, 0}, {283, 74, 16, 32},
  };
  for (const Case& c : cases) put_row(c.row);
  OpenConfigScreen(1);
  for (const Case& c : cases) {
    VarG[c.cell] = c.before;
    click_row(c.row);
    EXPECT_EQ(VarG[c.cell], c.after) << "row " << c.row;
    if (c.row < 100 || (c.row >= 228 && c.row <= 236))
      if (c.row != 34 && c.row != 20 && c.row != 31 && c.row != 72 && c.row != 230)
        EXPECT_EQ(ConfigRowSelected(c.row), 1) << "row " << c.row << " not shown selected";
  }
  // The preset.
  put_row(275);
  click_row(275);
  EXPECT_EQ(VarG[49], 1);
  EXPECT_EQ(VarG[62], 1);
  EXPECT_EQ(VarG[55], 1);
  EXPECT_EQ(VarG[65], 1);
  EXPECT_EQ(VarG[58], 255);
}

TEST_F(ConfigScreenTest, ShownSelected) {
  for (int r : {19, 31, 32, 33, 72, 164, 165, 166, 250, 251, 252}) put_row(r);
  EngineConfig.SoundOffButtonValue = 1;
  VarG[95] = 1;
  EXPECT_EQ(ConfigRowSelected(19), 1);
  EngineConfig.VolumeSlotMode = 1;  // slot mode: the type-mode switches show nothing
  EXPECT_EQ(ConfigRowSelected(19), 0);
  EngineConfig.VolumeSlotMode = 0;
  VarG[70] = 1;  // character 0 silenced
  EXPECT_EQ(ConfigRowSelected(32), 0);
  EXPECT_EQ(ConfigRowSelected(33), 1);
  EngineConfig.FilterReverse = 1;
  EXPECT_EQ(ConfigRowSelected(32), 1);
  EXPECT_EQ(ConfigRowSelected(33), 0);
  // Voice pairs: entry 0 has both buttons, entry 1 only its on button.
  VarG[45] = 0;
  EXPECT_EQ(ConfigRowSelected(164), 1);
  EXPECT_EQ(ConfigRowSelected(165), 0);
  EXPECT_EQ(ConfigRowSelected(166), 0);
  VarG[45] = 3;
  EXPECT_EQ(ConfigRowSelected(164), 0);
  EXPECT_EQ(ConfigRowSelected(165), 1);
  EXPECT_EQ(ConfigRowSelected(166), 1);
  // Slot mute pairs.
  VarG[81] = 1;
  EXPECT_EQ(ConfigRowSelected(250), 1);
  EXPECT_EQ(ConfigRowSelected(251), 0);
  EXPECT_EQ(ConfigRowSelected(252), 0);
}

TEST_F(ConfigScreenTest, VoicePairsAndLinkedEntries) {
  for (int r : {164, 165, 166, 168}) put_row(r);
  EngineConfig.LinkedVoiceSliders[5] = 1;  // entry 5 follows entry 1
  OpenConfigScreen(1);
  click_row(165);  // entry 0 off
  EXPECT_EQ(VarG[45], 1);
  click_row(164);  // entry 0 on
  EXPECT_EQ(VarG[45], 0);
  click_row(166);  // entry 1 has one button: it flips, and entry 5 follows
  EXPECT_EQ(VarG[45], (1 << 1) | (1 << 5));
  click_row(166);
  EXPECT_EQ(VarG[45], 0);
}

TEST_F(ConfigScreenTest, CancelRestoresEverySettingAndOkKeepsThem) {
  put_row(91);
  put_row(233);
  put_row(79);
  put_row(80);
  put_row(65);
  put_row(23, 100, 300, 356, 316);
  VarG[58] = 0;
  VarG[57] = 0;
  VarG[90] = 40;
  OpenConfigScreen(1);
  ASSERT_EQ(SystemScreenId, 4);
  click_row(91);
  click_row(80);
  point(355, 305);
  HandleConfigClick(1);
  HandleConfigMouseUp();
  EXPECT_EQ(VarG[58], 1);
  EXPECT_EQ(VarG[57], 1);
  EXPECT_EQ(VarG[90], 254);
  // Opening it again over itself keeps the settings of the first opening for Cancel.
  OpenConfigScreen(1);
  // A right click with a Cancel row cancels.
  HandleConfigClick(2);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(VarG[58], 0);
  EXPECT_EQ(VarG[57], 0);
  EXPECT_EQ(VarG[90], 40);
  // The settings store keeps the background-sound choice the screen showed last.
  EXPECT_EQ(ReadGameRegistryInt("SOUND_GLOBAL", -1), 1);
  EXPECT_EQ(ReadGameRegistryInt("CFG_SCR", -1), -1);
  EXPECT_TRUE(file_exists("save/save00.sav")) << "the system file was not written";
  // OK: kept; the display mode and the movie type go to the settings store.
  OpenConfigScreen(1);
  click_row(91);
  click_row(233);
  put_row(64);
  click_row(64);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(VarG[58], 1);
  EXPECT_EQ(ReadGameRegistryInt("CFG_SCR", -1), 0);
  EXPECT_EQ(ReadGameRegistryInt("MOVIE_TYPE", -1), 0);
  // Without a Cancel row a right click closes as OK.
  ConfigButtonTable[65] = ConfigButtonRow{};
  OpenConfigScreen(1);
  click_row(80);
  HandleConfigClick(2);
  EXPECT_EQ(SystemScreenId, 0);
  EXPECT_EQ(VarG[57], 1);
}

TEST_F(ConfigScreenTest, DisplayChangeGuardsClicksForTenFrames) {
  put_row(0);
  put_row(4);
  OpenConfigScreen(1);
  click_row(0);
  EXPECT_EQ(ConfigScreenState.click_guard, 10);
  for (int i = 0; i < 9; ++i) StepConfigClickGuard();
  click_row(4);
  EXPECT_EQ(VarG[61], 0);
  StepConfigClickGuard();
  click_row(4);
  EXPECT_EQ(VarG[61], 1);
}

TEST_F(ConfigScreenTest, FontVariablesRoundTrip) {
  EngineConfig.FontVariableNumbers[0] = 100;  // V100
  EngineConfig.FontVariableNumbers[2] = 101;
  SetVariable(100, 2);
  SetVariable(101, 1);
  for (int r = 48; r < 64; ++r) put_row(r);
  OpenConfigScreen(1);
  EXPECT_EQ(VarG[86], 2);
  EXPECT_EQ(VarG[88], 1);
  EXPECT_EQ(ConfigRowSelected(50), 1);
  click_row(51);  // choice 0, option 3
  click_row(56);  // choice 2, option 0
  put_row(64);
  click_row(64);
  EXPECT_EQ(GetVariable(100), 3);
  EXPECT_EQ(GetVariable(101), 0);
}

TEST_F(ConfigScreenTest, ResetToDefaults) {
  int32_t* d = EngineConfig.UserSettingDefaults;
  d[UsdRightClickAction] = 2;
  d[UsdTextSpeed] = 100;
  d[UsdAutoSpeed] = 127;
  d[UsdWindowOpacity] = 200;
  d[UsdVolumes + 1] = 180;
  d[UsdCharacterVolumes + 3] = 90;
  for (int g : {61, 62, 64, 68, 53, 95, 70, 86, 45}) VarG[g] = 1;
  VarG[43] = VarG[44] = VarG[49] = VarG[52] = VarG[59] = VarG[60] = VarG[82] = 7;
  put_row(66);
  OpenConfigScreen(1);
  click_row(66);
  EXPECT_EQ(VarG[66], 2);
  EXPECT_EQ(VarG[58], 100);
  EXPECT_EQ(VarG[69], 127);
  EXPECT_EQ(VarG[67], 200);
  EXPECT_EQ(VarG[91], 180);
  EXPECT_EQ(VarG[13], 90);
  for (int g : {61, 62, 64, 68, 53, 95, 70, 86, 45}) EXPECT_EQ(VarG[g], 0) << g;
  for (int g : {43, 44, 49, 52, 59, 60, 82}) EXPECT_EQ(VarG[g], 7) << g;
}

TEST_F(ConfigScreenTest, PerVoicePageHoversOnlyItsRows) {
  put_row(89);
  put_row(100, 100, 300, 356, 316);
  put_row(4);
  OpenConfigScreen(1);
  point(200, 305);
  EXPECT_EQ(ConfigScreenState.hovered, 0);  // a per-voice row on the main page
  click_row(89);
  EXPECT_EQ(ConfigWorkCopy.page, 1);
  point(200, 305);
  EXPECT_EQ(ConfigScreenState.hovered, 101);
  const ConfigButtonRow& b = ConfigButtonTable[4];
  point(b.x1 + 1, b.y1 + 1);
  EXPECT_EQ(ConfigScreenState.hovered, 0);  // a main-page row on the per-voice page
  // A right click goes back to the main page; the screen stays open.
  HandleConfigClick(2);
  EXPECT_EQ(ConfigWorkCopy.page, 0);
  EXPECT_EQ(SystemScreenId, 4);
}

TEST_F(ConfigScreenTest, DrawsBaseSelectedRowsAndSliders) {
  put_row(4, 100, 100, 140, 120);   // G61 = 1
  put_row(3, 200, 100, 240, 120);   // G61 = 0
  put_row(24, 100, 200, 356, 216);  // BGM volume slider
  // An auto-speed slider with a type but no rectangle (a game without that row): not drawn.
  put_row(71, 0, 0, 0, 0);
  VarG[69] = 128;
  OpenConfigScreen(1);
  auto solid = [](int w, int h, int r, int g, int b) {
    const int img = make_soft_image_argb(w, h);
    fill_soft_image(img, r, g, b, 255);
    return img;
  };
  ConfigScreenState.base_image = solid(800, 600, 0, 0, 255);
  ConfigScreenState.selected_image = solid(800, 600, 255, 0, 0);
  ConfigScreenState.knob_image = solid(8, 16, 0, 255, 0);
  ConfigScreenState.knob_width = 8;
  MakeConfigGraphs();
  VarG[61] = 1;
  VarG[91] = 128;
  MouseX = MouseY = 0;
  UpdateConfigHover();
  clear_draw_target();
  DrawConfigScreen();
  present_frame();
  int w = 0, h = 0;
  const std::vector<uint8_t>& px = headless_presented_pixels(&w, &h);
  auto at = [&](int x, int y) {
    const uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  };
  EXPECT_EQ(at(110, 110), 0xFF0000u);  // G61 = 1: row 4 selected
  EXPECT_EQ(at(210, 110), 0x0000FFu);  // row 3 not
  EXPECT_EQ(at(5, 5), 0x0000FFu);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(at(x, 8), 0x0000FFu) << "a knob of the row without a rectangle at x " << x;
  // The knob at x1 + v (x2 - x1 - knob) / 256 = 100 + 124.
  EXPECT_EQ(at(224 + 4, 205), 0x00FF00u);
  EXPECT_EQ(at(220, 205), 0x0000FFu);
  // A bar style: the selected picture from x1, (v (x2 - x1) / 256 / k) k wide; 1 pixel for v = 1.
  EngineConfig.VolumeKnobStyle = 8;
  VarG[91] = 1;
  clear_draw_target();
  DrawConfigScreen();
  present_frame();
  EXPECT_EQ(at(100, 205), 0xFF0000u);
  EXPECT_EQ(at(101, 205), 0x0000FFu);
}

TEST_F(ConfigScreenTest, FontPickerTakesHoverAndClicksWhileOpen) {
  put_row(30);
  put_row(31, 0, 0, 800, 600);  // a row under the whole picker
  OpenConfigScreen(1);
  click_row(30);
  ASSERT_EQ(ConfigWorkCopy.picker.open, 1);
  point(5, 5);
  EXPECT_EQ(ConfigScreenState.hovered, 31);  // the screen's hover stays as it was
  HandleConfigClick(2);  // closes the picker only
  EXPECT_EQ(ConfigWorkCopy.picker.open, 0);
  EXPECT_EQ(SystemScreenId, 4);
  // Remaking the screen's graphs closes the picker.
  click_row(30);
  ASSERT_EQ(ConfigWorkCopy.picker.open, 1);
  MakeConfigGraphs();
  EXPECT_EQ(ConfigWorkCopy.picker.open, 0);
}
