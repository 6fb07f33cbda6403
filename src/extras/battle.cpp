// The battle mini-game (see battle.h).
#include "extras/battle.h"

#include <algorithm>
#include <cstdio>

#include "core/arg_fields.h"
#include "core/mode_cells.h"
#include "graphics/effect_objects.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_loader.h"
#include "graphics/soft_image_ops.h"
#include "graphics/sprites.h"
#include "graphics/text_renderers.h"
#include "graphics/transitions.h"
#include "graphics/window_menu.h"
#include "platform/graph.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_vars.h"
#include "sound/sound.h"

// The one battle of the program, shared by every function below. StartBattle fills it, the frame
// and mouse handlers advance it, and ResetBattle replaces it with a default-constructed state.
BattleState Battle;

namespace {

// The pictures of a battle, in load order; the last four are made, not loaded.
enum BattlePicture {
  // Indexes into Battle.images and Battle.graphs, which StartBattle sizes to P_COUNT and fills
  // with -1 before loading. Both tables must keep this order because the loaders fill runs of
  // consecutive slots, such as P_BG + i and P_HP_L + i.
  P_BG,
  P_FRAME,
  P_MASK_L,
  P_MASK_R,
  P_BUTTONS,  // 12: attack buttons 0..3, special 0..3, guard 0..3
  P_HP_L = P_BUTTONS + 12,
  P_HP_R,
  P_GAUGE,
  P_NUM,
  P_DAM_L,
  P_DAM_R,
  P_NAME_L,
  P_NAME_R,
  P_CHARS,
  P_COUNT
};

// A screen rectangle; BattleAreaAt treats x2 and y2 as exclusive.
struct Area {
  int x1, y1, x2, y2;
};
// Areas 1 to 6 in order. The first four are the attack buttons, the fifth is the special button
// and the sixth is guard, which matches the button groups chosen in draw_scene.
constexpr Area kAreas[6] = {{462, 527, 561, 626}, {462, 423, 561, 522}, {462, 318, 561, 417},
                            {462, 214, 561, 313}, {395, 32, 626, 211},  {389, 649, 634, 764}};
// One logic tick in milliseconds. Every timer counted down here (wait, damage and damage-over-time
// timers) loses this amount per tick.
constexpr int kTick = 33;

const char* const kButtonNames[12] = {"bt_atbt_0", "bt_atbt_1", "bt_atbt_2", "bt_atbt_3",
                                      "bt_spbt_0", "bt_spbt_1", "bt_spbt_2", "bt_spbt_3",
                                      "bt_Gbt_0",  "bt_Gbt_1",  "bt_Gbt_2",  "bt_Gbt_3"};

// Parameter 0 of a line is its key, so values start at parameter 1.
int field(const std::string& line, int n) { return GetParamInt(line, n); }

void read_ints(const std::string& line, int32_t* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = field(line, i + 1);
}
void read_names(const std::string& line, std::string* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = GetParam(line, i + 1);
}
// A list that ends at its first 0 (at most kBattleListMax entries); entries outside lo..hi are
// not stored.
int32_t read_list(const std::string& line, int32_t* out, int lo, int hi) {
  int32_t n = 0;
  for (int i = 0; i < kBattleListMax; ++i) {
    const int32_t v = field(line, i + 1);
    if (v == 0) break;
    if (v < lo || v > hi) continue;
    out[n++] = v;
  }
  return n;
}
void read_stages(const std::string& line, BattleStageList& s) {
  // The list is cleared first, so a CHR line with fewer pairs leaves no stale names from the
  // previous battle.
  s = BattleStageList();
  // The pair whose percentage is 0 is still stored and counted. For "A 70 B 30 C 0" the count is
  // 3, and C is the last stage picture that check_stage can reach.
  for (int i = 0; i < kBattleStages; ++i) {
    s.names[i] = GetParam(line, 2 * i + 1);
    s.pct[i] = field(line, 2 * i + 2);
    s.count = i + 1;
    if (s.pct[i] == 0) break;
  }
}

void read_player_line(const std::string& key, const std::string& line, BattleDefinition& d) {
  // Keys compare against upper-case text because ReadBattleSection upper-cases each line before
  // splitting it. Unknown keys are ignored.
  if (key == "HP") d.hp = field(line, 1);
  else if (key == "GUARD_TIME") d.guard_time = field(line, 1);
  else if (key == "CHG_MAX") d.chg_max = field(line, 1);
  else if (key == "CHG") d.chg_up = field(line, 1), d.chg_down = field(line, 2);
  else if (key == "ATK_POW") read_ints(line, d.atk_pow, kBattleAttacks);
  else if (key == "ATK_DAMAGE") read_names(line, d.atk_damage, kBattleAttacks);
  else if (key == "ATK_DAM_TIME") read_ints(line, d.atk_dam_time, kBattleAttacks);
  else if (key == "COMBO_POS") d.combo_x = field(line, 1), d.combo_y = field(line, 2);
  else if (key == "COMBO") d.combo_count = read_list(line, d.combo, INT32_MIN, INT32_MAX);
}

void read_enemy_line(const std::string& key, const std::string& line, BattleDefinition& d) {
  if (key == "BG") d.bg = GetParam(line, 1);
  else if (key == "CHR_L") read_stages(line, d.chr_l);
  else if (key == "CHR_R") read_stages(line, d.chr_r);
  else if (key == "HP") d.enemy_hp = field(line, 1);
  else if (key == "POW") d.pow = field(line, 1), d.pow_max = field(line, 2);
  else if (key == "NAME") d.enemy_name = GetParam(line, 1);
  else if (key == "CHR_OFS") d.lx = field(line, 1), d.rx = field(line, 2), d.ry = field(line, 3);
  else if (key == "FINISH") d.finish = field(line, 1);
  else if (key == "ATK_MULTI") read_ints(line, d.atk_multi, kBattleSpecials);
  else if (key == "ATK_REDUCE") read_ints(line, d.atk_reduce, kBattleAttacks);
  else if (key == "ATK_DELAY") read_ints(line, d.atk_delay, kBattleAttacks);
  else if (key == "ATK_SP") {
    // Only the entry numbers 1 to 10 are stored; any other entry number drops the line.
    const int k = field(line, 1);
    if (k >= 1 && k <= kBattleSpecials) d.sp_kind[k - 1] = field(line, 2), d.sp_value[k - 1] = field(line, 3);
  } else if (key == "ATK_COL") {
    for (int i = 0; i < kBattleAttacks; ++i) d.atk_col[i] = static_cast<uint32_t>(field(line, i + 1));
  } else if (key == "ATK_ANIM") read_names(line, d.atk_anim, kBattleAttacks);
  else if (key == "ATK_DAMAGE") read_names(line, d.enemy_atk_damage, kBattleAttacks);
  else if (key == "ATK_DAMAGE_R") read_names(line, d.atk_damage, kBattleAttacks);
  else if (key == "ATK_DAM_TIME") read_ints(line, d.enemy_atk_dam_time, kBattleAttacks);
  else if (key == "DAM_L_SE") read_names(line, d.dam_l_se, kBattleAttacks);
  else if (key == "DAM_R_SE") read_names(line, d.dam_r_se, kBattleAttacks);
  else if (key == "SEQ") d.seq_count = read_list(line, d.seq, 1, kBattleAttacks);
}

// Numbers from the definition file can be anything: the engine counts in 64 bits and keeps the
// result inside 32.
int32_t sat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Attack number a (1..5) as a table index, or -1.
int attack_index(int a) { return a >= 1 && a <= kBattleAttacks ? a - 1 : -1; }

// Returns -1 until graphs exist, so drawing before MakeBattleGraphs, or after release_pictures,
// draws nothing.
int graph(int p) { return Battle.graphs.empty() ? -1 : Battle.graphs[p]; }

void release_pictures() {
  for (int g : Battle.graphs)
    if (g >= 0) delete_graph(g);
  for (int i : Battle.images)
    if (i >= 0) delete_soft_image(i);
  Battle.graphs.clear();
  Battle.images.clear();
}

void start_object(const std::string& name) { StartManpu(name, 0, 0); }

// The side's stage advances when its HP falls below the stage's percentage of the maximum.
void check_stage(const BattleStageList& list, int32_t hp, int32_t max, int32_t& stage, std::string& picture) {
  // The list's last stored stage never advances. With three stored pairs, stages 1 and 2 can
  // advance and stage 3 stays.
  if (max <= 0 || stage < 1 || stage >= list.count) return;
  const int32_t pct = list.pct[stage - 1];
  // The comparison uses 64 bits. Example: pct 50, max 1000 and hp 499 give 49900 < 50000, so the
  // stage advances. Only one stage advances per call.
  if (pct <= 0 || int64_t{hp} * 100 >= int64_t{pct} * max) return;
  ++stage;
  picture = list.names[stage - 1];
}

// The picture the side shows while hit, when it is named and exists.
bool show_damage_picture(const std::string& name, std::string& picture) {
  if (name.empty() || !ImageExists(name)) return false;
  picture = name;
  return true;
}

void play_sound(const std::string& name) {
  if (!name.empty()) PlayCachedSound(name);
}

void end_with(int result, const char* object) {
  // Scripts read the result from V100: 1 for a win, 2 for a loss.
  VarV[100] = static_cast<int16_t>(result);
  Battle.over = 1;
  start_object(object);
}

void player_attack() {
  BattleState& b = Battle;
  BattleDefinition& d = b.def;
  // The click handler leaves the attack number in pending, and this function consumes it once.
  const int k = b.pending;
  b.pending = 0;
  const int i = attack_index(k);
  if (i < 0) return;
  b.flash_r = 8;
  // A COMBO list that was never given multiplies by 1.0.
  const int32_t m = d.combo_count > 0 ? d.combo[std::clamp(b.combo_index, 0, d.combo_count - 1)] : 10;
  b.last_multiplier = m;
  if (d.combo_count > 0) b.combo_index = std::min(b.combo_index + 1, d.combo_count - 1);
  const int64_t damage = int64_t{d.atk_pow[i]} * m / 10;
  int64_t hp = b.enemy_hp - damage;
  // Each attack level spends a fifth of the full charge. Attack 3 with chg_max 500 removes 300.
  b.charge = sat(b.charge - int64_t{k} * d.chg_max / 5);
  // With FINISH set, attacks 1 to 4 leave the enemy at 1 HP at least, so only attack 5 can win.
  if (d.finish != 0 && k < 5 && hp < 1) hp = 1;
  b.enemy_hp = sat(hp);
  if (b.enemy_hp < 1) {
    b.enemy_hp = 0;
    end_with(1, "BATTLE_WIN");
  }
  bool rebuild = false;
  const int before = b.stage_r;
  check_stage(d.chr_r, b.enemy_hp, b.enemy_max, b.stage_r, b.picture_r);
  // The character image is rebuilt only when the stage changed or a damage picture was swapped in,
  // because rebuilding recomposes a 1024 x 768 image.
  rebuild = before != b.stage_r;
  b.damage_timer_r = d.atk_dam_time[i];
  if (show_damage_picture(d.atk_damage[i], b.picture_r)) rebuild = true;
  if (rebuild) BuildBattleCharacters(1);
  play_sound(d.dam_r_se[i]);
}

void enemy_hit() {
  BattleState& b = Battle;
  BattleDefinition& d = b.def;
  const int i = attack_index(b.attack);
  if (i >= 0) {
    const int kind = d.sp_kind[i], value = d.sp_value[i];
    bool rebuild = false;
    // The guard state is the one recorded when the attack animation began, not the current button.
    if (b.guarded_at_start) {
      // A guarded hit drains charge instead of HP. Special kind 2 still hurts for pow x value /
      // 10.
      b.charge = sat(int64_t{b.charge} - d.atk_reduce[i]);
      if (b.charge < 0) b.charge = 0;
      if (kind == 2) {
        b.player_hp = sat(b.player_hp - int64_t{b.pow} * value / 10);
        b.flash_l = 4;
      }
    } else {
      // Kind 1 raises the power first; the hit takes the raised power.
      if (kind == 1) b.pow = sat(std::min<int64_t>(int64_t{b.pow} + value, b.pow_max));
      else b.combo_index = 0;
      // Example: ATK_MULTI 15 and pow 40 give 60 damage.
      const int64_t hit = int64_t{d.atk_multi[i]} * b.pow / 10;
      b.player_hp = sat(b.player_hp - hit);
      b.flash_l = 8;
      if (kind == 3) {
        // Kind 3 repeats the same hit value times, once per second, through UpdateBattleEnemy.
        b.dot_count = value;
        b.dot_timer = 1000;
        b.dot_amount = sat(hit);
      }
      b.damage_timer_l = d.enemy_atk_dam_time[i];
      rebuild = show_damage_picture(d.enemy_atk_damage[i], b.picture_l);
      play_sound(d.dam_l_se[i]);
    }
    if (b.player_hp < 0) b.player_hp = 0;
    const int before = b.stage_l;
    check_stage(d.chr_l, b.player_hp, b.player_max, b.stage_l, b.picture_l);
    if (rebuild || before != b.stage_l) BuildBattleCharacters(1);
  }
  // The next attack; the sequence wraps at its stored end.
  if (d.seq_count > 0) {
    // Example: SEQ {1, 3} gives attack 1, then 3, then 1 again.
    b.seq_index = (b.seq_index + 1) % d.seq_count;
    b.attack = d.seq[b.seq_index];
  } else {
    b.attack = 0;
  }
  const int n = attack_index(b.attack);
  // The new attack's ATK_DELAY becomes the wait before it starts. Phase 0 and step 0 send
  // UpdateBattleEnemy back to counting down.
  b.wait = n >= 0 ? d.atk_delay[n] : 0;
  b.phase = 0;
  b.step = 0;
}

// The stage picture of each side again once its damage timer has run out.
void run_damage_timer(int32_t& timer, const BattleStageList& list, int32_t stage, std::string& picture) {
  // The timer only counts when a damage picture set it. Example: 100 becomes 67, then 34, then 1,
  // then 0, and the stage picture returns.
  if (timer <= 0) return;
  timer = sat(int64_t{timer} - kTick);
  if (timer > 0) return;
  timer = 0;
  picture = stage >= 1 && stage <= list.count ? list.names[stage - 1] : std::string();
  BuildBattleCharacters(1);
}

void logic_tick() {
  BattleState& b = Battle;
  const BattleDefinition& d = b.def;
  // Level is charge in fifths of chg_max. Example: charge 300 of 500 gives level 3.
  b.level = d.chg_max > 0 ? static_cast<int32_t>(std::clamp<int64_t>(int64_t{b.charge} * 5 / d.chg_max, 0, 5)) : 0;
  // Level 5 is only offered once the enemy's HP is at most attack 5's power, the same threshold at
  // which draw_scene blinks the enemy bar.
  if (b.level == 5 && b.enemy_hp > d.atk_pow[4]) b.level = 4;
  if (b.guard) {
    b.charge = sat(int64_t{b.charge} - d.chg_down);
    // Holding guard within guard_time of an attack's start cuts the remaining wait to 0.
    if (b.wait <= d.guard_time) b.wait = 0;
  } else {
    b.charge = sat(int64_t{b.charge} + d.chg_up);
  }
  if (b.charge > d.chg_max) b.charge = d.chg_max;
  UpdateBattleEnemy();
}

// The soft image of a standing sprite in slot 0, composed into work at (x, y).
void compose_sprite(int work, const std::string& name, int x, int y) {
  // Slot 0 of the sprite tables is borrowed for composing; EndBattle clears it again.
  SpriteNames[0] = name;
  SpriteCount = 1;
  SetSprites(-1);
  if (name.empty() || SpritePartCount[0] < 1) return;
  // The pictures come from the sprite caches, which may have kept a sprite of an earlier fight by
  // name after the picture cache let its soft image go: each is taken through its slot again.
  const int c = SpritePartList[0][0];
  if (c < 0 || c >= kSpriteGraphCacheSlots) return;
  const int base = GraphCacheSlotImage(SpriteGraphCache[c]);
  if (base < 0) return;
  // The sprite's own position in slot 0 is offset by the side's position.
  const int px = SpritePosition[0].x + x, py = SpritePosition[0].y + y;
  BlitSoftImage(work, px, py, base);
  for (int k = 1; k < SpritePartCount[0] && k < kSpritePartEntries; ++k) {
    const int q = SpritePartList[0][k];
    if (q < 0 || q >= kSpritePartCacheSlots) continue;
    const int part = GraphCacheSlotImage(SpritePartCache[q]);
    if (part >= 0) BlendSoftImageMaxAlpha(work, px + SpritePartOffset[0][k].x, py + SpritePartOffset[0][k].y, part);
  }
}

void draw_at(int x, int y, int p, int trans) {
  const int g = graph(p);
  if (g >= 0) draw_graph(ScreenOffsetX + x, ScreenOffsetY + y, g, trans);
}
void draw_part(int x, int y, int sx, int sy, int w, int h, int p) {
  const int g = graph(p);
  if (g >= 0 && w > 0 && h > 0) draw_graph_part(ScreenOffsetX + x, ScreenOffsetY + y, sx, sy, w, h, g, 1);
}

void draw_scene() {
  const BattleState& b = Battle;
  const BattleDefinition& d = b.def;
  set_blend_mode(1, 255);
  draw_at(0, 0, P_BG, 0);
  draw_at(0, 0, P_CHARS, 1);
  draw_at(0, 0, P_FRAME, 1);
  draw_at(72, 61, P_NAME_L, 1);
  draw_at(700, 61, P_NAME_R, 1);
  if (d.chg_max > 0) {
    // The gauge fills upward from y 626 with a height of up to 411 pixels. The source is cut from
    // the bottom of the picture, so the fill shows the gauge's lower part.
    const int h = static_cast<int>(std::min<int64_t>(int64_t{b.charge} * 411 / d.chg_max, 411));
    if (h > 0) draw_part(400, 626 - h, 0, 411 - h, 32, h, P_GAUGE);
  }
  const int a = attack_index(b.attack);
  if (a >= 0 && d.atk_delay[a] > 0) {
    // The enemy's wait bar uses the same 411-pixel height at x 592 to 624 and is drawn in the
    // attack's ATK_COL colour.
    const int h = static_cast<int>(std::clamp<int64_t>(int64_t{b.wait} * 411 / d.atk_delay[a], 0, 411));
    if (h > 0) draw_box(ScreenOffsetX + 592, ScreenOffsetY + 626 - h, ScreenOffsetX + 624, ScreenOffsetY + 626, d.atk_col[a], 1);
  }
  // Bars are up to 357 pixels wide. Negative HP draws as empty.
  if (b.player_max > 0) draw_part(38, 24, 0, 0, static_cast<int>(int64_t{std::max(b.player_hp, 0)} * 357 / b.player_max), 26, P_HP_L);
  const bool blink = b.enemy_hp <= d.atk_pow[4];
  // At or below attack 5's power, the enemy bar shows only while bit 8 of FrameCounter is set, so
  // it blinks.
  if (b.enemy_max > 0 && (!blink || (FrameCounter & 8)))
    draw_part(629, 24, 0, 0, static_cast<int>(int64_t{std::max(b.enemy_hp, 0)} * 357 / b.enemy_max), 26, P_HP_R);
  const bool held = (SysVar[S_ScriptMouseButtons] & 1) != 0;
  for (int k = 1; k <= 6; ++k) {
    int state;
    // Button picture states are 0 above the current level, 1 reachable, 2 under the mouse and 3
    // under the mouse with the left button held. Guard uses only states 0 and 2.
    if (k == 6) state = b.hover == 6 ? 2 : 0;
    else if (k > b.level) state = 0;
    else if (b.hover == k) state = held ? 3 : 2;
    else state = 1;
    const int group = k <= 4 ? 0 : k == 5 ? 4 : 8;
    draw_at(kAreas[k - 1].x1, kAreas[k - 1].y1, P_BUTTONS + group + state, 1);
  }
  // The combo display shows only after at least one step of the combo and a multiplier above 1.0.
  // Example: multiplier 25 draws the glyph at source x 314, then 2, then the 10-wide glyph at x
  // 300, then 5. Tens above 9 show as 9.
  if (b.combo_index > 0 && b.last_multiplier > 10) {
    const int m = b.last_multiplier;
    const int tens = std::min(m / 10, 9), units = m % 10;
    draw_part(d.combo_x, d.combo_y, 314, 0, 30, 45, P_NUM);
    draw_part(d.combo_x + 30, d.combo_y, tens * 30, 0, 30, 45, P_NUM);
    draw_part(d.combo_x + 60, d.combo_y, 300, 0, 10, 45, P_NUM);
    draw_part(d.combo_x + 70, d.combo_y, units * 30, 0, 30, 45, P_NUM);
  }
}

void draw_flash(int32_t& n, int x, int p) {
  if (n <= 0) return;
  // The alpha is 32 per remaining frame. A new flash of 8 starts at 255 and fades over 8 frames,
  // and a flash of 4 starts at 128.
  set_blend_mode(1, std::min(255, 32 * n));
  draw_at(x, 118, p, 1);
  set_blend_mode(1, 255);
  --n;
}

}  // namespace

