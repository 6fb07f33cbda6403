// The settings-file writer of `varo-tool config`: every field by name, with the values the
// engine's reader then finds, and the ranges it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "core/engine_config.h"
#include "support/test_support.h"

namespace {

// The description on the defaults of varo-tool config, read back by the engine.
void build_and_read(const std::string& description) {
  std::string bytes, error;
  // ASSERT_TRUE inside this void helper returns only from the helper, so a failed build skips the
  // decode while the calling test keeps running and then checks whatever the previous decode left
  // behind.
  ASSERT_TRUE(vtool::BuildConfigFile(description, bytes, error)) << error;
  // The tests read EngineConfig and ConfigButtonTable right after this call, so the decode is
  // expected to leave its results in those globals; each case therefore overwrites the previous
  // case's values.
  DecodeConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Each case pairs a description with pointers into EngineConfig and the values they must hold
// after the round trip; SaveDateTimeFontSize shows one name filling two fields, date and time both
// 14.
TEST(ConfigWriter, EveryPartOfALayoutHasItsName) {
  // The pointers are taken once, before any decode, and dereferenced after it, so they must point
  // into storage that the decode refills rather than replaces.
  const struct {
    const char* description;
    std::vector<const int32_t*> fields;
    std::vector<int32_t> expected;
  } cases[] = {
      {"SaveThumbnailSize = 160, 120",
       {&EngineConfig.SaveScreenLayout[SlThumbWidth], &EngineConfig.SaveScreenLayout[SlThumbHeight]},
       {160, 120}},
      {"AutoSavePage = 9\nQuickSavePage = 10",
       {&EngineConfig.SaveScreenLayout[SlAutoSavePage], &EngineConfig.SaveScreenLayout[SlQuickSavePage]},
       {9, 10}},
      {"SaveToLoadButton = 710, 360, 790, 390",
       {&EngineConfig.SaveScreenLayout[SlToLoadRect], &EngineConfig.SaveScreenLayout[SlToLoadRect + 3]},
       {710, 390}},
      {"SaveDateTimeFontSize = 14",
       {&EngineConfig.SaveScreenLayout[SlDateFontSize], &EngineConfig.SaveScreenLayout[SlTimeFontSize]},
       {14, 14}},
      {"SaveLatestMarkOffset = 250, -4",
       {&EngineConfig.SaveScreenLayout[SlLatestMarkX], &EngineConfig.SaveScreenLayout[SlLatestMarkY]},
       {250, -4}},
      {"BacklogArrowOffsetsY = 0, 470\nBacklogBlankLines = 1",
       {&EngineConfig.BacklogLayout[5], &EngineConfig.BacklogLayout[6], &EngineConfig.BacklogLayout[14]},
       {0, 470, 1}},
      {"BacklogVoiceButtonX = 20", {&EngineConfig.BacklogLayout[13]}, {20}},
      {"DefaultScreenMode = 2\nDefaultTextSpeed = 1\nDefaultWindowTint = 10, 20, 30",
       {&EngineConfig.UserSettingDefaults[UsdScreenMode], &EngineConfig.UserSettingDefaults[UsdTextSpeed],
        &EngineConfig.UserSettingDefaults[UsdTintRed], &EngineConfig.UserSettingDefaults[UsdTintBlue]},
       {2, 1, 10, 30}},
      {"DefaultCharacterVoiceVolumes[31] = 99", {&EngineConfig.UserSettingDefaults[UsdCharacterVolumes + 31]}, {99}},
      {"ConfirmPanelNoOffset = 3, -4", {&EngineConfig.ConfirmPanelLayout[2], &EngineConfig.ConfirmPanelLayout[3]}, {3, -4}},
      {"ClickWaitIconFrames = 4\nClickWaitIconPosition = 740, 116",
       {&EngineConfig.ClickWaitIconConfig[1], &EngineConfig.ClickWaitIconConfig[3], &EngineConfig.ClickWaitIconConfig[4]},
       {4, 740, 116}},
      {"FaceBase = -3, 4", {&EngineConfig.FaceState[2], &EngineConfig.FaceState[3]}, {-3, 4}},
      {"ChoiceCentre = 280, 12\nChoiceGap = 24",
       {&EngineConfig.ChoiceLayout[0], &EngineConfig.ChoiceLayout[1], &EngineConfig.ChoiceLayout[2]},
       {280, 12, 24}},
      {"SpriteAnchorBottomOffset = -12", {&EngineConfig.SpriteAnchor[3]}, {-12}},
      {"SpritePositionMode = 2\nSpritePositions[14] = 700",
       {&EngineConfig.SpritePositionConfig[15], &EngineConfig.SpritePositionConfig[14]},
       {2, 700}},
      {"RubyLift = 14", {&EngineConfig.RubyMetrics[1]}, {14}},
      {"ConfigArrowSize = 16, 12", {&EngineConfig.ConfigArrowParts[4], &EngineConfig.ConfigArrowParts[5]}, {16, 12}},
      // The list form: one element of a list, and a list from its first value.
      {"QuickButtonPositions[3] = 670, 134",
       {&EngineConfig.QuickButtonPositions[3][0], &EngineConfig.QuickButtonPositions[3][1],
        &EngineConfig.QuickButtonPositions[2][0]},
       {670, 134, 0}},
      {"TextColourDefaults[7] = 0x123456", {&EngineConfig.TextColourDefaults[7]}, {0x123456}},
      {"BgmLoopPoints = 100, 200", {&EngineConfig.BgmLoopPoints[0], &EngineConfig.BgmLoopPoints[1]}, {100, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    build_and_read(c.description);
    // fields and expected are parallel vectors, so each case must list the same number of both;
    // the index in the message names which value failed.
    for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(*c.fields[i], c.expected[i]) << "value " << i;
  }
  // The list form without an index starts at element 0, so "MI" lands in [0] while the earlier
  // "ka" stays in [2].
  build_and_read("VoicePrefixes[2] = ka\nVoicePrefixes = MI");
  EXPECT_EQ(EngineConfig.VoicePrefixes[0], "MI");
  // Written lowercase as "ka", the prefix reads back as "KA", so one side of the round trip
  // upper-cases it.
  EXPECT_EQ(EngineConfig.VoicePrefixes[2], "KA");
}

// Each named configuration button maps to a fixed row of ConfigButtonTable, for example ConfigOk
// to row 64 and ConfigCancel to row 65; an indexed name picks a row inside its group.
TEST(ConfigWriter, ConfigurationScreenRowsByName) {
  const struct {
    const char* description;
    int row;
  } cases[] = {
      {"ConfigScreenMode[2] = 1, 2, 3, 4", 2},
      {"ConfigTypeVolume[1] = 1, 2, 3, 4", 24},
      {"ConfigOk = 1, 2, 3, 4", 64},
      {"ConfigCancel = 1, 2, 3, 4", 65},
      {"ConfigAutoSpeed = 1, 2, 3, 4", 71},
      {"ConfigDropFolder1Voices = 1, 2, 3, 4", 72},
      {"ConfigTextSpeed = 1, 2, 3, 4", 81},
      {"ConfigLoopSeTest = 1, 2, 3, 4", 88},
      {"VoicePrefixes[5] = KA\nConfigCharacterVoiceOff[5] = 1, 2, 3, 4", 37},
      {"FontVariableNumbers[2] = 100\nConfigFontChoice2[3] = 1, 2, 3, 4", 59},
      {"ConfigMouseToChoices[1] = 1, 2, 3, 4", 229},
      {"ConfigAllSoundOff = 1, 2, 3, 4", 230},
      {"ConfigMovieType[3] = 1, 2, 3, 4", 236},
      {"ConfigHVoiceSpeed = 1, 2, 3, 4", 239},
      {"ConfigPreset = 1, 2, 3, 4", 275},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    build_and_read(c.description);
    // The cases for rows 37 and 59 first set a companion field (VoicePrefixes[5],
    // FontVariableNumbers[2]); only the button row is checked here.
    const ConfigButtonRow& r = ConfigButtonTable[c.row];
    EXPECT_EQ(r.x1, 1);
    EXPECT_EQ(r.y1, 2);
    EXPECT_EQ(r.x2, 3);
    EXPECT_EQ(r.y2, 4);
    // Every case expects type 1 once a rectangle has been given by name.
    EXPECT_EQ(r.type, 1);
  }
  // A whole group as a list, row by row.
  build_and_read("ConfigWindowTint = 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33");
  // Twelve values make three whole rectangles starting at row 84: 10..13 go to row 84, 20..23 to
  // row 85 (y1 = 21), and 30..33 to row 86 (y2 = 33).
  EXPECT_EQ(ConfigButtonTable[84].x1, 10);
  EXPECT_EQ(ConfigButtonTable[85].y1, 21);
  EXPECT_EQ(ConfigButtonTable[86].y2, 33);
}

TEST(ConfigWriter, RefusesValuesOutsideTheirFieldsRangeWithTheLine) {
  const struct {
    const char* description;
    const char* error;
  } cases[] = {
      {"ScreenWidth = -5", "line 1: ScreenWidth -5 is outside 1..16384"},
      {"ScreenWidth = 800\nScreenHeight = 0", "line 2: ScreenHeight 0 is outside 1..16384"},
      {"ScreenPreset = 4\nScreenWidth = 16385", "line 2: ScreenWidth 16385 is outside 1..16384"},
      {"MessageFontKind = 2", "line 1: MessageFontKind 2 is outside 0..1"},
      {"WindowResizePolicy = 3", "line 1: WindowResizePolicy 3 is outside 0..2"},
      {"RightClickExtraAction = 3", "line 1: RightClickExtraAction 3 is outside 0..2"},
      {"DefaultScreenMode = 3", "line 1: DefaultScreenMode 3 is outside 0..2"},
      {"DefaultRightClickAction = 5", "line 1: DefaultRightClickAction 5 is outside 0..4"},
      // The list that holds a value keeps its range.
      {"# defaults\nUserSettingDefaults = 200, 255, 255, 255, 255, 255, 7", "line 2: DefaultScreenMode 7 is outside 0..2"},
      {"SavePages = 21", "line 1: SavePages 21 is outside 0..20"},
      {"SaveColumns = 5\nSaveRows = 5", "line 2: 10 pages of 5 x 5 slots need 250 slots: there are 200"},
      {"SavePages = 4\nQuickSavePage = 5", "line 2: QuickSavePage 5 is past the last of 4 pages"},
      {"ConfigTypeVolume[5] = 1, 2, 3, 4", "line 1: ConfigTypeVolume has the elements [0]..[4]"},
      {"QuickButtonPositions[15] = 1, 2, 3", "line 1: QuickButtonPositions takes at most 2 values"},
      {"ConfigOk[x] = 1", "line 1: expected NAME[N]"},
      // A rectangle or a pair is given whole: a value short leaves a corner at its default.
      {"ConfigOk = 1, 2, 3", "line 1: ConfigOk takes whole rectangles (x1, y1, x2, y2): 3 values given"},
      {"# two sliders and a half\nConfigTypeVolume[1] = 1, 2, 3, 4, 5, 6",
       "line 2: ConfigTypeVolume takes whole rectangles (x1, y1, x2, y2): 6 values given"},
      {"SaveCloseButton = 700, 20, 780", "line 1: SaveCloseButton takes whole rectangles (x1, y1, x2, y2): 3 values given"},
      {"QuickButtonPositions[3] = 670", "line 1: QuickButtonPositions takes whole pairs (x, y): 1 value given"},
      // Quick saves and automatic saves would push each other's files off one page.
      {"AutoSavePage = 10\nQuickSavePage = 10", "line 2: QuickSavePage 10 is the auto-save page too"},
      {"QuickSavePage = 3\nSavePages = 5\nAutoSavePage = 3", "line 3: QuickSavePage 3 is the auto-save page too"},
      // A text that opens a quote closes it.
      {"WindowTitle = \"My Game", "line 1: the text \"My Game has no closing \""},
      {"GameName = x\nDefaultNames = \"A, B\"", "line 2: the text \"A has no closing \""},
      {"WindowTitle = \"", "line 1: the text \" has no closing \""},
      {"@64:text 32 = \"raw", "line 1: the text \"raw has no closing \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::string bytes, error;
    EXPECT_FALSE(vtool::BuildConfigFile(c.description, bytes, error));
    // rfind at position 0 checks that the error starts with the expected text, so a message may
    // carry more after it. Worked example: 5 columns x 5 rows over the 10 pages named in the
    // message give 250 slots, which is more than 200.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // The ends of a range are in it; raw bytes stay possible.
  for (const char* fine : {"ScreenWidth = 1\nScreenHeight = 16384", "SavePages = 20\nSaveColumns = 2\nSaveRows = 5",
                           "@512:i16 = -5", "@1530:u8 = 200", "ConfigOk = 1, 2, 3, 4", "ConfigTypeVolume[3] = 1, 2, 3, 4",
                           "QuickButtonPositions[3] = 670, 134", "SaveCloseButton = 700, 20, 780, 60",
                           "AutoSavePage = 0\nQuickSavePage = 0", "AutoSavePage = 9\nQuickSavePage = 10",
                           "WindowTitle = \"\"", "WindowTitle = a \"quoted\" word", "DefaultNames = \"A\", \"B\""}) {
    // The same checks must pass at both ends of each range and for raw "@offset:type" lines, which
    // bypass the named fields.
    std::string bytes, error;
    EXPECT_TRUE(vtool::BuildConfigFile(fine, bytes, error)) << fine << ": " << error;
  }
}

// Every name the help lists is accepted, and every field of the layout has a name there.
TEST(ConfigWriter, TheHelpListsEveryName) {
  // The help is parsed back in two directions: every listed name must be known, and every entry of
  // kConfigFields must be listed.
  const std::string help = vtool::ConfigDescriptionHelp();
  std::istringstream in(help);
  int names = 0;
  for (std::string line; std::getline(in, line);) {
    // Only lines indented by exactly two leading spaces count as name lines; headings and prose
    // are skipped.
    if (line.rfind("  ", 0) != 0) continue;
    // The name ends at the first space or '(' after the indent, so "  ConfigOk (1 rectangle) ..."
    // yields "ConfigOk". A line with neither character gives npos - 2, which takes the rest of the
    // line.
    const std::string name = line.substr(2, line.find_first_of(" (", 2) - 2);
    SCOPED_TRACE(name);
    std::string bytes, error;
    // "NAME = 0" may fail for other reasons, such as ConfigOk needing four values; only an
    // "unknown field" error counts against the name.
    EXPECT_TRUE(vtool::BuildConfigFile(name + " = 0", bytes, error) || error.find("unknown field") == std::string::npos)
        << error;
    ++names;
  }
  // The lower bound keeps a help text that is nearly empty or wrongly indented from passing with
  // few checks.
  EXPECT_GT(names, 150);
  // kConfigFields ends at an entry with a null name. The search needs a newline, two spaces and a
  // trailing space, so a match must be a whole name at the start of a help line.
  for (const ConfigFieldDef* f = kConfigFields; f->name; ++f)
    EXPECT_NE(help.find(std::string("\n  ") + f->name + " "), std::string::npos) << f->name;
  // Names made of rectangles or pairs count them, as NAME[i] does, and the help says how.
  for (const char* head : {"\n  ConfigTypeVolume (5 rectangles) ", "\n  ConfigOk (1 rectangle) ",
                           "\n  SaveCloseButton (1 rectangle) ", "\n  QuickButtonPositions (16 pairs) ",
                           "\n  DefaultVolumes (5) ", "\n  SaveThumbnailSize (2) "})
    EXPECT_NE(help.find(head), std::string::npos) << head;
  // The help must also show a worked example of the indexed rectangle form.
  EXPECT_NE(help.find("ConfigTypeVolume[1] = 696, 224, 956, 248 sets the second"), std::string::npos) << help;

  // varo-tool config --help prints it.
  const std::string dir = testsupport::make_temp_dir("config-help");
  // Both paths are wrapped in single quotes for the shell, and only standard output is redirected
  // to the file.
  const std::string cmd = "'" + std::string(VARO_BINARY_DIR) + "/tools/varo-tool' config --help >'" + dir + "/out'";
  // A zero status means the shell and the tool both exited successfully.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string out;
  ASSERT_TRUE(testsupport::read_file(dir + "/out", out));
  // The printed text must be exactly the usage line followed by the same help string the library
  // returns, with nothing else added.
  EXPECT_EQ(out, "usage: varo-tool config DESCRIPTION -o _CONFIG.VRO\n" + help);
}

// The demo shows authors the named form: its description has no raw byte lines.
TEST(ConfigWriter, TheDemoDescriptionUsesNamesOnly) {
  std::string text;
  ASSERT_TRUE(testsupport::read_file(std::string(VARO_SOURCE_DIR) + "/demo/game-config.txt", text));
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    // Leading spaces and tabs are skipped, so an indented raw line is caught too; a blank line
    // gives npos and passes.
    const size_t first = line.find_first_not_of(" \t");
    EXPECT_FALSE(first != std::string::npos && line[first] == '@') << "line " << n << ": " << line;
  }
  std::string bytes, error;
  // Beyond using names only, the whole demo description must still build without an error.
  EXPECT_TRUE(vtool::BuildConfigFile(text, bytes, error)) << error;
}

}  // namespace
