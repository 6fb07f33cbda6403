/*
 * Decodes the engine's fixed-layout settings file (_CONFIG.VRO) into EngineConfig and the
 * ConfigButtonTable rectangles, and checks it for values outside their ranges. kConfigFields maps
 * each setting to one or more runs of little-endian values at fixed byte offsets, with accessor
 * lambdas into EngineConfig. DecodeConfigFile, ConfigValueAt and RangedConfigValues all walk that
 * one table, so a field's values are numbered across its runs in the same order everywhere.
 * kConfigValueRanges names the ranged settings by field and value index; DescribeConfigFileDamage
 * reports the first bad one by file offset, then checks the save-slot layout. Input shorter than
 * kConfigFileSize is read as zero-padded, and DecodeConfigFile fills the field values first, then
 * derives sizes, defaults and buttons from them.
 */
#include "core/engine_config.h"

#include <algorithm>
#include <cstring>

#include "platform/sjis.h"

// EngineConfig and ConfigButtonTable are filled by DecodeConfigFile; ResetEngineConfig clears all
// of these globals.
EngineConfigRecord EngineConfig;
ConfigButtonRow ConfigButtonTable[300];
int32_t ScreenMode = 0;
int32_t FullScreenResolution[2] = {};
int32_t AnimSafeDelay = 0;
int32_t NamesChanged = 0;
int32_t InitLogSwitch = 0;

// Each entry's accessor is a captureless lambda from a value index to where that value is stored;
// a scalar field discards i with the comma operator, so every index reaches the one member.
#define CF_INTS(expr) [](int i) -> int32_t* { return &(expr); }
#define CF_TEXTS(expr) [](int i) -> std::string* { return &(expr); }
// RUN gives type, byte offset, value count and stride in bytes; TEXT adds the most bytes read per
// string, so VoicePrefixes reads 16 strings of up to 4 bytes, 12 bytes apart.
#define RUN(t, o, c, s) ConfigFieldRun{t, o, c, s, 0}
#define TEXT(o, c, s, n) ConfigFieldRun{CfText, o, c, s, n}

