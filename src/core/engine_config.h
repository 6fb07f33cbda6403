#pragma once
// The game's settings file "_CONFIG.VRO" (a fixed 4096-byte little-endian layout) decoded into
// the engine configuration record, and the per-user values the engine keeps in the settings store.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kConfigFileSize = 4096;

// Indices into UserSettingDefaults: bytes 1544..1549, 1568..1583 and 2016..2047 in file order.
enum UserSettingIndex {
  UsdWindowOpacity = 0,      // G67
  UsdVolumes = 1,            // five sound types, G90..G94
  UsdScreenMode = 6,         // "CFG_SCR"
  UsdRightClickAction = 7,   // G66
  UsdVoiceContinues = 8,     // G63
  UsdReadTextColour = 9,     // G54
  UsdKeepSkip = 10,          // G55
  UsdWheelBacklog = 11,      // G56
  UsdSoundGlobal = 12,       // "SOUND_GLOBAL", G57
  UsdTintRed = 14,           // G48
  UsdTintGreen = 15,         // G47
  UsdTintBlue = 16,          // G46
  UsdAutoSpeed = 17,         // G69, 0 -> 127
  UsdTextSpeed = 18,         // G58, 0 -> 100
  UsdSkipPolicy = 19,        // G65
  UsdCharacterVolumes = 22,  // G10..G41
  UsdCount = 54
};

// Indices into SaveScreenLayout (70 values).
enum SaveLayoutIndex {
  SlPanelWidth = 0, SlPanelHeight, SlGridX, SlGridY, SlColumnPitch, SlRowPitch, SlTextX, SlTextY,
  SlTabWidth, SlTabHeight, SlTabX, SlTabY, SlTabStepX, SlTabStepY,
  SlThumbsOnPanels = 14,
  SlThumbWidth = 15, SlThumbHeight, SlThumbX, SlThumbY,
  SlCloseRect = 19, SlDeleteRect = 23,
  SlColumns = 27, SlRows, SlPages, SlAutoSavePage, SlQuickSavePage, SlSlotOrder, SlCommentWrap,
  SlCommentPitch,
  SlCopyRect = 35, SlMoveRect = 39, SlPageBackRect = 43, SlPageForwardRect = 47, SlToSaveRect = 51,
  SlToLoadRect = 55,
  SlCommentX = 59, SlCommentY, SlDateX, SlDateY, SlTimeX, SlTimeY,
  SlCommentFontSize = 65, SlDateFontSize = 66, SlTimeFontSize = 67,
  SlLatestMarkX = 68, SlLatestMarkY = 69,
  SlCount = 70
};

// The engine configuration record: one per run. Every integer is 32-bit signed; each byte of the
// file becomes 0..255 (signed bytes -128..127), each int16 -32768..32767.
struct EngineConfigRecord {
  std::string GameName, WindowTitle, RegistryMakerKey, RegistrySection;
  std::string EngineConfigNames[4];
  std::string SpareNames[5];
  std::string ChapterTitle;
  std::string DefaultNames[4];
  int32_t BgmLoopPoints[32];
  int32_t ScreenWidth, ScreenHeight;
  int32_t ScreenPreset;
  int32_t MessageFontKind, PreferMeiryo, MessageFontBaseSize;
  int32_t TextIndentMode, DeriveTextGrid, AutoWaitFromPageLength, NamePlateCentred;
  int32_t CompilerOption;  // byte 526, read by the script compiler only
  int32_t WindowResizePolicy;
  int32_t TextWindowLayout[12];
  int32_t FullScreenTextLayout[12];
  int32_t SpriteAnchor[4];
  int32_t FaceState[5];  // x mode, y mode, base x, base y, text-indent flag
  int32_t RubyMetrics[2];
  int32_t ClickWaitIconConfig[5];  // ping-pong, frame count, ticks per frame, x, y
  int32_t NamePlateTextOnly;
  int32_t NamePlateOffset[2], NamePlateImageSize[2], NamePlateTextOffset[2];
  int32_t RightClickExtraAction, SoundOffButtonValue;
  int32_t HeartGlyph;
  int32_t VolumeSlotMode, ReplayQuickButtonStyle, PreWrapMode;
  int32_t QuickButtonZoomMax, QuickButtonsAbsolute;
  int32_t QuickButtonPositions[16][2];
  int32_t SpritePositionConfig[16];  // 0..14 x positions, 15 the mode (byte 704)
  std::string VoicePrefixes[16];
  int32_t FontVariableNumbers[4];
  int32_t VolumeRoutingFlag;
  int32_t SaveScreenLayout[SlCount];
  int32_t UserSettingDefaults[UsdCount];
  int32_t ConfirmPanelLayout[4];
  int32_t ChoiceTextOffset;
  int32_t ConfirmPanelTextTop;
  int32_t VoiceCharacterBaseVolume[16];
  int32_t ConfigArrowParts[6];
  int32_t BacklogLayout[15];
  int32_t TextColourDefaults[8];
  int32_t ShortcutKeyDisable[6];
  int32_t ChoiceLayout[3];  // centre y, x, gap

