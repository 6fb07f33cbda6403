// What the player's input reaches while a menu stands, through varo-headless on the demo: with
// the right-click menu open the keys act on the menu (Up and Down light its rows, Return runs the
// lit one) or only close it, never on the page beneath it, and a click on a row runs that row; the
// window menu's "セーブ" is greyed while a movie plays (choosing it does nothing) and lit again
// after it.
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
  Shot shot(int frame) const { return demotest::LoadShot(dir + "/shot-" + std::to_string(frame) + ".png"); }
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

// The save screen's sheet in its margins, left of the slots and above them.
bool save_screen(const Shot& s) {
  return demotest::Near(s.at(20, 300), rgb(demo::kSaveSheet), 4) && demotest::Near(s.at(1000, 20), rgb(demo::kSaveSheet), 4);
}

struct Row {
  const char* name;
  std::string input;
  int frames;
  std::vector<int> shots;
  void (*judge)(const Played&);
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
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class DemoMenuInput : public testing::TestWithParam<Row> {};

TEST_P(DemoMenuInput, Plays) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const Row& row = GetParam();
  Played run{game.dir, {}};
  ASSERT_TRUE(testsupport::write_file(game.dir + "/input.txt", row.input));
  std::vector<std::string> args = {"--frames", std::to_string(row.frames), "--input", game.dir + "/input.txt"};
  for (int f : row.shots)
    args.insert(args.end(), {"--shot", std::to_string(f) + ":" + game.dir + "/shot-" + std::to_string(f) + ".png"});
  run.result = demotest::Run(demotest::HeadlessProgram(), args, game.dir);
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  row.judge(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoMenuInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
