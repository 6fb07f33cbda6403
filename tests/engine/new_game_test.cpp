// The new-game reset, the standing positions of the sprites and the text speed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/engine_config.h"
#include "engine/engine_reset.h"
#include "graphics/new_game.h"
#include "graphics/message_layout.h"
#include "graphics/sprites.h"
#include "graphics/text_page.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {

// Before each test, SysVar and VarG are zeroed and TextSpeed is set to 180, so every case starts
// from known cells; 180 is also what the no-control text-speed cases expect to get back.
class NewGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(SysVar, 0, sizeof SysVar);
    std::memset(VarG, 0, sizeof VarG);
    TextSpeed = 180;
  }
  // Reads the X positions for a layout of n sprites, slot by slot, mapping slot i through
  // SpriteLayoutIndex(n, i) into the S_SpriteLayoutX table, so the result compares directly with
  // the expected positions in order.
  std::vector<int32_t> xs(int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(SysVar[S_SpriteLayoutX + SpriteLayoutIndex(n, i)]);
    return out;
  }
};

// The expected X positions come from the screen width alone. For example, one sprite on 800 is
// 400, and two sprites on 1024 are 312 and 712; they can fall outside the screen, as -180 and 820
// do for five sprites on 640.
TEST_F(NewGameTest, BuiltInStandingPositionsByScreenWidth) {
  struct Case {
    int width, n;
    std::vector<int32_t> x;
  };
  const Case cases[] = {
      {800, 1, {400}},
      {800, 2, {250, 550}},
      {800, 3, {150, 400, 650}},
      {800, 4, {150, 300, 500, 650}},
      {800, 5, {100, 250, 400, 550, 700}},
      {1024, 1, {512}},
      {1024, 2, {312, 712}},
      {1024, 3, {192, 512, 832}},
      {1024, 4, {62, 362, 662, 962}},
      {1024, 5, {12, 262, 512, 762, 1012}},
      {640, 2, {120, 520}},
      {640, 5, {-180, 70, 320, 570, 820}},
      {801, 1, {400}},  // odd widths halve downwards
  };
  for (const Case& c : cases) {
    EngineConfig.ScreenWidth = c.width;
    // Every cell from 55 to 174 is filled with 77 before the setup, so any cell the setup leaves
    // alone still reads 77 afterwards.
    for (int n = 55; n < 175; ++n) SysVar[n] = 77;
    SetupSpritePositions();
    EXPECT_EQ(xs(c.n), c.x) << c.width << " x " << c.n;
    // Whatever the width, all 15 Y cells come back as 0 and all 5 default alphas as 255.
    for (int k = 0; k < 15; ++k) EXPECT_EQ(SysVar[S_SpriteLayoutY + k], 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SysVar[S_SpriteDefaultAlpha + i], 255);
    EXPECT_EQ(SysVar[85], 77);  // nothing past the tables
    EXPECT_EQ(SysVar[169], 77);
  }
}

TEST_F(NewGameTest, ConfiguredPositionsGoStraightIntoTheCells) {
  EngineConfig.ScreenWidth = 800;
  // Flags 1 and 2 both copy SpritePositionConfig[0..14] into the X cells unchanged. Y cell 4 is
  // set to 9 first to show that the setup clears it anyway.
  for (int flag : {1, 2}) {
    for (int k = 0; k < 15; ++k) EngineConfig.SpritePositionConfig[k] = 10 * k + flag;
    EngineConfig.SpritePositionConfig[15] = flag;
    SysVar[S_SpriteLayoutY + 4] = 9;
    SetupSpritePositions();
    for (int k = 0; k < 15; ++k) EXPECT_EQ(SysVar[S_SpriteLayoutX + k], 10 * k + flag) << flag;
    EXPECT_EQ(SysVar[S_SpriteLayoutY + 4], 0);
    EXPECT_EQ(SysVar[S_SpriteDefaultAlpha + 4], 255);
  }
}

