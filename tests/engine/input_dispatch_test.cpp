// Input polling and dispatch through the headless host: clicks, both buttons in one poll, the
// wheel, Ctrl for skipping, keys while the window is inactive, dropped files, menu items.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "engine/engine_reset.h"
#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "engine/input_dispatch.h"
#include "graphics/effect_objects.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "script/script_harness.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "screens/screens.h"

namespace {

struct InputTest : ::testing::Test {
  std::vector<std::string> calls;
  void SetUp() override {
    ResetEngineState();
    for (int32_t& v : SysVar) v = 0;
    for (int32_t& v : VarG) v = 0;
    TitleMode = ScriptMenuReady = 0;
    SkipActive = SkipRequest = ForcedSkip = AutoWait = 0;
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    FrameCounter = 1;  // no forced mouse-move frame
  }
  void TearDown() override {
    // Menus and panels a test opened close with it.
    ClosePopupMenu();
    CloseConfirmPanel();
    kit_end();
  }
  // Lines "N EVENT": N counts frames from now.
  void script(const std::vector<std::string>& lines) {
    std::vector<std::string> shifted;
    int now = headless_frames_presented();
    for (const std::string& l : lines) {
      size_t sp = l.find(' ');
      shifted.push_back(std::to_string(now + std::stoi(l.substr(0, sp))) + l.substr(sp));
    }
    std::string error;
    ASSERT_EQ(headless_set_script_input(shifted, &error), 0) << error;
  }
  // One poll, then one presented frame.
  bool poll() {
    bool consumed = ProcessInput();
    present_frame();
    return consumed;
  }
};

}  // namespace

TEST_F(InputTest, BothButtonsInOnePollGiveOnePressWithBothBits) {
  GameMode = 1;
  SysVar[1] = 1;  // a game runs: the right click opens the right-click menu
  SysVar[0] = 0;
  VarG[66] = 0;
  SystemScreenId = 0;
  SkipActive = 0;
  AutoWait = 0;
  EffectObjectWait = 0;
  script({"0 move 100 100", "0 down left", "0 down right", "1 up left", "1 up right"});
  EXPECT_TRUE(poll());
  EXPECT_EQ(PopupMenuType, 1);
  EXPECT_EQ(MouseButtons, 3);
  EXPECT_EQ(SysVar[5], 3);
  EXPECT_EQ(MouseX, 100);
  poll();
  EXPECT_EQ(MouseButtons, 0);
}

TEST_F(InputTest, LeftClicksShowThePageThenEndIt) {
  GameMode = 1;
  SysVar[1] = 1;
  SysVar[14] = 1;
  SysVar[190] = 20;
  SysVar[191] = 3;
  PendingMessage = "abc";
  LayoutMessage();
  WaitState = 1;
  ASSERT_EQ(TypingState, 1);
  script({"0 click 100 100", "2 click 100 100"});
  EXPECT_TRUE(poll());
  for (int i = 0; i < GlyphList.count; ++i) EXPECT_EQ(GlyphList.entries[i].timer, 0);
  DrawMessageGlyphs(255);
  EXPECT_EQ(TypingState, 0);
  poll();  // the release
  EXPECT_TRUE(poll());
  EXPECT_EQ(WaitState, 0);
  EXPECT_EQ(GlyphList.count, 0);  // the page ended
  ASSERT_EQ(BacklogTextList.size(), 1u);

  // A right click is not a wait-state click (it opens the right-click menu); a click outside the
  // game area is not taken.
  WaitState = 1;
  script({"0 rclick 100 100", "2 click 900 100"});
  EXPECT_TRUE(poll());
  EXPECT_EQ(PopupMenuType, 1);
  EXPECT_EQ(WaitState, 1);
  ClosePopupMenu();
  poll();
  EXPECT_FALSE(poll());
  EXPECT_EQ(WaitState, 1);
  poll();  // the release
}

