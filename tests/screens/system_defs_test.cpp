// The system definition files: "_sys_mes" texts, the "_system" keys in their order, the rows they
// make, the slot-mode volume panel, and what is left out when a count, row or slot lies outside
// its table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine_archive.h"
#include "core/engine_config.h"
#include "engine/engine_reset.h"
#include "engine_archive_writer.h"
#include "graphics/picture_fixtures.h"
#include "platform/soft_image.h"
#include "graphics/text_window.h"
#include "platform/sjis.h"
#include "core/mode_cells.h"
#include "screens/config_screen.h"
#include "screens/system_defs.h"
#include "script/script_vars.h"
#include "script_compiler.h"
#include "support/test_support.h"

namespace {

// Converts each UTF-8 literal to Shift JIS and keeps the order, so the parsers get lines in the
// encoding they read.
std::vector<std::string> sjis_lines(const std::vector<const char*>& utf8) {
  std::vector<std::string> out;
  for (const char* l : utf8) out.push_back(utf8_to_sjis(l));
  return out;
}

// Holds the five fields of a ConfigButtonTable row that these tests compare, so an expected row
// fits in one brace list and a failure prints all five.
struct ConfigRow {
  int x1, y1, x2, y2, type;
};
// Copies row r without a bounds check; callers keep r inside 0..299, the rows mark_rows fills.
ConfigRow row(int r) {
  const ConfigButtonRow& b = ConfigButtonTable[r];
  return {b.x1, b.y1, b.x2, b.y2, b.type};
}
bool operator==(const ConfigRow& a, const ConfigRow& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.type == b.type;
}
// Lets gtest print a ConfigRow in failure messages instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const ConfigRow& r) {
  return o << "{" << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << " type " << r.type << "}";
}

// The fixture resets engine state, zeroes every G cell and restores the default panel texts before
// each test, and resets again afterwards so no table carries into the next test.
struct SystemDefsTest : ::testing::Test {
  void SetUp() override {
    ResetEngineState();
    for (int32_t& g : VarG) g = 0;
    SetDefaultPanelMessages();
  }
  void TearDown() override { ResetEngineState(); }
  // Marks every row as "_CONFIG.VRO" could have left it, to see which rows a line touches.
  void mark_rows() {
    // Each row gets x1 = 1000 + r and type 7, values no definition line in these tests writes, so
    // a row still showing them was not touched by the parse.
    for (int r = 0; r < 300; ++r) ConfigButtonTable[r] = {1000 + r, 0, 0, 0, 7, 0, 0, 0};
  }
};

}  // namespace

// Keys must match whole and in upper case. The lower-case key is skipped, as is the empty line.
// CONFIRM_EXITX is a different key and leaves EXIT alone.
TEST_F(SystemDefsTest, PanelMessagesTakeExactKeysOnly) {
  EXPECT_EQ(sjis_to_utf8(PanelMessages[PmExit]), "ゲームを終了しますか？");
  EXPECT_EQ(sjis_to_utf8(GetPanelMessage("CHANGE_NAME")), "名前を変更しますか？");
  ParseSystemMessages(sjis_lines({"CONFIRM_EXIT,もう終わりますか？", "confirm_title,小文字は読まれない", "",
                                  "CONFIRM_QS:Ｑセーブ完了", "CONFIRM_GRA,12,-34,1", "CONFIRM_EXITX,違うキー"}));
  // GetPanelMessage takes the name without its CONFIRM_ part: "EXIT" reads what CONFIRM_EXIT set.
  EXPECT_EQ(sjis_to_utf8(GetPanelMessage("EXIT")), "もう終わりますか？");
  // Still the default, because "confirm_title" is not read.
  EXPECT_EQ(sjis_to_utf8(PanelMessages[PmTitle]), "タイトルへ戻りますか？");
  EXPECT_EQ(sjis_to_utf8(PanelMessages[PmQuickSave]), "Ｑセーブ完了");
  // CONFIRM_GRA takes three numbers, in order x, y and the centre switch.
  EXPECT_EQ(PanelPicturePlacement.x, 12);
  EXPECT_EQ(PanelPicturePlacement.y, -34);
  EXPECT_EQ(PanelPicturePlacement.centre, 1);
  // An unknown name gives an empty string, not a default text.
  EXPECT_EQ(GetPanelMessage("NOSUCH"), "");
}