// A field with several runs numbers its values across the runs in order: SpriteAnchor's values
// 0..2 are the bytes at 552..554 and value 3 is the int16 at 586. QuickButtonPositions spreads its
// 32 values over 16 pairs by i / 2 and i % 2. The null name at the end stops every walk of the
// table.
const ConfigFieldDef kConfigFields[] = {
    {"GameName", {TEXT(0, 1, 64, 64)}, 1, nullptr, CF_TEXTS(((void)i, EngineConfig.GameName))},
    {"WindowTitle", {TEXT(64, 1, 64, 64)}, 1, nullptr, CF_TEXTS(((void)i, EngineConfig.WindowTitle))},
    {"RegistryMakerKey", {TEXT(128, 1, 32, 32)}, 1, nullptr,
     CF_TEXTS(((void)i, EngineConfig.RegistryMakerKey))},
    {"RegistrySection", {TEXT(160, 1, 32, 32)}, 1, nullptr,
     CF_TEXTS(((void)i, EngineConfig.RegistrySection))},
    {"DefaultNames", {TEXT(192, 4, 16, 16)}, 1, nullptr, CF_TEXTS(EngineConfig.DefaultNames[i])},
    {"BgmLoopPoints", {RUN(CfU16, 384, 32, 2)}, 1, CF_INTS(EngineConfig.BgmLoopPoints[i]), nullptr},
    {"ScreenWidth", {RUN(CfI16, 512, 1, 2)}, 1, CF_INTS(((void)i, EngineConfig.ScreenWidth)), nullptr},
    {"ScreenHeight", {RUN(CfI16, 514, 1, 2)}, 1, CF_INTS(((void)i, EngineConfig.ScreenHeight)), nullptr},
    {"MessageFontKind", {RUN(CfU8, 516, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.MessageFontKind)), nullptr},
    {"PreferMeiryo", {RUN(CfU8, 517, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.PreferMeiryo)), nullptr},
    {"MessageFontBaseSize", {RUN(CfU8, 518, 1, 1)}, 1,
     CF_INTS(((void)i, EngineConfig.MessageFontBaseSize)), nullptr},
    {"ScreenPreset", {RUN(CfU8, 520, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.ScreenPreset)), nullptr},
    {"TextIndentMode", {RUN(CfU8, 522, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.TextIndentMode)), nullptr},
    {"DeriveTextGrid", {RUN(CfU8, 523, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.DeriveTextGrid)), nullptr},
    {"AutoWaitFromPageLength", {RUN(CfU8, 524, 1, 1)}, 1,
     CF_INTS(((void)i, EngineConfig.AutoWaitFromPageLength)), nullptr},
    {"NamePlateCentred", {RUN(CfU8, 525, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.NamePlateCentred)), nullptr},
    {"CompilerOption", {RUN(CfU8, 526, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.CompilerOption)), nullptr},
    {"WindowResizePolicy", {RUN(CfU8, 527, 1, 1)}, 1,
     CF_INTS(((void)i, EngineConfig.WindowResizePolicy)), nullptr},
    {"TextWindowLayout", {RUN(CfI16, 528, 12, 2)}, 1, CF_INTS(EngineConfig.TextWindowLayout[i]), nullptr},
    {"SpriteAnchor", {RUN(CfU8, 552, 3, 1), RUN(CfI16, 586, 1, 2)}, 2, CF_INTS(EngineConfig.SpriteAnchor[i]),
     nullptr},
    {"FaceState", {RUN(CfU8, 555, 2, 1), RUN(CfI8, 557, 2, 1), RUN(CfU8, 559, 1, 1)}, 3,
     CF_INTS(EngineConfig.FaceState[i]), nullptr},
    {"FullScreenTextLayout", {RUN(CfI16, 560, 12, 2)}, 1, CF_INTS(EngineConfig.FullScreenTextLayout[i]),
     nullptr},
    {"RubyMetrics", {RUN(CfU8, 584, 2, 1)}, 1, CF_INTS(EngineConfig.RubyMetrics[i]), nullptr},
    {"ClickWaitIconConfig", {RUN(CfU8, 588, 3, 1), RUN(CfI16, 616, 2, 2)}, 2,
     CF_INTS(EngineConfig.ClickWaitIconConfig[i]), nullptr},
    {"NamePlateTextOnly", {RUN(CfU8, 591, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.NamePlateTextOnly)),
     nullptr},
    {"NamePlateOffset", {RUN(CfI16, 596, 2, 2)}, 1, CF_INTS(EngineConfig.NamePlateOffset[i]), nullptr},
    {"NamePlateImageSize", {RUN(CfI16, 600, 2, 2)}, 1, CF_INTS(EngineConfig.NamePlateImageSize[i]), nullptr},
    {"NamePlateTextOffset", {RUN(CfI16, 604, 2, 2)}, 1, CF_INTS(EngineConfig.NamePlateTextOffset[i]), nullptr},
    {"RightClickExtraAction", {RUN(CfU8, 609, 1, 1)}, 1,
     CF_INTS(((void)i, EngineConfig.RightClickExtraAction)), nullptr},
    {"SoundOffButtonValue", {RUN(CfU8, 610, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.SoundOffButtonValue)),
     nullptr},
    {"HeartGlyph", {RUN(CfU8, 612, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.HeartGlyph)), nullptr},
    {"VolumeSlotMode", {RUN(CfU8, 613, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.VolumeSlotMode)), nullptr},
    {"ReplayQuickButtonStyle", {RUN(CfU8, 614, 1, 1)}, 1,
     CF_INTS(((void)i, EngineConfig.ReplayQuickButtonStyle)), nullptr},
    {"PreWrapMode", {RUN(CfU8, 615, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.PreWrapMode)), nullptr},
    {"QuickButtonZoomMax", {RUN(CfU8, 622, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.QuickButtonZoomMax)),
     nullptr},
    {"QuickButtonsAbsolute", {RUN(CfU8, 623, 1, 1)}, 1,
     CF_INTS(((void)i, EngineConfig.QuickButtonsAbsolute)), nullptr},
    {"QuickButtonPositions", {RUN(CfI16, 624, 32, 2)}, 1,
     CF_INTS(EngineConfig.QuickButtonPositions[i / 2][i % 2]), nullptr},
    {"SpritePositionConfig", {RUN(CfI16, 706, 15, 2), RUN(CfU8, 704, 1, 1)}, 2,
     CF_INTS(EngineConfig.SpritePositionConfig[i]), nullptr},
    {"VoicePrefixes", {TEXT(1024, 16, 12, 4)}, 1, nullptr, CF_TEXTS(EngineConfig.VoicePrefixes[i])},
    {"FontVariableNumbers", {RUN(CfU16, 1216, 4, 34)}, 1, CF_INTS(EngineConfig.FontVariableNumbers[i]),
     nullptr},
    {"VolumeRoutingFlag", {RUN(CfU8, 1464, 1, 1)}, 1, CF_INTS(((void)i, EngineConfig.VolumeRoutingFlag)),
     nullptr},
    {"SaveScreenLayout",
     {RUN(CfI16, 1472, 14, 2), RUN(CfU8, 1500, 1, 1), RUN(CfI16, 1504, 4, 2), RUN(CfI16, 1512, 8, 2),
      RUN(CfU8, 1528, 8, 1), RUN(CfI16, 1696, 24, 2), RUN(CfI16, 1744, 6, 2), RUN(CfU8, 1758, 2, 1),
      RUN(CfU8, 1759, 1, 1), RUN(CfI16, 1760, 2, 2)},
     10, CF_INTS(EngineConfig.SaveScreenLayout[i]), nullptr},
    {"UserSettingDefaults", {RUN(CfU8, 1544, 6, 1), RUN(CfU8, 1568, 16, 1), RUN(CfU8, 2016, 32, 1)}, 3,
     CF_INTS(EngineConfig.UserSettingDefaults[i]), nullptr},
    {"ConfirmPanelLayout", {RUN(CfI16, 1552, 4, 2)}, 1, CF_INTS(EngineConfig.ConfirmPanelLayout[i]), nullptr},
    {"ChoiceTextOffset", {RUN(CfI16, 1560, 1, 2)}, 1, CF_INTS(((void)i, EngineConfig.ChoiceTextOffset)),
     nullptr},
    {"ConfirmPanelTextTop", {RUN(CfI16, 1564, 1, 2)}, 1, CF_INTS(((void)i, EngineConfig.ConfirmPanelTextTop)),
     nullptr},
    {"VoiceCharacterBaseVolume", {RUN(CfU8, 1584, 16, 1)}, 1,
     CF_INTS(EngineConfig.VoiceCharacterBaseVolume[i]), nullptr},
    {"ConfigArrowParts", {RUN(CfI16, 1672, 6, 2)}, 1, CF_INTS(EngineConfig.ConfigArrowParts[i]), nullptr},
    {"BacklogLayout", {RUN(CfI16, 1792, 14, 2), RUN(CfU8, 1820, 1, 1)}, 2,
     CF_INTS(EngineConfig.BacklogLayout[i]), nullptr},
    {"TextColourDefaults", {RUN(CfI32, 1824, 8, 4)}, 1, CF_INTS(EngineConfig.TextColourDefaults[i]), nullptr},
    {"ShortcutKeyDisable", {RUN(CfU8, 1856, 6, 1)}, 1, CF_INTS(EngineConfig.ShortcutKeyDisable[i]), nullptr},
    {"ChoiceLayout", {RUN(CfI16, 1872, 2, 2), RUN(CfU8, 1876, 1, 1)}, 2, CF_INTS(EngineConfig.ChoiceLayout[i]),
     nullptr},
    {nullptr, {}, 0, nullptr, nullptr},
};