// A left click while a CLICK effect object holds the script runs the objects to their end at once
// and is taken; the page under it does not move.
TEST_F(InputTest, LeftClickFinishesAClickObject) {
  GameMode = 1;
  WaitState = 1;
  ManpuState& s = ManpuSlot[0];
  const uint8_t program[] = {MANPU_WAIT, 200, MANPU_WAIT, 200, MANPU_END};  // 400 frames, then the end
  std::copy(std::begin(program), std::end(program), s.program);
  s.program_length = sizeof program;
  s.state = 1;
  EffectObjectWait = 2;
  script({"0 rclick 100 100", "2 click 100 100"});
  poll();
  EXPECT_EQ(EffectObjectWait, 2);  // a right click does not end it
  poll();
  EXPECT_TRUE(poll());
  EXPECT_EQ(EffectObjectWait, 0);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(WaitState, 1);
}

TEST_F(InputTest, ClickEndsSkipAndAutoFirst) {
  GameMode = 1;
  WaitState = 1;
  SkipActive = 1;
  SysVar[8] = 1;
  AutoWait = 3;
  script({"0 click 10 10", "2 click 10 10"});
  EXPECT_TRUE(poll());
  EXPECT_EQ(SkipActive, 0);
  EXPECT_EQ(SysVar[8], 0);
  EXPECT_EQ(AutoWait, 3);
  poll();
  EXPECT_TRUE(poll());
  EXPECT_EQ(AutoWait, 0);
  EXPECT_EQ(WaitState, 1);
}

TEST_F(InputTest, WheelTowardsThePlayerEndsThePageAwayOpensTheBacklog) {
  GameMode = 1;
  SysVar[1] = 1;
  WaitState = 1;
  TypingState = 0;
  script({"0 move 50 50", "0 wheel -1", "1 wheel 1"});
  EXPECT_TRUE(poll());
  EXPECT_EQ(MouseWheel, -1);
  EXPECT_EQ(WaitState, 0);
  VarG[56] = 1;
  EXPECT_TRUE(poll());
  EXPECT_EQ(SystemScreenId, 2) << "the backlog screen did not open";
  CloseBacklogScreen();
  VarG[56] = 0;
  script({"0 wheel 1"});
  poll();
  EXPECT_EQ(SystemScreenId, 3) << "the wheel replay did not start";
  LeaveWheelReplay();
  // The title takes no wheel.
  SysVar[1] = 0;
  script({"0 wheel -1"});
  EXPECT_FALSE(poll());
}

TEST_F(InputTest, CtrlSkipsWhileHeldAndAReleaseIsNotLost) {
  GameMode = 1;
  script({"0 key Left Ctrl down", "2 key Left Ctrl up"});
  EXPECT_TRUE(poll());
  EXPECT_EQ(CtrlHeld, 1);
  EXPECT_EQ(SkipActive, 1);
  EXPECT_EQ(ForcedSkip, 1);
  poll();
  EXPECT_EQ(SkipActive, 1);
  EXPECT_TRUE(poll());
  EXPECT_EQ(SkipActive, 0);
  EXPECT_EQ(CtrlHeld, 0);

  // Enter (28) consumed in the same poll as a Ctrl (29) release: the release comes next poll.
  WaitState = 2;
  script({"0 key Left Ctrl down", "1 key Return down", "1 key Left Ctrl up"});
  poll();
  EXPECT_EQ(SkipActive, 1);
  EXPECT_TRUE(poll());  // Enter as a left click
  EXPECT_EQ(SkipActive, 0);  // the click ended skip mode
  SkipActive = 1;
  EXPECT_TRUE(poll());  // the Ctrl release arrives now
  EXPECT_EQ(SkipActive, 0);
}

TEST_F(InputTest, KeysWaitWhileTheWindowIsInactive) {
  GameMode = 1;
  script({"0 focus off", "0 key Left Ctrl down", "2 focus on"});
  EXPECT_FALSE(poll());
  EXPECT_EQ(SkipActive, 0);
  EXPECT_FALSE(poll());
  EXPECT_TRUE(poll());
  EXPECT_EQ(SkipActive, 1);
}

