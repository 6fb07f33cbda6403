// The battle mini-game: the definition file, the timing of the enemy, guard, combo, the finish,
// stages, damage over time, the result in V100, damaged definitions; the per-game hooks and the
// card-game tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/engine_archive.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/input_dispatch.h"
#include "engine_archive_writer.h"
#include "extras/battle.h"
#include "extras/card_names.h"
#include "extras/game_hooks.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "screens/scene_reset.h"
#include "script_compiler.h"
#include "support/test_support.h"

namespace {

// A player with 100 HP and a gauge of 100 filled by 10 a tick (attack k costs 20 k); attack k
// does 10 k. An enemy "SLIME" of 100 HP, power 10, attacks 1 and 2 with waits of 1000 and 500.
const char* const kPlayer =
    ":VORLAN\n"
    "HP,100\n"
    "CHG_MAX,100\n"
    "CHG,10,5\n"
    "ATK_POW,10,20,30,40,50\n"
    "ATK_DAM_TIME,100,100,100,100,100\n"
    "COMBO_POS,10,10\n"
    "COMBO,10,12,15,0\n";
const char* const kSlime =
    ":slime\n"
    "HP,100\n"
    "POW,10,30\n"
    "NAME,Slime\n"
    "ATK_MULTI,10,20,10,10,10\n"
    "ATK_REDUCE,30,30,30,30,30\n"
    "ATK_DELAY,1000,500,1000,1000,1000\n"
    "SEQ,1,2,0\n";

class Battles : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    kit_select_host(KitHost::headless);
    set_graphics_mode(1024, 768, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    dir_ = testsupport::make_temp_dir("battle");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    GameMode = 1;
  }
  void TearDown() override { kit_end(); }

  // Writes the script archive with "MAPCTRL" (a data file from the UTF-8 source) when given.
  void install(const std::string* mapctrl) {
    std::vector<vtool::ArchiveMemberInput> scripts;
    vtool::ScriptCompiler compiler;
    if (mapctrl) {
      auto out = compiler.CompileScriptSource(utf8_to_sjis("#RULE_ETC\n" + *mapctrl));
      ASSERT_FALSE(out.failed());
      scripts.push_back({"MAPCTRL", out.image, 0});
    }
    auto start = compiler.CompileScriptSource(utf8_to_sjis("@END\n"));
    ASSERT_FALSE(start.failed());
    scripts.push_back({"_START", start.image, 0});
    vtool::AssignScriptTags(scripts, 0);
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildEngineArchive(scripts, vtool::ArchiveLayout(), bytes, error));
    ASSERT_TRUE(testsupport::write_file("vr_scr.vro", bytes));
    ASSERT_EQ(LoadArchiveTables(), 0);
  }
  // Starts a battle against SLIME with extra lines for the enemy's section.
  void start(const std::string& enemy_extra = "", const std::string& player_extra = "") {
    const std::string src = std::string(kPlayer) + player_extra + kSlime + enemy_extra;
    install(&src);
    StartBattle("Slime");
    ASSERT_EQ(GameMode, 4);
    ASSERT_TRUE(Battle.running);
  }
  // n logic ticks (one a frame).
  void ticks(int n) {
    FrameSkipTicks = 1;
    for (int i = 0; i < n && Battle.running && !Battle.over; ++i) RunBattleFrameLogic();
    FrameSkipTicks = 0;
  }
  // A click on area k (1..6).
  void click_area(int k) {
    const int xs[6] = {500, 500, 500, 500, 500, 500}, ys[6] = {560, 450, 350, 250, 100, 700};
    MouseX = xs[k - 1];
    MouseY = ys[k - 1];
    HandleBattleClick(1);
  }
  // Fills the gauge and lets the pending attack k land.
  void attack(int k) {
    Battle.charge = Battle.def.chg_max;
    Battle.level = 5;
    click_area(k);
    ASSERT_EQ(Battle.pending, k);
    RunBattleFrameLogic();
  }
  std::string dir_;
};

}  // namespace