// In "_system" keys are upper-cased before matching, unlike "_sys_mes". They are tried in a fixed
// order, so VOL_SE and VOL_SET reach different tables even though one is a prefix of the other.
TEST_F(SystemDefsTest, KeysAreUpperCasedAndTriedInOrder) {
  ParseSystemDefinitions(sjis_lines({
                             "vol_set,1,10,20,0",          // lower case: VOL_SET; default 0 becomes 255
                             "VOL_SE,3",                   // the effect slot, not VOL_SET
                             "VOL_SET,2,5,6,77",
                             "VOL_MASTER,9", "VOL_BGCV,4",
                             "VOL_BTN_SIZE,16,12", "VOL_BTN+,100,0", "VOL_BTN-,-20,0",
                             "VOL_TEST_SE,300,400",        // no name: "TEST_SE"
                             "VOL_TEST_CV,1,2,koe",        // upper-cased with the line
                             "VOLUME_KNOB,2", "TW_SAMPLE_TYPE,1", "QB_TYPE,1", "QB_OM_OFS,3,4",
                             "BLOG_DARK,1,2,3,128", "BLOG_TYPE,2", "BLOG_EXIT,1,2,3,4", "SAVE_DEL_RECT,5,6,7,8",
                             "FILTER_MATCH,1", "FILTER_REVERSE,1",
                         }),
                         true, 0);
  const EngineConfigRecord& c = EngineConfig;
  // From "vol_set,1,10,20,0": slot 1 gets x 10 and y 20, and its default of 0 is stored as 255.
  EXPECT_EQ(c.VolumeSlotTable[1][0], 10);
  EXPECT_EQ(c.VolumeSlotTable[1][1], 20);
  EXPECT_EQ(c.VolumeSlotTable[1][2], 255);
  EXPECT_EQ(c.VolumeSlotTable[2][2], 77);
  // VOL_SE picks the slot for type 3, VOL_MASTER the one for type 0 and VOL_BGCV the one for type
  // 6.
  EXPECT_EQ(c.VolumeSlotOfType[3], 3);
  EXPECT_EQ(c.VolumeSlotOfType[0], 9);
  EXPECT_EQ(c.VolumeSlotOfType[6], 4);
  // The button size starts at index 4, the plus offset at 6 and the minus offset at 8.
  EXPECT_EQ(c.VolumePanelSizes[4], 16);
  EXPECT_EQ(c.VolumePanelSizes[6], 100);
  EXPECT_EQ(c.VolumePanelSizes[8], -20);
  // Without a name the test entry is called TEST_SE. The voice test's "koe" was upper-cased with
  // its line and is stored at index 0.
  EXPECT_EQ(c.SoundTestNames[1], "TEST_SE");
  EXPECT_EQ(c.SoundTestPositions[1][0], 300);
  EXPECT_EQ(c.SoundTestNames[0], "KOE");
  EXPECT_EQ(c.VolumeKnobStyle, 2);
  EXPECT_EQ(c.WindowSampleType, 1);
  // QuickButtonType is a global outside EngineConfig.
  EXPECT_EQ(QuickButtonType, 1);
  EXPECT_EQ(c.QuickButtonMarkOffset[1], 4);
  EXPECT_EQ(c.BacklogDarkColour[3], 128);
  EXPECT_EQ(c.BacklogType, 2);
  EXPECT_EQ(c.BacklogExitRect[2], 3);
  EXPECT_EQ(c.SaveDeleteRect[0], 5);
  EXPECT_EQ(c.FilterMatch, 1);
  EXPECT_EQ(c.FilterReverse, 1);
}