bool ReadBattleSection(const std::vector<std::string>& lines, const std::string& name, bool player,
                       BattleDefinition& def) {
  // Headers and the name are compared in upper case. Only the first matching ":name" line is used.
  const std::string wanted = sjis_upper(name);
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i][0] != ':') continue;
    if (sjis_equal_nocase(std::string_view(lines[i]).substr(1), wanted)) {
      at = i;
      break;
    }
  }
  if (at == lines.size()) return false;
  for (size_t i = at + 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (lines[i][0] == ':') break;
    // The whole line is upper-cased before its values are split, so names taken from it, such as
    // pictures and sounds, are upper case too.
    const std::string line = sjis_upper(lines[i]);
    const std::string key = GetParam(line, 0);
    if (player) read_player_line(key, line, def);
    else read_enemy_line(key, line, def);
  }
  return true;
}

void BeginBattleRound() {
  BattleState& b = Battle;
  const BattleDefinition& d = b.def;
  // Every per-round counter is cleared. Only the definition and the picture tables carry over.
  b.charge = b.level = b.seq_index = b.phase = b.step = b.pending = b.over = 0;
  b.dot_count = b.dot_timer = b.dot_amount = 0;
  b.flash_l = b.flash_r = 0;
  b.stage_l = b.stage_r = 1;
  b.damage_timer_l = b.damage_timer_r = 0;
  b.combo_index = b.last_multiplier = 0;
  b.guard = 0;
  b.hover = 0;
  b.player_hp = b.player_max = d.hp;
  b.enemy_hp = b.enemy_max = d.enemy_hp;
  b.pow = d.pow;
  b.pow_max = d.pow_max;
  b.picture_l = d.chr_l.names[0];
  b.picture_r = d.chr_r.names[0];
  const int first = d.seq_count > 0 ? d.seq[0] : 0;
  b.attack = first;
  // The wait is 0 when SEQ is empty, because attack 0 has no table entry.
  b.wait = attack_index(first) >= 0 ? d.atk_delay[first - 1] : 0;
  b.accumulator = 0;
}

