// The window menu bar: the items BuildWindowMenu puts in and greys, and the item states of
// UpdateMenuItemStates against the game states (restriction kind, save lock S0, open screen,
// title mode, the script's first SAVECTRL, play state S1).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "screens/quick_buttons.h"
#include "graphics/movie.h"
#include "graphics/window_menu.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

namespace {

struct WindowMenuTest : ::testing::Test {
  void SetUp() override {
    ResetEngineState();
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    ScreenMode = 0;
    WindowScale = 1.0;
    ScriptMenuReady = 1;
    TitleMode = 0;
    SysVar[0] = 0;
    SysVar[1] = 1;
  }
  void TearDown() override {
    kit_end();
    ResetEngineState();
  }
  // Item text (UTF-8) -> enabled, and the parent of each item.
  std::map<std::string, bool> items() {
    std::map<std::string, bool> out;
    for (const HeadlessMenuItem& m : headless_window().menu) out[sjis_to_utf8(m.text)] = m.enabled;
    return out;
  }
  std::string parent_of(const char* utf8) {
    for (const HeadlessMenuItem& m : headless_window().menu)
      if (sjis_to_utf8(m.text) == utf8) return sjis_to_utf8(m.parent);
    return "(none)";
  }
};

}  // namespace

TEST_F(WindowMenuTest, BuildPutsTheItemsInOrder) {
  BuildWindowMenu(1);
  std::vector<std::string> texts;
  for (const HeadlessMenuItem& m : headless_window().menu) texts.push_back(sjis_to_utf8(m.text));
  EXPECT_EQ(texts, (std::vector<std::string>{"ゲーム終了", "タイトルへ戻る", "セーブ", "ロード", "設定", "最大化"}));
  for (const auto& [text, enabled] : items()) EXPECT_TRUE(enabled) << text;

  // "標準サイズ" only away from scale 1; "回想終了" under "終了" only during a replay.
  WindowScale = 1.5;
  SysVar[1] = 2;
  BuildWindowMenu(1);
  auto m = items();
  EXPECT_TRUE(m.count("標準サイズ"));
  EXPECT_EQ(parent_of("回想終了"), "終了");
  EXPECT_FALSE(m["セーブ"]) << "saving is greyed outside a game";

  // A full-screen mode has no bar.
  ScreenMode = 2;
  BuildWindowMenu(1);
  EXPECT_TRUE(headless_window().menu.empty());
  // add 0 clears it.
  ScreenMode = 0;
  BuildWindowMenu(0);
  EXPECT_TRUE(headless_window().menu.empty());
}

TEST_F(WindowMenuTest, BuildGreysByTheGameState) {
  struct Case {
    int ready, screen, s1, s0, title_mode;
    std::map<std::string, bool> expect;  // only the items named
  } cases[] = {
      // Before the first SAVECTRL every item is greyed.
      {0, 0, 1, 0, 0, {{"ゲーム終了", false}, {"タイトルへ戻る", false}, {"セーブ", false}, {"ロード", false}, {"設定", false}, {"最大化", false}}},
      // The configuration screen greys every item, the end of the game too.
      {1, 4, 1, 0, 0, {{"ゲーム終了", false}, {"タイトルへ戻る", false}, {"セーブ", false}, {"設定", false}}},
      {1, 0, 1, 1, 0, {{"セーブ", false}, {"ロード", true}, {"設定", true}}},
      {1, 0, 1, 2, 0, {{"セーブ", false}, {"ロード", false}, {"設定", true}}},
      {1, 0, 1, 3, 0, {{"セーブ", false}, {"ロード", false}, {"設定", false}, {"最大化", false}, {"タイトルへ戻る", false}}},
      // No game: no saving; loading stays unless S0 is 2 or 3.
      {1, 0, 0, 0, 0, {{"セーブ", false}, {"ロード", true}}},
      {1, 0, 0, 2, 0, {{"セーブ", false}, {"ロード", false}}},
      {1, 0, 1, 0, 1, {{"タイトルへ戻る", false}, {"セーブ", true}}},
      // Built while a screen stands (the display mode changed over it): what cannot act is grey;
      // back to the title stays over the save/load screen.
      {1, 5, 1, 0, 0, {{"セーブ", false}, {"ロード", false}, {"設定", false}, {"タイトルへ戻る", true}, {"ゲーム終了", true}}},
      {1, 2, 1, 0, 0, {{"セーブ", false}, {"最大化", false}, {"タイトルへ戻る", false}, {"ゲーム終了", true}}},
      {1, 1, 1, 0, 0, {{"セーブ", false}, {"タイトルへ戻る", false}}},
  };
  for (const Case& c : cases) {
    ScriptMenuReady = c.ready;
    SystemScreenId = c.screen;
    SysVar[1] = c.s1;
    SysVar[0] = c.s0;
    TitleMode = c.title_mode;
    BuildWindowMenu(1);
    auto m = items();
    for (const auto& [text, enabled] : c.expect)
      EXPECT_EQ(m[text], enabled) << text << " ready " << c.ready << " screen " << c.screen << " S1 " << c.s1
                                  << " S0 " << c.s0 << " title " << c.title_mode;
  }
}