// TEXT_SPD reads count, default, width and height, then x, y and value per choice. The first
// choice (10,100) with size 40 x 20 gives the rect 10,100,50,120.
TEST_F(SystemDefsTest, SpeedChoicesFillTheirRowsAndNoMore) {
  mark_rows();
  ParseSystemDefinitions(sjis_lines({"TEXT_SPD,3,1,40,20,10,100,5,60,100,15,110,100,25",
                                     "AUTO_SPD,9,2,30,10,1,1,1,2,2,2,3,3,3,4,4,4,5,5,5,6,6,6,7,7,7"}),
                         true, 0);
  EXPECT_EQ(EngineConfig.TextSpeedCount, 3);
  EXPECT_EQ(EngineConfig.UserSettingDefaults[UsdTextSpeed], 1);
  EXPECT_EQ(row(90), (ConfigRow{10, 100, 50, 120, 1}));
  EXPECT_EQ(row(92), (ConfigRow{110, 100, 150, 120, 1}));
  EXPECT_EQ(EngineConfig.TextSpeedTable[2], 25);
  // n = 3 leaves rows 93 and 94 as the settings file left them.
  EXPECT_EQ(row(93).x1, 1093);
  EXPECT_EQ(row(94).type, 7);
  // Nine auto speeds have room for five: rows 95..99 and nothing past them.
  EXPECT_EQ(EngineConfig.AutoSpeedCount, 5);
  EXPECT_EQ(row(99), (ConfigRow{5, 5, 35, 15, 1}));
  EXPECT_EQ(EngineConfig.AutoSpeedTable[4], 5);
  EXPECT_EQ(row(100).x1, 1100);
  // FILTER_PAGE writes its four numbers straight into row 89 as x1, y1, x2, y2.
  ParseSystemDefinitions(sjis_lines({"FILTER_PAGE,10,20,110,60"}), true, 0);
  EXPECT_EQ(row(89), (ConfigRow{10, 20, 110, 60, 1}));
  // A negative count makes nothing.
  ParseSystemDefinitions(sjis_lines({"TEXT_SPD,-4,0,1,1,7,7,7"}), true, 0);
  EXPECT_EQ(EngineConfig.TextSpeedCount, 0);
  EXPECT_EQ(row(90).x1, 10);
}

