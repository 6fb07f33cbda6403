// What the player's input reaches while a menu stands, through varo-headless on the demo: with
// the right-click menu or the top bar open the keys act on it (Up and Down light its entries,
// Return runs the lit one) or only close it, never on the page beneath, a click on a row runs that
// row and a press on the bar stays on the bar; the window menu's items that a movie or effect
// objects would throw away are greyed while they hold the script (choosing them does nothing) and
// lit again after.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;

// The right-click menu opened at (300, 200): 80 pixels wide, rows of 20 from y 201.
constexpr int kMenuX = 300, kMenuY = 200;
constexpr uint32_t kMenuGrey = 0xC0C0C0, kMenuLit = 0x3030FF;
// A point of row n (1-based), right of its label.
int row_y(int n) { return kMenuY + (n - 1) * 20 + 11; }
constexpr int kRowX = kMenuX + 75;

std::string scene(const char* file) { return std::string(VARO_SOURCE_DIR) + "/demo/scripts/" + file; }

struct Played {
  std::string dir;
  demotest::RunResult result;
  Shot shot(int frame) const { return demotest::PlayedShot(dir, frame); }
  bool exists(const std::string& file) const {
    std::string bytes;
    return testsupport::read_file(dir + "/" + file, bytes);
  }
};

int text_pixels(const Shot& s) {
  return demotest::CountLightPixels(s, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200);
}

int colour_pixels(const Shot& s, demo::Rgb c) {
  int n = 0;
  for (int y = 0; y < s.height; y += 2)
    for (int x = 0; x < s.width; x += 2)
      if (demotest::Near(s.at(x, y), rgb(c), 6)) ++n;
  return n;
}

// A screen of one sheet colour in its margins, left of its contents and above them.
bool sheet(const Shot& s, demo::Rgb c) {
  return demotest::Near(s.at(20, 300), rgb(c), 4) && demotest::Near(s.at(1000, 20), rgb(c), 4);
}

// The save screen's sheet in its margins, left of the slots and above them.
bool save_screen(const Shot& s) { return sheet(s, demo::kSaveSheet); }

struct Row {
  const char* name;
  std::string input;
  int frames;
  std::vector<int> shots;
  void (*judge)(const Played&);
  std::vector<std::string> options = {};  // more options of varo-headless
};

// The demo's menu scene s14_menu.s shows its page from frame 140; the menu opens at frame 150
// under the pointer, which lights its first row.
const std::string kMenuOpen = "5 drop " + scene("s14_menu.s") + "\n150 rclick 300 200\n";