TEST_F(Battles, ReadsBothSectionsAndKeepsUnsetKeysOfThePreviousBattle) {
  start();
  const BattleDefinition& d = Battle.def;
  EXPECT_EQ(d.hp, 100);
  EXPECT_EQ(d.guard_time, 100);
  EXPECT_EQ(d.chg_up, 10);
  EXPECT_EQ(d.chg_down, 5);
  EXPECT_EQ(d.atk_pow[4], 50);
  EXPECT_EQ(d.combo_count, 3);
  EXPECT_EQ(d.enemy_name, "SLIME");  // every line is upper-cased
  EXPECT_EQ(d.player_name, utf8_to_sjis("ヴォルラン"));
  EXPECT_EQ(d.bg, "brt_bg2");
  EXPECT_EQ(d.seq_count, 2);
  EXPECT_EQ(Battle.attack, 1);
  EXPECT_EQ(Battle.wait, 1000);
  EXPECT_EQ(SysVar[S_SaveLockLevel], 3);

  // A second battle whose enemy leaves out POW keeps the last one; FINISH and ATK_SP go back.
  EndBattle();
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(SysVar[S_SaveLockLevel], 0);
  const std::string src = std::string(kPlayer) + ":OTHER\nHP,5\nFINISH,1\n" + kSlime;
  Battle.def.sp_kind[0] = 3;
  install(&src);
  StartBattle("other");
  EXPECT_EQ(Battle.def.pow, 10);
  EXPECT_EQ(Battle.def.enemy_hp, 5);
  EXPECT_EQ(Battle.def.finish, 1);
  EXPECT_EQ(Battle.def.sp_kind[0], 0);
}

TEST_F(Battles, UpperCasingLeavesDoubleByteTrailBytesAlone) {
  // "\x83\x61" is one double-byte character whose trail byte is a lower-case letter in ASCII.
  std::vector<std::string> lines = {":VORLAN", "HP,1", ":X", "NAME,\x83\x61" "ab"};
  BattleDefinition d;
  ASSERT_TRUE(ReadBattleSection(lines, "x", false, d));
  EXPECT_EQ(d.enemy_name, "\x83\x61" "AB");
}

TEST_F(Battles, MissingFileOrSectionStartsNothingAndTheScriptGoesOn) {
  install(nullptr);
  StartBattle("SLIME");
  EXPECT_EQ(GameMode, 1);
  EXPECT_FALSE(Battle.running);
  const std::string src = kPlayer;
  install(&src);
  StartBattle("SLIME");
  EXPECT_EQ(GameMode, 1);
  EXPECT_FALSE(Battle.running);
  EXPECT_EQ(SysVar[S_SaveLockLevel], 0);
}

TEST_F(Battles, EnemyWaitFallsTwiceATickAndTheAttackStartsOnTime) {
  struct Case {
    int wait, start_tick;
  } cases[] = {{50, 2}, {100, 3}, {33, 1}, {34, 2}, {200, 4}};
  for (const Case& c : cases) {
    start();
    Battle.wait = c.wait;
    int tick = 0;
    while (Battle.phase == 0 && tick < 50) {
      ticks(1);
      ++tick;
      if (tick == 1 && c.wait == 50) EXPECT_EQ(Battle.wait, -16);
    }
    EXPECT_EQ(tick, c.start_tick) << c.wait;
    EndBattle();
  }
}

TEST_F(Battles, GuardMakesTheEnemyAttackAtOnceIntoTheGuard) {
  start("ATK_SP,1,2,5\n");
  Battle.wait = 100;  // at most GUARD_TIME
  Battle.charge = 0;
  click_area(6);
  EXPECT_EQ(Battle.guard, 1);
  ticks(1);  // the guard sets the wait to 0, the enemy's tick starts the attack
  EXPECT_EQ(Battle.phase, 1);
  ticks(1);
  EXPECT_EQ(Battle.guarded_at_start, 1);
  Battle.charge = 50;
  ticks(2);  // step 1, then the hit; the held guard costs 5 a tick
  EXPECT_EQ(Battle.phase, 0);
  EXPECT_EQ(Battle.charge, 10);  // 50 - 5 - 5 - 30
  EXPECT_EQ(Battle.player_hp, 95);  // kind 2: power 10 x 5 / 10
  EXPECT_EQ(Battle.flash_l, 4);
  HandleBattleMouseUp(1);
  EXPECT_EQ(Battle.guard, 0);
}

TEST_F(Battles, GuardedHitNeverTakesTheChargeBelowZero) {
  start();
  Battle.phase = 1;
  Battle.step = 2;
  Battle.guarded_at_start = 1;
  Battle.charge = 10;
  ticks(1);
  EXPECT_EQ(Battle.charge, 0);
  EXPECT_EQ(Battle.player_hp, 100);
  EXPECT_EQ(Battle.attack, 2);  // the next attack of the sequence
  EXPECT_EQ(Battle.wait, 500);
}

