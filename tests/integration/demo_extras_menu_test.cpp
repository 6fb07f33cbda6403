// The demo's menu of extras (omake_menu.s) through varo-headless: reached from the game itself (the
// menu bar's "タイトルへ戻る", then "おまけ" on the title), it CALLs each scene the main story does
// not pass through, and each one is played to its end and comes back to the menu: the extras pages
// with a scene replay and the staff roll, the quick buttons, the records with a replay from the
// choice tree, the battle (won), and the scene of saving and going on.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::blend;
using demotest::pic;
using demotest::rgb;
using demotest::Shot;

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// Text choices are 500 x 40 panels centred across the screen around y 280, 24 apart: of n, choice
// i (0-based) starts at y 280 + 64 i - 32 n.
std::string choice(int i, int n) { return at(demo::kScreenW / 2, 280 + 64 * i - 32 * n + 20); }
// The menu: はじめから, おまけとスタッフロール, クイックボタン, きろくと選択肢ツリー, たたかい,
// セーブしてつづきから.
std::string menu_item(int i) { return choice(i, 6); }
std::string item(int i) { return at(demo::kOmakeItemX[i] + 80, demo::kOmakeItemY + 60); }
// The first node of a choice tree page.
const std::string kNode = at(demo::kTreeNodeX + 50, demo::kTreeNodeY[0] + 20);
const std::string kPage = at(512, 400);  // a click that turns a page (on no choice, no button)

// The run, with what each input does.
const std::string kInput =
    "10 menu タイトルへ戻る\n"  // the back-to-title question
    "40 move " + at(demo::kPanelYesX + 50, demo::kPanelButtonY + 18) + "\n" +
    "50 click " + at(demo::kPanelYesX + 50, demo::kPanelButtonY + 18) + "\n" +  // yes: the title
    "200 click " + choice(1, 2) + "\n" +  // the title's おまけ: the menu
    // おまけとスタッフロール (s12_omake.s)
    "350 click " + menu_item(1) + "\n" +
    "500 click " + kPage + "\n" +  // the gallery, during play: its exit button closes it
    "650 click " + at(demo::kOmakeExitX1 + 60, demo::kOmakeButtonY1 + 25) + "\n" +
    "800 click " + kPage + "\n" +  // the gallery again
    "950 rclick " + kPage + "\n" +
    "1100 click " + kPage + "\n" +  // the scene-replay page
    "1190 move " + item(0) + "\n" +
    "1200 click " + item(0) + "\n" +  // replays S12_KAISO
    "1350 click " + kPage + "\n" +    // its end: back to the replay page
    "1500 rclick " + kPage + "\n" +
    "1650 click " + kPage + "\n" +  // the music room
    "1800 rclick " + kPage + "\n" +  // closed: the staff roll, then the last page
    "2860 click " + kPage + "\n" +  // the scene's end: back to the menu
    // クイックボタン (s16_qb.s): five pages
    "3010 click " + menu_item(2) + "\n" +
    "3160 click " + kPage + "\n3310 click " + kPage + "\n3460 click " + kPage + "\n3610 click " + kPage +
    "\n3760 click " + kPage + "\n" +
    // きろくと選択肢ツリー (s17_kiroku.s): three pages, then the tree
    "3910 click " + menu_item(3) + "\n" +
    "4060 click " + kPage + "\n4210 click " + kPage + "\n4360 click " + kPage + "\n" +
    "4460 click " + kNode + "\n4510 click " + kNode + "\n4560 click " + kNode + "\n" +  // chapter, entry, scene: a replay
    "4710 click " + kPage + "\n" +  // the replayed scene's end: SELTREE CONTINUE, back in the tree
    "4760 rclick " + kPage + "\n4810 rclick " + kPage + "\n4860 rclick " + kPage + "\n" +  // up and out
    "5010 click " + kPage + "\n" +  // the scene's last page: back to the menu
    // たたかい (s17_tatakai.s): won by two hits of attack 2
    "5160 click " + menu_item(4) + "\n" +
    "5310 click " + kPage + "\n" +
    "5420 move 500 450\n5430 click 500 450\n5480 click 500 450\n" +
    "5630 click " + kPage + "\n" +
    // セーブしてつづきから (s18_tsuzuki.s, which calls s18_yorimichi.s): three pages, each with a
    // SLEEP in it that a click ends
    "5780 click " + menu_item(5) + "\n" +
    "5930 click " + kPage + "\n6080 click " + kPage + "\n6230 click " + kPage + "\n6380 click " + kPage +
    "\n6530 click " + kPage + "\n6680 click " + kPage + "\n";

}  // namespace

