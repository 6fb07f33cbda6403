// The demo's battle (s17_tatakai.s against ":SURAIMU" of mapctrl.s) through varo-headless: won by
// two clicks on attack 2, lost by leaving the enemy alone; the result reaches the script (V100,
// copied to V31 after MAP).
#include <gtest/gtest.h>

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

}  // namespace

TEST(DemoBattle, WonByClicksAndTheResultReachesTheScript) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  BattleRun run;
  // 200: the pointer onto attack 2; 210 and 260: two clicks (20 damage each, the enemy has 40).
  ASSERT_TRUE(run.play("200 move 500 450\n210 click 500 450\n260 click 500 450\n", 400, {205, 330}));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot battle = run.shot(205);
  ASSERT_TRUE(battle.ok());
  // The gauge is full: attack 2 hovered (state 2), attack 4 available (state 1); the enemy has hit
  // once (at tick 46 of its 3-s wait): the player's HP bar is two thirds long (238 px).
  EXPECT_TRUE(demotest::Near(battle.at(kAttack2X, kAttack2Y), rgb(demo::kBattleButton[2]), 3))
      << demotest::Hex(battle.at(kAttack2X, kAttack2Y));
  EXPECT_TRUE(demotest::Near(battle.at(kAttack2X, kAttack4Y), rgb(demo::kBattleButton[1]), 3));
  EXPECT_TRUE(demotest::Near(battle.at(38 + 230, kHpY), rgb(demo::kBattleHpLeft), 3)) << demotest::Hex(battle.at(268, kHpY));
  EXPECT_FALSE(demotest::Near(battle.at(38 + 250, kHpY), rgb(demo::kBattleHpLeft), 3));
  EXPECT_TRUE(demotest::Near(battle.at(416, 400), rgb(demo::kBattleGauge), 3));
  // After the battle the scene's background is back under the text.
  Shot after = run.shot(330);
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(demotest::Near(after.at(kAttack2X, kAttack2Y), rgb(demo::kBattleButton[2]), 10));
  EXPECT_TRUE(run.has("V100 1")) << run.vars;
  EXPECT_TRUE(run.has("V31 1")) << run.vars;
}

TEST(DemoBattle, LostWithoutClicksAndTheScriptGoesOn) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  BattleRun run;
  // The enemy hits for 10 every 3 s; the player's 30 HP last three hits.
  ASSERT_TRUE(run.play("", 700, {150}));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot start = run.shot(150);
  ASSERT_TRUE(start.ok());
  // Before the first hit: the whole HP bar (357 px).
  EXPECT_TRUE(demotest::Near(start.at(38 + 350, kHpY), rgb(demo::kBattleHpLeft), 3)) << demotest::Hex(start.at(388, kHpY));
  EXPECT_TRUE(run.has("V100 2")) << run.vars;
  EXPECT_TRUE(run.has("V31 2")) << run.vars;
}