TEST_F(Battles, ComboRaisesConsecutiveHitsAndAnUnguardedHitRestartsIt) {
  // Kind 1 raises the enemy's power by its value (10 to 11) before the hit: 11 damage.
  struct Case {
    int kind;
    bool restarts;
    int player_hp;
  } cases[] = {{0, true, 90}, {1, false, 89}, {2, true, 90}, {3, true, 90}};
  for (const Case& c : cases) {
    start("ATK_SP,1," + std::to_string(c.kind) + ",1\n");
    int hp = 100;
    for (int expect : {10, 12, 15, 15}) {
      attack(1);
      hp -= expect;
      EXPECT_EQ(Battle.enemy_hp, hp) << c.kind;
    }
    Battle.attack = 1;
    Battle.phase = 1;
    Battle.step = 2;
    Battle.guarded_at_start = 0;
    ticks(1);
    EXPECT_EQ(Battle.player_hp, c.player_hp) << c.kind;
    attack(1);
    EXPECT_EQ(Battle.enemy_hp, hp - (c.restarts ? 10 : 15)) << c.kind;
    if (c.kind == 1) EXPECT_EQ(Battle.pow, 11);
    EndBattle();
  }
}

TEST_F(Battles, FinishLeavesOneHpUntilAttackFiveWinsAndTheResultReachesV100) {
  start("FINISH,1\n");
  Battle.enemy_hp = 30;
  attack(4);
  EXPECT_EQ(Battle.enemy_hp, 1);
  EXPECT_EQ(Battle.over, 0);
  attack(5);
  EXPECT_EQ(Battle.enemy_hp, 0);
  EXPECT_EQ(Battle.over, 1);
  EXPECT_EQ(VarV[100], 1);
  RunBattleFrameLogic();  // the battle is over: it ends
  EXPECT_EQ(GameMode, 1);
  EXPECT_FALSE(Battle.running);
}

TEST_F(Battles, PlayerAtZeroHpLosesWithTwoInV100) {
  start();
  Battle.player_hp = 10;
  Battle.phase = 1;
  Battle.step = 2;
  ticks(2);  // the hit (10), then the waiting tick sees HP 0
  EXPECT_EQ(Battle.player_hp, 0);
  EXPECT_EQ(VarV[100], 2);
  EXPECT_EQ(Battle.over, 1);
}

TEST_F(Battles, ChargeLevelAndWhenAClickIsTaken) {
  start();
  Battle.charge = 100;
  ticks(1);
  EXPECT_EQ(Battle.level, 4);  // 5 only when attack 5 can finish the enemy
  Battle.enemy_hp = 50;
  ticks(1);
  EXPECT_EQ(Battle.level, 5);

  struct Case {
    const char* what;
    int effect_wait, step, hp, level, area;
    bool taken;
  } cases[] = {
      {"available", 0, 0, 100, 3, 3, true},   {"level too low", 0, 0, 100, 2, 3, false},
      {"effect holds", 1, 0, 100, 5, 1, false}, {"enemy attacking", 0, 1, 100, 5, 1, false},
      {"player at 0 HP", 0, 0, 0, 5, 1, false}, {"attack 5", 0, 0, 100, 5, 5, true},
  };
  for (const Case& c : cases) {
    Battle.pending = 0;
    EffectObjectWait = c.effect_wait;
    Battle.step = c.step;
    Battle.player_hp = c.hp;
    Battle.level = c.level;
    click_area(c.area);
    EXPECT_EQ(Battle.pending, c.taken ? c.area : 0) << c.what;
    EXPECT_EQ(Battle.level, c.taken ? 0 : c.level) << c.what;
  }
  EffectObjectWait = 0;
}

TEST_F(Battles, StagesAdvanceBelowTheirPercentageAndDamagePicturesGoBack) {
  start("CHR_R,E1,50,E2,0\nCHR_L,P1,60,P2,30,P3,0\nATK_DAM_TIME,66,0,0,0,0\n");
  EXPECT_EQ(Battle.picture_r, "E1");
  Battle.enemy_hp = 60;
  attack(1);  // 50: not below 50 %
  EXPECT_EQ(Battle.stage_r, 1);
  attack(1);  // 38
  EXPECT_EQ(Battle.stage_r, 2);
  EXPECT_EQ(Battle.picture_r, "E2");
  attack(1);
  EXPECT_EQ(Battle.stage_r, 2);  // the last stored stage stays
  // The player: 100 -> 80 (attack 2, multiplier 20): not below 60 %; then 70 -> 50: stage 2.
  Battle.player_hp = 60;
  Battle.attack = 1;
  Battle.phase = 1;
  Battle.step = 2;
  ticks(1);
  EXPECT_EQ(Battle.stage_l, 2);
  EXPECT_EQ(Battle.picture_l, "P2");
  EXPECT_EQ(Battle.damage_timer_l, 66);
  ticks(2);
  EXPECT_EQ(Battle.damage_timer_l, 0);
  EXPECT_EQ(Battle.picture_l, "P2");
}