#undef CF_INTS
#undef CF_TEXTS
#undef RUN
#undef TEXT

// Each row gives a check's name, the field it applies to, the first value index and how many (0
// meaning every value from first to the field's end), the inclusive range, whether it applies only
// for screen preset bytes of 4 or above, and one extra value accepted as none.
const ConfigValueRange kConfigValueRanges[] = {
    {"ScreenWidth", "ScreenWidth", 0, 0, 1, 16384, true, kNoConfigNone},
    {"ScreenHeight", "ScreenHeight", 0, 0, 1, 16384, true, kNoConfigNone},
    {"MessageFontKind", "MessageFontKind", 0, 0, 0, 1, false, kNoConfigNone},
    {"WindowResizePolicy", "WindowResizePolicy", 0, 0, 0, 2, false, kNoConfigNone},
    {"RightClickExtraAction", "RightClickExtraAction", 0, 0, 0, 2, false, kNoConfigNone},
    {"FontVariableNumbers", "FontVariableNumbers", 0, 0, 0, kConfigVariableNumberMax, false, 0xFFFF},
    {"SavePages", "SaveScreenLayout", SlPages, 1, 0, 20, false, kNoConfigNone},
    {"AutoSavePage", "SaveScreenLayout", SlAutoSavePage, 1, 0, 20, false, kNoConfigNone},
    {"QuickSavePage", "SaveScreenLayout", SlQuickSavePage, 1, 0, 20, false, kNoConfigNone},
    {"DefaultScreenMode", "UserSettingDefaults", UsdScreenMode, 1, 0, 2, false, kNoConfigNone},
    {"DefaultRightClickAction", "UserSettingDefaults", UsdRightClickAction, 1, 0, 4, false, kNoConfigNone},
    {"DefaultSkipPolicy", "UserSettingDefaults", UsdSkipPolicy, 1, 0, 2, false, kNoConfigNone},
    {nullptr, nullptr, 0, 0, 0, 0, false, kNoConfigNone},
};