// Positions and sizes are kept within +-2^20 when read, so that the configuration screen's hit
// tests and drawing (widths, slider spans) cannot overflow; other numbers are read as they are.
TEST_F(SystemDefsTest, PositionsAndSizesAreBoundedWhenRead) {
  // Each case is parsed on a fresh, marked table. Take the TEXT_SPD case: width 2147483647 becomes
  // L and x -2147483647 becomes -L, so the rect is -L,5,0,25. The value 99999 is not a position
  // and stays.
  constexpr int L = 1 << 20;
  const EngineConfigRecord& c = EngineConfig;
  const struct {
    std::vector<const char*> lines;
    int slot_mode;
    std::function<bool()> holds;
  } cases[] = {
      {{"FILTER_PAGE,-2147483647,0,2147483647,10"}, 0, [] { return row(89) == (ConfigRow{-L, 0, L, 10, 1}); }},
      {{"TEXT_SPD,1,0,2147483647,20,-2147483647,5,99999"}, 0,
       [&] { return row(90) == (ConfigRow{-L, 5, 0, 25, 1}) && c.TextSpeedTable[0] == 99999; }},
      {{"AUTO_SPD,1,0,5,-2147483648,2147483647,2147483647,7"}, 0, [] { return row(95) == (ConfigRow{L, L, L + 5, 0, 1}); }},
      {{"CFG_OM,3,1,2,2147483647,-2147483647"}, 0, [] {
         // CFG_OM starting at row 3 with count 1 puts mark 2 there, and its position is bounded
         // like any other.
         const ConfigButtonRow& b = ConfigButtonTable[3];
         return b.mark == 2 && b.mark_x == L && b.mark_y == -L;
       }},
      {{"SAVE_DEL_RECT,2147483647,1,-2147483647,3"}, 0,
       [&] { return c.SaveDeleteRect[0] == L && c.SaveDeleteRect[1] == 1 && c.SaveDeleteRect[2] == -L; }},
      {{"BLOG_EXIT,1,2147483647,3,4"}, 0, [&] { return c.BacklogExitRect[1] == L && c.BacklogExitRect[3] == 4; }},
      {{"QB_OM_OFS,-2147483647,4"}, 0, [&] { return c.QuickButtonMarkOffset[0] == -L; }},
      {{"FILTER_VOLUME,2147483647,10,-2147483647,0", "FLT00,A,2147483647,5,0"}, 0,
       [] { return row(100) == (ConfigRow{0, 5, L, 15, 2}); }},
      {{"VOL_BAR_SIZE,2147483647,10", "VOL_SET,0,-2147483647,5,90"}, 1,
       [&] { return row(240) == (ConfigRow{-L, 5, 0, 15, 1}) && c.VolumeSlotTable[0][2] == 90; }},
      {{"VOL_TEST_SIZE,2147483647,2147483647", "VOL_TEST_CV,-2147483647,1"}, 1,
       [] { return row(270) == (ConfigRow{-L, 1, 0, L + 1, 1}); }},
  };
  // SCOPED_TRACE names the failing case by its first line, since every case checks through the
  // same EXPECT_TRUE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    ResetEngineState();
    mark_rows();
    // The fourth argument is passed as 0 here and in the calls that follow.
    ParseSystemDefinitions(sjis_lines(c.lines), true, c.slot_mode, 0);
    EXPECT_TRUE(c.holds());
  }
  // "_sys_mes": where a panel picture is placed.
  ParseSystemMessages({"CONFIRM_GRA,2147483647,-2147483647,1"});
  EXPECT_EQ(PanelPicturePlacement.x, L);
  EXPECT_EQ(PanelPicturePlacement.y, -L);
  EXPECT_EQ(PanelPicturePlacement.centre, 1);
  // The voice page's switch spans the screen: every point hovers it.
  ResetEngineState();
  // The rect is bounded to -L..L, which still covers the 800 x 600 screen. With page 1 shown, each
  // sampled point, corners included, reports hovered 90.
  ParseSystemDefinitions(sjis_lines({"FILTER_PAGE,-2147483647,-2147483647,2147483647,2147483647"}), true, 0, 0);
  ConfigWorkCopy.page = 1;
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 5}, std::pair{799, 599}}) {
    MouseX = x;
    MouseY = y;
    UpdateConfigHover();
    EXPECT_EQ(ConfigScreenState.hovered, 90) << x << "," << y;
  }
}

// FILTER_BUTTON gives the size 30 x 20 and the on and off offsets (0,0) and (40,0). FILTER_VOLUME
// gives slider size 100 x 10 at offset (80,5), and FILTER_TEST gives size 20 x 20 at offset
// (200,0). Entry n uses rows 164+2n and 165+2n for the pair, 100+n for the slider and 132+n for
// the test button.
TEST_F(SystemDefsTest, FilterEntriesMakeTheirRowsAndLinks) {
  mark_rows();
  ParseSystemDefinitions(sjis_lines({
                             "FILTER_BUTTON,30,20,0,0,40,0",
                             "FILTER_VOLUME,100,10,80,5",
                             "FILTER_TEST,20,20,200,0",
                             "FLT00,ミナ,10,50,180",
                             "FLT2,ツ,10,80,0",          // trail byte 0x63 is not upper-cased
                             "FLT05,ハル,-1,2,99",       // follows entry 2
                             "FLT99,遠い,1,1,1",         // no entry 99
                             "FLT31,リンク外,-1,50,1",   // follows no entry that exists
                             "FLTAB,名無し,1,1,1",       // no number
                         }),
                         true, 0);
  const EngineConfigRecord& c = EngineConfig;
  EXPECT_EQ(sjis_to_utf8(c.VoiceFilterNames[0]), "ミナ");
  // The trail byte is not upper-cased, so the name equals the plain Shift JIS bytes.
  EXPECT_EQ(c.VoiceFilterNames[2], utf8_to_sjis("ツ"));
  // Entry 0 at (10,50): the on button is 10..40 by 50..70, and the off button, 40 to the right, is
  // 50..80.
  EXPECT_EQ(row(164), (ConfigRow{10, 50, 40, 70, 1}));
  EXPECT_EQ(row(165), (ConfigRow{50, 50, 80, 70, 1}));
  // Slider: 10+80 = 90 and 50+5 = 55, spanning 100 x 10, so 90,55,190,65 with type 2.
  EXPECT_EQ(row(100), (ConfigRow{90, 55, 190, 65, 2}));
  EXPECT_EQ(row(132), (ConfigRow{210, 50, 230, 70, 1}));
  EXPECT_EQ(c.UserSettingDefaults[UsdCharacterVolumes + 0], 180);
  EXPECT_EQ(VarG[10], 180);
  // Entry 5 follows entry 2 and has no rows of its own.
  EXPECT_EQ(c.LinkedVoiceSliders[5], 2);
  EXPECT_EQ(c.VoiceFilterSlots[5], -1);
  for (int r : {105, 137, 174, 175}) EXPECT_EQ(row(r).type, 0) << r;
  // Entries outside 0..31, links outside 0..31 and keys without a number change nothing.
  EXPECT_EQ(c.VoiceFilterNames[31], "");
  // Entry 31 links to entry 50, which is out of range, so its rows 131, 226 and 227 keep their
  // marks and its name stays empty.
  EXPECT_EQ(row(131).x1, 1131);
  EXPECT_EQ(row(226).x1, 1226);
  EXPECT_EQ(row(227).x1, 1227);
  EXPECT_EQ(c.LinkedVoiceSliders[31], 0);
}