  // Filled from the "_system" definition file (screens/system_defs.cpp).
  int32_t VolumeKnobStyle, WindowSampleType;
  int32_t TextSpeedCount, TextSpeedTable[5];
  int32_t AutoSpeedCount, AutoSpeedTable[5];
  int32_t SaveDeleteRect[4];
  int32_t QuickButtonMarkOffset[2];
  int32_t BacklogDarkColour[4];  // red, green, blue, alpha (0: no darkening)
  int32_t BacklogType;
  int32_t BacklogExitRect[4];
  int32_t FilterButtonLayout[6];  // width, height, on x, on y, off x, off y
  int32_t FilterVolumeLayout[4];  // width, height, x, y
  int32_t FilterTestLayout[4];
  int32_t FilterReverse, FilterMatch;
  std::string VoiceFilterNames[32];
  int32_t VoiceFilterSlots[32];    // row x, or -1 for an entry that follows another
  int32_t VoiceFilterValues[32];   // row y, or the followed entry
  int32_t LinkedVoiceSliders[32];
  // x, y, default, mute-on x, mute-on y, mute-off x, mute-off y, mute width, mute height.
  int32_t VolumeSlotTable[10][9];
  int32_t VolumeSlotOfType[7];  // master, BGM, voice, effect, loop effect, system, background voice
  // bar w, h; mute w, h; button w, h; plus dx, dy; minus dx, dy; test w, h.
  int32_t VolumePanelSizes[12];
  int32_t SoundTestPositions[5][2];
  std::string SoundTestNames[5];
};

extern EngineConfigRecord EngineConfig;

// One row of the configuration-screen button table (300 rows; "_system" fills more of them).
struct ConfigButtonRow {
  int32_t x1, y1, x2, y2;
  int32_t type;  // 0 none, 1 a button or slider, 2 a slider with arrows
  int32_t mark;  // picture "CFG_OM%d" drawn as the selection mark, 0 none
  int32_t mark_x, mark_y;
};
extern ConfigButtonRow ConfigButtonTable[300];
// Byte offset in the settings file of the x1, y1, x2, y2 (int16 each) of a row that the settings
// file fills (rows 0..88, 228..239 and 275); -1 for any other row.
int ConfigButtonRowOffset(int row);

// Values from the settings store.
extern int32_t ScreenMode;               // "CFG_SCR": 0 window, 1 exclusive, 2 pseudo full screen
extern int32_t FullScreenResolution[2];  // "FS_X", "FS_Y"
extern int32_t AnimSafeDelay;            // "ANIM_SAFE"
// "FONT_PRIMITIVE", "FONT_NAME", "FONT_BOLD", "FONT_ADJ", "FONT_Y_ADJ" and the message font size
// belong to the glyph atlas (graphics/glyph_atlas.h, LoadFontSettings).
extern int32_t NamesChanged;
extern int32_t InitLogSwitch;            // "INIT_LOG"

// Field kinds of the layout table.
enum ConfigFieldType { CfU8, CfI8, CfU16, CfI16, CfI32, CfText };

// One run of equally spaced values of the layout: type, first offset, count, stride in bytes.
struct ConfigFieldRun {
  ConfigFieldType type;
  int offset;
  int count;
  int stride;
  int text_size;  // CfText only
};

// A named field of the settings file. Values of integer fields fill `ints(i)` in run order;
// text fields fill `texts(i)`.
struct ConfigFieldDef {
  const char* name;
  ConfigFieldRun runs[10];
  int run_count;
  int32_t* (*ints)(int i);
  std::string* (*texts)(int i);
};

