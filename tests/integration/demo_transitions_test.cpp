// The transitions scene of the demo (s11_utsuri.s) through varo-headless: the scene is started by
// dropping its source file, the pages are turned by clicks, and each transition is checked at its
// first frame, a middle frame (neither the old nor the new picture) and its last frame; then the W
// key switches to pseudo full screen (side bars on the fake 1920 x 1080 desktop) and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;

struct Probe {
  int x, y;
  uint32_t colour;
};
struct FrameCheck {
  int frame;
  std::string what;
  std::vector<Probe> probes;
};

// Points above the text window: the middle of the screen, the left edge and the top right corner.
constexpr int kMidX = 400, kMidY = 200, kLeftX = 20, kLeftY = 200, kCornerX = 780, kCornerY = 20;
// The height of the screen's centre, where the iris opens.
constexpr int kIrisY = 300;

// Clicks come every 150 frames from frame 150; each turns a page and the next background
// command starts its transition: its first step shows two frames after the click.
std::vector<FrameCheck> checks() {
  const uint32_t slate = rgb(demo::kSolidSlate), orange = rgb(demo::kSolidOrange);
  auto all = [](uint32_t c) {
    return std::vector<Probe>{{kMidX, kMidY, c}, {kLeftX, kLeftY, c}, {kCornerX, kCornerY, c}};
  };
  return {
      // BG SF84,2: an alpha fade of 16 frames (16 levels a frame).
      {151, "fade: before", all(slate)},
      {152, "fade: first frame, the old picture at 239", all(0x4B627C)},
      {159, "fade: middle, the old picture at 127", all(0x987060)},
      {167, "fade: last frame", all(orange)},
      // BG S468,11: 32-pixel strips shrink toward their left edges, strip i i frames later.
      {301, "wipe: before", all(orange)},
      {302, "wipe: first frame, strip 0 one pixel narrower",
       {{31, kLeftY, slate}, {30, kLeftY, orange}, {63, kLeftY, orange}, {kMidX, kMidY, orange},
        {kCornerX, kCornerY, orange}}},
      {313, "wipe: strip 0 twelve pixels narrower",
       {{kLeftX, kLeftY, slate}, {kLeftX - 1, kLeftY, orange}, {kMidX, kMidY, orange}, {kCornerX, kCornerY, orange}}},
      {329, "wipe: middle", {{kLeftX, kLeftY, slate}, {kMidX, kMidY, slate}, {kCornerX, kCornerY, orange}}},
      {345, "wipe: last frame", all(slate)},
      // BG SF84,22: the built-in rule of 40-pixel squares on diagonals from the top left.
      {454, "built-in rule: before", all(slate)},
      {455, "built-in rule: first frame", {{kLeftX, kLeftY, 0x4B627C}, {kCornerX, kCornerY, slate}}},
      {462, "built-in rule: middle",
       {{kLeftX, kLeftY, orange}, {kMidX, kMidY, 0x43617F}, {kCornerX, kCornerY, slate}}},
      {472, "built-in rule: last frame", all(orange)},
      // MASK RULE_MARU, BG S468,6: the file's rule picture opens the new picture from the middle.
      {606, "file rule: before", all(orange)},
      {607, "file rule: first frame", {{kMidX, kMidY, 0xD77B49}, {kLeftX, kLeftY, orange}}},
      {613, "file rule: middle", {{kMidX, kMidY, slate}, {kLeftX, kLeftY, orange}, {kCornerX, kCornerY, orange}}},
      {632, "file rule: last frame", all(slate)},
      // BG SF84,0 then MFADE 1000,RULE_MARU: the same rule over a set time.
      {760, "MFADE: before", all(slate)},
      {761, "MFADE: first frame", {{kMidX, kMidY, 0x4B627C}, {kCornerX, kCornerY, slate}}},
      {788, "MFADE: middle", {{kMidX, kMidY, orange}, {kLeftX, kLeftY, 0x43617F}, {kCornerX, kCornerY, slate}}},
      {807, "MFADE: last frame", all(orange)},
      // BG S468,17: an iris opening from the middle.
      {901, "iris: before", {{kMidX, kIrisY, orange}, {kMidX, kMidY, orange}, {kLeftX, kLeftY, orange}}},
      {902, "iris: first frame, 40 pixels wide",
       {{kMidX, kIrisY, slate}, {380, kIrisY, slate}, {379, kIrisY, orange}, {420, kIrisY, orange},
        {kMidX, kMidY, orange}, {kLeftX, kLeftY, orange}, {kCornerX, kCornerY, orange}}},
      {907, "iris: reaching y 200", {{kMidX, kMidY, slate}, {kLeftX, kLeftY, orange}, {kCornerX, kCornerY, orange}}},
      {921, "iris: middle", {{kMidX, kMidY, slate}, {kLeftX, kLeftY, slate}, {kCornerX, kCornerY, orange}}},
      {925, "iris: last frame", all(slate)},
      // BG SF84,12: 24-pixel rows shrink toward their top edges, row i i frames later.
      {1051, "row wipe: before", all(slate)},
      {1052, "row wipe: first frame", {{kMidX, 22, slate}, {kMidX, 23, orange}, {kMidX, kMidY, slate}}},
      {1064, "row wipe: middle", {{kCornerX, kCornerY, orange}, {kMidX, kMidY, slate}, {kMidX, 595, slate}}},
      {1101, "row wipe: last frame", {{kMidX, kMidY, orange}, {kCornerX, kCornerY, orange}, {kMidX, 595, orange}}},
      // BG S468,1000: a fade of 1000 (17 a frame, 59 frames).
      {1201, "timed fade: before", all(orange)},
      {1202, "timed fade: first frame", all(0xED7F41)},
      {1231, "timed fade: middle", all(0x967061)},
      {1260, "timed fade: last frame", all(slate)},
  };
}

}  // namespace