TEST_F(NewGameTest, TextSpeedTable) {
  struct Case {
    bool control;
    int table_count;
    int g58, g61;
    int speed;
  };
  // Without speed control, the result is 180, or 255 when G61 is set. With control and no table,
  // G58 is used as it stands and G61 is ignored. With a table, G58 picks an entry counted from
  // zero: 3 gives the fourth entry, 40. Values past the end give the last entry, and values below
  // zero give the first.
  const Case cases[] = {
      {false, 0, 3, 0, 180}, {false, 0, 3, 1, 255}, {false, 5, 3, 0, 180}, {false, 5, 3, 1, 255},
      {true, 0, 3, 0, 3},    {true, 0, 3, 1, 3},    {true, 0, 200, 0, 200},
      {true, 5, 3, 0, 40},   // the fourth entry
      {true, 5, 0, 1, 10},   {true, 5, 9, 0, 50},   // beyond the table: its last entry
      {true, 5, -2, 0, 10},  {true, 3, 4, 0, 30},   // a table of three entries
  };
  for (const Case& c : cases) {
    // Speed control is taken to be on when config button 81 has type 1.
    ConfigButtonTable[81].type = c.control ? 1 : 0;
    EngineConfig.TextSpeedCount = c.table_count;
    const int32_t table[5] = {10, 20, 30, 40, 50};
    std::memcpy(EngineConfig.TextSpeedTable, table, sizeof table);
    VarG[G_TextSpeedSetting] = c.g58;
    VarG[G_InstantText] = c.g61;
    ApplyTextSpeed();
    EXPECT_EQ(TextSpeed, c.speed) << c.control << " " << c.table_count << " " << c.g58 << " " << c.g61;
  }
}