// With equal on and off offsets (5,5) only the first button is made. Entry 1 lands at row 166 as
// 105,105,135,125, and row 167 is switched off.
TEST_F(SystemDefsTest, OnOffPairWithOnePositionMakesOneButton) {
  mark_rows();
  ParseSystemDefinitions(sjis_lines({"FILTER_BUTTON,30,20,5,5,5,5", "FLT01,A,100,100,0"}), true, 0);
  EXPECT_EQ(row(166), (ConfigRow{105, 105, 135, 125, 1}));
  EXPECT_EQ(row(167).type, 0);
}

TEST_F(SystemDefsTest, StoredCharacterVolumesAreKept) {
  // A player's stored volumes (here entry 0 turned down to 0 and entry 1 at 100) survive the
  // defaults of the filter lines.
  VarG[11] = 100;
  // G11 is nonzero, so G10 stays 0 instead of taking 200, unlike the filter test where all cells
  // were 0. The default table itself still takes 200.
  ParseSystemDefinitions(sjis_lines({"FLT00,A,1,1,200", "FLT01,B,1,1,200"}), true, 0);
  EXPECT_EQ(VarG[10], 0);
  EXPECT_EQ(VarG[11], 100);
  EXPECT_EQ(EngineConfig.UserSettingDefaults[UsdCharacterVolumes], 200);
}

TEST_F(SystemDefsTest, MarksStayInsideTheTable) {
  mark_rows();
  // The first line starts at row 290 with count 20, and only rows 290..299 exist. The second
  // starts at -5 with count 7, covering -5..1, so only rows 0 and 1 are written.
  ParseSystemDefinitions(sjis_lines({"CFG_OM,290,20,3,7,8", "CFG_OM,-5,7,4,1,1"}), true, 0);
  for (int r = 290; r < 300; ++r) {
    EXPECT_EQ(ConfigButtonTable[r].mark, 3);
    EXPECT_EQ(ConfigButtonTable[r].mark_x, 7);
    EXPECT_EQ(ConfigButtonTable[r].mark_y, 8);
  }
  EXPECT_EQ(ConfigButtonTable[289].mark, 0);
  EXPECT_EQ(ConfigButtonTable[0].mark, 4);
  EXPECT_EQ(ConfigButtonTable[1].mark, 4);
  EXPECT_EQ(ConfigButtonTable[2].mark, 0);
}