// Inclusive at both ends; FontVariableNumbers also accepts 0xFFFF, which a CfU16 read yields as
// 65535, above its max.
bool ConfigValueInRange(const ConfigValueRange& r, int64_t v) {
  return (v >= r.min && v <= r.max) || (r.none != kNoConfigNone && v == r.none);
}

// The save page rows give "0..20"; a row with a none value appends " or 65535 for none".
std::string ConfigRangeWords(const ConfigValueRange& r) {
  return std::to_string(r.min) + ".." + std::to_string(r.max) +
         (r.none != kNoConfigNone ? " or " + std::to_string(r.none) + " for none" : std::string());
}

// Sums the run counts: SaveScreenLayout's ten runs give 14+1+4+8+8+24+6+2+1+2 = 70 values.
int ConfigFieldValueCount(const ConfigFieldDef& f) {
  int n = 0;
  for (int r = 0; r < f.run_count; ++r) n += f.runs[r].count;
  return n;
}

// Exact, case-sensitive match up to the null-name terminator; nullptr when no field has the name.
const ConfigFieldDef* FindConfigField(const char* name) {
  for (const ConfigFieldDef* f = kConfigFields; f->name; ++f)
    if (std::strcmp(f->name, name) == 0) return f;
  return nullptr;
}

// Subtracts each run's count until index falls inside a run: SpriteAnchor index 3 passes the
// 3-value first run and lands on index 0 of the second, CfI16 at 586. False for a negative index
// or one past the last run, leaving type and offset untouched.
bool ConfigValueAt(const ConfigFieldDef& f, int index, ConfigFieldType* type, int* offset) {
  if (index < 0) return false;
  for (int r = 0; r < f.run_count; ++r) {
    if (index < f.runs[r].count) {
      *type = f.runs[r].type;
      *offset = f.runs[r].offset + index * f.runs[r].stride;
      return true;
    }
    index -= f.runs[r].count;
  }
  return false;
}

namespace {

// Little-endian reads at byte offset at; the bytes 0xFF 0xFF give 65535 as CfU16 and -1 as CfI16.
// Text yields 0 here, since strings go through read_text.
int32_t read_value(const uint8_t* b, ConfigFieldType t, int at) {
  switch (t) {
    case CfU8: return b[at];
    case CfI8: return static_cast<int8_t>(b[at]);
    case CfU16: return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
    case CfI16: return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
    case CfI32:
      return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                  (static_cast<uint32_t>(b[at + 2]) << 16) |
                                  (static_cast<uint32_t>(b[at + 3]) << 24));
    case CfText: return 0;
  }
  return 0;
}

// Stops at the first NUL within n bytes; with none, all n bytes are kept, so a name filling its
// whole slot needs no terminator.
std::string read_text(const uint8_t* b, int at, int n) {
  const void* nul = std::memchr(b + at, 0, static_cast<size_t>(n));
  size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - (b + at)) : static_cast<size_t>(n);
  return std::string(reinterpret_cast<const char*>(b + at), len);
}

