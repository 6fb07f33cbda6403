// The transitions scene of the demo (s11_utsuri.s) through varo-headless: the scene is started by
// dropping its source file, the pages are turned by clicks, and each transition is checked at its
// first frame, a middle frame (neither the old nor the new picture) and its last frame; then the W
// key switches to pseudo full screen (side bars on the fake 1920 x 1080 desktop) and back.
#include <gtest/gtest.h>

#include <algorithm>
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
// The rule picture RULE_MARU and the iris are centred on the screen (512, 384); their probes keep
// the offsets from the centre that a 800 x 600 screen had from its own: 100 above it, 380 left
// and 100 above, 380 right and 280 above (rule levels 51, 200 and 240).
constexpr int kCX = demo::kScreenW / 2, kCY = demo::kScreenH / 2;
constexpr int kRuleMidX = kCX, kRuleMidY = kCY - 100, kRuleLeftX = kCX - 380, kRuleLeftY = kCY - 100;
constexpr int kRuleCornerX = kCX + 380, kRuleCornerY = kCY - 280;
// A point below the text window, in the last 24-pixel row of the screen.
constexpr int kBottomY = demo::kScreenH - 6;

// The built-in rule of effect 22: 40-pixel squares on diagonals, the square in column c and row
// j at level k * 255 / N with k = c + j and N = (width + height) / 40.
int diagonal_level(int x, int y) { return (x / 40 + y / 40) * 255 / ((demo::kScreenW + demo::kScreenH) / 40); }
// The old picture's share (0..255) where the rule is at level rho and the border at p, with the
// border range 64 of the rule fades.
int rule_cover(int rho, int p) { return std::clamp(4 * rho - 5 * p + 255, 0, 255); }
// old over new at that share, rounded as the compositor rounds.
uint32_t cover(uint32_t old_colour, uint32_t new_colour, int share) { return demotest::blend(new_colour, old_colour, share); }