void StartBattle(const std::string& name) {
  // A nonzero result from LoadScript leaves without starting a battle.
  if (LoadScript("mapctrl", 1) != 0) return;
  const std::vector<std::string> lines = ScriptStrings[1];
  BattleDefinition& d = Battle.def;
  // The player's section is read first. The enemy keys reset below then do not carry over from the
  // previous battle, while every other key keeps its earlier value when a section omits it.
  d.guard_time = 100;
  ReadBattleSection(lines, "VORLAN", true, d);
  d.bg = "brt_bg2";
  d.chr_l.count = d.chr_r.count = 0;
  d.chr_l.names[0].clear();
  d.chr_r.names[0].clear();
  d.player_name = utf8_to_sjis("ヴォルラン");
  d.finish = 0;
  std::fill(std::begin(d.sp_kind), std::end(d.sp_kind), 0);
  // When the enemy section is missing, the function returns before any picture or mode changes.
  if (!ReadBattleSection(lines, name, false, d)) return;

  BattleState& b = Battle;
  // A battle started while another runs first frees the old handles, so they are not lost when the
  // tables are reassigned.
  if (b.running) release_pictures();
  ReleaseSceneResources(0);
  StartTransition(2);
  SysVar[14] = 0;
  BeginBattleRound();

  b.images.assign(P_COUNT, -1);
  b.graphs.assign(P_COUNT, -1);
  const std::string fixed[] = {d.bg, "bt_frame2", "bt_mask_l", "bt_mask_r"};
  for (int i = 0; i < 4; ++i) b.images[P_BG + i] = LoadImageByName(fixed[i]);
  for (int i = 0; i < 12; ++i) b.images[P_BUTTONS + i] = LoadImageByName(kButtonNames[i]);
  const char* const rest[] = {"bt_hp_l", "bt_hp_r", "bt_chargegauge", "btl_num", "dam_l", "dam_r"};
  for (int i = 0; i < 6; ++i) b.images[P_HP_L + i] = LoadImageByName(rest[i]);
  const std::string* names[2] = {&d.player_name, &d.enemy_name};
  for (int i = 0; i < 2; ++i) {
    // Each name is drawn centred in white on a transparent 234 x 60 image. A failed image leaves
    // that slot at -1, and nothing is drawn for it.
    const int im = make_soft_image_argb(234, 60);
    if (im < 0) continue;
    fill_soft_image(im, 0, 0, 0, 0);
    DrawCenteredTextToSoftImage(*names[i], 8, 25, 0xFFFFFF, im);
    b.images[P_NAME_L + i] = im;
  }
  b.running = true;

  // The character image is composed before MakeBattleGraphs turns every image into a graph, so no
  // separate graph is made here.
  BuildBattleCharacters(0);
  SysVar[S_SaveLockLevel] = 3;
  UpdateMenuItemStates(0);
  MakeBattleGraphs();
  GameMode = 4;
  start_object("BATTLE_START");
}

