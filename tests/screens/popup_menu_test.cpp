// The right-click menu and the top bar: what a right click does by the game state and the
// right-click setting G66, the rows and items and their enables, hovering, clicking and the top
// bar's hit range.
#include <gtest/gtest.h>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "graphics/message_layout.h"
#include "platform/kit.h"
#include "platform/soft_image.h"
#include "screens/confirm_panel.h"
#include "screens/popup_menu.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

namespace {

struct PopupMenuTest : ::testing::Test {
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
    SysVar[1] = 1;
    ScriptMenuReady = 1;
    TitleMode = 0;
    SkipActive = SkipRequest = AutoWait = 0;
  }
  void TearDown() override {
    ClosePopupMenu();
    CloseConfirmPanel();
    kit_end();
    ResetEngineState();
  }
  void pointer(int x, int y) {
    MouseX = x;
    MouseY = y;
    RawMouseX = x + ScreenOffsetX;
    RawMouseY = y + ScreenOffsetY;
    UpdatePopupMenuHover();
  }
  uint32_t image_pixel(int x, int y) {
    int w = 0, h = 0;
    get_soft_image_size(MenuState.image, &w, &h);
    const uint8_t* p = get_soft_image_pixels(MenuState.image) + (static_cast<size_t>(y) * w + x) * 4;
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
};

}  // namespace