TEST(DemoHeadless, TransitionsAtTheirFirstMiddleAndLastFramesAndAModeSwitch) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  std::string input = "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s11_utsuri.s\n";
  for (int f = 150; f <= 1200; f += 150) input += std::to_string(f) + " click 400 300\n";
  input += "1300 press W\n1400 press W\n";
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  const std::vector<FrameCheck> all = checks();
  std::vector<std::string> args = {"--frames", "1450", "--input", dir + "/input.txt", "--shot",
                                   "1350:" + dir + "/pseudo.png", "--shot", "1440:" + dir + "/window.png"};
  for (const auto& c : all)
    args.insert(args.end(), {"--shot", std::to_string(c.frame) + ":" + dir + "/t" + std::to_string(c.frame) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);

  for (const auto& c : all) {
    SCOPED_TRACE("frame " + std::to_string(c.frame) + ": " + c.what);
    demotest::Shot s = demotest::LoadShot(dir + "/t" + std::to_string(c.frame) + ".png");
    ASSERT_TRUE(s.ok());
    for (const Probe& p : c.probes)
      EXPECT_TRUE(demotest::Near(s.at(p.x, p.y), p.colour, 1))
          << "at (" << p.x << ", " << p.y << "): " << demotest::Hex(s.at(p.x, p.y)) << ", expected "
          << demotest::Hex(p.colour);
  }

  // W: pseudo full screen on the 1920 x 1080 desktop. The back buffer is 1067 x 600 with the game
  // area at x 133 and black bars beside it; a second W returns to the 800 x 600 window.
  const uint32_t slate = rgb(demo::kSolidSlate);
  demotest::Shot pseudo = demotest::LoadShot(dir + "/pseudo.png");
  ASSERT_TRUE(pseudo.ok());
  EXPECT_EQ(pseudo.width, 1067);
  EXPECT_EQ(pseudo.height, 600);
  EXPECT_EQ(pseudo.at(133 + kMidX, kMidY), slate);
  EXPECT_EQ(pseudo.at(133, kCornerY), slate);
  EXPECT_EQ(pseudo.at(132, kMidY), 0u) << "no bar at the left";
  EXPECT_EQ(pseudo.at(933, kMidY), 0u) << "no bar at the right";
  demotest::Shot window = demotest::LoadShot(dir + "/window.png");
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window.width, demo::kScreenW);
  EXPECT_EQ(window.height, demo::kScreenH);
  EXPECT_EQ(window.at(0, kMidY), slate);
  EXPECT_EQ(window.at(kMidX, kMidY), slate);
}
