// The system definition files "_sys_mes" and "_system" (see system_defs.h).
#include "screens/system_defs.h"

#include <cstring>

#include "core/arg_fields.h"
#include "core/engine_config.h"
#include "graphics/picture_loader.h"
#include "graphics/text_window.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_context.h"
#include "script/script_vars.h"

// Indexed by PanelMessageIndex. SetDefaultPanelMessages fills every entry, then
// ParseSystemMessages overwrites the ones whose keys appear in "_sys_mes".
std::string PanelMessages[PmCount];
PanelPicturePlacementRecord PanelPicturePlacement;

namespace {

// Set while "_system" is read: no character volume was ever stored (G10..G41 all 0).
bool g_volumes_unset = false;

struct MessageKey {
  const char* key;
  const char* utf8_default;
};
// The order here must match PanelMessageIndex, because both GetPanelMessage and
// ParseSystemMessages map a key to its index by its position in this table. The defaults are UTF-8
// and are converted to SJIS when they are set.
const MessageKey kMessageKeys[PmCount] = {
    {"CONFIRM_SAVED", "セーブしました"},
    {"CONFIRM_EXIT", "ゲームを終了しますか？"},
    {"CONFIRM_KAISO", "回想を終了しますか？"},
    {"CONFIRM_TITLE", "タイトルへ戻りますか？"},
    {"CONFIRM_LOAD", "ロードしますか？"},
    {"CONFIRM_DELETE", "削除しますか？"},
    {"CONFIRM_OVERCOPY", "上書きコピーしますか？"},
    {"CONFIRM_OVERSAVE", "上書きしますか？"},
    {"CONFIRM_CHANGE_NAME", "名前を変更しますか？"},
    {"CONFIRM_CANTSAVE", "通常セーブ不可ページです"},
    {"CONFIRM_QL", "Ｑロードしますか？"},
    {"CONFIRM_QS", "Ｑセーブしました"},
};

// Prefix match. In read_system_line the order of the tests matters: "VOL_BTN_SIZE" is checked
// before "VOL_BTN+" and "VOL_BTN-", and any key starting with "FLT" goes to the filter entries.
bool starts_with(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  return s.size() >= n && s.compare(0, n, prefix) == 0;
}

// The fields of one line, split once.
struct Fields {
  std::string line;
  std::string text(int n) const { return GetParam(line, n); }
  int32_t num(int n) const { return GetParamInt(line, n); }
  // A position or size, kept within +-kDefinitionCoordLimit.
  int32_t coord(int n) const { return GetParamCoord(line, n); }
};

// Sums of positions from the file (each kept within +-kDefinitionCoordLimit) in 32 bits.
int32_t add32(int32_t a, int32_t b) {
  // The addition is done in unsigned arithmetic so that an overflow wraps instead of being
  // undefined. For example, 0x7FFFFFFF + 1 gives INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Rows outside the 300-row ConfigButtonTable are ignored. Rows are switched off elsewhere by
// setting their type to 0.
void set_rect(int row, int type, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (row < 0 || row >= 300) return;
  ConfigButtonRow& r = ConfigButtonTable[row];
  r.type = type;
  r.x1 = x1;
  r.y1 = y1;
  r.x2 = x2;
  r.y2 = y2;
}

// Turns a position and size into corners. For example, x 10 and w 30 give x1 10 and x2 40.
void set_row(int row, int type, int32_t x, int32_t y, int32_t w, int32_t h) {
  set_rect(row, type, x, y, add32(x, w), add32(y, h));
}

// Every handle ends at -1, so a later GAIJI line or a reset never frees an image twice.
void free_gaiji() {
  for (int& g : GaijiImages) {
    if (g >= 0) delete_soft_image(g);
    g = -1;
  }
}

// "TEXT_SPD" and "AUTO_SPD": n, default, w, h, then n triples x, y, speed.
void read_speeds(const Fields& f, int first_row, int32_t& count, int32_t* table, int default_index) {
  // TEXT_SPD uses rows 90..94 and AUTO_SPD uses rows 95..99. A count of 7 is cut to 5, and a
  // negative count gives no rows. All buttons share the w and h from fields 3 and 4.
  int32_t n = f.num(1);
  // Five rows and five table entries: a larger count would run into the next rows.
  if (n < 0) n = 0;
  if (n > 5) n = 5;
  count = n;
  // The default setting is stored even when the count is 0.
  EngineConfig.UserSettingDefaults[default_index] = f.num(2);
  int32_t w = f.coord(3), h = f.coord(4);
  for (int i = 0; i < n; ++i) {
    set_row(first_row + i, 1, f.coord(5 + 3 * i), f.coord(6 + 3 * i), w, h);
    table[i] = f.num(7 + 3 * i);
  }
}

void read_gaiji(const std::string& text, int load) {
  free_gaiji();
  GaijiChars = text;
  // Each picture character is two bytes, so a 6-byte text gives images 0, 1 and 2. An odd trailing
  // byte and anything past kMaxGaiji characters get no image. With load 0, GaijiChars is still
  // set, but every image stays -1 from free_gaiji.
  for (size_t p = 0; p + 1 < text.size() && p / 2 < static_cast<size_t>(kMaxGaiji); p += 2) {
    if (!load) continue;
    GaijiImages[p / 2] = LoadImageByName(text.substr(p, 2));
  }
}

// An "FLT" line: entry nn from the one or two characters after "FLT".
void read_filter_entry(const Fields& f, const std::string& key) {
  // The key always starts with "FLT", so substr(3, 2) is in range. "FLT07" and "FLT7" both give
  // entry 7.
  std::string digits = key.substr(3, 2);
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return;  // "FLT" without a number
  int nn = ParseInt(digits);
  if (nn < 0 || nn > 31) return;
  EngineConfigRecord& c = EngineConfig;
  // An x of -1 marks an entry linked to another entry, whose number is y.
  int32_t x = f.coord(2), y = f.coord(3);
  // An entry that follows another names it by y: only entries 0..31 exist.
  if (x == -1 && (y < 0 || y > 31)) return;
  // Cleared first, so a re-read entry that is no longer linked loses its old link.
  c.LinkedVoiceSliders[nn] = 0;
  c.VoiceFilterNames[nn] = f.text(1);
  c.VoiceFilterSlots[nn] = x;
  c.VoiceFilterValues[nn] = y;
  int32_t def = f.num(4);
  c.UserSettingDefaults[UsdCharacterVolumes + nn] = def;
  // A player's stored volumes are never overwritten. The default fills G(10 + nn) only when all 32
  // character volumes were 0 at the start of the read and this one is still 0.
  if (g_volumes_unset && VarG[10 + nn] == 0) VarG[10 + nn] = def;
  const int32_t* b = c.FilterButtonLayout;
  // FilterButtonLayout holds the size in [0],[1] and the offsets of the two buttons in [2],[3] and
  // [4],[5]. A zero width means there are no buttons. For nn 31 the rows are 226 and 227.
  if (b[0] != 0) {
    set_row(164 + 2 * nn, 1, add32(x, b[2]), add32(y, b[3]), b[0], b[1]);
    if (b[4] == b[2] && b[5] == b[3])
      ConfigButtonTable[165 + 2 * nn].type = 0;
    else
      set_row(165 + 2 * nn, 1, add32(x, b[4]), add32(y, b[5]), b[0], b[1]);
  }
  // Volume rows are 100..131 (type 2) and test rows are 132..163, each placed relative to the
  // entry's x and y.
  const int32_t* v = c.FilterVolumeLayout;
  if (v[0] != 0) set_row(100 + nn, 2, add32(x, v[2]), add32(y, v[3]), v[0], v[1]);
  const int32_t* t = c.FilterTestLayout;
  if (t[0] != 0) set_row(132 + nn, 1, add32(x, t[2]), add32(y, t[3]), t[0], t[1]);
  // A linked entry has no controls of its own. Its rows are switched off even if they were just
  // set above, and the link is recorded instead.
  if (x == -1) {
    ConfigButtonTable[100 + nn].type = 0;
    ConfigButtonTable[132 + nn].type = 0;
    ConfigButtonTable[164 + 2 * nn].type = 0;
    ConfigButtonTable[165 + 2 * nn].type = 0;
    c.LinkedVoiceSliders[nn] = y;
  }
}

void read_system_line(const std::string& raw, int load_gaiji) {
  // Upper-casing makes the keys and text fields of "_system" case-insensitive, unlike "_sys_mes".
  Fields f{sjis_upper(raw)};
  std::string key = f.text(0);
  EngineConfigRecord& c = EngineConfig;
  // Both helpers read fields 1..n into consecutive slots. copy takes the numbers as they are,
  // while copy_coords keeps them within the coordinate limit.
  auto copy = [&](int32_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = f.num(1 + i);
  };
  auto copy_coords = [&](int32_t* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = f.coord(1 + i);
  };
  if (key == "VOLUME_KNOB") {
    c.VolumeKnobStyle = f.num(1);
  } else if (key == "TW_SAMPLE_TYPE") {
    c.WindowSampleType = f.num(1);
  } else if (key == "SAVE_DEL_RECT") {
    copy_coords(c.SaveDeleteRect, 4);
  } else if (key == "TEXT_SPD") {
    read_speeds(f, 90, c.TextSpeedCount, c.TextSpeedTable, UsdTextSpeed);
  } else if (key == "AUTO_SPD") {
    read_speeds(f, 95, c.AutoSpeedCount, c.AutoSpeedTable, UsdAutoSpeed);
  } else if (key == "GAIJI") {
    read_gaiji(f.text(1), load_gaiji);
  } else if (key == "QB_TYPE") {
    QuickButtonType = f.num(1);
  } else if (key == "QB_OM_OFS") {
    copy_coords(c.QuickButtonMarkOffset, 2);
  } else if (key == "CFG_OM") {
    // The range is computed in 64 bits so that first + count cannot overflow, then it is clipped
    // to the table. For example, first 298 and count 5 mark only rows 298 and 299, and a negative
    // count marks none.
    int32_t first = f.num(1), count = f.num(2);
    // Only rows of the table are marked.
    int64_t from = first, to = static_cast<int64_t>(first) + count;
    if (from < 0) from = 0;
    if (to > 300) to = 300;
    for (int64_t row = from; row < to; ++row) {
      ConfigButtonTable[row].mark = f.num(3);
      ConfigButtonTable[row].mark_x = f.coord(4);
      ConfigButtonTable[row].mark_y = f.coord(5);
    }
  } else if (key == "BLOG_DARK") {
    copy(c.BacklogDarkColour, 4);
  } else if (key == "BLOG_TYPE") {
    c.BacklogType = f.num(1);
  } else if (key == "BLOG_EXIT") {
    copy_coords(c.BacklogExitRect, 4);
  } else if (key == "FILTER_PAGE") {
    set_rect(89, 1, f.coord(1), f.coord(2), f.coord(3), f.coord(4));
  } else if (key == "FILTER_BUTTON") {
    copy_coords(c.FilterButtonLayout, 6);
  } else if (key == "FILTER_VOLUME") {
    copy_coords(c.FilterVolumeLayout, 4);
  } else if (key == "FILTER_TEST") {
    copy_coords(c.FilterTestLayout, 4);
  } else if (key == "FILTER_REVERSE") {
    c.FilterReverse = f.num(1);
  } else if (key == "FILTER_MATCH") {
    c.FilterMatch = f.num(1);
  } else if (starts_with(key, "FLT")) {
    read_filter_entry(f, key);
  } else if (starts_with(key, "VOL_BAR_SIZE")) {
    c.VolumePanelSizes[0] = f.coord(1);
    c.VolumePanelSizes[1] = f.coord(2);
  } else if (starts_with(key, "VOL_MUTE_SIZE")) {
    c.VolumePanelSizes[2] = f.coord(1);
    c.VolumePanelSizes[3] = f.coord(2);
  } else if (starts_with(key, "VOL_BTN_SIZE")) {
    c.VolumePanelSizes[4] = f.coord(1);
    c.VolumePanelSizes[5] = f.coord(2);
  } else if (starts_with(key, "VOL_BTN+")) {
    c.VolumePanelSizes[6] = f.coord(1);
    c.VolumePanelSizes[7] = f.coord(2);
  } else if (starts_with(key, "VOL_BTN-")) {
    c.VolumePanelSizes[8] = f.coord(1);
    c.VolumePanelSizes[9] = f.coord(2);
  } else if (starts_with(key, "VOL_SET")) {
    // Slot numbers outside 0..9 drop the whole line.
    int32_t s = f.num(1);
    if (s < 0 || s > 9) return;  // ten slots
    int32_t* row = c.VolumeSlotTable[s];
    // Positions and sizes, with the default volume at [2].
    for (int i = 0; i < 9; ++i) row[i] = i == 2 ? f.num(2 + i) : f.coord(2 + i);
    // Field 2 is a volume rather than a coordinate, so it is read unclamped. A missing or zero
    // default becomes 255, the full volume.
    if (row[2] == 0) row[2] = 255;
  } else {
    // These keys are reached only after every key handled above has failed to match.
    static const char* const kTypeKeys[7] = {"VOL_MASTER", "VOL_BGM",  "VOL_CV",  "VOL_SE",
                                             "VOL_LPSE",   "VOL_SYS",  "VOL_BGCV"};
    for (int t = 0; t < 7; ++t) {
      if (!starts_with(key, kTypeKeys[t])) continue;
      int32_t s = f.num(1);
      // The slot picks G(71 + s) and bit s of the mute word: slots 0..9 only.
      if (s >= 0 && s <= 9) c.VolumeSlotOfType[t] = s;
      return;
    }
    if (starts_with(key, "VOL_TEST_SIZE")) {
      c.VolumePanelSizes[10] = f.coord(1);
      c.VolumePanelSizes[11] = f.coord(2);
      return;
    }
    static const char* const kTestKeys[5] = {"VOL_TEST_CV", "VOL_TEST_SE", "VOL_TEST_LPSE", "VOL_TEST_SYS",
                                             "VOL_TEST_BGCV"};
    for (int t = 0; t < 5; ++t) {
      if (!starts_with(key, kTestKeys[t])) continue;
      c.SoundTestPositions[t][0] = f.coord(1);
      c.SoundTestPositions[t][1] = f.coord(2);
      std::string name = f.text(3);
      // Without a name, the key minus its "VOL_" prefix is used, for example "TEST_CV".
      c.SoundTestNames[t] = name.empty() ? std::string(kTestKeys[t] + 4) : name;
      return;
    }
  }
}

// Rows by slot s: 240 + s for the bar, 250/251 + 2s for the one or two mute buttons, 280 + s and
// 290 + s for the step buttons, and 270..274 for the sound tests. A slot whose bar position is (0,
// 0) gets no bar row.
void build_volume_panel() {
  EngineConfigRecord& c = EngineConfig;
  const int32_t* z = c.VolumePanelSizes;
  for (int s = 0; s < 10; ++s) {
    const int32_t* v = c.VolumeSlotTable[s];
    if (v[0] != 0 || v[1] != 0) set_row(240 + s, 1, v[0], v[1], z[0], z[1]);
    if (v[3] != 0 || v[4] != 0) {
      // A slot with its own mute size (v[7]) gets two mute buttons at (v[3], v[4]) and (v[5],
      // v[6]). Otherwise it gets one button of the shared mute size.
      if (v[7] != 0) {
        set_row(250 + 2 * s, 1, v[3], v[4], v[7], v[8]);
        set_row(251 + 2 * s, 1, v[5], v[6], v[7], v[8]);
      } else {
        set_row(250 + 2 * s, 1, v[3], v[4], z[2], z[3]);
      }
    }
    // Both sides of the shared button size are needed. The offsets in z[6..9] are relative to the
    // slot's bar.
    if (z[4] != 0 && z[5] != 0) {
      set_row(280 + s, 1, add32(v[0], z[6]), add32(v[1], z[7]), z[4], z[5]);
      set_row(290 + s, 1, add32(v[0], z[8]), add32(v[1], z[9]), z[4], z[5]);
    }
  }
  for (int t = 0; t < 5; ++t)
    if (c.SoundTestPositions[t][0] != 0 || c.SoundTestPositions[t][1] != 0)
      set_row(270 + t, 1, c.SoundTestPositions[t][0], c.SoundTestPositions[t][1], z[10], z[11]);
  // The type-mode sound controls of the settings file have no place in slot mode.
  for (int row : {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 87, 88, 230}) ConfigButtonTable[row].type = 0;
  // Stored slot volumes G71..G80 are kept. Only when all ten are 0 do they take the slot defaults
  // (255 where a slot gave none).
  bool all_zero = true;
  for (int s = 0; s < 10; ++s) all_zero = all_zero && VarG[71 + s] == 0;
  if (all_zero)
    for (int s = 0; s < 10; ++s) VarG[71 + s] = c.VolumeSlotTable[s][2];
}

}  // namespace

// For example, "QS" becomes "CONFIRM_QS", which is index 11. The match is exact and
// case-sensitive.
std::string GetPanelMessage(const std::string& key) {
  std::string full = "CONFIRM_" + key;
  for (int i = 0; i < PmCount; ++i)
    if (full == kMessageKeys[i].key) return PanelMessages[i];
  return std::string();
}

void SetDefaultPanelMessages() {
  for (int i = 0; i < PmCount; ++i) PanelMessages[i] = utf8_to_sjis(kMessageKeys[i].utf8_default);
}

// Unknown keys are ignored, and when a key repeats, the last line wins. An empty text in the file
// replaces the default with an empty text.
void ParseSystemMessages(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    std::string key = GetParam(line, 0);
    if (key == "CONFIRM_GRA") {
      PanelPicturePlacement.x = GetParamCoord(line, 1);
      PanelPicturePlacement.y = GetParamCoord(line, 2);
      PanelPicturePlacement.centre = GetParamInt(line, 3);
      continue;
    }
    for (int i = 0; i < PmCount; ++i)
      if (key == kMessageKeys[i].key) PanelMessages[i] = GetParam(line, 1);
  }
}

