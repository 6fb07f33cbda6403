// The demo's battle (s17_tatakai.s against ":SURAIMU" of mapctrl.s) through varo-headless: every
// part of the engine's layout on the screen and readable (names, bars, gauges, buttons with their
// words, the two sides); won by two clicks on attack 2, lost by leaving the enemy alone; the result
// reaches the script (V100, copied to V31 after MAP).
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
using demotest::Shot;


// The battle scene, its first page turned by a click at frame 100.
struct BattleRun : demotest::SceneRun {
  bool play(const std::string& input, int frames, const std::vector<int>& shots) {
    return SceneRun::play("s17_tatakai.s", "100 click 400 300\n" + input, frames, shots);
  }
};

// Attack 2's button (462..561 x 423..522) and attack 4's (214..313); a point inside each.
constexpr int kAttack2X = 500, kAttack2Y = 450, kAttack4Y = 250;
// The player's HP bar (38, 24; 357 x 26 at full HP) and the charge gauge (x 400..432, bottom 626).
constexpr int kHpY = 36;

// Light (text-coloured) pixels in a rectangle.
int light(const Shot& s, int x0, int y0, int x1, int y1) { return demotest::CountLightPixels(s, x0, y0, x1 - x0, y1 - y0, 200); }

}  // namespace

// The engine lays the battle out for a 1024 x 768 screen; the demo's screen holds all of it, and
// the demo's pictures make every part readable.
TEST(DemoBattle, EveryPartOfTheBattleIsOnTheScreenAndLabelled) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  BattleRun run;
  // 200: the pointer onto attack 2, with the gauge full (the charge level is 4: the enemy's HP is
  // above attack 5's power); 300: the enemy has hit once, about 3 s into the battle.
  ASSERT_TRUE(run.play("200 move 500 450\n", 320, {300}));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  const Shot s = run.shot(300);
  ASSERT_TRUE(s.ok());
  // The guard button reaches y 764 and the enemy's name image x 934.
  ASSERT_GE(s.width, 1024) << "the battle's right side is cut off";
  ASSERT_GE(s.height, 768) << "the battle's guard button is cut off";
  auto near = [&](int x, int y, uint32_t c, int tol = 3) {
    EXPECT_TRUE(demotest::Near(s.at(x, y), c, tol)) << "at (" << x << ", " << y << "): " << demotest::Hex(s.at(x, y))
                                                    << ", expected " << demotest::Hex(c);
  };
  // The two names on their plates (name images of 234 x 60 at (72, 61) and (700, 61)): the
  // player's "ヴォルラン", the enemy's "はるスライム", each centred, so text on both sides of the middle.
  EXPECT_GE(light(s, 72, 61, 189, 121), 60) << "no player's name";
  EXPECT_GE(light(s, 189, 61, 306, 121), 60) << "no player's name";
  EXPECT_GE(light(s, 700, 61, 817, 121), 60) << "no enemy's name";
  EXPECT_GE(light(s, 817, 61, 934, 121), 60) << "no enemy's name";
  // Each name stands on its plate in BT_FRAME2: every pixel of the name picture's area that is not
  // the background under the frame (the glyphs and their dark edges) lies on the plate, and the
  // glyphs stand in the plate's middle rows, the plate showing above and below them.
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "the player's name" : "the enemy's name");
    const int nx = side == 0 ? 72 : 700, ny = 61, mid = nx + 117;
    auto frame_alpha = [](int x, int y) {
      int a = 0;
      demotest::pic("BT_FRAME2", x, y, &a);
      return a;
    };
    int name = 0, off_plate = 0, top = 768, bottom = -1;
    for (int y = ny; y < ny + 60; ++y)
      for (int x = nx; x < nx + 234; ++x) {
        int a = 0;
        const uint32_t frame = demotest::pic("BT_FRAME2", x, y, &a);
        if (demotest::Near(s.at(x, y), demotest::blend(demotest::pic("BG_SORA", x, y), frame, a), 4)) continue;
        ++name;
        top = std::min(top, y), bottom = std::max(bottom, y);
        if (a < demo::kBattlePlateAlpha || !demotest::Near(frame, rgb(demo::kBattlePlate), 2)) ++off_plate;
      }
    ASSERT_GE(name, 300) << "no name";
    // The plate's rows at the name picture's middle column, from the name's middle row up and down.
    const int centre = (top + bottom) / 2;
    int plate_top = centre, plate_bottom = centre;
    while (frame_alpha(mid, plate_top - 1) > 0) --plate_top;
    while (frame_alpha(mid, plate_bottom + 1) > 0) ++plate_bottom;
    ASSERT_GT(frame_alpha(mid, centre), 0) << "no plate behind the name's middle row " << centre;
    EXPECT_EQ(off_plate, 0) << "the name (rows " << top << ".." << bottom << ") runs past its plate (rows " << plate_top
                            << ".." << plate_bottom << ")";
    EXPECT_NEAR((top + bottom) / 2.0, (plate_top + plate_bottom) / 2.0, 4.0) << "the name is not in the plate's middle";
    EXPECT_GE(top - plate_top, 3) << "no plate above the name";
    EXPECT_GE(plate_bottom - bottom, 3) << "no plate below the name";
  }
  // The player is the knight the name tells of, the enemy the slime.
  near(demo::kKnightProbeX, demo::kKnightProbeY, rgb(demo::kKnightArmour));
  near(demo::kSlimeProbeX, demo::kSlimeProbeY, rgb(demo::kSlime));

  // The bars: the player's HP (two thirds after the enemy's first hit), the enemy's whole bar to
  // its right end (986), each over its dark plate.
  near(38 + 230, 36, rgb(demo::kBattleHpLeft));
  EXPECT_FALSE(demotest::Near(s.at(38 + 250, 36), rgb(demo::kBattleHpLeft), 30)) << "the empty part shows as full";
  near(629 + 350, 36, rgb(demo::kBattleHpRight));
  // The gauges to their bottom (626): the full charge and the enemy's wait, with their names
  // under them on the plates.
  near(416, 620, rgb(demo::kBattleGauge));
  near(416, 216, rgb(demo::kBattleGauge));
  near(608, 620, 0xE04030);  // ATK_COL of the enemy's attack
  EXPECT_GE(light(s, 396, 628, 436, 650), 8) << "no name under the charge gauge";
  EXPECT_GE(light(s, 588, 628, 628, 650), 8) << "no name under the enemy's wait bar";

  // The buttons, whole and with their words: attack 2 hovered (state 2), attacks 1, 3 and 4
  // available (1), attack 5 and the guard not (0); the numbers 1..4 beside the attack buttons.
  const struct {
    const char* what;
    int x1, y1, x2, y2, state;
  } buttons[] = {{"attack 1", 462, 527, 561, 626, 1}, {"attack 2", 462, 423, 561, 522, 2}, {"attack 3", 462, 318, 561, 417, 1},
                 {"attack 4", 462, 214, 561, 313, 1}, {"attack 5", 395, 32, 626, 211, 0},  {"guard", 389, 649, 634, 764, 0}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.what);
    const uint32_t fill = rgb(demo::kBattleButton[b.state]);
    near(b.x1 + 12, b.y2 - 12, fill);
    EXPECT_GE(demotest::LabelPixels(s, b.x1 + 6, b.y1 + 6, b.x2 - b.x1 - 12, b.y2 - b.y1 - 12, fill), 40) << "no word";
  }
  for (int k = 0; k < 4; ++k) EXPECT_GE(light(s, 438, buttons[k].y1 + 36, 460, buttons[k].y1 + 64), 5) << "no number " << k + 1;
}

