// The configuration screen of the demo through varo-headless, opened from the window menu's
// "設定" over the quick-button scene: a click on the fastest text speed shows that row selected
// instead of the current one and OK keeps it (G58 2; the display mode and movie type go to the
// settings store); a click in the
// middle of the BGM volume slider moves its knob there, and a right click (the screen has a
// Cancel row) restores the volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::Shot;

uint32_t rgb(demo::Rgb c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

demotest::RunResult play(const std::string& dir, const std::string& input, int frames, const std::vector<int>& shots,
                         const std::string& vars) {
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir + "/input.txt", "--settings",
                                   dir + "/registry.ini", "--dump-vars", dir + "/" + vars};
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
  return demotest::Run(demotest::HeadlessProgram(), args, dir);
}

bool has(const std::string& vars, const std::string& line) { return vars.find(line + "\n") != std::string::npos; }

}  // namespace

TEST(DemoConfigScreen, TextSpeedKeptByOkVolumeRestoredByCancel) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const int slider_y = (demo::kCfgBgmY1 + demo::kCfgBgmY2) / 2;
  const int slider_mid = (demo::kCfgBgmX1 + demo::kCfgBgmX2) / 2;
  const std::string input =
      "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_qb.s\n" +
      "40 menu 設定\n"
      "60 click 270 212\n" +  // text speed row 92 (the fastest of the three)
      "80 click " + std::to_string(demo::kCfgOkX1 + 50) + " " + std::to_string(demo::kCfgButtonY1 + 15) + "\n" +
      "100 menu 設定\n"
      "120 click " + std::to_string(slider_mid) + " " + std::to_string(slider_y) + "\n" +
      "125 move 700 100\n"
      "140 rclick 300 300\n";
  // The run up to the moment before the cancel (in a folder of its own: the engine writes the
  // settings into the system file as it ends), then the whole run.
  const demotest::GameCopy game_before;
  demotest::RunResult before = play(game_before.dir, input, 135, {}, "vars-before.txt");
  ASSERT_EQ(before.status, 0) << before.err;
  demotest::RunResult run = play(game.dir, input, 200, {30, 50, 70, 130, 190}, "vars.txt");
  ASSERT_FALSE(run.killed);
  ASSERT_EQ(run.status, 0) << run.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  auto shot = [&](int f) { return demotest::LoadShot(game.dir + "/shot-" + std::to_string(f) + ".png"); };
  const Shot scene = shot(30), open = shot(50), chosen = shot(70), moved = shot(130), closed = shot(190);
  ASSERT_TRUE(scene.ok() && open.ok() && chosen.ok() && moved.ok() && closed.ok());
  const uint32_t base = rgb(demo::kCfgBase), selected = rgb(demo::kCfgSelected), knob = rgb(demo::kCfgKnob);
  EXPECT_FALSE(demotest::Near(scene.at(700, 100), base, 4)) << "the screen is open before the menu";
  EXPECT_TRUE(demotest::Near(open.at(700, 100), base, 2)) << "the menu did not open the screen";
  EXPECT_FALSE(demotest::Near(open.at(270, 212), selected, 4)) << "the fastest speed is already chosen";
  EXPECT_TRUE(demotest::Near(chosen.at(270, 212), selected, 2)) << demotest::Hex(chosen.at(270, 212));
  EXPECT_FALSE(demotest::Near(chosen.at(130, 212), selected, 4)) << "two speeds shown chosen";
  // The knob at x1 + v (x2 - x1 - knob) / 256 for v = (mid - x1 - knob / 2) 255 / (x2 - x1 - knob).
  const int span = demo::kCfgBgmX2 - demo::kCfgBgmX1 - demo::kCfgKnobW;
  const int v = (slider_mid - demo::kCfgBgmX1 - demo::kCfgKnobW / 2) * 255 / span;
  const int knob_x = demo::kCfgBgmX1 + v * span / 256;
  EXPECT_TRUE(demotest::Near(moved.at(knob_x + demo::kCfgKnobW / 2, slider_y), knob, 2))
      << demotest::Hex(moved.at(knob_x + demo::kCfgKnobW / 2, slider_y));
  EXPECT_FALSE(demotest::Near(closed.at(700, 100), base, 4)) << "the right click did not close the screen";

  std::string vars_before, vars;
  ASSERT_TRUE(testsupport::read_file(game_before.dir + "/vars-before.txt", vars_before));
  ASSERT_TRUE(testsupport::read_file(game.dir + "/vars.txt", vars));
  EXPECT_TRUE(has(vars_before, "G91 " + std::to_string(v))) << vars_before;
  EXPECT_TRUE(has(vars, "G91 255")) << "Cancel did not restore the BGM volume\n" << vars;
  EXPECT_TRUE(has(vars, "G58 2")) << "OK did not keep the text speed\n" << vars;
  std::string registry;
  ASSERT_TRUE(testsupport::read_file(game.dir + "/registry.ini", registry));
  EXPECT_NE(registry.find("CFG_SCR=0"), std::string::npos) << registry;
  EXPECT_NE(registry.find("MOVIE_TYPE="), std::string::npos) << registry;
}