TEST_F(InputTest, KeyTableAtTheTitle) {
  struct Case { const char* key; bool title_consumed; } cases[] = {
      {"Backspace", false}, {"R", false}, {"A", false}, {"S", false}, {"Space", false},
      {"Up", false},        {"Down", false}, {"PageUp", false}, {"PageDown", false},
      {"W", true},          {"L", true},  {"Escape", false}, {"Return", true},
  };
  SysVar[1] = 0;
  GameMode = 0;
  WaitState = 2;
  for (const Case& c : cases) {
    script({std::string("0 press ") + c.key});
    bool consumed = poll();
    poll();
    EXPECT_EQ(consumed, c.title_consumed) << c.key;
    WaitState = 2;
  }
  // In play the refused keys act.
  SysVar[1] = 1;
  GameMode = 1;
  calls.clear();
  script({"0 press A"});
  EXPECT_TRUE(poll());
  EXPECT_NE(AutoWait, 0);  // the quick-button auto action ran
  AutoWait = 0;
  EngineConfig.ShortcutKeyDisable[2] = 1;
  poll();
  script({"0 press A"});
  EXPECT_FALSE(poll());
  EngineConfig.ShortcutKeyDisable[2] = 0;
}

TEST_F(InputTest, DroppedFileRunsItsScript) {
  // A game whose story stopped; the dropped file names the script EP02 of its archive.
  ASSERT_TRUE(scriptrun::install({{"MAIN", "!V1=1\n"}, {"EP02", "!V7=42\n:LATER\n!V8=5\n"}}));
  ASSERT_TRUE(scriptrun::start("MAIN"));
  scriptrun::run();
  ASSERT_EQ(GameMode, 0);
  ASSERT_EQ(VarV[1], 1);
  BlockDepth = 2;
  CallDepth = 3;
  script({"0 drop /tmp/some folder/ep02.cmp"});
  BlockingFrameActive = 1;
  EXPECT_FALSE(ProcessInput());  // waits while a blocking animation runs
  EXPECT_EQ(get_dropped_file_count(), 1);
  EXPECT_EQ(ScriptNames[0], "MAIN");
  BlockingFrameActive = 0;
  EXPECT_TRUE(ProcessInput());
  EXPECT_EQ(get_dropped_file_count(), 0);
  EXPECT_EQ(BlockDepth, 0);
  EXPECT_EQ(CallDepth, 0);
  // EP02 runs from its start in script play.
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ScriptNames[0], "EP02");
  EXPECT_EQ(ScriptOffset[0], 0);
  scriptrun::run();
  EXPECT_EQ(VarV[7], 42);
  EXPECT_EQ(VarV[8], 5);
  EXPECT_EQ(GameMode, 0);  // its END stopped it
}

TEST_F(InputTest, MenuItemsByText) {
  for (const char* item : {"セーブ", "ロード", "設定", "ゲーム終了", "タイトルへ戻る", "回想終了"})
    add_menu_item(utf8_to_sjis(item));
  ScreenMode = 0;
  ScriptMenuReady = 1;  // a game runs under its save rules: every item stays enabled
  SysVar[1] = 1;
  script({"0 menu セーブ", "1 menu ロード", "2 menu 設定", "3 menu ゲーム終了", "4 menu タイトルへ戻る",
          "5 menu 回想終了"});
  std::vector<int> panels, screens;
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(poll());
    panels.push_back(ConfirmKind);
    screens.push_back(SystemScreenId);
    if (ConfirmKind != 0) CloseConfirmPanel();
    if (SystemScreenId == 5) {
      calls.push_back("saveload " + std::to_string(SaveScreenState.mode));
      CloseSaveLoadScreen();
    }
    if (SystemScreenId == 4) CloseConfigScreen(1);
  }
  // The save screen opens in save mode (1), then in load mode (0); then the configuration screen.
  EXPECT_EQ(calls, (std::vector<std::string>{"saveload 1", "saveload 0"}));
  EXPECT_EQ(screens, (std::vector<int>{5, 5, 4, 0, 0, 0}));
  EXPECT_EQ(panels, (std::vector<int>{0, 0, 0, 2, 3, 8}));
  // While effect objects hold the script, "セーブ" is thrown away but "ゲーム終了" waits.
  calls.clear();
  EffectObjectWait = 1;
  script({"0 menu セーブ", "0 menu ゲーム終了"});
  EXPECT_FALSE(poll());
  EffectObjectWait = 0;
  EXPECT_EQ(ConfirmKind, 0);
  EXPECT_TRUE(poll());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ConfirmKind, 2);
  // The pointer leaves the menu strip, where the next test's Enter would not be a click.
  CloseConfirmPanel();
  script({"0 move 400 300"});
  poll();
}

