// The menus and panels of the demo (scene s14_menu.s) through varo-headless: the right-click menu
// opens, lights its rows and closes; the window menu's "タイトルへ戻る" asks first with the
// confirmation panel, whose no keeps the scene and whose yes runs the title script; the name entry
// refuses a name with single-byte characters and keeps a Japanese one; and a game folder without
// its scripts shows the engine's message and waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;


std::string script_path() { return std::string(VARO_SOURCE_DIR) + "/demo/scripts/s14_menu.s"; }

// The pointer on a panel button's middle.
std::string at_yes() {
  return std::to_string(demo::kPanelYesX + demo::kPanelButtonW / 2) + " " +
         std::to_string(demo::kPanelButtonY + demo::kPanelButtonH / 2);
}
std::string at_no() {
  return std::to_string(demo::kPanelNoX + demo::kPanelButtonW / 2) + " " +
         std::to_string(demo::kPanelButtonY + demo::kPanelButtonH / 2);
}

struct Played {
  std::string dir;
  demotest::RunResult result;
  Shot shot(int frame) const { return demotest::LoadShot(dir + "/shot-" + std::to_string(frame) + ".png"); }
};

Played play(const std::string& dir, const std::string& input, int frames, const std::vector<int>& shots) {
  Played run{dir, {}};
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir + "/input.txt", "--settings",
                                   dir + "/registry.ini", "--dump-vars", dir + "/vars.txt"};
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
  run.result = demotest::Run(demotest::HeadlessProgram(), args, dir);
  return run;
}

}  // namespace

TEST(DemoMenus, RightClickMenuAndTheTitlePanel) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string input = "5 drop " + script_path() + "\n" +
                            "150 rclick 300 200\n"          // the right-click menu at (300, 200)
                            "160 move 340 212\n"            // over its first row
                            "170 move 340 232\n"            // over "スキップ": greyed (the line is unread)
                            "180 rclick 340 232\n"          // a right click closes it
                            "200 menu タイトルへ戻る\n"       // asks first
                            "220 move " + at_yes() + "\n" +
                            "230 click " + at_no() + "\n" +  // no: the scene stays
                            "250 menu タイトルへ戻る\n"
                            "270 click " + at_yes() + "\n";  // yes: the title script
  Played run = play(game.dir, input, 400, {140, 155, 165, 175, 190, 215, 225, 240, 268, 390});
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  const uint32_t grey = 0xC0C0C0, lit = 0x3030FF;
  const uint32_t sun = rgb(demo::kSun);

  Shot page = run.shot(140);
  ASSERT_TRUE(page.ok());
  EXPECT_TRUE(demotest::Near(page.at(demo::kSunX, demo::kSunY), sun, 2)) << "s14_menu.s did not start";
  EXPECT_FALSE(demotest::Near(page.at(375, 215), grey, 8));

  Shot menu = run.shot(155);
  ASSERT_TRUE(menu.ok());
  // 80 x 122 at the pointer: a black outline around six grey rows (the demo has a quick-save
  // page, so quick save and quick load follow the four others).
  EXPECT_TRUE(demotest::Near(menu.at(375, 255), grey, 2)) << "no menu: " << demotest::Hex(menu.at(375, 255));
  EXPECT_TRUE(demotest::Near(menu.at(300, 240), 0x000000, 2)) << "no outline on the menu's left edge";
  EXPECT_TRUE(demotest::Near(menu.at(379, 240), 0x000000, 2)) << "no outline on the menu's right edge";
  EXPECT_TRUE(demotest::Near(menu.at(375, 321), 0x000000, 2)) << "six rows are 122 pixels high";
  EXPECT_FALSE(demotest::Near(menu.at(375, 323), grey, 8)) << "the menu is taller than six rows";

  Shot hover = run.shot(165);
  EXPECT_TRUE(demotest::Near(hover.at(375, 215), lit, 2)) << "the first row is not lit: " << demotest::Hex(hover.at(375, 215));
  Shot greyed = run.shot(175);
  EXPECT_TRUE(demotest::Near(greyed.at(375, 235), grey, 2)) << "a greyed row was lit";
  EXPECT_TRUE(demotest::Near(greyed.at(375, 215), grey, 2));
  Shot closed = run.shot(190);
  EXPECT_FALSE(demotest::Near(closed.at(375, 215), grey, 8)) << "the right click did not close the menu";

  const int panel_x = demo::kPanelX + 30, panel_y = demo::kPanelY + 120;
  const int yes_x = demo::kPanelYesX + 8, no_x = demo::kPanelNoX + 8, button_y = demo::kPanelButtonY + 8;
  Shot panel = run.shot(215);
  EXPECT_TRUE(demotest::Near(panel.at(panel_x, panel_y), rgb(demo::kPanelFill), 2)) << "no panel";
  EXPECT_TRUE(demotest::Near(panel.at(yes_x, button_y), rgb(demo::kPanelYes), 2));
  EXPECT_TRUE(demotest::Near(panel.at(no_x, button_y), rgb(demo::kPanelNo), 2));
  EXPECT_GE(demotest::CountLightPixels(panel, demo::kPanelX + 10, demo::kPanelY + 30, demo::kPanelW - 20, 40, 200), 100)
      << "no question on the panel";
  Shot yes_lit = run.shot(225);
  EXPECT_TRUE(demotest::Near(yes_lit.at(yes_x, button_y), rgb(demo::kPanelYesHover), 2)) << "yes is not lit under the pointer";
  Shot after_no = run.shot(240);
  EXPECT_FALSE(demotest::Near(after_no.at(panel_x, panel_y), rgb(demo::kPanelFill), 8)) << "no did not close the panel";
  EXPECT_TRUE(demotest::Near(after_no.at(demo::kSunX, demo::kSunY), sun, 2)) << "no left the scene";
  Shot again = run.shot(268);
  EXPECT_TRUE(demotest::Near(again.at(panel_x, panel_y), rgb(demo::kPanelFill), 2)) << "the second request shows no panel";
  Shot title = run.shot(390);
  EXPECT_TRUE(demotest::Near(title.at(400, 100), rgb(demo::kTitleColour), 2))
      << "yes did not run the title script: " << demotest::Hex(title.at(400, 100));
  EXPECT_GE(demotest::CountLightPixels(title, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200), 100);
}

