/*
 * Turns a text description of NAME = VALUE lines into the fixed-size settings file the engine
 * reads, and tells whether a file given as settings really is one. ApplyConfigDescription reads
 * the description line by line. A named line is looked up in kNames and expanded by slots_of into
 * typed byte offsets, taken from kConfigFields or from the configuration-screen rows. set_values
 * then writes it after number, type-width and engine range checks, while an @OFFSET:TYPE line
 * writes raw bytes. State carried across lines decides, after the last line, whether the preset
 * byte is forced and whether the save-slot layout is checked. BuildConfigFile starts from
 * DefaultConfigBytes, which runs the same parser over a built-in description, and
 * ConfigDescriptionHelp lists kNames with value counts taken from slots_of.
 */
#include "config_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "core/engine_config.h"
#include "script_tool.h"
#include "tool_text.h"

namespace vtool {

namespace {

// A name of the description: a whole field of the settings layout, some of its values, or the
// rectangles (x1, y1, x2, y2) of configuration-screen rows. NAME[k] sets the values from element
// k on; an element is `element` values.
struct NamedSetting {
  // Null only for headings: find_name skips such entries, and ConfigDescriptionHelp prints their
  // help as a section title.
  const char* name;   // nullptr: a heading of the help, in `help`
  // When null, slots_of builds four int16 values for each row from ConfigButtonRowOffset instead
  // of reading a field of kConfigFields.
  const char* field;  // the field of kConfigFields, or nullptr for rows
  int first;          // its first value (or the first row)
  // With count 0 slots_of keeps every value of the field. A slice that runs past the field's
  // values yields no values at all, so the name then accepts nothing.
  int count;          // values (or rows); 0: all values of the field
  // Values per element: 1 for single values, 2 for pairs, 4 for rectangles. NAME[k] skips k *
  // element values, and set_values demands a whole number of elements.
  int element;
  const char* help;
};
// The ranges of the values the engine uses as sizes, counts, indices or choices are the engine's
// own (kConfigValueRanges): the engine says a settings file damaged by the same ranges.

#define HEAD(text) {nullptr, nullptr, 0, 0, 0, text}
// The name doubles as the field name, so it must match a kConfigFields entry exactly or slots_of
// finds nothing.
#define FIELD(name, help) {name, name, 0, 0, 1, help}
// A part keeps count values of field starting at value first, one value per element.
#define PART(name, field, first, count, help) {name, field, first, count, 1, help}
// count rows of four int16 values each, so ConfigTypeVolume with five rows takes up to 20 values.
#define ROWS(name, first, count, help) {name, nullptr, first, count, 4, help}
// One rectangle x1, y1, x2, y2 inside a field.
#define RECT(name, field, first, help) {name, field, first, 4, 4, help}

// Order matters: find_name returns the first match, and ConfigDescriptionHelp prints entries in
// this order, so each heading groups the names after it.
const NamedSetting kNames[] = {
    HEAD("The game and its window"),
    FIELD("GameName", "the game's name (also the per-user settings key when RegistryMakerKey is empty)"),
    FIELD("WindowTitle", "the window title (also the per-user settings section when RegistrySection is empty)"),
    FIELD("RegistryMakerKey", "key of the player's settings of this game"),
    FIELD("RegistrySection", "section of the player's settings of this game"),
    FIELD("DefaultNames", "the four default player names (>$0..>$3 in texts)"),
    FIELD("ScreenPreset", "0 640 x 480, 1 800 x 600, 2 1024 x 768, 3 1280 x 720; 4 and above: ScreenWidth x ScreenHeight"),
    FIELD("ScreenWidth", "the game's width when ScreenPreset is 4 or more (a size given without ScreenPreset sets it to 4)"),
    FIELD("ScreenHeight", "the game's height, likewise"),
    FIELD("WindowResizePolicy", "0 the window may start scaled to fit the desktop, 1 fixed size, 2 enlarge only"),
    FIELD("ShortcutKeyDisable", "nonzero turns a key off: W; S and L; A; R; Up and Down; Page Up and Page Down"),
    FIELD("RightClickExtraAction", "the right-click setting 3: 0 configuration screen, 1 panic picture, 2 auto mode"),
    FIELD("HeartGlyph", "nonzero: the engine's heart picture replaces one glyph of the text face"),
    FIELD("BgmLoopPoints", "loop start in ms of BGM01..BGM32 of vr_ogm ([i] is BGM i + 1); 0 the file's own"),

    HEAD("Text"),
    FIELD("MessageFontKind", "the default text face: 0 Mincho, 1 Gothic"),
    FIELD("PreferMeiryo", "nonzero: Meiryo is the default face where it is installed"),
    FIELD("MessageFontBaseSize", "the text size in pixels before the player's adjustment"),
    FIELD("TextWindowLayout", "pitch x, y; characters a line; lines a page; window picture width, height; window x, y; text area width, height; text offset x, y"),
    FIELD("FullScreenTextLayout", "the same twelve values for the full-screen text style"),
    FIELD("TextIndentMode", "indenting of message lines"),
    FIELD("DeriveTextGrid", "nonzero: characters a line and lines a page follow from the text area and pitch"),
    FIELD("AutoWaitFromPageLength", "1: text lines need no page wait records; 2: an empty line after text ends a page"),
    FIELD("PreWrapMode", "1: messages are wrapped before they are shown"),
    FIELD("CompilerOption", "speaker lines written 【name】 (read by the script compiler)"),
    FIELD("TextColourDefaults", "eight colours 0xRRGGBB (S30..S37): unread text, read text, choice, choice under the pointer, backlog, wheel replay, load and save screen slots; a black first colour gives the built-in eight"),
    FIELD("RubyMetrics", "ruby size and lift (0: 10 and 7)"),
    PART("RubyBaseSize", "RubyMetrics", 0, 1, "the ruby text size (0: 10)"),
    PART("RubyLift", "RubyMetrics", 1, 1, "how far ruby sits above its text (0: 7)"),
    FIELD("NamePlateOffset", "x, y of the name plate from the text window"),
    FIELD("NamePlateImageSize", "width, height of the speaker's name picture"),
    FIELD("NamePlateTextOffset", "x, y of the name on the plate"),
    FIELD("NamePlateCentred", "nonzero: the name is centred on the plate"),
    FIELD("NamePlateTextOnly", "nonzero: the name is drawn in the window without the plate picture"),
    FIELD("ClickWaitIconConfig", "ping-pong, frames, ticks a frame, x, y of the click-wait icon SYS_CLICKW"),
    PART("ClickWaitIconPingPong", "ClickWaitIconConfig", 0, 1, "nonzero: the icon's frames run forth and back"),
    PART("ClickWaitIconFrames", "ClickWaitIconConfig", 1, 1, "frames side by side in SYS_CLICKW (0: no icon)"),
    PART("ClickWaitIconTicks", "ClickWaitIconConfig", 2, 1, "ticks a frame"),
    PART("ClickWaitIconPosition", "ClickWaitIconConfig", 3, 2, "x, y of the icon"),
    FIELD("FaceState", "x mode, y mode, base x, base y, text-indent flag of the face picture"),
    PART("FaceModes", "FaceState", 0, 2, "x mode, y mode of the face picture"),
    PART("FaceBase", "FaceState", 2, 2, "base x, y of the face picture (-128..127)"),
    PART("FaceTextIndent", "FaceState", 4, 1, "nonzero: the text is indented by the face's width"),
    FIELD("ChoiceLayout", "centre y (0: the window's centre), left x (0: centred), gap (0: 20) of the choices"),
    PART("ChoiceCentre", "ChoiceLayout", 0, 2, "centre y, left x of the choices (0: the window's centre, centred)"),
    PART("ChoiceGap", "ChoiceLayout", 2, 1, "gap between choices (0: 20)"),
    FIELD("ChoiceTextOffset", "text offset of the choices"),

    HEAD("Sprites"),
    FIELD("SpriteAnchor", "anchor mode, percent of the sprite height, anchor line in percent of the screen height, bottom offset"),
    PART("SpriteAnchorMode", "SpriteAnchor", 0, 1, "vertical anchoring of standing sprites"),
    PART("SpriteAnchorHeightPercent", "SpriteAnchor", 1, 1, "percent of the sprite height"),
    PART("SpriteAnchorLine", "SpriteAnchor", 2, 1, "the anchor line in percent of the screen height"),
    PART("SpriteAnchorBottomOffset", "SpriteAnchor", 3, 1, "bottom offset of anchored sprites"),
    FIELD("SpritePositionConfig", "the 15 standing positions, then their mode"),
    PART("SpritePositions", "SpritePositionConfig", 0, 15, "x of the 15 standing positions"),
    PART("SpritePositionMode", "SpritePositionConfig", 15, 1, "0 built-in positions; 1 SpritePositions are percents of the width; else pixels"),

    HEAD("Quick buttons"),
    {"QuickButtonPositions", "QuickButtonPositions", 0, 0, 2,
     "x, y of each button; [i] is button i + 1 (SYS_QB01 is [0]): 1 skip, 2 hide the window, 3 backlog, 4 auto, 5 quick save, 6 quick load, 7 save, 8 load, 9 configuration, 10 voice again, 11, 14, 15 end, 12, 13 the game's own, 16 panic picture"},
    FIELD("QuickButtonsAbsolute", "nonzero: the positions are screen positions, else offsets from the text window"),
    FIELD("QuickButtonZoomMax", "largest zoom of the button under the pointer, in percent (0: none)"),
    FIELD("ReplayQuickButtonStyle", "buttons 5..8 in a scene replay: 1 hidden, 2 half transparent, else as usual"),

    HEAD("The player's settings of a new install"),
    FIELD("UserSettingDefaults", "all of them in one list: the names below, in the file's order"),
    PART("DefaultWindowAlpha", "UserSettingDefaults", 0, 1, "text-window opacity (G67)"),
    PART("DefaultVolumes", "UserSettingDefaults", 1, 5, "master, BGM, voice, effect and fifth volume (G90..G94)"),
    PART("DefaultScreenMode", "UserSettingDefaults", 6, 1, "0 window, 1 full screen, 2 pseudo full screen"),
    PART("DefaultRightClickAction", "UserSettingDefaults", 7, 1, "0 menu, 1 hide the window, 2 skip, 3 RightClickExtraAction, 4 panic picture (G66)"),
    PART("DefaultVoiceContinues", "UserSettingDefaults", 8, 1, "nonzero: a voice goes on after the page (G63)"),
    PART("DefaultReadTextColourOn", "UserSettingDefaults", 9, 1, "nonzero: read text in its own colour (G54)"),
    PART("DefaultKeepSkipAfterChoice", "UserSettingDefaults", 10, 1, "nonzero: skipping goes on after a choice (G55)"),
    PART("DefaultWheelOpensBacklog", "UserSettingDefaults", 11, 1, "nonzero: the wheel opens the backlog, else it steps back in the window (G56)"),
    PART("DefaultSoundInBackground", "UserSettingDefaults", 12, 1, "nonzero: sound goes on while the window is inactive (G57)"),
    PART("DefaultWindowTint", "UserSettingDefaults", 14, 3, "red, green, blue of the window tint (G48, G47, G46)"),
    PART("DefaultAutoSpeed", "UserSettingDefaults", 17, 1, "auto speed (G69; 0: 127)"),
    PART("DefaultTextSpeed", "UserSettingDefaults", 18, 1, "text speed (G58; 0: 100)"),
    PART("DefaultSkipPolicy", "UserSettingDefaults", 19, 1, "0 skip read text, 1 follow the skip request, 2 skip all text (G65)"),
    PART("DefaultCharacterVoiceVolumes", "UserSettingDefaults", 22, 32, "voice volume of each character (G10..G41)"),

    HEAD("Sound and voices"),
    FIELD("VolumeSlotMode", "nonzero: volumes by the slots of _system (VOL_SET) instead of by sound type"),
    FIELD("VolumeRoutingFlag", "1: loop effects follow the effect volume and system sounds the fifth (shares its byte with ConfigPreset)"),
    FIELD("SoundOffButtonValue", "the value of the sound-off settings that shows their rows selected"),
    FIELD("VoicePrefixes", "16 texts of up to 4 bytes: the start of each character's voice names"),
    FIELD("VoiceCharacterBaseVolume", "volume factor of each voice prefix, 256 = 100 % (0: 256)"),

    HEAD("Save and load screen"),
    FIELD("SaveScreenLayout", "all 70 values in one list: the names below, in the file's order"),
    PART("SavePanelSize", "SaveScreenLayout", 0, 2, "width, height of a slot panel"),
    PART("SaveGridOrigin", "SaveScreenLayout", 2, 2, "x, y of the first slot"),
    PART("SaveColumnPitch", "SaveScreenLayout", 4, 1, "distance between columns"),
    PART("SaveRowPitch", "SaveScreenLayout", 5, 1, "distance between rows"),
    PART("SaveTextOrigin", "SaveScreenLayout", 6, 2, "x, y of the texts inside a panel"),
    PART("SavePageTabSize", "SaveScreenLayout", 8, 2, "width, height of a page tab"),
    PART("SavePageTabFirst", "SaveScreenLayout", 10, 2, "x, y of the first page tab"),
    PART("SavePageTabStep", "SaveScreenLayout", 12, 2, "x, y from one tab to the next"),
    PART("SaveThumbnailsOnPanels", "SaveScreenLayout", 14, 1, "nonzero: each panel shows its thumbnail, else one on the screen"),
    PART("SaveThumbnailSize", "SaveScreenLayout", 15, 2, "width, height of a thumbnail"),
    PART("SaveThumbnailPosition", "SaveScreenLayout", 17, 2, "x, y of the thumbnail (on the screen, or inside the panel)"),
    RECT("SaveCloseButton", "SaveScreenLayout", 19, "x1, y1, x2, y2 of the close button"),
    RECT("SaveDeleteButton", "SaveScreenLayout", 23, "x1, y1, x2, y2 of the delete button"),
    PART("SaveColumns", "SaveScreenLayout", 27, 1, "slot columns (0: 2)"),
    PART("SaveRows", "SaveScreenLayout", 28, 1, "slot rows (0: 5)"),
    PART("SavePages", "SaveScreenLayout", 29, 1, "pages (0: 10); pages x columns x rows at most 200 slots"),
    PART("AutoSavePage", "SaveScreenLayout", 30, 1, "the auto-save page, counted from 1 (0: none)"),
    PART("QuickSavePage", "SaveScreenLayout", 31, 1, "the quick-save page, counted from 1 (0: none)"),
    PART("SaveSlotOrder", "SaveScreenLayout", 32, 1, "0 slots row by row, else column by column"),
    PART("SaveCommentWrap", "SaveScreenLayout", 33, 1, "the comment's line width in bytes (0: no wrapping)"),
    PART("SaveCommentPitch", "SaveScreenLayout", 34, 1, "the comment's line pitch (0: 21)"),
    RECT("SaveCopyButton", "SaveScreenLayout", 35, "x1, y1, x2, y2 of the copy button"),
    RECT("SaveMoveButton", "SaveScreenLayout", 39, "x1, y1, x2, y2 of the move button"),
    RECT("SavePageBackButton", "SaveScreenLayout", 43, "x1, y1, x2, y2 of the page-back button (x1 0: no page buttons)"),
    RECT("SavePageForwardButton", "SaveScreenLayout", 47, "x1, y1, x2, y2 of the page-forward button"),
    RECT("SaveToSaveButton", "SaveScreenLayout", 51, "x1, y1, x2, y2 of the button to the save mode"),
    RECT("SaveToLoadButton", "SaveScreenLayout", 55, "x1, y1, x2, y2 of the button to the load mode"),
    PART("SaveCommentPosition", "SaveScreenLayout", 59, 2, "x, y of the comment in a panel (0, 0: the text origin)"),
    PART("SaveDatePosition", "SaveScreenLayout", 61, 2, "x, y of the date in a panel (0, 0: below the text origin)"),
    PART("SaveTimePosition", "SaveScreenLayout", 63, 2, "x, y of the time in a panel (0, 0: below the date)"),
    PART("SaveCommentFontSize", "SaveScreenLayout", 65, 1, "the comment's text size (0: the small face)"),
    PART("SaveDateTimeFontSize", "SaveScreenLayout", 66, 1, "the date's and time's text size (0: the small face)"),
    PART("SaveLatestMarkOffset", "SaveScreenLayout", 68, 2, "x, y of SYS_SV_LATEST from the latest save's slot"),

    HEAD("Backlog screen"),
    FIELD("BacklogLayout", "all 15 values in one list: the names below, in the file's order"),
    PART("BacklogBarPosition", "BacklogLayout", 0, 2, "x, y of the scroll bar"),
    PART("BacklogThumbTrack", "BacklogLayout", 2, 2, "top and bottom of the thumb's track, from the bar's y"),
    PART("BacklogThumbOffsetX", "BacklogLayout", 4, 1, "x of the thumb from the bar's x"),
    PART("BacklogArrowOffsetsY", "BacklogLayout", 5, 2, "y of the up and the down arrow from the bar's y"),
    PART("BacklogArrowOffsetX", "BacklogLayout", 7, 1, "x of the arrows from the bar's x"),
    PART("BacklogPanelSize", "BacklogLayout", 8, 2, "width, height of the text panel"),
    PART("BacklogPanelPosition", "BacklogLayout", 10, 2, "x, y of the text panel"),
    PART("BacklogLinePitch", "BacklogLayout", 12, 1, "distance between lines (0: 40)"),
    PART("BacklogVoiceButtonX", "BacklogLayout", 13, 1, "x of the voice buttons"),
    PART("BacklogBlankLines", "BacklogLayout", 14, 1, "blank lines before each page"),

    HEAD("Confirmation panel"),
    FIELD("ConfirmPanelLayout", "x, y offsets of the first (yes) and the second (no) button"),
    PART("ConfirmPanelYesOffset", "ConfirmPanelLayout", 0, 2, "x, y offset of the first button"),
    PART("ConfirmPanelNoOffset", "ConfirmPanelLayout", 2, 2, "x, y offset of the second button"),
    FIELD("ConfirmPanelTextTop", "y of the text in the panel (0: a quarter of its height)"),

    HEAD("Configuration screen (each button, setting and slider is x1, y1, x2, y2 in game pixels, x2 and y2 one past it; left at 0 it is not there)"),
    FIELD("ConfigArrowParts", "minus arrow x, y and plus arrow x, y from a slider's x1, y1, then the arrows' width, height"),
    PART("ConfigMinusArrow", "ConfigArrowParts", 0, 2, "x, y of a slider's minus arrow from its x1, y1"),
    PART("ConfigPlusArrow", "ConfigArrowParts", 2, 2, "x, y of a slider's plus arrow from its x1, y1"),
    PART("ConfigArrowSize", "ConfigArrowParts", 4, 2, "width, height of the arrows (0: sliders without arrows)"),
    FIELD("FontVariableNumbers", "the script variables that receive the four font choices (0: no choice)"),
    ROWS("ConfigScreenMode", 0, 3, "[0] window, [1] full screen, [2] pseudo full screen"),
    ROWS("ConfigInstantText", 3, 2, "[0] off, [1] on (G61)"),
    ROWS("ConfigFastEffects", 5, 2, "[0] off, [1] on (G62)"),
    ROWS("ConfigVoiceContinues", 7, 2, "[0] off, [1] on (G63)"),
    ROWS("ConfigLowMemory", 9, 2, "[0] off, [1] on (G64)"),
    ROWS("ConfigSkipPolicy", 11, 3, "[0] read text, [1] follow the request, [2] all text (G65)"),
    ROWS("ConfigRightClickAction", 14, 5, "[0] menu .. [4] panic picture (G66)"),
    ROWS("ConfigCategoryOff", 19, 4, "switches: [0] BGM, [1] voices, [2] effects, [3] system sounds off (G95..G98)"),
    ROWS("ConfigTypeVolume", 23, 5, "sliders: [0] master, [1] BGM, [2] voice, [3] effect, [4] fifth volume (G90..G94)"),
    ROWS("ConfigVoiceTest", 28, 1, "button: plays CV_TEST"),
    ROWS("ConfigWindowAlpha", 29, 1, "slider: text-window opacity (G67)"),
    ROWS("ConfigFontPicker", 30, 1, "button: opens the font picker"),
    ROWS("ConfigG68", 31, 1, "switch of G68"),
    ROWS("ConfigCharacterVoiceOff", 32, 16, "switches: [i] the voices of VoicePrefixes[i] off (G70); only with that prefix"),
    ROWS("ConfigFontChoice0", 48, 4, "[j] option j of font choice 0 (G86); only with FontVariableNumbers[0]"),
    ROWS("ConfigFontChoice1", 52, 4, "likewise for font choice 1 (G87)"),
    ROWS("ConfigFontChoice2", 56, 4, "likewise for font choice 2 (G88)"),
    ROWS("ConfigFontChoice3", 60, 4, "likewise for font choice 3 (G89)"),
    ROWS("ConfigOk", 64, 1, "button: OK"),
    ROWS("ConfigCancel", 65, 1, "button: Cancel"),
    ROWS("ConfigDefaults", 66, 1, "button: back to the defaults"),
    ROWS("ConfigToTitle", 67, 1, "button: back to the title"),
    ROWS("ConfigEndGame", 68, 1, "button: end the game"),
    ROWS("ConfigSave", 69, 1, "button: the save screen"),
    ROWS("ConfigLoad", 70, 1, "button: the load screen"),
    ROWS("ConfigAutoSpeed", 71, 1, "slider: auto speed (G69) when _system has no AUTO_SPD"),
    ROWS("ConfigDropFolder1Voices", 72, 1, "switch: voices of the second voice folder off (G59)"),
    ROWS("ConfigReadTextColourOn", 73, 2, "[0] off, [1] on (G54)"),
    ROWS("ConfigKeepSkipAfterChoice", 75, 2, "[0] off, [1] on (G55)"),
    ROWS("ConfigWheelOpensBacklog", 77, 2, "[0] off, [1] on (G56)"),
    ROWS("ConfigSoundInBackground", 79, 2, "[0] off, [1] on (G57)"),
    ROWS("ConfigTextSpeed", 81, 1, "slider: text speed (G58) when _system has no TEXT_SPD"),
    ROWS("ConfigWindowSample", 82, 1, "where the text-window sample is drawn"),
    ROWS("ConfigWindowTintOn", 83, 1, "switch: the window tint (G49)"),
    ROWS("ConfigWindowTint", 84, 3, "sliders: [0] red, [1] green, [2] blue of the tint (G48, G47, G46)"),
    ROWS("ConfigSeTest", 87, 1, "button: plays SE_TEST"),
    ROWS("ConfigLoopSeTest", 88, 1, "button: plays LPSE_TEST"),
    ROWS("ConfigMouseToChoices", 228, 2, "[0] off, [1] on: the pointer jumps to the choices (G60)"),
    ROWS("ConfigAllSoundOff", 230, 1, "switch: all sound off (G53)"),
    ROWS("ConfigG82", 231, 2, "[0], [1]: G82 := 0, 1"),
    ROWS("ConfigMovieType", 233, 4, "[0] frame sequences, [1] skip movies, [2] movie files, [3] G52 := 3 (G52)"),
    ROWS("ConfigWindowAlphaZero", 237, 1, "button: text-window opacity 0"),
    ROWS("ConfigVoiceSpeed", 238, 1, "slider: voice speed (G43)"),
    ROWS("ConfigHVoiceSpeed", 239, 1, "slider: G44"),
    ROWS("ConfigPreset", 275, 1, "button: a preset of quick settings (its first byte is VolumeRoutingFlag's)"),
};

#undef HEAD
#undef FIELD
#undef PART
#undef ROWS
#undef RECT

// Writes v little-endian into 1, 2 or 4 bytes at at, keeping only the low bits. For example 0x1234
// as CfU16 at 10 gives b[10] = 0x34 and b[11] = 0x12, and -1 as CfI32 gives four 0xFF bytes. Both
// callers check fits first, and b must already reach at + width.
void put(std::string& b, ConfigFieldType t, int at, long v) {
  uint32_t u = static_cast<uint32_t>(v);
  int n = (t == CfU8 || t == CfI8) ? 1 : (t == CfU16 || t == CfI16) ? 2 : 4;
  for (int k = 0; k < n; ++k) b[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}

// Whether v lies in the numeric type's range. Text types are refused, so a text slot cannot take
// the numeric path. parse_number lets values up to UINT32_MAX through, but CfI32 stops at
// INT32_MAX, so 0xFFFFFFFF is refused for an i32 slot.
bool fits(ConfigFieldType t, long v) {
  switch (t) {
    case CfU8: return v >= 0 && v <= 255;
    case CfI8: return v >= -128 && v <= 127;
    case CfU16: return v >= 0 && v <= 65535;
    case CfI16: return v >= -32768 && v <= 32767;
    case CfI32: return v >= INT32_MIN && v <= INT32_MAX;
    case CfText: return false;
  }
  return false;
}

// Strips spaces, tabs and CRs from both ends. LF is left alone because callers split at line ends
// first. An all-blank string gives the empty string.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// A text value: as it stands, or inside double quotes. False when a quote opens it and none
// closes it.
bool unquote(const std::string& s, std::string& text, std::string& err) {
  // Text that does not start with a quote is kept whole, even if it ends with one.
  if (s.empty() || s.front() != '"') {
    text = s;
    return true;
  }
  // A lone quote is too short to close itself and fails, while two quotes give the empty text.
  if (s.size() < 2 || s.back() != '"') {
    err = "the text " + s + " has no closing \"";
    return false;
  }
  text = s.substr(1, s.size() - 2);
  return true;
}

// Splits at every comma and trims each item. There is always at least one item: an empty value
// gives one empty item, and '1,,2' or '1,2,' gives an empty item that parse_number later refuses.
// Quotes are not honoured, so a comma inside a quoted text splits it.
std::vector<std::string> split_list(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t c = s.find(',', start);
    out.push_back(trim(s.substr(start, c == std::string::npos ? std::string::npos : c - start)));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

// Base 0 lets strtoll read a 0x prefix as hexadecimal and a leading 0 as octal, so '0x10' and '16'
// both give 16 while '010' gives 8. The whole string must be consumed, and the result must lie in
// INT32_MIN..UINT32_MAX so that signed and unsigned 32-bit values both pass. fits narrows it to
// the slot's type afterwards.
bool parse_number(const std::string& s, long& v) {
  if (s.empty()) return false;
  // strtoll reports overflow only through errno, so errno is cleared before the call.
  errno = 0;
  char* end = nullptr;
  long long x = std::strtoll(s.c_str(), &end, 0);
  if (errno != 0 || !end || *end != '\0') return false;
  if (x < INT32_MIN || x > UINT32_MAX) return false;
  v = static_cast<long>(x);
  return true;
}

// Writes a UTF-8 text as CP932 into exactly n bytes at at. A text of exactly n bytes gets no
// terminating zero. The size check counts CP932 bytes, not UTF-8 bytes or characters.
bool put_text(std::string& b, int at, int n, const std::string& utf8, std::string& err) {
  std::string sjis;
  if (!utf8_to_cp932(utf8, sjis)) {
    err = "text cannot be written in CP932";
    return false;
  }
  if (static_cast<int>(sjis.size()) > n) {
    err = "text of " + std::to_string(sjis.size()) + " bytes does not fit " + std::to_string(n) + " bytes";
    return false;
  }
  // Zeroing the whole field before copying clears the tail of any longer text written there
  // earlier.
  std::memset(&b[at], 0, static_cast<size_t>(n));
  std::memcpy(&b[at], sjis.data(), sjis.size());
  return true;
}

// One value of the layout: its type and place.
struct Slot {
  ConfigFieldType type;
  // Byte offset in the 4096-byte file. It is also the key into ranges_by_offset and what
  // ApplyConfigDescription compares with the save-slot bytes.
  int at;
  // Byte size of a CfText slot; 0 for numeric slots and for rows.
  int text_size;
};

// Linear search of kConfigFields, whose end is marked by an entry with a null name.
const ConfigFieldDef* find_field(const std::string& name) {
  for (const ConfigFieldDef* f = kConfigFields; f->name; ++f)
    if (name == f->name) return f;
  return nullptr;
}

// The values a name sets, in value order.
std::vector<Slot> slots_of(const NamedSetting& n) {
  std::vector<Slot> out;
  // Row names: each row r gives four int16 values at ConfigButtonRowOffset(r) + 0, 2, 4 and 6,
  // read as x1, y1, x2, y2.
  if (!n.field) {
    for (int r = n.first; r < n.first + n.count; ++r)
      for (int k = 0; k < 4; ++k) out.push_back({CfI16, ConfigButtonRowOffset(r) + 2 * k, 0});
    return out;
  }
  const ConfigFieldDef* f = find_field(n.field);
  // A field name missing from kConfigFields gives no values, which set_values then reports as
  // taking at most 0 values.
  if (!f) return out;
  // Each run adds count values of one type, spaced stride bytes apart, in run order, so value
  // numbers continue from one run into the next.
  for (int r = 0; r < f->run_count; ++r)
    for (int k = 0; k < f->runs[r].count; ++k)
      out.push_back({f->runs[r].type, f->runs[r].offset + k * f->runs[r].stride, f->runs[r].text_size});
  // A part keeps values first..first+count-1. For example ClickWaitIconPosition keeps values 3 and
  // 4 of ClickWaitIconConfig. A slice that passes the end leaves nothing rather than a partial
  // list.
  if (n.count > 0) {
    const size_t first = static_cast<size_t>(n.first), end = first + static_cast<size_t>(n.count);
    out = end <= out.size() ? std::vector<Slot>(out.begin() + static_cast<long>(first), out.begin() + static_cast<long>(end))
                            : std::vector<Slot>();
  }
  return out;
}

// First entry with that name; heading entries are skipped by their null name.
const NamedSetting* find_name(const std::string& name) {
  for (const NamedSetting& n : kNames)
    if (n.name && name == n.name) return &n;
  return nullptr;
}

// The range a value at a byte offset keeps, by the engine's ranges of the settings.
using Range = const ConfigValueRange*;
// Built once, on the first call, from RangedConfigValues and keyed by byte offset. If two ranged
// values share an offset, the later one wins.
const std::map<int, Range>& ranges_by_offset() {
  static const std::map<int, Range> ranges = [] {
    std::map<int, Range> m;
    for (const RangedConfigValue& v : RangedConfigValues()) m[v.at] = v.range;
    return m;
  }();
  return ranges;
}

// Sets the values of a name (from element index on when index >= 0); written receives the
// offsets of the values set.
bool set_values(std::string& b, const std::string& name, std::vector<Slot> slots, int element, long index,
                const std::string& value, std::vector<int>& written, std::string& err) {
  // index counts elements, not values. With element 4 and 20 slots there are 5 elements, so
  // ConfigTypeVolume[1] drops the first 4 slots and starts at the second slider, and [5] is
  // refused. slots is a copy, so the erase affects only this call.
  if (index >= 0) {
    const long elements = static_cast<long>(slots.size()) / element;
    if (index >= elements) {
      err = name + " has the elements [0].." + "[" + std::to_string(elements - 1) + "]";
      return false;
    }
    slots.erase(slots.begin(), slots.begin() + index * element);
  }
  // A single-slot name takes the whole trimmed value as one item, so a one-value text may hold
  // commas. Longer names split at commas and may be given fewer values than they hold, leaving the
  // rest as they were.
  std::vector<std::string> items = slots.size() == 1 ? std::vector<std::string>{trim(value)} : split_list(value);
  if (items.size() > slots.size()) {
    err = name + " takes at most " + std::to_string(slots.size()) + " values";
    return false;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const Slot& s = slots[i];
    // Text slots are unquoted and stored as CP932, with no numeric or range check.
    if (s.type == CfText) {
      std::string text;
      if (!unquote(items[i], text, err) || !put_text(b, s.at, s.text_size, text, err)) return false;
      written.push_back(s.at);
      continue;
    }
    long v = 0;
    if (!parse_number(items[i], v)) {
      err = "'" + items[i] + "' is not a number";
      return false;
    }
    if (!fits(s.type, v)) {
      err = "value " + items[i] + " does not fit the field";
      return false;
    }
    // Only offsets listed in the engine's ranges get a check beyond the type width. A value that
    // fits u8 may still be refused when its offset has a narrower engine range.
    const auto range = ranges_by_offset().find(s.at);
    if (range != ranges_by_offset().end() && !ConfigValueInRange(*range->second, v)) {
      err = std::string(range->second->name) + " " + items[i] + " is outside " + ConfigRangeWords(*range->second);
      return false;
    }
    // Offsets are recorded in writing order, so the caller can tell which bytes this line touched.
    put(b, s.type, s.at, v);
    written.push_back(s.at);
  }
  // A rectangle or a pair is given whole: one left short would keep a corner at its default.
  if (element > 1 && items.size() % static_cast<size_t>(element) != 0) {
    err = name + " takes whole " + (element == 4 ? "rectangles (x1, y1, x2, y2): " : "pairs (x, y): ") +
          std::to_string(items.size()) + (items.size() == 1 ? " value given" : " values given");
    return false;
  }
  return true;
}

// The save screen's slots: pages x columns x rows (each 0 meaning its default) must fit the 200
// slot files, and the auto-save and quick-save pages must be among the pages (the engine's rule);
// the quick-save page must not be the auto-save page.
std::string check_save_slots(const std::string& b) {
  // SaveSlotLayoutProblem applies the engine's rule to the whole buffer and returns an empty
  // string when the layout satisfies it.
  const std::string slots = SaveSlotLayoutProblem(reinterpret_cast<const uint8_t*>(b.data()));
  if (!slots.empty()) return slots;
  // Each rotates the files of its page: on one page the quick saves and the automatic saves
  // would push each other's saves off it.
  const int quick = static_cast<uint8_t>(b[1532]);
  // Byte 1532 is read as the quick-save page and byte 1531 as the auto-save page. A quick-save
  // page of 0 means none, so two zeros pass.
  if (quick != 0 && quick == static_cast<uint8_t>(b[1531]))
    return "QuickSavePage " + std::to_string(quick) +
           " is the auto-save page too: quick saves and automatic saves would push each other off it";
  // An empty string means the layout is acceptable.
  return std::string();
}

// A text in the description's form (see SettingsFileProblem).
bool looks_like_description(const std::string& bytes) {
  // Any zero byte makes the bytes count as binary data, not as a description.
  if (bytes.find('\0') != std::string::npos) return false;
  bool comments = false;
  // A UTF-8 byte order mark is skipped. Lines end at CR or LF, and a CR LF pair yields an extra
  // empty line that the empty test skips.
  for (size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; pos < bytes.size();) {
    const size_t nl = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
    const std::string t = trim(bytes.substr(pos, nl - pos));
    pos = nl + 1;
    if (t.empty()) continue;
    // Comment lines do not decide on their own; they only make the result true when no other line
    // follows them.
    if (t[0] == '#' || t[0] == ';') {
      comments = true;
      continue;
    }
    // Only the first non-comment line decides. It needs an '=' and a name that starts with a
    // letter or '@' and holds only letters, digits and the characters _ @ : [ ] space and tab, as
    // in 'ConfigTypeVolume[1]' or '@16:u8'.
    const std::string name = trim(t.substr(0, std::min(t.find('='), t.size())));
    if (name.size() == t.size() || name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '@'))
      return false;
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("_@:[] \t", c)) return false;
    return true;
  }
  // Blank or comment-only text counts as a description only if it holds a comment, so empty input
  // gives false.
  return comments;
}

}  // namespace

// Returns an empty string when the bytes can be read as settings, or else a message naming path.
// The description test runs first, so a text of exactly 4096 bytes is still reported as a
// description.
std::string SettingsFileProblem(const std::string& path, const std::string& bytes) {
  if (looks_like_description(bytes))
    return path + " is a settings description, not a settings file: compile it with varo-tool config first (varo-tool config " +
           path + " -o _CONFIG.VRO)";
  // Any size other than kConfigFileSize is refused, whatever the content.
  if (bytes.size() != static_cast<size_t>(kConfigFileSize))
    return path + " is " + std::to_string(bytes.size()) +
           " bytes, not a settings file: varo-tool config writes one of 4096 bytes";
  return std::string();
}

std::string DefaultConfigBytes() {
  // Bytes that the built-in lines leave out stay zero.
  std::string b(kConfigFileSize, '\0');
  std::string err;
  // The UserSettingDefaults line holds 54 values: 22 leading settings, then 32 values of 255 that
  // fill DefaultCharacterVoiceVolumes (values 22..53). ScreenPreset is given, so
  // ApplyConfigDescription does not force the preset byte to 4.
  static const char* const defaults =
      "GameName = varo game\n"
      "WindowTitle = varo\n"
      "ScreenPreset = 1\n"
      "ScreenWidth = 800\n"
      "ScreenHeight = 600\n"
      "MessageFontBaseSize = 24\n"
      "TextWindowLayout = 24,30,30,4,780,150,10,440,720,120,30,15\n"
      "FullScreenTextLayout = 24,30,30,16,800,600,0,0,720,540,40,30\n"
      "NamePlateOffset = 20,-40\n"
      "NamePlateImageSize = 200,36\n"
      "NamePlateTextOffset = 12,6\n"
      "UserSettingDefaults = 200,255,255,255,255,255,0,0,0,1,0,1,0,0,0,0,0,0,0,0,0,0,"
      "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,"
      "255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255\n"
      "TextColourDefaults = 0xFFFFFF,0xC0C0FF,0xFFFFFF,0xFFFFFF,0xFFFFFF,0xFFFFFF,0xFFFFFF,0xFFFFFF\n";
  ApplyConfigDescription(defaults, b, err);
  return b;
}

bool ApplyConfigDescription(const std::string& description, std::string& bytes, std::string& error) {
  // A buffer of another size is padded with zeros or cut to kConfigFileSize before any write, so
  // the offset checks below can rely on that size.
  if (bytes.size() != static_cast<size_t>(kConfigFileSize)) bytes.resize(kConfigFileSize, '\0');
  // preset_given is also set by a raw write that covers byte 520. size_given is set by ScreenWidth
  // or ScreenHeight.
  bool preset_given = false, size_given = false;
  int save_slots_line = 0;  // the last named line that set the save screen's slot counts
  size_t pos = 0;
  int line_no = 0;
  // Using <= instead of < lets a last line without a line end be read; pos is then set past the
  // end to stop the loop. An empty description is read as one empty line.
  while (pos <= description.size()) {
    // A line ends with LF, CR LF or CR alone (the old line ends).
    const size_t nl = description.find_first_of("\r\n", pos);
    std::string line = description.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // A CR LF pair is consumed whole, so it counts as one line for line_no.
    pos = nl == std::string::npos ? description.size() + 1 : nl + (description.compare(nl, 2, "\r\n") == 0 ? 2 : 1);
    ++line_no;
    std::string t = trim(line);
    // Blank and comment lines are skipped but still counted, so error line numbers match the line
    // numbers of the description.
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    size_t eq = t.find('=');
    // Prefixes every error with the current line number, counted from 1.
    auto fail = [&](const std::string& msg) {
      error = "line " + std::to_string(line_no) + ": " + msg;
      return false;
    };
    // Named as the compiler names a source that is not UTF-8.
    if (FileNote wrong; FindUtf8Problem(line, "is the description Shift-JIS? varo-tool config reads UTF-8: save it as UTF-8", wrong))
      return fail(wrong.text);
    // The UTF-8 test above runs on the raw line before any parsing, so an encoding problem is
    // reported even on a line that also lacks '='.
    if (eq == std::string::npos) return fail("expected NAME = VALUE");
    // Name and value are split at the first '=', so a value may itself contain '='.
    std::string name = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
    std::string err;
    // Raw lines write bytes directly. They skip kNames, the engine ranges and the save-slot check,
    // because this path never adds to written.
    if (!name.empty() && name[0] == '@') {
      size_t colon = name.find(':');
      if (colon == std::string::npos) return fail("raw field needs @OFFSET:TYPE");
      long off = 0;
      // The offset goes through parse_number, so '@0x10:u8' writes byte 16.
      if (!parse_number(trim(name.substr(1, colon - 1)), off) || off < 0 || off >= kConfigFileSize)
        return fail("bad offset '" + name.substr(1, colon - 1) + "'");
      std::string type = trim(name.substr(colon + 1));
      ConfigFieldType ft;
      int width = 0, text_n = 0;
      if (type == "u8") ft = CfU8, width = 1;
      else if (type == "i8") ft = CfI8, width = 1;
      else if (type == "u16") ft = CfU16, width = 2;
      else if (type == "i16") ft = CfI16, width = 2;
      else if (type == "i32") ft = CfI32, width = 4;
      else if (type.rfind("text", 0) == 0) {
        long n = 0;
        // 'text 16' and 'text16' both give a 16-byte text field. The size must be above 0.
        if (!parse_number(trim(type.substr(4)), n) || n <= 0) return fail("bad text size in '" + type + "'");
        ft = CfText, width = static_cast<int>(n), text_n = static_cast<int>(n);
      } else {
        return fail("unknown type '" + type + "'");
      }
      // The whole field must fit: @4094:i32 would need bytes 4094..4097 and is refused.
      if (off + width > kConfigFileSize) return fail("field runs past byte 4096");
      if (ft == CfText) {
        std::string text;
        if (!unquote(value, text, err) || !put_text(bytes, static_cast<int>(off), text_n, text, err)) return fail(err);
      } else {
        long v = 0;
        if (!parse_number(value, v)) return fail("'" + value + "' is not a number");
        if (!fits(ft, v)) return fail("value " + value + " does not fit " + type);
        put(bytes, ft, static_cast<int>(off), v);
      }
      // A raw write counts as setting the preset when its bytes include 520; for example @519:u16
      // covers bytes 519 and 520.
      if (off <= 520 && off + width > 520) preset_given = true;
      continue;
    }
    // NAME or NAME[k].
    long index = -1;
    // Only a name ending in ']' is indexed. The text between the first '[' and the last character
    // must be a number from 0 up, so 'X[]' and 'X[-1]' are refused.
    if (!name.empty() && name.back() == ']') {
      const size_t open = name.find('[');
      if (open == std::string::npos || !parse_number(trim(name.substr(open + 1, name.size() - open - 2)), index) ||
          index < 0)
        return fail("expected NAME[N] with N from 0");
      name = trim(name.substr(0, open));
    }
    const NamedSetting* found = find_name(name);
    if (!found) return fail("unknown field '" + name + "' (varo-tool config --help lists the names)");
    std::vector<int> written;
    // On failure the writes of earlier lines stay in bytes; only the message tells which line
    // failed.
    if (!set_values(bytes, name, slots_of(*found), found->element, index, value, written, err)) return fail(err);
    if (name == "ScreenPreset") preset_given = true;
    if (name == "ScreenWidth" || name == "ScreenHeight") size_given = true;
    // Any written offset in 1528..1532 marks this line as the latest to touch the save slot
    // counts. The check waits until every line is read, so a later line can complete the layout an
    // earlier one began.
    for (int at : written)
      if (at >= 1528 && at <= 1532) save_slots_line = line_no;
  }
  // A size given without a preset is meant to be used: the preset byte then says "take 512/514".
  if (size_given && !preset_given) bytes[520] = 4;
  // Runs only when some named line touched those bytes, and a failure is charged to the last such
  // line.
  if (save_slots_line != 0) {
    const std::string slots = check_save_slots(bytes);
    if (!slots.empty()) {
      error = "line " + std::to_string(save_slots_line) + ": " + slots;
      return false;
    }
  }
  return true;
}

bool BuildConfigFile(const std::string& description, std::string& bytes, std::string& error) {
  // Every build starts from the built-in 800 x 600 defaults, so whatever bytes held before is
  // replaced.
  bytes = DefaultConfigBytes();
  return ApplyConfigDescription(description, bytes, error);
}

std::string ConfigDescriptionHelp() {
  std::string text =
      "The description holds one setting a line, NAME = VALUE (# or ; starts a comment line). A list\n"
      "takes comma-separated values from its first; NAME[i] = VALUES sets them from element i on\n"
      "(elements counted from 0). An element is one value, except for the names made of rectangles\n"
      "(x1, y1, x2, y2) or pairs (x, y), whose count below says so: there [i] counts rectangles or\n"
      "pairs, not values (ConfigTypeVolume[1] = 696, 224, 956, 248 sets the second slider), and each\n"
      "is given whole. Texts are UTF-8, as they stand or in double quotes. What the description\n"
      "leaves out keeps the defaults of an 800 x 600 game. @OFFSET:TYPE = VALUE writes any bytes of\n"
      "the 4096 (TYPE u8, i8, u16, i16, i32 or text N).\n";
  // Headings become section titles after a blank line. Every other entry prints its name, an
  // optional count and its help.
  for (const NamedSetting& n : kNames) {
    if (!n.name) {
      text += std::string("\n") + n.help + ":\n";
      continue;
    }
    // The count comes from slots_of, so it follows kConfigFields and the row tables.
    // ConfigTypeVolume, five rows of four values, prints '(5 rectangles)', SaveCloseButton prints
    // '(1 rectangle)', and single values print no count.
    const size_t values = slots_of(n).size();
    std::string head = std::string("  ") + n.name;
    if (n.element > 1) {
      const size_t elements = values / static_cast<size_t>(n.element);
      head += " (" + std::to_string(elements) + (n.element == 4 ? " rectangle" : " pair") +
              (elements == 1 ? ")" : "s)");
    } else if (values > 1) {
      head += " (" + std::to_string(values) + ")";
    }
    // Heads are padded to 32 columns so the help texts line up. A longer head is kept whole and
    // followed by one space.
    if (head.size() < 32) head.resize(32, ' ');
    text += head + " " + n.help + "\n";
  }
  return text;
}

}  // namespace vtool