TEST_F(Battles, DamageOverTimeHitsOnceASecondValueTimes) {
  start("ATK_SP,1,3,2\n");
  Battle.phase = 1;
  Battle.step = 2;
  ticks(1);
  EXPECT_EQ(Battle.player_hp, 90);
  EXPECT_EQ(Battle.dot_count, 2);
  Battle.wait = 1000000;  // no further attack meanwhile
  int t = 0;
  while (Battle.player_hp == 90 && t < 100) ticks(1), ++t;
  EXPECT_EQ(t, 31);  // 1000 ms of 33-ms ticks until the timer goes below 0
  EXPECT_EQ(Battle.player_hp, 80);
}

TEST_F(Battles, DamagedDefinitionsNeitherCrashNorReadOutsideTheirTables) {
  std::string hundred = "SEQ";
  for (int i = 0; i < 100; ++i) hundred += i % 2 ? ",2" : ",1";
  std::string pairs = "CHR_R";
  for (int i = 0; i < 12; ++i) pairs += ",E" + std::to_string(i) + ",90";
  const std::string cases[] = {"SEQ,7,1,0\n",        hundred + "\n",  "SEQ,0\n",        "ATK_SP,11,1,5\nATK_SP,0,1,5\n",
                               pairs + "\n",          "ATK_DELAY,0,0,0,0,0\n", "HP,0\n"};
  for (const std::string& extra : cases) {
    start(extra, "CHG_MAX,0\nCOMBO,0\n");
    for (int i = 0; i < 400 && Battle.running; ++i) {
      ticks(1);
      Battle.level = 5;
      click_area(1 + i % 5);
      RunBattleFrameLogic();
      clear_draw_target();
      DrawBattle();
    }
    if (Battle.running) EndBattle();
    EXPECT_EQ(GameMode, 1) << extra;
  }
  // Numbers at the ends of the 32-bit range: the charge, the wait and the HP stay inside it.
  start("ATK_DELAY,-2147483647,2147483647,0,0,0\nATK_MULTI,2147483647,-2147483647\nPOW,2147483647,2147483647\n"
        "ATK_SP,1,3,2147483647\nATK_REDUCE,-2147483647\n",
        "CHG,2147483647,2147483647\nCHG_MAX,2147483647\nATK_DAM_TIME,-2147483647\n");
  for (int i = 0; i < 300 && Battle.running; ++i) {
    Battle.guard = (i / 40) % 2;
    ticks(1);
    EXPECT_LE(Battle.charge, 2147483647);
  }
  if (Battle.running) EndBattle();
  // SEQ 7 is not stored; 100 entries wrap at the stored end; an empty SEQ never attacks.
  std::vector<std::string> lines = {":E", "SEQ,7,1,0"};
  BattleDefinition d;
  ASSERT_TRUE(ReadBattleSection(lines, "E", false, d));
  EXPECT_EQ(d.seq_count, 1);
  EXPECT_EQ(d.seq[0], 1);
  lines[1] = hundred;
  ASSERT_TRUE(ReadBattleSection(lines, "E", false, d));
  EXPECT_EQ(d.seq_count, 100);
  lines[1] = pairs;
  ASSERT_TRUE(ReadBattleSection(lines, "E", false, d));
  EXPECT_EQ(d.chr_r.count, 10);
}

TEST_F(Battles, ResetSceneEndsARunningBattleWithoutAResult) {
  start();
  VarV[100] = 7;
  ResetScene();
  EXPECT_EQ(GameMode, 1);
  EXPECT_FALSE(Battle.running);
  EXPECT_EQ(VarV[100], 7);
}

TEST_F(Battles, HoverFindsTheFirstAreaHoldingThePointer) {
  start();
  struct Case {
    int x, y, area;
  } cases[] = {{462, 527, 1}, {560, 625, 1}, {561, 600, 0}, {462, 626, 0}, {500, 300, 4}, {395, 32, 5}, {633, 763, 6}, {10, 10, 0}};
  for (const Case& c : cases) {
    MouseX = c.x;
    MouseY = c.y;
    EXPECT_EQ(UpdateBattleHover(), c.area) << c.x << "," << c.y;
  }
}