TEST_F(PopupMenuTest, RightClickDecisionTable) {
  struct Case {
    const char* what;
    int flags, g66, s0, s1, mode, screen, extra;
    int skip, autow, panel, wait;
    int taken, menu;  // expected: return value, PopupMenuType
  } cases[] = {
      {"menu", 2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1},
      {"menu refused by S0 3, click taken", 2, 0, 3, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"left click without a menu", 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"hide window", 2, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"skip", 2, 2, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"extra action 0", 2, 3, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"extra action outside 0..2: taken, nothing", 2, 3, 0, 1, 1, 0, 7, 0, 0, 0, 0, 1, 0},
      {"panic", 2, 4, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0},
      {"unknown setting", 2, 5, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"at the title", 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"battle", 2, 0, 0, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0},
      {"a screen is open", 2, 0, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0},
      {"a panel is open", 2, 0, 0, 1, 1, 0, 0, 0, 0, 3, 0, 0, 0},
      {"effect objects hold the script", 2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {"skipping: only stops it", 2, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0},
      {"auto mode: only stops it", 2, 0, 0, 1, 1, 0, 0, 0, 5, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    VarG[66] = c.g66;
    SysVar[0] = c.s0;
    SysVar[1] = c.s1;
    GameMode = c.mode;
    SystemScreenId = c.screen;
    EngineConfig.RightClickExtraAction = c.extra;
    SkipActive = c.skip;
    AutoWait = c.autow;
    ConfirmKind = c.panel;
    EffectObjectWait = c.wait;
    EXPECT_EQ(HandleRightClickOrMenuClick(c.flags), c.taken) << c.what;
    EXPECT_EQ(PopupMenuType, c.menu) << c.what;
    if (c.skip) EXPECT_EQ(SkipActive, 0) << c.what;
    if (c.autow) EXPECT_EQ(AutoWait, 0) << c.what;
    ConfirmKind = 0;
    ClosePopupMenu();
  }
}

TEST_F(PopupMenuTest, MenuRowsSizeAndPlace) {
  MouseX = 790;
  MouseY = 590;
  OpenPopupMenu(1);
  int w = 0, h = 0;
  get_soft_image_size(MenuState.image, &w, &h);
  EXPECT_EQ(MenuState.rows, 4);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 82);
  EXPECT_EQ(MenuState.x, 720);
  EXPECT_EQ(MenuState.y, 600 + 2 - 80);
  ClosePopupMenu();
  EngineConfig.SaveScreenLayout[SlQuickSavePage] = 3;
  MouseX = 10;
  MouseY = 20;
  OpenPopupMenu(1);
  get_soft_image_size(MenuState.image, &w, &h);
  EXPECT_EQ(MenuState.rows, 6);
  EXPECT_EQ(h, 122);
  EXPECT_EQ(MenuState.x, 10);
  EXPECT_EQ(MenuState.y, 20);
  // Light grey with an outline; the pointer's row lit.
  EXPECT_EQ(image_pixel(40, 50), 0xC0C0C0C0u);
  EXPECT_EQ(image_pixel(0, 50), 0xFF000000u);
  pointer(30, 45);  // row 2
  EXPECT_EQ(MenuState.hovered, 0) << "skip is greyed on an unread line";
  SysVar[809] = 1;
  MouseX = 10;
  MouseY = 20;
  OpenPopupMenu(1);
  pointer(30, 45);
  EXPECT_EQ(MenuState.hovered, 2);
  EXPECT_EQ(image_pixel(75, 30), 0xFF3030FFu);  // row 2: y 21..40 of the image
  EXPECT_EQ(image_pixel(75, 42), 0xC0C0C0C0u);
  pointer(30, 19);
  EXPECT_EQ(MenuState.hovered, 0) << "above the menu";
}

TEST_F(PopupMenuTest, EnablesByTheGameState) {
  struct Case {
    int type, s0, s809, g65, title_mode, screen;
    int expect[7];
  } cases[] = {
      {1, 0, 0, 0, 0, 0, {1, 0, 1, 1, 1, 1, 1}},  // unread line: no skip
      {1, 0, 0, 2, 0, 0, {1, 1, 1, 1, 1, 1, 1}},  // unread text may be skipped
      {1, 1, 1, 0, 0, 0, {1, 1, 1, 1, 0, 1, 1}},
      {1, 2, 1, 0, 0, 0, {1, 1, 1, 1, 0, 0, 1}},
      {1, 3, 1, 0, 0, 0, {1, 1, 1, 1, 0, 0, 1}},
      {1, 0, 1, 0, 1, 0, {1, 0, 1, 1, 1, 1, 1}},
      {2, 1, 0, 0, 0, 0, {1, 1, 0, 1, 1, 1, 1}},
      {2, 2, 0, 0, 0, 0, {1, 1, 0, 0, 1, 1, 1}},
      {2, 3, 0, 0, 0, 0, {1, 1, 0, 0, 0, 1, 1}},
      {2, 0, 0, 0, 1, 0, {1, 0, 1, 1, 1, 1, 1}},
      {2, 0, 0, 0, 0, 5, {0, 0, 0, 0, 0, 0, 0}},
      {2, 0, 0, 0, 0, 4, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SysVar[0] = c.s0;
    SysVar[809] = c.s809;
    VarG[65] = c.g65;
    TitleMode = c.title_mode;
    SystemScreenId = c.screen;
    OpenPopupMenu(c.type);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(MenuState.enables[i], c.expect[i]) << "type " << c.type << " S0 " << c.s0 << " item " << i;
    ClosePopupMenu();
  }
}

TEST_F(PopupMenuTest, ClicksOnTheMenu) {
  SysVar[809] = 1;
  SysVar[0] = 1;  // quick save greyed
  EngineConfig.SaveScreenLayout[SlQuickSavePage] = 1;
  MouseX = 100;
  MouseY = 100;
  OpenPopupMenu(1);
  // A greyed row is never the hovered row: a click there closes the menu and is taken (it does
  // not reach the page beneath); a click beside the menu closes it and is not taken.
  pointer(130, 185);  // row 5
  EXPECT_EQ(MenuState.hovered, 0);
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  EXPECT_EQ(PopupMenuType, 0);
  MouseX = MouseY = 100;
  OpenPopupMenu(1);
  pointer(300, 300);
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 0);
  EXPECT_EQ(PopupMenuType, 0);
  // A right click closes it and is taken.
  MouseX = MouseY = 100;
  OpenPopupMenu(1);
  pointer(130, 105);
  EXPECT_EQ(MenuState.hovered, 1);
  EXPECT_EQ(HandleRightClickOrMenuClick(2), 1);
  EXPECT_EQ(PopupMenuType, 0);
  // A row's action takes the click.
  MouseX = MouseY = 100;
  OpenPopupMenu(1);
  pointer(130, 105);
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  EXPECT_EQ(PopupMenuType, 0);
}

// The keys light rows as the pointer does: round at the ends, past greyed rows; the resting
// pointer does not take the lit row back, a pointer reaching another row does, and a click runs
// the row under the pointer whatever the keys lit.
TEST_F(PopupMenuTest, KeysLightRowsAndTheClickTakesThePointersRow) {
  EngineConfig.SaveScreenLayout[SlQuickSavePage] = 1;
  SysVar[0] = 1;  // quick save (row 5) greyed; skip (row 2) greyed on the unread line
  MouseX = MouseY = 100;
  OpenPopupMenu(1);
  pointer(500, 500);  // outside: nothing lit
  struct Step {
    int step, lit;
  } steps[] = {{1, 1}, {1, 3}, {1, 4}, {1, 6}, {1, 1}, {-1, 6}, {-1, 4}};
  for (const Step& t : steps) {
    MovePopupMenuEntry(t.step);
    EXPECT_EQ(MenuState.hovered, t.lit) << "step " << t.step;
  }
  EXPECT_EQ(image_pixel(75, 70), 0xFF3030FFu) << "row 4 is not drawn lit";
  pointer(500, 500);  // the pointer rests where it was
  EXPECT_EQ(MenuState.hovered, 4);
  pointer(130, 105);  // onto row 1
  EXPECT_EQ(MenuState.hovered, 1);
  MovePopupMenuEntry(1);
  EXPECT_EQ(MenuState.hovered, 3);
  // Row 1 is under the pointer: its action (hide the window) runs.
  SysVar[14] = 1;
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  EXPECT_EQ(PopupMenuType, 0);
  EXPECT_EQ(SystemScreenId, 1) << "the row under the pointer did not run";
}

TEST_F(PopupMenuTest, TopBarOpensInFullScreenOnlyAndHitsItsItems) {
  ScreenMode = 0;
  pointer(100, 5);
  EXPECT_EQ(PopupMenuType, 0) << "the window has its menu bar";
  ScreenMode = 2;
  pointer(100, 30);
  EXPECT_EQ(PopupMenuType, 0);
  pointer(100, 5);
  ASSERT_EQ(PopupMenuType, 2);
  int w = 0, h = 0;
  get_soft_image_size(MenuState.image, &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 24);
  struct Hit {
    int x, s1, item;
  } hits[] = {{15, 1, 0}, {16, 1, 1}, {719, 1, 6}, {720, 1, 0}, {839, 1, 0},
              {720, 2, 7}, {839, 2, 7}, {840, 2, 0}, {855, 2, 0}, {856, 2, 0}};
  for (const Hit& t : hits) {
    SysVar[1] = t.s1;
    pointer(t.x, 10);
    EXPECT_EQ(MenuState.hovered, t.item) << "x " << t.x << " S1 " << t.s1;
  }
  // A press on the bar that finds no live item is taken and does nothing: what lies beneath the
  // bar is not reached.
  SysVar[1] = 1;
  pointer(15, 10);
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  pointer(30, 10);
  EXPECT_EQ(HandleRightClickOrMenuClick(2), 1);
  EXPECT_EQ(PopupMenuType, 2);
  EXPECT_EQ(ConfirmKind, 0);
  // Item 1 asks before the game ends; item 2 before going back to the title.
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  EXPECT_EQ(PopupMenuType, 0);
  EXPECT_EQ(ConfirmKind, CpExit);
  CloseConfirmPanel();
  pointer(130, 5);
  pointer(130, 5);
  EXPECT_EQ(MenuState.hovered, 2);
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  EXPECT_EQ(ConfirmKind, CpTitle);
  CloseConfirmPanel();
  // In a replay item 7 asks before the replay ends.
  SysVar[1] = 2;
  pointer(730, 5);  // opens the bar
  pointer(730, 5);
  EXPECT_EQ(MenuState.hovered, 7);
  EXPECT_EQ(HandleRightClickOrMenuClick(1), 1);
  EXPECT_EQ(ConfirmKind, CpEndReplay);
  CloseConfirmPanel();
  // The bar closes as soon as the pointer leaves the top 24 rows.
  pointer(130, 5);
  ASSERT_EQ(PopupMenuType, 2);
  pointer(130, 24);
  EXPECT_EQ(PopupMenuType, 0);
  // A key that is not the bar's puts it away: the resting pointer does not open it again, a
  // pointer that left the top rows and came back does.
  pointer(130, 5);
  ASSERT_EQ(PopupMenuType, 2);
  PutAwayPopupMenu();
  pointer(130, 5);
  EXPECT_EQ(PopupMenuType, 0);
  pointer(130, 30);
  pointer(130, 5);
  EXPECT_EQ(PopupMenuType, 2);
}