TEST_F(SystemDefsTest, SlotsOutsideTheTenAreLeftOut) {
  // Slots 12 and -1 and type slot 10 lie outside 0..9 and are dropped. VOL_BGM,-3 is dropped too,
  // and the later VOL_BGM,7 is kept.
  ParseSystemDefinitions(sjis_lines({"VOL_SET,12,1,1,1", "VOL_SET,-1,1,1,1", "VOL_SE,10", "VOL_BGM,-3", "VOL_BGM,7"}),
                         true, 1);
  for (int s = 0; s < 10; ++s) EXPECT_EQ(EngineConfig.VolumeSlotTable[s][0], 0);
  EXPECT_EQ(EngineConfig.VolumeSlotOfType[3], 0);
  EXPECT_EQ(EngineConfig.VolumeSlotOfType[1], 7);
  // The cells past G80 are untouched.
  EXPECT_EQ(VarG[81], 0);
}

// Slot n uses row 240+n for its bar, 250+2n and 251+2n for mute, 280+n for plus, 290+n for minus
// and 270+n for a sound test. Plus and minus sit at offsets from the bar's corner.
TEST_F(SystemDefsTest, SlotModeBuildsTheVolumePanel) {
  mark_rows();
  ParseSystemDefinitions(sjis_lines({
                             "VOL_BAR_SIZE,200,16", "VOL_MUTE_SIZE,20,20", "VOL_BTN_SIZE,12,12",
                             "VOL_BTN+,210,2", "VOL_BTN-,-14,2", "VOL_TEST_SIZE,40,20",
                             "VOL_SET,0,100,50,0,320,50",              // mute button of the mute size
                             "VOL_SET,3,100,150,128,320,150,360,150,30,18",  // a mute pair of its own size
                             "VOL_TEST_BGCV,400,500",
                         }),
                         true, 1);
  // The bar of slot 0 at (100,50) takes the bar size 200 x 16.
  EXPECT_EQ(row(240), (ConfigRow{100, 50, 300, 66, 1}));
  EXPECT_EQ(row(250), (ConfigRow{320, 50, 340, 70, 1}));
  EXPECT_EQ(row(251).x1, 1251);  // left alone
  // Slot 3 gives two mute positions and its own size 30 x 18, which replaces the mute size.
  EXPECT_EQ(row(256), (ConfigRow{320, 150, 350, 168, 1}));
  EXPECT_EQ(row(257), (ConfigRow{360, 150, 390, 168, 1}));
  // Plus: 100+210 = 310 and 50+2 = 52, size 12. Minus: 100-14 = 86.
  EXPECT_EQ(row(280), (ConfigRow{310, 52, 322, 64, 1}));
  EXPECT_EQ(row(290), (ConfigRow{86, 52, 98, 64, 1}));
  // Plus and minus buttons exist for every slot, also one without VOL_SET.
  EXPECT_EQ(row(281), (ConfigRow{210, 2, 222, 14, 1}));
  // VOL_TEST_BGCV is row 274, with size 40 x 20 from VOL_TEST_SIZE.
  EXPECT_EQ(row(274), (ConfigRow{400, 500, 440, 520, 1}));
  EXPECT_EQ(row(270).x1, 1270);
  for (int r : {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 87, 88, 230}) EXPECT_EQ(row(r).type, 0) << r;
  EXPECT_EQ(row(29).type, 7);
  EXPECT_EQ(row(86).type, 7);
  // G71..G80 were all 0: they take the slot defaults.
  EXPECT_EQ(VarG[71], 255);
  EXPECT_EQ(VarG[74], 128);
  EXPECT_EQ(VarG[72], 0);
}

TEST_F(SystemDefsTest, SlotDefaultsOnlyWhenNoSlotVolumeIsStored) {
  // A stored slot volume in G75 keeps G71 at 0 instead of the default 90.
  VarG[75] = 40;
  ParseSystemDefinitions(sjis_lines({"VOL_SET,0,1,1,90"}), true, 1);
  EXPECT_EQ(VarG[71], 0);
  EXPECT_EQ(VarG[75], 40);
}