void ParseSystemDefinitions(const std::vector<std::string>& lines, bool have_file, int slot_mode,
                            int load_gaiji) {
  // Reset before reading, so a file without TEXT_SPD or AUTO_SPD leaves those counts at 0.
  EngineConfig.TextSpeedCount = 0;
  EngineConfig.AutoSpeedCount = 0;
  // The character volumes a player set are kept: the filter defaults fill them only when no
  // volume was ever stored (all of G10..G41 are 0).
  g_volumes_unset = true;
  // Decided before any FLT line is read, because each FLT line may set one of G10..G41 and would
  // otherwise change the outcome for the entries after it.
  for (int n = 0; n < 32; ++n) g_volumes_unset = g_volumes_unset && VarG[10 + n] == 0;
  if (have_file)
    for (const std::string& line : lines)
      if (!line.empty()) read_system_line(line, load_gaiji);
  // The slot panel is built even without the file, from whatever the slot tables hold.
  if (slot_mode) build_volume_panel();
}

void LoadSystemDefinitions() {
  SetDefaultPanelMessages();
  // Both files are loaded into script string slot 1, so "_sys_mes" must be parsed before "_system"
  // is loaded there. The "_system" lines are copied out before parsing.
  if (LoadOptionalScript("_sys_mes", 1) == 0) ParseSystemMessages(ScriptStrings[1]);
  bool have = LoadOptionalScript("_system", 1) == 0;
  std::vector<std::string> lines;
  if (have) lines = ScriptStrings[1];
  ParseSystemDefinitions(lines, have, EngineConfig.VolumeSlotMode);
}

// Gaiji images are freed before their handles are cleared.
void ResetSystemDefinitions() {
  free_gaiji();
  GaijiChars.clear();
  for (std::string& m : PanelMessages) m.clear();
  PanelPicturePlacement = PanelPicturePlacementRecord();
}