// Clicks come every 150 frames from frame 150; each turns a page and the next background
// command starts its transition: its first step shows two frames after the click.
std::vector<FrameCheck> checks() {
  const uint32_t slate = rgb(demo::kSolidSlate), orange = rgb(demo::kSolidOrange);
  auto all = [](uint32_t c) {
    return std::vector<Probe>{{kMidX, kMidY, c}, {kLeftX, kLeftY, c}, {kCornerX, kCornerY, c}};
  };
  auto rule_all = [](uint32_t c) {
    return std::vector<Probe>{{kRuleMidX, kRuleMidY, c}, {kRuleLeftX, kRuleLeftY, c}, {kRuleCornerX, kRuleCornerY, c}};
  };
  // Effect 22 lowers its progress by 8 a frame: the border p is 8 in frame 452, 32 in 455.
  auto diagonal = [&](int x, int y, int p) { return Probe{x, y, cover(slate, orange, rule_cover(diagonal_level(x, y), p))}; };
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
      {345, "wipe: last probe covered", all(slate)},
      {357, "wipe: the last strip's right part gone", {{demo::kScreenW - 1, kCornerY, slate}}},
      // BG SF84,22: the built-in rule of 40-pixel squares on diagonals from the top left.
      {454, "built-in rule: before", {diagonal(kLeftX, kLeftY, 24), {kMidX, kMidY, slate}, {kCornerX, kCornerY, slate}}},
      {455, "built-in rule: first frame", {diagonal(kLeftX, kLeftY, 32), {kCornerX, kCornerY, slate}}},
      {462, "built-in rule: middle",
       {{kLeftX, kLeftY, orange}, diagonal(kMidX, kMidY, 88), {kCornerX, kCornerY, slate}}},
      {472, "built-in rule: last probe uncovered", all(orange)},
      // MASK RULE_MARU, BG S468,6: the file's rule picture opens the new picture from the middle.
      {606, "file rule: before", rule_all(orange)},
      {607, "file rule: first frame", {{kRuleMidX, kRuleMidY, 0xD77B49}, {kRuleLeftX, kRuleLeftY, orange}}},
      {613, "file rule: middle",
       {{kRuleMidX, kRuleMidY, slate}, {kRuleLeftX, kRuleLeftY, orange}, {kRuleCornerX, kRuleCornerY, orange}}},
      {632, "file rule: last probe uncovered", rule_all(slate)},
      {634, "file rule: ended", {{0, 0, slate}, {demo::kScreenW - 1, 0, slate}}},
      // BG SF84,0 then MFADE 1000,RULE_MARU: the same rule over a set time.
      {760, "MFADE: before", rule_all(slate)},
      {761, "MFADE: first frame", {{kRuleMidX, kRuleMidY, 0x4B627C}, {kRuleCornerX, kRuleCornerY, slate}}},
      {788, "MFADE: middle",
       {{kRuleMidX, kRuleMidY, orange}, {kRuleLeftX, kRuleLeftY, 0x43617F}, {kRuleCornerX, kRuleCornerY, slate}}},
      {807, "MFADE: last probe uncovered", rule_all(orange)},
      // BG S468,17: an iris opening from the middle (radius 20 a frame).
      {901, "iris: before", {{kCX, kCY, orange}, {kRuleMidX, kRuleMidY, orange}, {kLeftX, kLeftY, orange}}},
      {902, "iris: first frame, 40 pixels wide",
       {{kCX, kCY, slate}, {kCX - 20, kCY, slate}, {kCX - 21, kCY, orange}, {kCX + 20, kCY, orange},
        {kRuleMidX, kRuleMidY, orange}, {kLeftX, kLeftY, orange}, {kCornerX, kCornerY, orange}}},
      {907, "iris: reaching 100 above the centre",
       {{kRuleMidX, kRuleMidY, slate}, {kRuleLeftX, kRuleLeftY, orange}, {kRuleCornerX, kRuleCornerY, orange}}},
      {921, "iris: middle",
       {{kRuleMidX, kRuleMidY, slate}, {kRuleLeftX, kRuleLeftY, slate}, {kRuleCornerX, kRuleCornerY, orange}}},
      {925, "iris: past the probes", rule_all(slate)},
      {932, "iris: last frame", {{0, 0, slate}, {demo::kScreenW - 1, demo::kScreenH - 1, slate}}},
      // BG SF84,12: 24-pixel rows shrink toward their top edges, row i i frames later.
      {1051, "row wipe: before", all(slate)},
      {1052, "row wipe: first frame", {{kMidX, 22, slate}, {kMidX, 23, orange}, {kMidX, kMidY, slate}}},
      {1064, "row wipe: middle", {{kCornerX, kCornerY, orange}, {kMidX, kMidY, slate}, {kMidX, kBottomY, slate}}},
      {1101, "row wipe: last probe", {{kMidX, kMidY, orange}, {kCornerX, kCornerY, orange}, {kMidX, kBottomY, orange}}},
      {1108, "row wipe: last frame", {{kMidX, demo::kScreenH - 1, orange}}},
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

  // W: pseudo full screen on the 1920 x 1080 desktop. The back buffer is 1365 x 768 with the game
  // area at x 170 and black bars beside it; a second W returns to the 1024 x 768 window.
  const uint32_t slate = rgb(demo::kSolidSlate);
  constexpr int kBarW = (1365 - demo::kScreenW) / 2;
  demotest::Shot pseudo = demotest::LoadShot(dir + "/pseudo.png");
  ASSERT_TRUE(pseudo.ok());
  EXPECT_EQ(pseudo.width, 1365);
  EXPECT_EQ(pseudo.height, demo::kScreenH);
  EXPECT_EQ(pseudo.at(kBarW + kMidX, kMidY), slate);
  EXPECT_EQ(pseudo.at(kBarW, kCornerY), slate);
  EXPECT_EQ(pseudo.at(kBarW - 1, kMidY), 0u) << "no bar at the left";
  EXPECT_EQ(pseudo.at(kBarW + demo::kScreenW, kMidY), 0u) << "no bar at the right";
  demotest::Shot window = demotest::LoadShot(dir + "/window.png");
  ASSERT_TRUE(window.ok());
  EXPECT_EQ(window.width, demo::kScreenW);
  EXPECT_EQ(window.height, demo::kScreenH);
  EXPECT_EQ(window.at(0, kMidY), slate);
  EXPECT_EQ(window.at(kMidX, kMidY), slate);
}