TEST_F(SystemDefsTest, MissingSystemFileInSlotModeStillSwitchesTheTypeRowsOff) {
  mark_rows();
  // Slot mode without the file still switches rows 19 and 230 off. Bar row 240 keeps its mark, and
  // the G cells keep 0.
  ParseSystemDefinitions({}, false, 1);
  EXPECT_EQ(row(19).type, 0);
  EXPECT_EQ(row(230).type, 0);
  EXPECT_EQ(row(240).type, 7);  // no bars without VOL_SET
  EXPECT_EQ(VarG[71], 0);
  EXPECT_EQ(EngineConfig.TextSpeedCount, 0);
  // Type mode without the file changes no row.
  mark_rows();
  ParseSystemDefinitions({}, false, 0);
  EXPECT_EQ(row(19).type, 7);
}

TEST_F(SystemDefsTest, GaijiCharactersAreKeptInOrderAndCapped) {
  std::string many;
  for (int i = 0; i < 120; ++i) many += utf8_to_sjis("●");
  // 120 double-byte characters give 240 bytes, all kept. With no pictures in the game, every
  // index, also 100 and -1, gives -1.
  ParseSystemDefinitions({"GAIJI," + many}, true, 0, 0);
  EXPECT_EQ(GaijiChars.size(), 240u);
  EXPECT_EQ(GetGaijiImage(0), -1);
  EXPECT_EQ(GetGaijiImage(99), -1);
  EXPECT_EQ(GetGaijiImage(100), -1);
  EXPECT_EQ(GetGaijiImage(-1), -1);
}

TEST_F(SystemDefsTest, BootReadsBothFilesFromTheScriptArchive) {
  std::string dir = testsupport::make_temp_dir("sysdefs");
  // The archive is written into the new directory, so changing into it lets LoadArchiveTables find
  // that vr_scr.vro.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  vtool::ScriptCompiler compiler;
  auto compile = [&](const char* utf8) {
    vtool::CompileOutput out = compiler.CompileScriptSource(utf8_to_sjis(utf8));
    EXPECT_FALSE(out.failed());
    return out.image;
  };
  // The message file is a comment line plus one key. "_system" uses the lower-case "text_spd",
  // which is read because keys there are upper-cased: count 2, default 1, size 10 x 10, and the
  // second value is 9.
  std::vector<vtool::ArchiveMemberInput> members = {
      {"_start", compile("@END\n"), 0},
      {"_sys_mes", compile("// パネルの文\nCONFIRM_TITLE,タイトルにもどる？\n"), 0},
      {"_system", compile("text_spd,2,1,10,10,1,1,5,20,20,9\nFLT00,ミナ,1,1,150\n"), 0},
  };
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildEngineArchive(members, vtool::ArchiveLayout(), bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/vr_scr.vro", bytes));
  ASSERT_EQ(LoadArchiveTables(), 0);
  LoadSystemDefinitions();
  EXPECT_EQ(sjis_to_utf8(PanelMessages[PmTitle]), "タイトルにもどる？");
  EXPECT_EQ(sjis_to_utf8(PanelMessages[PmExit]), "ゲームを終了しますか？");
  EXPECT_EQ(EngineConfig.TextSpeedCount, 2);
  EXPECT_EQ(EngineConfig.TextSpeedTable[1], 9);
  EXPECT_EQ(VarG[10], 150);
}

TEST_F(SystemDefsTest, GaijiPicturesAreLoadedByTheirCharacter) {
  picfix::Game game;
  const std::string heart = utf8_to_sjis("●"), star = utf8_to_sjis("★");
  // Member 0 is named by the heart character and holds a 20 x 22 picture. The star has no member.
  game.vro_member(0, heart, picfix::vro(20, 22, 0xFFFF0000));
  game.apply();
  ParseSystemDefinitions({"GAIJI," + heart + star}, true, 0);
  EXPECT_EQ(GaijiChars, heart + star);
  int w = 0, h = 0;
  ASSERT_GE(GetGaijiImage(0), 0);
  get_soft_image_size(GetGaijiImage(0), &w, &h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 22);
  EXPECT_EQ(GetGaijiImage(1), -1) << "a character without a picture has none";
  // A second GAIJI line replaces the first and frees its pictures.
  ParseSystemDefinitions({"GAIJI," + star}, true, 0);
  EXPECT_EQ(GetGaijiImage(0), -1);
}