TEST(DemoMenus, NameEntryRefusesSingleByteNamesAndKeepsAJapaneseOne) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string input = "5 drop " + script_path() + "\n" +
                            "150 click 400 300\n"   // the page ends: the name entry opens
                            "170 text Yui\n"
                            "175 press Return\n"    // refused: a fresh, empty entry
                            "190 text ユイ\n"
                            // Taken: a tap shorter than a frame, pressed and released between two polls.
                            "195 key Return down\n"
                            "195 key Return up\n";
  Played run = play(game.dir, input, 330, {140, 185, 192, 320});
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  const int panel_x = demo::kPanelX + 30, panel_y = demo::kPanelY + 150;
  // Before the entry the page tells the rule the entry keeps (full-width characters only; a name
  // with a half-width one is erased): a line after the two about the menus. The page keeps to
  // three lines: one that filled the window's four would be drawn with a squeezed line pitch.
  Shot page = run.shot(140);
  ASSERT_TRUE(page.ok());
  for (int line = 0; line < 3; ++line)
    EXPECT_GE(demotest::CountLightPixels(page, demo::kTextX, demo::kTextY + 12 + 30 * line, demo::kTextW, 24, 200), 100)
        << "no line " << line + 1 << " on the page before the entry";
  Shot refused = run.shot(185);
  ASSERT_TRUE(refused.ok());
  // The single button reads "OK": its word stands as tall as letters, not a bar of 4 rows.
  {
    const uint32_t ok = rgb(demo::kPanelOk);
    int rows = 0;
    for (int y = demo::kPanelButtonY + 4; y < demo::kPanelButtonY + demo::kPanelButtonH - 4; ++y)
      rows += demotest::LabelPixels(refused, demo::kPanelNoX + 10, y, demo::kPanelButtonW - 20, 1, ok) > 0 ? 1 : 0;
    EXPECT_GE(rows, 10) << "the entry's button carries no word";
  }
  EXPECT_TRUE(demotest::Near(refused.at(panel_x, panel_y), rgb(demo::kPanelFill), 2)) << "the refused name closed the entry";
  // The entry starts again empty: no typed text where the entry draws it.
  const int entry_x = demo::kPanelX + 80, entry_y = demo::kPanelY + 3 * demo::kPanelH / 4 - 20;
  EXPECT_LT(demotest::CountLightPixels(refused, entry_x + 6, entry_y, 120, 24, 200), 5);
  Shot typed = run.shot(192);
  EXPECT_GE(demotest::CountLightPixels(typed, entry_x, entry_y, 120, 24, 200), 40) << "the typed name is not shown";
  Shot named = run.shot(320);
  EXPECT_FALSE(demotest::Near(named.at(panel_x, panel_y), rgb(demo::kPanelFill), 8)) << "the entry did not close";
  EXPECT_GE(demotest::CountLightPixels(named, demo::kPlateX, demo::kPlateY, demo::kPlateW, demo::kPlateH + 4, 200), 20)
      << "no name on the plate";

  std::string registry;
  ASSERT_TRUE(testsupport::read_file(game.dir + "/registry.ini", registry));
  EXPECT_NE(registry.find("NAME1=ユイ\n"), std::string::npos) << registry;
  EXPECT_NE(registry.find("NAME4=店主\n"), std::string::npos) << registry;
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(game.dir + "/vars.txt", vars));
  EXPECT_NE(vars.find("S6 1\n"), std::string::npos) << "the custom-names flag S6 is not set:\n" << vars;
}