// The layout table; ends with a row whose name is null.
extern const ConfigFieldDef kConfigFields[];
// Number of values a field holds.
int ConfigFieldValueCount(const ConfigFieldDef& f);

// The field of the layout table by its name, or nullptr.
const ConfigFieldDef* FindConfigField(const char* name);
// The type and byte offset of value `index` of a field (counted across its runs); false when the
// field has no such value.
bool ConfigValueAt(const ConfigFieldDef& f, int index, ConfigFieldType* type, int* offset);

// The highest script variable number a setting may name: the variables a script can set end
// where the random numbers (Q) begin.
constexpr int32_t kConfigVariableNumberMax = 55099;

// The range of a setting that the engine uses as a size, a count, an index or a choice among a
// few: `varo-tool config` refuses a value outside it, and the engine says the first such value
// of a settings file it reads. `name` is the setting's name in a settings description; its
// values are `count` values of the field `field` from value `first` on (count 0: all of them).
struct ConfigValueRange {
  const char* name;
  const char* field;
  int first;
  int count;
  int32_t min, max;
  bool sized_screen_only;  // the value is used only when ScreenPreset is 4 or more
  int32_t none;            // one more value the setting takes, meaning "none" (kNoConfigNone: no such value)
};
constexpr int32_t kNoConfigNone = INT32_MIN;
// Whether a value lies in the range of its setting, and the words of the range ("0..20", "0..55099
// or 65535 for none").
bool ConfigValueInRange(const ConfigValueRange& r, int64_t v);
std::string ConfigRangeWords(const ConfigValueRange& r);
// Ends with a row whose name is null.
extern const ConfigValueRange kConfigValueRanges[];
// Each value a row of kConfigValueRanges covers, in the order of the rows: the row, the value's
// number k among the row's values (0 the first), and where the value lies in the file (its type
// and byte offset).
struct RangedConfigValue {
  const ConfigValueRange* range;
  int k;
  bool alone;  // the row covers its setting's only value: it is named without [k]
  ConfigFieldType type;
  int at;
};
std::vector<RangedConfigValue> RangedConfigValues();

// The save screen's slots of a settings file (4096 bytes): pages x columns x rows (each 0 giving
// 10, 2 and 5) must fit the 200 slot files, and the auto-save and quick-save pages must be among
// the pages. Why they do not, in words ("255 pages of 2 x 5 slots need 2550 slots: there are
// 200"), or "" when they do. one_setting (when given) tells whether the words begin with the one
// setting at fault ("QuickSavePage 30 is past the last of 10 pages").
std::string SaveSlotLayoutProblem(const uint8_t* file, bool* one_setting = nullptr);

// What is damaged in a settings file as the engine reads it (any length, as DecodeConfigFile):
// the first value, in the order of the file, that lies outside the range of its setting, or else
// save-screen slots that do not fit, in words ("the setting QuickSavePage holds 30 (it must lie in
// 0..20)"); "" when nothing is.
std::string DescribeConfigFileDamage(const uint8_t* data, size_t size);

// What the engine says of a settings file as it reads it, each line once at start: one of another
// size than 4096 bytes ("_CONFIG.VRO holds 100 bytes, not 4096: the settings past its end read as
// 0"), then its first value out of range ("_CONFIG.VRO is damaged: ..."). None for a whole file.
std::vector<std::string> DescribeConfigFileProblems(const uint8_t* data, size_t size, int64_t file_bytes);

// Decodes a settings file (any length; missing bytes read as zero, bytes past 4096 are ignored)
// into EngineConfig and ConfigButtonTable, with the zero rules and conversions of the layout.
void DecodeConfigFile(const uint8_t* data, size_t size);


// The settings-store locations: engine-wide key/section and the per-game key/section.
std::string EngineRegistryKey();
std::string EngineRegistrySection();
std::string GameRegistryKey();
std::string GameRegistrySection();
// Integer value of the per-game key, default when missing or not a number.
int32_t ReadGameRegistryInt(const char* value, int32_t def);
void WriteGameRegistryInt(const char* value, int32_t v);
int32_t ReadEngineRegistryInt(const char* value, int32_t def);

// Clears the record and every value of this unit (the state at program start).
void ResetEngineConfig();