TEST_F(InputTest, WindowResizeFollowsThePolicy) {
  const std::string standard = utf8_to_sjis("標準サイズ");
  ScreenMode = 0;
  WindowScale = 1.0;
  struct Case { int policy; int w, h; double scale_after; bool item; } cases[] = {
      {1, 1200, 900, 1.0, false},  // snaps back
      {2, 400, 300, 1.0, false},   // grow only: smaller snaps back
      {0, 1200, 900, 1.5, true},   // free: "標準サイズ" appears
  };
  for (const Case& c : cases) {
    EngineConfig.WindowResizePolicy = c.policy;
    script({"0 resize " + std::to_string(c.w) + " " + std::to_string(c.h)});
    poll();
    EXPECT_DOUBLE_EQ(WindowScale, c.scale_after) << c.policy;
    EXPECT_DOUBLE_EQ(get_window_extend_rate(), c.scale_after) << c.policy;
    EXPECT_EQ(StandardSizeItemShown != 0, c.item) << c.policy;
  }
  // Choosing "標準サイズ" goes back to scale 1 and removes the item.
  headless_select_menu_item(standard);
  poll();
  EXPECT_DOUBLE_EQ(WindowScale, 1.0);
  EXPECT_DOUBLE_EQ(get_window_extend_rate(), 1.0);
  EXPECT_EQ(StandardSizeItemShown, 0);
  for (const HeadlessMenuItem& m : headless_window().menu) EXPECT_NE(m.text, standard);
  // No spurious resize afterwards.
  EXPECT_FALSE(poll());
  EXPECT_EQ(StandardSizeItemShown, 0);
}

// Under a panel and under a screen the keys of play do not reach what lies beneath: Page Up
// does not start the wheel replay, Ctrl does not start skipping, Space does not bring back the
// window hidden beneath a panel.
TEST_F(InputTest, KeysDoNotReachBeneathAPanelOrAScreen) {
  SysVar[1] = 1;
  GameMode = 1;
  struct Case {
    const char* what;
    int panel, screen;
    const char* key;
  } cases[] = {
      {"panel", 3, 0, "PageUp"},   {"panel", 3, 0, "Left Ctrl"}, {"panel over the hidden window", 3, 1, "Space"},
      {"backlog", 0, 2, "PageUp"}, {"backlog", 0, 2, "Left Ctrl"}, {"save screen", 0, 5, "Left Ctrl"},
  };
  for (const Case& c : cases) {
    ConfirmKind = c.panel;
    SystemScreenId = c.screen;
    SkipActive = 0;
    script({std::string("0 key ") + c.key + " down", std::string("1 key ") + c.key + " up"});
    poll();
    EXPECT_EQ(SystemScreenId, c.screen) << c.key << " under the " << c.what;
    EXPECT_EQ(SkipActive, 0) << c.key << " under the " << c.what;
    poll();
    poll();
  }
  ConfirmKind = 0;
  SystemScreenId = 0;
}
