#pragma once
// The battle mini-game (GameMode 4): a real-time duel between the player's character on the left
// and an enemy on the right. MAP name starts it from the definition file "mapctrl" (the player's
// section ":VORLAN" and the enemy's section ":NAME"); the script continues after MAP once the
// battle is over and finds the result in V100 (1 won, 2 lost).
//
// "mapctrl" is outside data. Every number read from it is kept inside its table: attack numbers
// outside 1..5 and ATK_SP entries outside 1..10 are ignored, lists wrap at their stored end, an
// empty SEQ means an enemy that never attacks, stages stop at the last stored picture, and a
// zero CHG_MAX, maximum HP or ATK_DELAY neither divides nor draws.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kBattleAttacks = 5;
inline constexpr int kBattleSpecials = 10;
inline constexpr int kBattleListMax = 100;
inline constexpr int kBattleStages = 10;

// The numbers and names of "mapctrl". A key a section leaves out keeps the previous battle's value.
struct BattleStageList {
  std::string names[kBattleStages];
  int32_t pct[kBattleStages] = {};
  int32_t count = 0;  // stored pairs, the one with pct 0 that ends the list included
};
struct BattleDefinition {
  // ":VORLAN"
  int32_t hp = 0, guard_time = 100, chg_max = 0, chg_up = 0, chg_down = 0;
  int32_t atk_pow[kBattleAttacks] = {};
  std::string atk_damage[kBattleAttacks];  // the enemy's pictures when hit (ATK_DAMAGE_R replaces)
  int32_t atk_dam_time[kBattleAttacks] = {};
  int32_t combo_x = 0, combo_y = 0;
  int32_t combo[kBattleListMax] = {};
  int32_t combo_count = 0;
  // ":NAME"
  std::string bg = "brt_bg2";
  BattleStageList chr_l, chr_r;
  int32_t enemy_hp = 0, pow = 0, pow_max = 0;
  std::string player_name, enemy_name;
  int32_t lx = 0, rx = 0, ry = 0;
  int32_t finish = 0;
  int32_t atk_multi[kBattleSpecials] = {};
  int32_t atk_reduce[kBattleAttacks] = {};
  int32_t atk_delay[kBattleAttacks] = {};
  int32_t sp_kind[kBattleSpecials] = {}, sp_value[kBattleSpecials] = {};
  uint32_t atk_col[kBattleAttacks] = {};
  std::string atk_anim[kBattleAttacks];
  std::string enemy_atk_damage[kBattleAttacks];  // the player's pictures when hit
  int32_t enemy_atk_dam_time[kBattleAttacks] = {};
  std::string dam_l_se[kBattleAttacks], dam_r_se[kBattleAttacks];
  int32_t seq[kBattleListMax] = {};
  int32_t seq_count = 0;
};

// Reads the section ":name" (found by a search of every line, ignoring case) of the lines into
// def; player picks the player's keys, else the enemy's. False when there is no such section.
bool ReadBattleSection(const std::vector<std::string>& lines, const std::string& name, bool player,
                       BattleDefinition& def);

struct BattleState {
  bool running = false;
  BattleDefinition def;
  // Pictures (soft images) and their graphs, by BattlePicture.
  std::vector<int> images, graphs;
  int32_t player_hp = 0, player_max = 0, charge = 0, level = 0, guard = 0, pending = 0;
  int32_t combo_index = 0, last_multiplier = 0;
  int32_t enemy_hp = 0, enemy_max = 0, pow = 0, pow_max = 0;
  int32_t seq_index = 0, attack = 0, phase = 0, step = 0, guarded_at_start = 0, wait = 0;
  int32_t dot_count = 0, dot_timer = 0, dot_amount = 0;
  int32_t stage_l = 1, stage_r = 1;
  int32_t damage_timer_l = 0, damage_timer_r = 0;
  int32_t flash_l = 0, flash_r = 0;
  int32_t over = 0;
  int32_t accumulator = 0;
  int32_t hover = 0;
  std::string picture_l, picture_r;  // the character pictures shown now
};
extern BattleState Battle;

// MAP name: starts the battle against the section name (nothing when "mapctrl" or the section is
// missing).
void StartBattle(const std::string& name);
// GameMode 4 operations.
int UpdateBattleHover();
int HandleBattleClick(int buttons);
int HandleBattleMouseUp(int buttons);
void DrawBattle();
void MakeBattleGraphs();
void EndBattle();
// The counters of a new battle from Battle.def (HP, power, stages, the first attack); no pictures.
void BeginBattleRound();
// Recomposes the 1024 x 768 character image (make_graph 1 also replaces its graph).
void BuildBattleCharacters(int make_graph);
// One tick of the enemy (33 ms).
void UpdateBattleEnemy();
// The per-frame logic of the battle that follows the drawing of the scene: a pending attack of
// the player, the end of a battle that is over, else the ticks due. The caller has checked that
// no effect object holds the script.
void RunBattleFrameLogic();
// The battle's area (1..6) at a game-screen point, 0 none.
int BattleAreaAt(int x, int y);

void ResetBattle();