void BuildBattleCharacters(int make_graph) {
  BattleState& b = Battle;
  if (!b.running || b.images.empty()) return;
  // The old composite is deleted first. If the new allocation fails, the slot is left at -1 and
  // nothing is drawn.
  if (b.images[P_CHARS] >= 0) delete_soft_image(b.images[P_CHARS]);
  const int chars = make_soft_image_argb(1024, 768);
  b.images[P_CHARS] = chars;
  if (chars < 0) return;
  fill_soft_image(chars, 0, 0, 0, 0);
  const int work = make_soft_image_argb(1024, 768);
  if (work >= 0) {
    const BattleDefinition& d = b.def;
    struct Side {
      const std::string& name;
      int x, y, mask;
    } sides[2] = {{b.picture_r, d.rx, d.ry + 80, b.images[P_MASK_R]}, {b.picture_l, d.lx, 80, b.images[P_MASK_L]}};
    for (const Side& s : sides) {
      fill_soft_image(work, 0, 0, 0, 0);
      compose_sprite(work, s.name, s.x, s.y);
      BlendSoftImageByMask(chars, work, s.mask);  // without its mask a side is not shown
    }
    delete_soft_image(work);
  }
  if (make_graph && !b.graphs.empty()) {
    if (b.graphs[P_CHARS] >= 0) delete_graph(b.graphs[P_CHARS]);
    b.graphs[P_CHARS] = make_graph_from_soft_image(chars);
  }
}