TEST_F(WindowMenuTest, ItemStatesFollowTheGameState) {
  WindowScale = 1.5;
  SysVar[1] = 2;
  BuildWindowMenu(1);  // every item present ("回想終了" under "終了", "標準サイズ")
  struct Case {
    int kind, s0, screen, title_mode, ready, s1;
    int end, save, load, settings, title;  // expected
  } cases[] = {
      {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1},
      {1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1},
      {2, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1},
      {3, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0},
      {0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1},
      {0, 2, 0, 0, 1, 1, 1, 0, 0, 1, 1},
      {0, 3, 0, 0, 1, 1, 1, 0, 0, 0, 0},
      {0, 0, 2, 0, 1, 1, 1, 0, 0, 0, 0},  // backlog
      {0, 0, 5, 0, 1, 1, 1, 0, 0, 0, 1},  // save/load screen: back to the title stays
      {0, 0, 4, 0, 1, 1, 0, 0, 0, 0, 0},  // configuration screen: not even the end
      {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},  // at the title
      {0, 0, 5, 1, 1, 1, 1, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},  // before the first SAVECTRL
      {0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1},  // no game: nothing to save
      {0, 0, 0, 0, 1, 2, 1, 0, 1, 1, 1},  // a replay is not saved either
  };
  for (const Case& c : cases) {
    SysVar[0] = c.s0;
    SystemScreenId = c.screen;
    TitleMode = c.title_mode;
    ScriptMenuReady = c.ready;
    SysVar[1] = c.s1;
    HoveredQuickButton = 3;
    EXPECT_EQ(UpdateMenuItemStates(c.kind), 0);
    auto m = items();
    std::string where = "kind " + std::to_string(c.kind) + " S0 " + std::to_string(c.s0) + " screen " +
                        std::to_string(c.screen) + " title " + std::to_string(c.title_mode) + " ready " +
                        std::to_string(c.ready) + " S1 " + std::to_string(c.s1);
    EXPECT_EQ(m["ゲーム終了"], c.end == 1) << where;
    EXPECT_EQ(m["セーブ"], c.save == 1) << where;
    EXPECT_EQ(m["ロード"], c.load == 1) << where;
    for (const char* t : {"設定", "終了", "回想終了", "最大化", "標準サイズ"}) EXPECT_EQ(m[t], c.settings == 1) << t << " " << where;
    EXPECT_EQ(m["タイトルへ戻る"], c.title == 1) << where;
    EXPECT_EQ(SaveDisabled, c.save == 0 ? 1 : 0) << where;
    EXPECT_EQ(HoveredQuickButton, 0);
  }
}

// Over the hidden window, a panel or the right-click menu the game items stay greyed whoever
// sets the items meanwhile; while a movie or effect objects hold the script the items the input
// side throws away are greyed (a JPEG-sequence movie greys the title item too), and the items
// follow when the hold starts and ends.
TEST_F(WindowMenuTest, WhatStandsOverPlayOrHoldsTheScriptGreysItsItems) {
  WindowScale = 1.5;
  BuildWindowMenu(1);
  struct Case {
    const char* what;
    void (*set)(int on);
    int end, save, load, settings, title;  // expected with kind 0
  } cases[] = {
      {"hidden window", [](int on) { SystemScreenId = on; }, 1, 0, 0, 0, 0},
      {"panel", [](int on) { ConfirmKind = on ? 3 : 0; }, 1, 0, 0, 0, 0},
      {"right-click menu", [](int on) { PopupMenuType = on; }, 1, 0, 0, 0, 0},
      {"kit movie", [](int on) { MovieGraph = on ? 7 : -1; }, 1, 0, 0, 0, 1},
      {"JPEG-sequence movie",
       [](int on) {
         MoviePlayMode = 0;
         JpegMovieState.fps = on ? 24 : 0;
       },
       1, 0, 0, 0, 0},
      {"effect objects", [](int on) { EffectObjectWait = on; }, 1, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    c.set(1);
    UpdateMenuItemStates(0);
    auto m = items();
    EXPECT_EQ(m["ゲーム終了"], c.end == 1) << c.what;
    EXPECT_EQ(m["セーブ"], c.save == 1) << c.what;
    EXPECT_EQ(m["ロード"], c.load == 1) << c.what;
    for (const char* t : {"設定", "最大化", "標準サイズ"}) EXPECT_EQ(m[t], c.settings == 1) << t << " " << c.what;
    EXPECT_EQ(m["タイトルへ戻る"], c.title == 1) << c.what;
    c.set(0);
    UpdateMenuItemStates(0);
    EXPECT_TRUE(items()["セーブ"]) << c.what;
  }
  // A hold that starts or ends is followed; the bar built during one greys the same items.
  EffectObjectWait = 1;
  FollowScriptHold();
  EXPECT_FALSE(items()["セーブ"]);
  EXPECT_FALSE(items()["最大化"]);
  BuildWindowMenu(1);
  EXPECT_FALSE(items()["ロード"]);
  EXPECT_TRUE(items()["タイトルへ戻る"]);
  EffectObjectWait = 0;
  FollowScriptHold();
  EXPECT_TRUE(items()["セーブ"]);
  EXPECT_TRUE(items()["最大化"]);
}