TEST(DemoMenus, MissingScriptArchiveShowsTheMessageAndWaits) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  ASSERT_EQ(unlink((game.dir + "/vr_scr.vro").c_str()), 0);
  Played run = play(game.dir, "1 press Return\n", 100, {1});
  ASSERT_FALSE(run.result.killed);
  // The game could not start: the run fails and says why.
  EXPECT_EQ(run.result.status, 1) << run.result.err;
  EXPECT_NE(run.result.err.find("起動に必要なファイルがみつかりません。"), std::string::npos) << run.result.err;
  Shot s = run.shot(1);
  ASSERT_TRUE(s.ok()) << "the message screen presented nothing";
  // A grey box in the middle holding white text (one line: from 45 above the middle to 65 below
  // it, the line 15 above the middle); black around it.
  const int cx = demo::kScreenW / 2, cy = demo::kScreenH / 2;
  EXPECT_TRUE(demotest::Near(s.at(cx, cy - 38), 0x808080, 2)) << demotest::Hex(s.at(cx, cy - 38));
  EXPECT_TRUE(demotest::Near(s.at(cx, cy - 100), 0x000000, 2));
  EXPECT_GE(demotest::CountLightPixels(s, cx - 250, cy - 20, 500, 30, 230), 100) << "no text in the box";
}

TEST(DemoMenus, GameEndItemAsksThenEndsTheGame) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  // No first: the game goes on. Yes: the engine ends long before the frames run out.
  const std::string input = "30 menu ゲーム終了\n50 click " + at_no() + "\n70 menu ゲーム終了\n90 click " + at_yes() + "\n";
  ASSERT_TRUE(testsupport::write_file(game.dir + "/input.txt", input));
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(),
                                        {"--frames", "600", "--hash", "--input", game.dir + "/input.txt"}, game.dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  int frames = 0;
  for (size_t pos = 0; (pos = r.out.find("frame ", pos)) != std::string::npos; ++pos) ++frames;
  EXPECT_GT(frames, 90) << "the game ended before yes";
  EXPECT_LT(frames, 120) << "yes on the game-end panel did not end the game";
}