void MakeBattleGraphs() {
  BattleState& b = Battle;
  if (!b.running) return;
  // Called at the start and after every graph was lost: old handles are forgotten, not deleted.
  b.graphs.assign(P_COUNT, -1);
  // Images that failed to load keep graph -1 and are skipped when drawing.
  for (int p = 0; p < P_COUNT; ++p) b.graphs[p] = b.images[p] >= 0 ? make_graph_from_soft_image(b.images[p]) : -1;
  // Resetting the accumulator drops any logic ticks still owed.
  b.accumulator = 0;
}

void EndBattle() {
  release_pictures();
  Battle.running = false;
  SpriteNames[0].clear();
  SpriteCount = 0;
  SetSprites(-1);
  GameMode = 1;
  SysVar[S_SaveLockLevel] = 0;
  UpdateMenuItemStates(0);
}

void UpdateBattleEnemy() {
  BattleState& b = Battle;
  const BattleDefinition& d = b.def;
  // The damage timers run before the attack phases, so a damage picture can expire in the same
  // tick that a new hit sets it.
  run_damage_timer(b.damage_timer_l, d.chr_l, b.stage_l, b.picture_l);
  run_damage_timer(b.damage_timer_r, d.chr_r, b.stage_r, b.picture_r);
  if (b.dot_count > 0) {
    b.dot_timer -= kTick;
    if (b.dot_timer < 0) {
      b.dot_timer = 1000;
      --b.dot_count;
      b.player_hp = sat(int64_t{b.player_hp} - b.dot_amount);
      b.flash_l = 8;
    }
  }
  if (b.phase == 0) {
    // An enemy without attacks (an empty SEQ) only waits.
    if (attack_index(b.attack) >= 0) {
      b.wait = sat(int64_t{b.wait} - kTick);
      // While the wait is still positive, it loses a second tick's worth in the same call.
      if (b.wait > 0) {
        b.wait -= kTick;
      } else {
        b.wait = 0;
        b.phase = 1;
        b.step = 0;
      }
    }
    // Defeat is only checked in phase 0, so HP that reaches 0 during an attack ends the battle
    // once the enemy is back to waiting.
    if (b.player_hp < 1) {
      b.player_hp = 0;
      end_with(2, "BATTLE_LOSE");
    }
  } else if (b.step == 0) {
    // The guard state is fixed here. enemy_hit uses this value even if the button is released
    // while the animation plays.
    b.guarded_at_start = b.guard;
    const int i = attack_index(b.attack);
    // A guarded attack plays "DEFENCE" instead of the attack's animation.
    start_object(b.guard ? std::string("DEFENCE") : i >= 0 ? d.atk_anim[i] : std::string());
    b.step = 1;
  } else if (b.step == 1) {
    // Step 1 holds until the effect object no longer holds the script, so the hit lands after the
    // animation.
    if (!EffectObjectWait) b.step = 2;
  } else {
    enemy_hit();
  }
}