int16_t i16_at(const uint8_t* b, int at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

// Each button rectangle is four little-endian int16 values in the order x1, y1, x2, y2.
void fill_button_row(const uint8_t* b, int row, int at) {
  ConfigButtonRow& r = ConfigButtonTable[row];
  r.x1 = i16_at(b, at);
  r.y1 = i16_at(b, at + 2);
  r.x2 = i16_at(b, at + 4);
  r.y2 = i16_at(b, at + 6);
}

bool all_positive(int row) {
  const ConfigButtonRow& r = ConfigButtonTable[row];
  return r.x1 > 0 && r.y1 > 0 && r.x2 > 0 && r.y2 > 0;
}

// Runs after the field decode, since rows 48..63 test FontVariableNumbers already stored in
// EngineConfig.
void fill_config_buttons(const uint8_t* b) {
  // type and mark are cleared for every row, so a row stays type 0 unless a rule below marks it.
  for (auto& r : ConfigButtonTable) {
    r.type = 0;
    r.mark = 0;
  }
  for (int r = 0; r < 300; ++r)
    if (ConfigButtonRowOffset(r) >= 0) fill_button_row(b, r, ConfigButtonRowOffset(r));
  auto set_type = [](int row, bool button) {
    if (button) ConfigButtonTable[row].type = 1;
  };
  for (int r = 0; r <= 31; ++r) set_type(r, all_positive(r));
  // Each of rows 32..47 follows a 4-byte voice prefix at 1024 + 12k and counts only when that
  // prefix's first byte is nonzero.
  for (int r = 32; r <= 47; ++r) set_type(r, all_positive(r) && b[1024 + 12 * (r - 32)] != 0);
  // Four rows per font variable: rows 48..51 need FontVariableNumbers[0] nonzero, 52..55 need [1],
  // and so on.
  for (int r = 48; r <= 63; ++r) set_type(r, all_positive(r) && EngineConfig.FontVariableNumbers[(r - 48) / 4] != 0);
  for (int r = 64; r <= 70; ++r) set_type(r, all_positive(r));
  // Rows 71 and 72 are buttons whatever their coordinates.
  set_type(71, true);
  set_type(72, true);
  for (int r = 73; r <= 88; ++r) set_type(r, all_positive(r));
  // These rows need only a nonzero x1, so a negative x1 also marks them, unlike the all_positive
  // rows.
  for (int r : {228, 229, 230, 233, 234, 235, 236, 237, 238, 239}) set_type(r, ConfigButtonTable[r].x1 != 0);
  set_type(231, ConfigButtonTable[231].x1 != 0);
  // Row 232 is marked by row 231's x1, not its own.
  set_type(232, ConfigButtonTable[231].x1 != 0);
  set_type(275, ConfigButtonTable[275].x1 > 0);
}

}  // namespace

// Byte offset of a row's four int16 coordinates, -1 for rows the file does not hold. Row 50 falls
// in the font block: 1218 + 34*0 + 8*2 = 1234, since each font variable's own u16 sits at 1216 +
// 34j with its four rectangles right after it.
int ConfigButtonRowOffset(int row) {
  if (row >= 0 && row <= 31) return 760 + 8 * row;
  if (row >= 32 && row <= 47) return 1028 + 12 * (row - 32);
  if (row >= 48 && row <= 63) return 1218 + 34 * ((row - 48) / 4) + 8 * ((row - 48) % 4);
  if (row >= 64 && row <= 70) return 1408 + 8 * (row - 64);
  if (row == 71) return 1016;
  if (row == 72) return 736;
  if (row >= 73 && row <= 81) return 1600 + 8 * (row - 73);
  if (row >= 82 && row <= 88) return 1352 + 8 * (row - 82);
  if (row == 228 || row == 229) return 1776 + 8 * (row - 228);
  if (row == 230) return 744;
  if (row >= 231 && row <= 239) return 1888 + 8 * (row - 231);
  if (row == 275) return 1464;
  return -1;
}