// A scene replay adds "回想終了" under "終了", an item the demo's bar does not have, so the menu
// makes that parent for it. When the replay is over (back on the extras page, or back in the
// choice tree after SELTREE CONTINUE) the bar is what it was: a player's choice of "終了" finds
// no item and opens nothing, while the bar's own "ゲーム終了" still asks.
TEST(DemoMenus, AfterAReplayTheBarHasNoStrayQuitItem) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string scripts = std::string(VARO_SOURCE_DIR) + "/demo/scripts/";
  struct Flow {
    const char* what;
    std::string input;  // ends back where the replay was started, by frame `back`
    int back;
    int replay;            // a frame of the replayed scene
    demo::Rgb replay_bg;  // its background
  };
  auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  const std::string exit_button = at(demo::kOmakeExitX1 + demo::kOmakeButtonW / 2, (demo::kOmakeButtonY1 + demo::kOmakeButtonY2) / 2);
  const std::string scene_item = at(demo::kOmakeItemX[0] + demo::kThumbW / 2, demo::kOmakeItemY + demo::kThumbH / 2);
  const std::string node = at(demo::kTreeNodeX + 50, demo::kTreeNodeY[0] + 20);
  const Flow flows[] = {
      {"the extras page's scene replay",
       "5 drop " + scripts + "s12_omake.s\n"
       "150 click 400 300\n" +  // VIEWER 1
       "300 click " + exit_button + "\n" +  // its EXIT button
       "450 click 400 300\n"   // VIEWER 1 again
       "600 rclick 400 300\n"  // closed
       "750 click 400 300\n" +  // VIEWER 2: the scene replay page
       "840 move " + scene_item + "\n" +
       "850 click " + scene_item + "\n" +  // replays S12_KAISO
       "1000 click 400 300\n", // its last page: back on the page
       1100, 950, demo::kSolidOrange},
      {"the choice tree's scene",
       "5 drop " + scripts + "s17_kiroku.s\n"
       "150 click 400 300\n"
       "300 click 400 300\n"
       "450 click 400 300\n" +  // SELTREE
       "550 click " + node + "\n" +  // the chapter
       "600 click " + node + "\n" +  // its entry
       "650 click " + node + "\n" +  // the seen scene: S17_KAISO replays
       "800 click 400 300\n",  // SELTREE CONTINUE: back in the tree
       900, 750, demo::kSolidSlate},
  };
  const int panel_x = demo::kPanelX + 30, panel_y = demo::kPanelY + 120;
  for (const Flow& f : flows) {
    SCOPED_TRACE(f.what);
    const demotest::GameCopy game;
    const int b = f.back;
    const std::string input = f.input + std::to_string(b) + " menu 終了\n" + std::to_string(b + 100) +
                              " menu ゲーム終了\n";
    Played run = play(game.dir, input, b + 200, {f.replay, b - 10, b + 50, b + 150});
    ASSERT_FALSE(run.result.killed);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    SCOPED_TRACE("screenshots in " + game.dir);
    const Shot replayed = run.shot(f.replay), before = run.shot(b - 10), stray = run.shot(b + 50), own = run.shot(b + 150);
    ASSERT_TRUE(replayed.ok() && before.ok() && stray.ok() && own.ok());
    EXPECT_TRUE(demotest::Near(replayed.at(512, 100), rgb(f.replay_bg), 2))
        << "the scene did not replay: " << demotest::Hex(replayed.at(512, 100));
    EXPECT_FALSE(demotest::Near(before.at(panel_x, panel_y), rgb(demo::kPanelFill), 8));
    EXPECT_FALSE(demotest::Near(stray.at(panel_x, panel_y), rgb(demo::kPanelFill), 8))
        << "\"終了\" stayed on the bar after the replay and opened the quit panel";
    EXPECT_EQ(stray.at(panel_x, panel_y), before.at(panel_x, panel_y)) << "the screen changed";
    EXPECT_TRUE(demotest::Near(own.at(panel_x, panel_y), rgb(demo::kPanelFill), 2))
        << "the bar's \"ゲーム終了\" opened no panel: " << demotest::Hex(own.at(panel_x, panel_y));
  }
}