void RunBattleFrameLogic() {
  BattleState& b = Battle;
  // Each frame handles one thing. A winning attack sets over, and EndBattle runs on the next
  // frame.
  if (b.pending != 0) {
    player_attack();
  } else if (b.over) {
    EndBattle();
  } else {
    // Frames add 1 plus skipped ticks, and a tick needs 2. With no skipping, the logic runs on
    // every other frame.
    b.accumulator += 1 + FrameSkipTicks;
    // Ticks stop once the battle is over, so a loss is not followed by further ticks in the same
    // frame.
    while (b.accumulator >= 2 && !b.over) {
      b.accumulator -= 2;
      logic_tick();
    }
  }
}

void DrawBattle() {
  if (!Battle.running) return;
  draw_scene();
  // While an effect object waits, only the effect layers draw and the battle logic pauses.
  if (EffectObjectWait) {
    DrawManpuLayer(0);
    DrawManpuLayer(1);
    return;
  }
  RunBattleFrameLogic();
  // RunBattleFrameLogic may have ended the battle and released the pictures, so the flashes are
  // skipped.
  if (!Battle.running) return;
  draw_flash(Battle.flash_r, 637, P_DAM_R);
  draw_flash(Battle.flash_l, 10, P_DAM_L);
}

int BattleAreaAt(int x, int y) {
  for (int k = 0; k < 6; ++k)
    if (x >= kAreas[k].x1 && x < kAreas[k].x2 && y >= kAreas[k].y1 && y < kAreas[k].y2) return k + 1;
  return 0;
}

int UpdateBattleHover() {
  Battle.hover = BattleAreaAt(MouseX, MouseY);
  return Battle.hover;
}

int HandleBattleClick(int buttons) {
  BattleState& b = Battle;
  // Only the left button counts. Every path returns 1.
  if (!(buttons & 1) || !b.running) return 1;
  const int k = BattleAreaAt(MouseX, MouseY);
  if (k == 6) {
    // Guard lasts until HandleBattleMouseUp clears it.
    b.guard = 1;
  } else if (k >= 1 && !EffectObjectWait && b.step == 0 && b.player_hp > 0 && b.level >= k && !b.over) {
    // Level drops to 0 at once, so the buttons show as unavailable until the next tick recomputes
    // the level from the charge left.
    b.level = 0;
    b.pending = k;
    char object[16];
    std::snprintf(object, sizeof object, "VOR_A%d", k);
    start_object(object);
  }
  return 1;
}

int HandleBattleMouseUp(int) {
  Battle.guard = 0;
  return 1;
}

// The handles the battle held are not deleted here: the platform tables are reset on their own.
void ResetBattle() { Battle = BattleState(); }