// Columns, rows and pages come from bytes 1528..1530, a 0 standing for 2, 5 and 10. Their product
// must be at most 200, so 4 x 6 x 10 = 240 fails. Then the auto-save page (1531) and quick-save
// page (1532) must not exceed the page count; only these set one_setting, telling the caller the
// message starts with a setting's name. Empty when the layout fits.
std::string SaveSlotLayoutProblem(const uint8_t* b, bool* one_setting) {
  if (one_setting) *one_setting = false;
  auto byte = [&](int at, int zero) { return b[at] == 0 ? zero : static_cast<int>(b[at]); };
  const int columns = byte(1528, 2), rows = byte(1529, 5), pages = byte(1530, 10);
  if (columns * rows * pages > 200)
    return std::to_string(pages) + " pages of " + std::to_string(columns) + " x " + std::to_string(rows) +
           " slots need " + std::to_string(columns * rows * pages) + " slots: there are 200";
  for (int at : {1531, 1532})
    if (b[at] > pages) {
      if (one_setting) *one_setting = true;
      return std::string(at == 1531 ? "AutoSavePage " : "QuickSavePage ") + std::to_string(b[at]) +
             " is past the last of " + std::to_string(pages) + " pages";
    }
  return std::string();
}

// Expands kConfigValueRanges into one entry per checked value with its type and byte offset. A row
// whose field is not found, or an index past the field's values, is dropped. alone marks values
// named without an index; FontVariableNumbers (first 0, count 0) yields its 4 values, named
// FontVariableNumbers[0]..[3].
std::vector<RangedConfigValue> RangedConfigValues() {
  std::vector<RangedConfigValue> values;
  for (const ConfigValueRange* r = kConfigValueRanges; r->name; ++r) {
    const ConfigFieldDef* f = FindConfigField(r->field);
    if (!f) continue;
    const int count = r->count > 0 ? r->count : ConfigFieldValueCount(*f) - r->first;
    for (int k = 0; k < count; ++k) {
      RangedConfigValue v{r, k, r->count == 1 || ConfigFieldValueCount(*f) == 1, CfU8, 0};
      if (ConfigValueAt(*f, r->first + k, &v.type, &v.at)) values.push_back(v);
    }
  }
  return values;
}

// A negative file_bytes means the size is unknown and skips the size line; a size line and a
// damage line can both appear, and an empty list means nothing was found.
std::vector<std::string> DescribeConfigFileProblems(const uint8_t* data, size_t size, int64_t file_bytes) {
  std::vector<std::string> lines;
  if (file_bytes >= 0 && file_bytes != kConfigFileSize)
    lines.push_back("_CONFIG.VRO holds " + std::to_string(file_bytes) + " bytes, not " +
                    std::to_string(kConfigFileSize) + ": " +
                    (file_bytes < kConfigFileSize ? "the settings past its end read as 0"
                                                  : "the bytes past 4096 are not used"));
  if (const std::string damage = DescribeConfigFileDamage(data, size); !damage.empty())
    lines.push_back("_CONFIG.VRO is damaged: " + damage);
  return lines;
}

// Judges a zero-padded copy, as DecodeConfigFile reads it, so a short file is checked by the
// values it decodes to.
std::string DescribeConfigFileDamage(const uint8_t* data, size_t size) {
  uint8_t b[kConfigFileSize];
  std::memset(b, 0, sizeof b);
  if (data && size) std::memcpy(b, data, std::min(size, static_cast<size_t>(kConfigFileSize)));
  // The value out of range that comes first in the file.
  int first_at = kConfigFileSize;
  std::string words;
  for (const RangedConfigValue& c : RangedConfigValues()) {
    const ConfigValueRange& r = *c.range;
    // Width and height are checked only when byte 520, the screen preset, is 4 or more, since
    // presets 0..3 replace them. Values at or after the earliest bad offset found so far are
    // skipped, so the first bad value by file position wins whatever the table order.
    if ((r.sized_screen_only && b[520] < 4) || c.at >= first_at) continue;
    const int32_t v = read_value(b, c.type, c.at);
    if (ConfigValueInRange(r, v)) continue;
    first_at = c.at;
    // A value of a multi-value field carries its index, as in FontVariableNumbers[2].
    const std::string name = c.alone ? std::string(r.name) : std::string(r.name) + "[" + std::to_string(c.k) + "]";
    words = "the setting " + name + " holds " + std::to_string(v) + " (it must lie in " + ConfigRangeWords(r) + ")";
  }
  if (!words.empty()) return words;
  bool one_setting = false;
  const std::string slots = SaveSlotLayoutProblem(b, &one_setting);
  // No range problem and no layout problem: the empty string means undamaged.
  if (slots.empty()) return slots;
  if (one_setting) return "the setting " + slots;
  return "the settings SaveColumns, SaveRows and SavePages give " + slots;
}

