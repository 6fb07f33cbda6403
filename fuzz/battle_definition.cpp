// Fuzz target: the battle definition reader ("mapctrl") and the battle's logic on what it read.
//
// The input is the enemy's section name on its first line, then the file's lines (as the
// compiled definition file's string table holds them). Both sections are read as a battle start
// reads them; then the battle runs 600 ticks with a click on every area in turn and the guard
// held now and then. The names of pictures, sounds and effect objects are cleared: their readers
// have targets of their own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/mode_cells.h"
#include "extras/battle.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StringList all = split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (all.empty()) return 0;
  std::vector<std::string> lines(all.begin() + 1, all.end());
  ResetBattle();
  BattleDefinition& d = Battle.def;
  ReadBattleSection(lines, "VORLAN", true, d);
  if (!ReadBattleSection(lines, all[0], false, d)) return 0;
  if (d.seq_count < 0 || d.seq_count > kBattleListMax || d.combo_count < 0 || d.combo_count > kBattleListMax ||
      d.chr_l.count > kBattleStages || d.chr_r.count > kBattleStages)
    __builtin_trap();
  for (int i = 0; i < d.seq_count; ++i)
    if (d.seq[i] < 1 || d.seq[i] > kBattleAttacks) __builtin_trap();
  for (int i = 0; i < kBattleStages; ++i) d.chr_l.names[i].clear(), d.chr_r.names[i].clear();
  for (int i = 0; i < kBattleAttacks; ++i) {
    d.atk_damage[i].clear(), d.enemy_atk_damage[i].clear(), d.atk_anim[i].clear();
    d.dam_l_se[i].clear(), d.dam_r_se[i].clear();
  }
  BeginBattleRound();
  FrameSkipTicks = 1;
  EffectObjectWait = 0;
  for (int i = 0; i < 600 && !Battle.over; ++i) {
    Battle.guard = (i / 50) % 3 == 2;
    if (i % 7 == 0) {
      const int k = 1 + (i / 7) % 5;
      if (Battle.step == 0 && Battle.player_hp > 0 && Battle.level >= k) Battle.pending = k;
    }
    RunBattleFrameLogic();
    if (Battle.level < 0 || Battle.level > 5 || Battle.seq_index < 0 ||
        (d.seq_count > 0 && Battle.seq_index >= d.seq_count) || Battle.stage_l < 1 || Battle.stage_r < 1 ||
        Battle.stage_l > kBattleStages || Battle.stage_r > kBattleStages || Battle.combo_index < 0 ||
        (d.combo_count > 0 && Battle.combo_index >= d.combo_count))
      __builtin_trap();
  }
  FrameSkipTicks = 0;
  ResetBattle();
  return 0;
}