TEST_F(NewGameTest, ResetClearsThePlayThroughAndKeepsThePersistentState) {
  // Every store is filled with non-zero values, so that after the reset each cell shows whether it
  // was cleared or kept.
  for (int i = 0; i < kVarVCount; ++i) VarV[i] = static_cast<int16_t>(i + 1);
  std::memset(VarB, 0x5A, sizeof VarB);
  std::memset(FlagF, 0xFF, sizeof FlagF);
  std::memset(FlagE, 0xA5, sizeof FlagE);
  for (int i = 0; i < kSysVarCount; ++i) SysVar[i] = i + 1;
  for (int i = 0; i < kVarDCount; ++i) VarD[i] = VarR[i] = -i - 1;
  for (auto& row : VarL)
    for (int16_t& v : row) v = 3;
  for (int i = 0; i < kVarGCount; ++i) VarG[i] = 1000 + i;
  SysVar[S_RefreshRateVar] = 60;
  EngineConfig.ChapterTitle = "CHAPTER";
  EngineConfig.ScreenWidth = 800;
  NamesChanged = 1;
  const int32_t colours[8] = {0x123456, 0x0000FF, 0, 0xFFFFFF, 1, 2, 3, 4};
  std::memcpy(EngineConfig.TextColourDefaults, colours, sizeof colours);
  const int32_t layout[12] = {24, 26, 30, 4, 760, 150, 20, 440, 740, 120, 16, 14};
  std::memcpy(EngineConfig.TextWindowLayout, layout, sizeof layout);
  EngineConfig.NamePlateOffset[0] = 8;
  EngineConfig.NamePlateOffset[1] = -30;
  // The font variable numbers 0 and 0xFFFF mean "none". 12 names V12, which gets G87 (1087), and
  // 51005 names D5, which gets G89 (1089).
  EngineConfig.FontVariableNumbers[0] = 0;       // none
  EngineConfig.FontVariableNumbers[1] = 12;      // V12
  EngineConfig.FontVariableNumbers[2] = 0xFFFF;  // none
  EngineConfig.FontVariableNumbers[3] = 51005;   // D5
  BacklogTextList = {"a"};
  BacklogSpriteList = {"b"};
  PageLines = {"line"};

  ResetGameVariables();

  for (int i = 0; i < kVarVCount; ++i)
    if (i != 12) ASSERT_EQ(VarV[i], 0) << "V" << i;
  EXPECT_EQ(VarV[12], 1000 + 87);  // the font choice G87
  // Only the first 20000 B cells are cleared; the rest keep 0x5A. FlagE and all G values also
  // survive the reset.
  for (int i = 0; i < kVarBCount; ++i) ASSERT_EQ(VarB[i], i < 20000 ? 0 : 0x5A) << "B" << i;
  for (uint8_t f : FlagF) ASSERT_EQ(f, 0);
  for (uint8_t e : FlagE) ASSERT_EQ(e, 0xA5);
  for (int i = 0; i < kVarDCount; ++i) {
    ASSERT_EQ(VarD[i], i == 5 ? 1000 + 89 : 0) << "D" << i;
    ASSERT_EQ(VarR[i], 0) << "R" << i;
  }
  for (auto& row : VarL)
    for (int16_t v : row) ASSERT_EQ(v, 0);
  for (int i = 0; i < kVarGCount; ++i) ASSERT_EQ(VarG[i], 1000 + i);
  EXPECT_EQ(EngineConfig.ChapterTitle, "");
  // The S cells the reset seeds; every other one is 0 (the refresh rate stays).
  std::map<int, int32_t> expect = {{S_CustomNamesFlag, 1}, {S_NewGameMark, 1}, {S_RefreshRateVar, 60}};
  // Each text colour is stored with 0xFF000000 ORed in, so 0x0000FF becomes 0xFF0000FF.
  for (int i = 0; i < 8; ++i) expect[S_TextColours + i] = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(colours[i]));
  // The geometry is taken from the layout in this order: entries 6-7, 10-11, 8-9, 2-3 and 0-1,
  // then the two name-plate offsets. Layout entries 4-5 (760 and 150) do not appear in it.
  const int32_t geometry[12] = {20, 440, 16, 14, 740, 120, 30, 4, 24, 26, 8, -30};
  for (int i = 0; i < 12; ++i) expect[S_TextWindowGeometry + i] = geometry[i];
  for (int n = 1; n <= 5; ++n)
    for (int i = 0; i < n; ++i) expect[S_SpriteLayoutX + SpriteLayoutIndex(n, i)] = BuiltInSpriteX(800, n, i);
  for (int i = 0; i < 5; ++i) expect[S_SpriteDefaultAlpha + i] = 255;
  for (int i = 0; i < kSysVarCount; ++i) {
    const auto it = expect.find(i);
    ASSERT_EQ(SysVar[i], it == expect.end() ? 0 : it->second) << "S" << i;
  }
  EXPECT_EQ(TextSpeed, 255);  // no speed control, G61 (1061) set
  EXPECT_TRUE(BacklogTextList.empty());
  EXPECT_TRUE(BacklogSpriteList.empty());
  EXPECT_TRUE(PageLines.empty());
}

TEST_F(NewGameTest, ABlackFirstColourGivesTheBuiltInColours) {
  // A first colour of black makes the reset ignore entries 1 to 7 and use the built-in colours
  // shown below.
  const int32_t colours[8] = {0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777};
  std::memcpy(EngineConfig.TextColourDefaults, colours, sizeof colours);
  ResetGameVariables();
  const uint32_t built_in[8] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFF00};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<uint32_t>(SysVar[S_TextColours + i]), built_in[i]) << i;
  // A black with an alpha byte is still black.
  EngineConfig.TextColourDefaults[0] = static_cast<int32_t>(0x7F000000);
  ResetGameVariables();
  EXPECT_EQ(static_cast<uint32_t>(SysVar[S_TextColours + 1]), 0xFFC0C0C0u);
}

}  // namespace