// Returns every global here to its value-initialised state, as before the first decode.
void ResetEngineConfig() {
  EngineConfig = EngineConfigRecord();
  std::memset(ConfigButtonTable, 0, sizeof ConfigButtonTable);
  ScreenMode = 0;
  FullScreenResolution[0] = FullScreenResolution[1] = 0;
  AnimSafeDelay = 0;
  NamesChanged = InitLogSwitch = 0;
}

void DecodeConfigFile(const uint8_t* data, size_t size) {
  uint8_t b[kConfigFileSize];
  std::memset(b, 0, sizeof b);
  // Bytes past size stay 0, so missing settings decode as 0 and then take the defaults below.
  if (data && size) std::memcpy(b, data, std::min(size, static_cast<size_t>(kConfigFileSize)));

  // index runs on across a field's runs, matching ConfigValueAt's numbering.
  for (const ConfigFieldDef* f = kConfigFields; f->name; ++f) {
    int index = 0;
    for (int r = 0; r < f->run_count; ++r) {
      const ConfigFieldRun& run = f->runs[r];
      for (int k = 0; k < run.count; ++k, ++index) {
        int at = run.offset + k * run.stride;
        if (run.type == CfText)
          *f->texts(index) = read_text(b, at, run.text_size);
        else
          *f->ints(index) = read_value(b, run.type, at);
      }
    }
  }
  EngineConfigRecord& c = EngineConfig;
  // The working names start as the configured defaults.
  for (int i = 0; i < 4; ++i) c.EngineConfigNames[i] = c.DefaultNames[i];
  for (auto& p : c.VoicePrefixes) p = sjis_upper(p);

  // Resolution: presets 0..3, else the int16 values at 512/514. A preset-free size that is not
  // positive would reach the graphics mode and the aspect divisions; it falls back to 640 x 480.
  static const int32_t presets[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
  // Preset 1 gives 800 x 600 whatever size is stored; ScreenPreset comes from an unsigned byte, so
  // it is never negative.
  if (c.ScreenPreset <= 3) {
    c.ScreenWidth = presets[c.ScreenPreset][0];
    c.ScreenHeight = presets[c.ScreenPreset][1];
  } else if (c.ScreenWidth <= 0 || c.ScreenHeight <= 0) {
    c.ScreenWidth = 640;
    c.ScreenHeight = 480;
  }
  // SpriteAnchor[2] is stored as a percentage of screen height, so it is scaled only after the
  // resolution is settled: 50 at height 600 gives 300, truncated by integer division.
  c.SpriteAnchor[2] = c.SpriteAnchor[2] * c.ScreenHeight / 100;
  // Value 15, the byte at 704, set to 1 makes the 15 sprite positions percentages of width: 25 at
  // width 800 gives 200.
  if (c.SpritePositionConfig[15] == 1)
    for (int i = 0; i < 15; ++i) c.SpritePositionConfig[i] = c.SpritePositionConfig[i] * c.ScreenWidth / 100;
  // A stored 0 means unset for these settings and is replaced by a default.
  if (c.RubyMetrics[0] == 0) c.RubyMetrics[0] = 10;
  if (c.RubyMetrics[1] == 0) c.RubyMetrics[1] = 7;
  if (c.SaveScreenLayout[SlColumns] == 0) c.SaveScreenLayout[SlColumns] = 2;
  if (c.SaveScreenLayout[SlRows] == 0) c.SaveScreenLayout[SlRows] = 5;
  // 256 replaces any zero base volume; a U8 byte alone could never hold 256.
  for (auto& v : c.VoiceCharacterBaseVolume)
    if (v == 0) v = 256;
  if (c.ChoiceLayout[2] == 0) c.ChoiceLayout[2] = 20;
  if (c.UserSettingDefaults[UsdAutoSpeed] == 0) c.UserSettingDefaults[UsdAutoSpeed] = 127;
  if (c.UserSettingDefaults[UsdTextSpeed] == 0) c.UserSettingDefaults[UsdTextSpeed] = 100;

  // Buttons come after the field values because rows 48..63 depend on FontVariableNumbers.
  fill_config_buttons(b);
  // Empty registry names fall back to the game name and window title.
  if (c.RegistryMakerKey.empty()) c.RegistryMakerKey = c.GameName;
  if (c.RegistrySection.empty()) c.RegistrySection = c.WindowTitle;
}