const Row kRows[] = {
    {"UpWithTheMenuOpenLightsItsRowsAndReturnRunsOne",
     // Up from the first row lights the last (Ｑロード), not the backlog beneath; Down comes
     // round to the first (窓消), Return runs it: the text window goes.
     kMenuOpen + "170 press Up\n190 press Down\n200 press Return\n",
     300, {185, 195, 290},
     [](const Played& r) {
       const Shot up = r.shot(185), down = r.shot(195), ran = r.shot(290);
       ASSERT_TRUE(up.ok() && down.ok() && ran.ok());
       EXPECT_TRUE(demotest::Near(up.at(kRowX, row_y(6)), kMenuLit, 2))
           << "Up did not light the menu's last row: " << demotest::Hex(up.at(kRowX, row_y(6)));
       EXPECT_TRUE(demotest::Near(up.at(kRowX, row_y(1)), kMenuGrey, 2)) << "the menu is not drawn after Up";
       EXPECT_EQ(colour_pixels(up, demo::kBlBar), 0) << "Up opened the backlog beneath the menu";
       EXPECT_TRUE(demotest::Near(down.at(kRowX, row_y(1)), kMenuLit, 2))
           << "Down did not come round to the first row: " << demotest::Hex(down.at(kRowX, row_y(1)));
       EXPECT_FALSE(demotest::Near(ran.at(kRowX, row_y(3)), kMenuGrey, 8)) << "Return did not close the menu";
       EXPECT_LT(text_pixels(ran), 20) << "Return did not run the lit row (窓消): the text window stands";
     }},
    {"AClickOnQuickSaveAfterKeysSaves",
     // Keys first (Up, Down), then the pointer onto "Ｑセーブ" and a click: the slot of the
     // quick-save page (page 10: slot 91) is written.
     kMenuOpen + "170 press Up\n180 press Down\n190 move 340 " + std::to_string(row_y(5)) + "\n200 click 340 " +
         std::to_string(row_y(5)) + "\n",
     260, {195, 250},
     [](const Played& r) {
       const Shot lit = r.shot(195);
       ASSERT_TRUE(lit.ok());
       EXPECT_TRUE(demotest::Near(lit.at(kRowX, row_y(5)), kMenuLit, 2))
           << "the row under the pointer is not lit: " << demotest::Hex(lit.at(kRowX, row_y(5)));
       EXPECT_TRUE(r.exists("save/save91.sav")) << "the click on Ｑセーブ saved nothing";
     }},
    {"SpaceWithTheMenuOpenOnlyClosesIt",
     kMenuOpen + "170 press Space\n",
     260, {165, 250},
     [](const Played& r) {
       const Shot before = r.shot(165), after = r.shot(250);
       ASSERT_TRUE(before.ok() && after.ok());
       ASSERT_GE(text_pixels(before), 100) << "no page under the menu";
       EXPECT_FALSE(demotest::Near(after.at(kRowX, row_y(3)), kMenuGrey, 8)) << "Space did not close the menu";
       EXPECT_GE(text_pixels(after), 100) << "Space hid the text window beneath the menu";
     }},
    {"AClickOnAGreyedRowDoesNotReachThePage",
     // "スキップ" is greyed on the unread page: the click on it closes the menu and nothing
     // else (the page is not turned: the name entry that follows it does not open).
     kMenuOpen + "170 click 340 " + std::to_string(row_y(2)) + "\n",
     260, {250},
     [](const Played& r) {
       const Shot after = r.shot(250);
       ASSERT_TRUE(after.ok());
       EXPECT_FALSE(demotest::Near(after.at(kRowX, row_y(3)), kMenuGrey, 8)) << "the click did not close the menu";
       EXPECT_GE(text_pixels(after), 100) << "the click on the greyed row turned the page beneath the menu";
       EXPECT_FALSE(demotest::Near(after.at(demo::kPanelX + 30, demo::kPanelY + 120), rgb(demo::kPanelFill), 8))
           << "the click on the greyed row turned the page beneath the menu: the name entry opened";
     }},
    {"TheTopBarTakesTheKeysAndThePressesOnIt",
     // Full screen in a window (W) on a desktop of the game's size: the pointer at the top edge
     // opens the top bar over "ロード"; Up lights "セーブ" before it (not the backlog), and a
     // press on the bar left of its items does nothing (the page beneath is not turned).
     "5 drop " + scene("s14_menu.s") + "\n100 press W\n150 move 400 5\n170 press Up\n190 click 5 5\n",
     260, {165, 185, 250},
     [](const Played& r) {
       const Shot open = r.shot(165), up = r.shot(185), pressed = r.shot(250);
       ASSERT_TRUE(open.ok() && up.ok() && pressed.ok());
       constexpr uint32_t kBarLit = 0x3030C0;
       EXPECT_TRUE(demotest::Near(open.at(472, 20), kBarLit, 2)) << "no bar with ロード lit: " << demotest::Hex(open.at(472, 20));
       EXPECT_TRUE(demotest::Near(up.at(352, 20), kBarLit, 2)) << "Up did not light セーブ: " << demotest::Hex(up.at(352, 20));
       EXPECT_TRUE(demotest::Near(up.at(472, 20), kMenuGrey, 2)) << "ロード stayed lit after Up";
       EXPECT_EQ(colour_pixels(up, demo::kBlBar), 0) << "Up opened the backlog beneath the bar";
       EXPECT_GE(text_pixels(pressed), 100) << "the press on the bar turned the page beneath it";
       EXPECT_FALSE(demotest::Near(pressed.at(demo::kPanelX + 30, demo::kPanelY + 120), rgb(demo::kPanelFill), 8))
           << "the press on the bar turned the page beneath it: the name entry opened";
     },
     {"--display", "1024x768"}},
    {"TheMenuStripSaveIsGreyDuringTheMovieAndLitAfterIt",
     // The movie scene s16_eiga.s plays its opening (five seconds) from frame 12, then its
     // Theora movie and its JPEG animation; its page stands by frame 480.
     "10 drop " + scene("s16_eiga.s") + "\n100 menu セーブ\n500 menu セーブ\n",
     600, {150, 470, 590},
     [](const Played& r) {
       const std::string& err = r.result.err;
       EXPECT_NE(err.find("(frame 100): the window menu item \"セーブ\" is greyed out"), std::string::npos)
           << "セーブ was lit during the movie:\n" << err;
       EXPECT_EQ(err.find("(frame 500): the window menu item \"セーブ\""), std::string::npos)
           << "セーブ was not lit again after the movie:\n" << err;
       const Shot during = r.shot(150), page = r.shot(470), screen = r.shot(590);
       ASSERT_TRUE(during.ok() && page.ok() && screen.ok());
       EXPECT_FALSE(save_screen(during)) << "the save screen opened during the movie";
       EXPECT_FALSE(save_screen(page)) << "the choice during the movie opened the save screen later";
       EXPECT_TRUE(demotest::Near(page.at(400, 100), rgb(demo::kSolidSlate), 2))
           << "the movie scene's page is not shown: " << demotest::Hex(page.at(400, 100));
       EXPECT_TRUE(save_screen(screen)) << "セーブ after the movie opened no save screen";
     }},
    {"TheMenuStripSettingsIsGreyWhileEffectObjectsHoldTheScript",
     // The effect-object scene s15_manpu.s: its second page starts the light, which the script
     // waits for (about twenty frames from the click at 150).
     "10 drop " + scene("s15_manpu.s") + "\n150 click 400 300\n158 menu 設定\n250 menu 設定\n",
     340, {240, 330},
     [](const Played& r) {
       const std::string& err = r.result.err;
       EXPECT_NE(err.find("(frame 158): the window menu item \"設定\" is greyed out"), std::string::npos)
           << "設定 was lit while the effect objects held the script:\n" << err;
       EXPECT_EQ(err.find("(frame 250): the window menu item \"設定\""), std::string::npos)
           << "設定 was not lit again after the effect:\n" << err;
       const Shot before = r.shot(240), after = r.shot(330);
       ASSERT_TRUE(before.ok() && after.ok());
       EXPECT_FALSE(sheet(before, demo::kCfgBase)) << "the choice during the effect opened the configuration screen";
       EXPECT_TRUE(sheet(after, demo::kCfgBase)) << "設定 after the effect opened no configuration screen";
     }},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class DemoMenuInput : public testing::TestWithParam<Row> {};

TEST_P(DemoMenuInput, Plays) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const Row& row = GetParam();
  Played run{game.dir, {}};
  run.result = demotest::PlayInput(game.dir, row.input, row.frames, row.shots, row.options);
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  row.judge(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoMenuInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