TEST(DemoExtrasMenu, EverySceneFromTheMenuToItsEndAndBack) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", kInput));
  const std::vector<int> frames = {190, 340, 440, 1340, 1490, 2090, 2840, 2990, 3740, 3890,
                                   4640, 4790, 4940, 5090, 5390, 5540, 5690, 6590, 6740};
  std::vector<std::string> args = {"--frames", "6750", "--input", dir + "/input.txt", "--dump-vars", dir + "/vars.txt"};
  for (int f : frames) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/menu-" + std::to_string(f) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);
  std::map<int, Shot> shot;
  for (int f : frames) {
    shot[f] = demotest::LoadShot(dir + "/menu-" + std::to_string(f) + ".png");
    ASSERT_TRUE(shot[f].ok()) << f;
  }
  auto expect = [&](int f, int x, int y, uint32_t colour, const char* what) {
    EXPECT_TRUE(demotest::Near(shot[f].at(x, y), colour, 3))
        << "frame " << f << ", " << what << " at (" << x << ", " << y << "): " << demotest::Hex(shot[f].at(x, y))
        << ", expected " << demotest::Hex(colour);
  };
  // The menu: its background (S246) and its first choice's panel, with the page's question in the
  // window below.
  const uint32_t menu_bg = 0x204060, panel = blend(menu_bg, rgb(demo::kChoiceFill), 225);
  auto expect_menu = [&](int f, const char* when) {
    SCOPED_TRACE(when);
    expect(f, 512, 20, menu_bg, "the menu's background");
    expect(f, 280, 108, panel, "the menu's first choice");
    EXPECT_GE(demotest::CountLightPixels(shot[f], 280, 88, 460, 40, 200), 60) << "frame " << f << ": no choice text";
    // (in the read-text colour from the second visit on)
    EXPECT_GE(demotest::CountLightPixels(shot[f], demo::kTextX, demo::kTextY, demo::kTextW, 30, 150), 100)
        << "frame " << f << ": no question in the window";
  };

  // The title has the choice that leads to the menu.
  expect(190, 512, 20, rgb(demo::kTitleColour), "the title's background");
  expect(190, 280, 236, blend(rgb(demo::kTitleColour), rgb(demo::kChoiceFill), 225), "the title's first choice");
  expect_menu(340, "the menu, from the title");

  // The extras: the scene starts over S468; its replayed scene (over SF84) comes back to the
  // viewer's page; the staff roll runs over BG_SORA; the last page after the roll; the menu again.
  expect(440, 512, 20, rgb(demo::kSolidSlate), "the extras scene's first page");
  expect(1340, 512, 20, rgb(demo::kSolidOrange), "the replayed scene");
  expect(1490, 512, 400, rgb(demo::kOmakeBase), "back on the replay page");
  expect(2090, 100, 40, pic("BG_SORA", 100, 40), "the staff roll");
  expect(2840, 512, 20, 0, "the page after the roll");
  EXPECT_GE(demotest::CountLightPixels(shot[2840], demo::kTextX, demo::kTextY, demo::kTextW, 30, 200), 20) << "おしまい。";
  expect_menu(2990, "the menu, after the extras");

  // The quick buttons: its fifth and last page over SF84, then the menu.
  expect(3740, 512, 20, rgb(demo::kSolidOrange), "the quick-button scene's last page");
  expect_menu(3890, "the menu, after the quick buttons");

  // The records: the tree's replay (over S468), back in the tree (the level of its entries), the
  // scene's last page after the tree, then the menu.
  expect(4640, 512, 20, rgb(demo::kSolidSlate), "the scene replayed from the tree");
  expect(4790, 512, 400, rgb(demo::kTreeBase1), "back in the tree");
  EXPECT_GE(demotest::CountLightPixels(shot[4940], demo::kTextX, demo::kTextY, demo::kTextW, 30, 200), 100)
      << "no page after the tree";
  expect_menu(5090, "the menu, after the records");

  // The battle, won: the winner's line over S468, then the menu.
  expect(5390, demo::kKnightProbeX, demo::kKnightProbeY, rgb(demo::kKnightArmour), "the battle");
  expect(5540, 512, 20, rgb(demo::kSolidSlate), "the page after the battle");
  EXPECT_GE(demotest::CountLightPixels(shot[5540], demo::kTextX, demo::kTextY, demo::kTextW, 30, 200), 100) << "no winner's line";
  expect_menu(5690, "the menu, after the battle");

  // Saving and going on: its third page (back from the scene it calls) in the room, then the menu.
  expect(6590, 512, 20, pic("BG_HEYA", 512, 20), "the last page of s18");
  expect_menu(6740, "the menu, after the last scene");

  // What the scenes left: the replay page opened (E100), a picture seen (E998), the records'
  // flags (E200, E201); the menu started a new game again (S1 1, play state).
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  for (const char* v : {"E100 1\n", "E998 1\n", "E200 1\n", "E201 1\n", "S1 1\n"}) EXPECT_NE(vars.find(v), std::string::npos) << v;
}