TEST(DemoBattle, WonByClicksAndTheResultReachesTheScript) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  BattleRun run;
  // 290: the pointer onto attack 2; 300 and 350: two clicks (20 damage each, the enemy has 40).
  ASSERT_TRUE(run.play("290 move 500 450\n300 click 500 450\n350 click 500 450\n", 490, {295, 420}));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot battle = run.shot(295);
  ASSERT_TRUE(battle.ok());
  // The gauge is full: attack 2 hovered (state 2), attack 4 available (state 1); the enemy has hit
  // once (about 3 s into the battle): the player's HP bar is two thirds long (238 px).
  EXPECT_TRUE(demotest::Near(battle.at(kAttack2X, kAttack2Y), rgb(demo::kBattleButton[2]), 3))
      << demotest::Hex(battle.at(kAttack2X, kAttack2Y));
  EXPECT_TRUE(demotest::Near(battle.at(kAttack2X, kAttack4Y), rgb(demo::kBattleButton[1]), 3));
  EXPECT_TRUE(demotest::Near(battle.at(38 + 230, kHpY), rgb(demo::kBattleHpLeft), 3)) << demotest::Hex(battle.at(268, kHpY));
  EXPECT_FALSE(demotest::Near(battle.at(38 + 250, kHpY), rgb(demo::kBattleHpLeft), 3));
  EXPECT_TRUE(demotest::Near(battle.at(416, 400), rgb(demo::kBattleGauge), 3));
  // After the battle the scene's background is back under the text.
  Shot after = run.shot(420);
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(demotest::Near(after.at(kAttack2X, kAttack2Y), rgb(demo::kBattleButton[2]), 10));
  EXPECT_TRUE(run.has("V100 1")) << run.vars;
  EXPECT_TRUE(run.has("V31 1")) << run.vars;
}