TEST(GameHooks, DefaultsLeaveTheFlagsAndTheBlend) {
  ResetEngineState();
  for (int flags : {0, 1, 2, 3}) {
    EXPECT_EQ(HandleTitleOverlayClick(flags), flags);
    EXPECT_EQ(HandleTitleSceneClick(flags), flags);
  }
  // The drawing hooks leave the blend as they found it; the title overlay's draw leaves it at
  // mode 1 with 255.
  ASSERT_EQ(set_blend_mode(1, 40), 0);
  TitleHookDrawScene();
  DrawTitleScene();
  TitleHookBoot();
  TitleHookReload();
  MakeTitleGraphs();
  RebuildTitleOverlay();
  StepTitleOverlay();
  EXPECT_EQ(get_blend_param(), 40);
  DrawTitleOverlay();
  EXPECT_EQ(get_blend_param(), 255);
}

TEST(CardNames, FourteenNamesAndPointsInTheirOrder) {
  const struct {
    const char* name;
    int32_t points;
  } rows[] = {{"役なし", 2},     {"９種", 3},     {"３人", 5},           {"服装３種", 5},   {"６連", 15},
              {"３人３種", 15},  {"服装一致", 30}, {"全裸", 40},         {"同一人物", 30},  {"６連服一致", 30},
              {"６連全裸", 50},  {"６連同一人物", 40}, {"９連", 100},    {"９連全裸", 120}};
  static_assert(sizeof rows / sizeof rows[0] == kCardCombinations);
  const auto& names = CardCombinationNames();
  for (int i = 0; i < kCardCombinations; ++i) {
    EXPECT_EQ(sjis_to_utf8(names[static_cast<size_t>(i)]), rows[i].name) << i;
    EXPECT_EQ(CardCombinationPoints[i], rows[i].points) << i;
  }
}

// The battle's and the per-game screen's operations are what input dispatch calls.
TEST_F(Battles, InputDispatchReachesTheBattleAndThePerGameScreen) {
  start();
  ScreenEffectState = 0;  // the battle's opening transition has run
  Battle.level = 5;
  MouseX = 500;
  MouseY = 450;
  OnMouseMove();
  EXPECT_EQ(Battle.hover, 2);
  EXPECT_TRUE(OnMouseDown(1));
  EXPECT_EQ(Battle.pending, 2);
  MouseY = 700;
  EXPECT_TRUE(OnMouseDown(1));
  EXPECT_EQ(Battle.guard, 1);
  OnMouseUp(1);
  EXPECT_EQ(Battle.guard, 0);
  SysVar[1] = 1;
  MouseWheel = 1;
  EXPECT_TRUE(OnMouseWheel());  // the battle's wheel does nothing but takes it
  EndBattle();
  SystemScreenId = 6;
  EXPECT_TRUE(OnMouseDown(1));  // the per-game screen consumes the click
}

// While an effect object holds the script the battle pauses: no tick runs and a pending attack
// waits; once it is released the attack lands.
TEST_F(Battles, AnEffectObjectHoldingTheScriptPausesTheBattle) {
  start();
  Battle.level = 5;
  click_area(1);
  ASSERT_EQ(Battle.pending, 1);
  EffectObjectWait = 1;
  const int wait = Battle.wait;
  for (int i = 0; i < 20; ++i) DrawBattle();
  EXPECT_EQ(Battle.wait, wait);
  EXPECT_EQ(Battle.enemy_hp, 100);
  EffectObjectWait = 0;
  DrawBattle();
  EXPECT_EQ(Battle.enemy_hp, 90);
  EXPECT_EQ(Battle.pending, 0);
}

// After every graph was lost the battle makes its graphs again from the kept pictures.
TEST_F(Battles, GraphsAreMadeAgainAfterTheyWereLost) {
  start();
  const int name_graph = Battle.graphs[Battle.graphs.size() - 3];  // the player's name image
  ASSERT_GE(name_graph, 0);
  delete_all_graphs();
  EXPECT_FALSE(is_graph_valid(name_graph));
  MakeBattleGraphs();
  EXPECT_TRUE(is_graph_valid(Battle.graphs[Battle.graphs.size() - 3]));
  EXPECT_TRUE(is_graph_valid(Battle.graphs.back()));  // the character image
}
