// The player's keys and a dropped script file on the demo through varo-headless: Enter shows the
// whole page and then turns it, a held Ctrl skips through the story up to a choice, a dropped
// source file jumps.
#include <gtest/gtest.h>

#include <string>

#include "demo_art.h"
#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;

// Pixels of the click-wait icon's colour in its cell (window + icon offset).
int icon_pixels(const demotest::Shot& s) {
  int n = 0;
  for (int y = demo::kWindowY + demo::kClickY; y < demo::kWindowY + demo::kClickY + demo::kClickSize; ++y)
    for (int x = demo::kWindowX + demo::kClickX; x < demo::kWindowX + demo::kClickX + demo::kClickSize; ++x)
      if (demotest::Near(s.at(x, y), rgb(demo::kClickColour), 24)) ++n;
  return n;
}

}  // namespace

TEST(DemoHeadless, EnterTurnsPagesAndCtrlSkips) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  // The pointer rests over the game (over the window's menu strip Enter is not a click).
  // Frame 60: Enter while the first page types (all of it shows); 100: Enter turns the page;
  // 200..260: Ctrl held, skipping as far as the choice of s06.
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt",
                                      "0 move 400 300\n60 press Return\n100 press Return\n200 key Left Ctrl down\n"
                                      "260 key Left Ctrl up\n"));
  demotest::RunResult r = demotest::Run(
      demotest::HeadlessProgram(),
      {"--frames", "400", "--input", dir + "/input.txt", "--dump-vars", dir + "/vars.txt", "--shot",
       "95:" + dir + "/page1.png", "--shot", "130:" + dir + "/page2.png",
       "--shot", "390:" + dir + "/skipped.png"},
      dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);

  demotest::Shot page1 = demotest::LoadShot(dir + "/page1.png");
  demotest::Shot page2 = demotest::LoadShot(dir + "/page2.png");
  demotest::Shot skipped = demotest::LoadShot(dir + "/skipped.png");
  ASSERT_TRUE(page1.ok() && page2.ok() && skipped.ok());
  const int text1 = demotest::CountLightPixels(page1, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200);
  EXPECT_GE(text1, 150) << "the first page is not shown in full after Enter";
  EXPECT_GE(icon_pixels(page1), 8) << "no click-wait icon at the end of the page";
  EXPECT_GE(demotest::CountLightPixels(page2, demo::kPlateX, demo::kPlateY, demo::kPlateW, demo::kPlateH + 4, 200), 20)
      << "the second page (a speaker's line) did not come after Enter";

  // Skipping runs through the scenes as far as the choice of s06, where it stops: a choice waits
  // for the player. The choice panels stand over the solid SF84 background.
  EXPECT_TRUE(demotest::Near(skipped.at(400, 100), rgb(demo::kSolidOrange), 2))
      << "skipping did not reach the choice scene: " << demotest::Hex(skipped.at(400, 100));
  // The panels: 500 x 40, centred across the screen, the first at y 216.
  const int panel_x = (demo::kScreenW - 500) / 2;
  EXPECT_FALSE(demotest::Near(skipped.at(panel_x + 20, 236), rgb(demo::kSolidOrange), 40)) << "no choice panel";
  EXPECT_GE(demotest::CountLightPixels(skipped, panel_x, 216, 500, 104, 200), 100) << "no choice texts on the panels";
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  EXPECT_NE(vars.find("V10 3\n"), std::string::npos) << "the skipped scenes' script did not run: " << vars;
}

// A script file dropped on the window starts that script: the developer's way to jump into a
// scene. The night town of s04 shows after dropping its source file during the first page.
TEST(DemoHeadless, DroppedScriptFileStartsThatScene) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  const std::string source = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s04_machi.s";
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", "100 drop " + source + "\n"));
  demotest::RunResult r = demotest::Run(
      demotest::HeadlessProgram(),
      {"--frames", "250", "--input", dir + "/input.txt", "--shot", "90:" + dir + "/before.png", "--shot",
       "240:" + dir + "/after.png"},
      dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);
  demotest::Shot before = demotest::LoadShot(dir + "/before.png"), after = demotest::LoadShot(dir + "/after.png");
  ASSERT_TRUE(before.ok() && after.ok());
  EXPECT_TRUE(demotest::Near(before.at(demo::kSunX, demo::kSunY), rgb(demo::kSun), 2)) << "not in the first scene before the drop";
  EXPECT_TRUE(demotest::Near(after.at(demo::kMoonX, demo::kMoonY), rgb(demo::kMoon), 2))
      << "the dropped s04_machi.s did not start: " << demotest::Hex(after.at(demo::kMoonX, demo::kMoonY));
  EXPECT_GE(demotest::CountLightPixels(after, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200), 100);
}