// Every fight of a run draws both fighters: the player goes from the title to the menu of extras,
// chooses "たたかい", lets the fight end, and chooses it again. The battle empties the picture cache
// when it starts, while the sprite caches still hold the fighters of the first fight by name.
TEST(DemoBattle, EveryFightOfARunShowsBothFighters) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  // 60: back to the title; 90: its extras button; 150: past the menu's first page; 250: "たたかい";
  // 350: the scene's first page, the fight from 370; the enemy wins by 1200 and the script shows
  // its last page: 1300 turns it and the menu comes back; 1400: "たたかい" again; 1500: its first
  // page, the second fight from 1520.
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt",
                                      "60 menu タイトルへ戻る\n90 click 412 450\n150 click 512 302\n250 click 512 366\n"
                                      "350 click 512 300\n1300 click 512 300\n1400 click 512 366\n1500 click 512 300\n"));
  const std::vector<int> shots = {600, 1630};
  std::vector<std::string> args = {"--frames", "1700", "--input", dir + "/input.txt"};
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/x" + std::to_string(f) + ".png"});
  const demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);
  for (int f : shots) {
    SCOPED_TRACE(f == shots[0] ? "the first fight" : "the second fight");
    const Shot s = demotest::LoadShot(dir + "/x" + std::to_string(f) + ".png");
    ASSERT_TRUE(s.ok());
    // The guard button, not hovered.
    EXPECT_TRUE(demotest::Near(s.at(401, 752), rgb(demo::kBattleButton[0]), 3)) << "not in the battle";
    EXPECT_TRUE(demotest::Near(s.at(demo::kKnightProbeX, demo::kKnightProbeY), rgb(demo::kKnightArmour), 3))
        << "no knight: " << demotest::Hex(s.at(demo::kKnightProbeX, demo::kKnightProbeY));
    EXPECT_TRUE(demotest::Near(s.at(demo::kSlimeProbeX, demo::kSlimeProbeY), rgb(demo::kSlime), 3))
        << "no slime: " << demotest::Hex(s.at(demo::kSlimeProbeX, demo::kSlimeProbeY));
  }
}

TEST(DemoBattle, LostWithoutClicksAndTheScriptGoesOn) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  BattleRun run;
  // The enemy hits for 10 about every 3 s (180 frames); the player's 30 HP last three hits. The
  // battle starts at the click of frame 100: its first hit falls between frames 270 and 295, its
  // second between 450 and 475, so the hits are 155 to 205 frames apart.
  const struct {
    int frame;
    int length;  // of the player's HP bar: whole (357 px), two thirds, one third
  } bars[] = {{150, 357}, {270, 357}, {295, 238}, {450, 238}, {475, 119}, {630, 119}};
  std::vector<int> shots;
  for (const auto& b : bars) shots.push_back(b.frame);
  ASSERT_TRUE(run.play("", 700, shots));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  for (const auto& b : bars) {
    const Shot s = run.shot(b.frame);
    ASSERT_TRUE(s.ok()) << b.frame;
    int length = 0;
    for (int x = 38; x < 38 + 357; ++x) length += demotest::Near(s.at(x, kHpY), rgb(demo::kBattleHpLeft), 3) ? 1 : 0;
    EXPECT_NEAR(length, b.length, 2) << "the player's HP bar at frame " << b.frame;
  }
  EXPECT_TRUE(run.has("V100 2")) << run.vars;
  EXPECT_TRUE(run.has("V31 2")) << run.vars;
}
