/*
 * Tests how the fixed-size configuration file is decoded into EngineConfig and into the derived
 * ConfigButtonTable. It also tests vtool's writer, which builds that file from text lines of the
 * form "@offset:type = value" or from named fields. Decoding goes through DecodeConfigFile on raw
 * bytes. The screen size is picked from byte 520, and several fields are filled with defaults when
 * their bytes are zero. SettingsTest then runs LoadSettings, which reads "_CONFIG.VRO" and the
 * stored settings file in a temporary folder, and LoadFontSettings for the font adjustment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/glyph_atlas.h"
#include "config_writer.h"
#include "core/engine_config.h"
#include "engine/settings_load.h"
#include "graphics/glyph_atlas.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "platform/settings_store.h"
#include "support/test_support.h"

namespace {

void decode(const std::string& bytes) {
  DecodeConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Starts from an all-zero file of kConfigFileSize bytes. A description the writer refuses is
// reported but still returns the partly written bytes.
std::string build(const std::string& description) {
  std::string bytes(kConfigFileSize, '\0'), error;
  EXPECT_TRUE(vtool::ApplyConfigDescription(description, bytes, error)) << error;
  return bytes;
}

TEST(EngineConfig, LayoutTable) {
  const struct {
    const char* assignment;
    const int32_t* field;
    // The FaceState[3] row writes 250 as u8 and expects -6, which shows that this field is decoded
    // as a signed byte.
    int32_t expected;
  } cases[] = {
      {"@512:i16 = 1000", &EngineConfig.ScreenWidth, 1000},
      {"@514:i16 = 560", &EngineConfig.ScreenHeight, 560},
      {"@516:u8 = 1", &EngineConfig.MessageFontKind, 1},
      {"@518:u8 = 28", &EngineConfig.MessageFontBaseSize, 28},
      {"@527:u8 = 2", &EngineConfig.WindowResizePolicy, 2},
      {"@528:i16 = -5", &EngineConfig.TextWindowLayout[0], -5},
      {"@550:i16 = 77", &EngineConfig.TextWindowLayout[11], 77},
      {"@557:i8 = -3", &EngineConfig.FaceState[2], -3},
      {"@558:u8 = 250", &EngineConfig.FaceState[3], -6},
      {"@582:i16 = 9", &EngineConfig.FullScreenTextLayout[11], 9},
      {"@586:i16 = -12", &EngineConfig.SpriteAnchor[3], -12},
      {"@388:u16 = 60000", &EngineConfig.BgmLoopPoints[2], 60000},
      {"@618:i16 = 444", &EngineConfig.ClickWaitIconConfig[4], 444},
      {"@686:i16 = 31", &EngineConfig.QuickButtonPositions[15][1], 31},
      {"@1250:u16 = 4321", &EngineConfig.FontVariableNumbers[1], 4321},
      {"@1464:u8 = 1", &EngineConfig.VolumeRoutingFlag, 1},
      {"@1500:u8 = 1", &EngineConfig.SaveScreenLayout[SlThumbsOnPanels], 1},
      {"@1742:i16 = 88", &EngineConfig.SaveScreenLayout[SlToLoadRect + 3], 88},
      {"@1759:u8 = 14", &EngineConfig.SaveScreenLayout[SlTimeFontSize], 14},
      {"@1762:i16 = -2", &EngineConfig.SaveScreenLayout[SlLatestMarkY], -2},
      {"@1581:u8 = 2", &EngineConfig.UserSettingDefaults[UsdSkipPolicy], 2},
      {"@2047:u8 = 99", &EngineConfig.UserSettingDefaults[UsdCharacterVolumes + 31], 99},
      {"@1564:i16 = 30", &EngineConfig.ConfirmPanelTextTop, 30},
      {"@1820:u8 = 15", &EngineConfig.BacklogLayout[14], 15},
      {"@1852:i32 = 0x123456", &EngineConfig.TextColourDefaults[7], 0x123456},
      {"@1861:u8 = 1", &EngineConfig.ShortcutKeyDisable[5], 1},
      {"@1874:i16 = 120", &EngineConfig.ChoiceLayout[1], 120},
      {"@1876:u8 = 33", &EngineConfig.ChoiceLayout[2], 33},
      {"@1682:i16 = 16", &EngineConfig.ConfigArrowParts[5], 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.assignment);
    // Byte 520 set to 4 makes the size come from bytes 512 and 514. The case's own assignment
    // comes last, so it can override these lines.
    decode(build(std::string("@520:u8 = 4\n@512:i16 = 800\n@514:i16 = 600\n") + c.assignment));
    EXPECT_EQ(*c.field, c.expected);
  }
}

TEST(EngineConfig, TextsUpToTheirZeroOrWhole) {
  std::string b(kConfigFileSize, '\0');
  std::string title(64, 'T');
  // The window title occupies bytes 64 to 127. With no zero byte it is taken at its full 64
  // characters.
  b.replace(64, 64, title);  // no zero byte: taken whole
  b.replace(0, 4, "Game");
  // The voice prefix at 1036 is stored in upper case: "ab" is read as "AB".
  b.replace(1024 + 12, 2, "ab");
  decode(b);
  EXPECT_EQ(EngineConfig.GameName, "Game");
  EXPECT_EQ(EngineConfig.WindowTitle, title);
  EXPECT_EQ(EngineConfig.VoicePrefixes[1], "AB");
  EXPECT_EQ(EngineConfig.RegistryMakerKey, "Game");   // empty key: the game name
  EXPECT_EQ(EngineConfig.RegistrySection, title);     // empty section: the window title
}

TEST(EngineConfig, ZeroRulesOnAShortFile) {
  std::string b = build("@512:i16 = 1024\n@514:i16 = 768\n@554:u8 = 50\n@704:u8 = 1\n@706:i16 = 25");
  // Everything from byte 1000 on reads as zero, which triggers the defaults checked below.
  b.resize(1000);
  decode(b);
  EXPECT_EQ(EngineConfig.ScreenWidth, 640);  // byte 520 is 0: the preset wins over 512/514
  EXPECT_EQ(EngineConfig.ScreenHeight, 480);
  // Byte 554 holds 50, which gives half of the final height: 480 / 2 = 240, and 384 for a height
  // of 768.
  EXPECT_EQ(EngineConfig.SpriteAnchor[2], 240);  // with the final height
  // Byte 704 set to 1 makes the 25 at byte 706 a percentage: 640 * 25 / 100 = 160.
  EXPECT_EQ(EngineConfig.SpritePositionConfig[0], 160);  // percent of the final width
  EXPECT_EQ(EngineConfig.SaveScreenLayout[SlColumns], 2);
  EXPECT_EQ(EngineConfig.SaveScreenLayout[SlRows], 5);
  EXPECT_EQ(EngineConfig.RubyMetrics[0], 10);
  EXPECT_EQ(EngineConfig.RubyMetrics[1], 7);
  EXPECT_EQ(EngineConfig.UserSettingDefaults[UsdAutoSpeed], 127);
  EXPECT_EQ(EngineConfig.UserSettingDefaults[UsdTextSpeed], 100);
  EXPECT_EQ(EngineConfig.VoiceCharacterBaseVolume[3], 256);
  EXPECT_EQ(EngineConfig.TextColourDefaults[0], 0);

  decode(build("@520:u8 = 4\n@512:i16 = 1024\n@514:i16 = 768\n@554:u8 = 50"));
  EXPECT_EQ(EngineConfig.ScreenWidth, 1024);
  EXPECT_EQ(EngineConfig.SpriteAnchor[2], 384);
  decode(build("@520:u8 = 3"));
  EXPECT_EQ(EngineConfig.ScreenWidth, 1280);
  // A non-positive size would reach the graphics mode and the aspect arithmetic.
  decode(build("@520:u8 = 9\n@512:i16 = 0\n@514:i16 = -5"));
  EXPECT_EQ(EngineConfig.ScreenWidth, 640);
  EXPECT_EQ(EngineConfig.ScreenHeight, 480);
}

// A row's type is 1 only when all the numbers it needs are nonzero, as one zero in the first two
// rows shows. Some rows also need a voice prefix or a font variable before they count.
TEST(EngineConfig, ConfigButtonTypes) {
  const struct {
    const char* description;
    int row;
    int type;
  } cases[] = {
      {"@760:i16=1\n@762:i16=1\n@764:i16=1\n@766:i16=1", 0, 1},
      {"@760:i16=1\n@762:i16=1\n@764:i16=1\n@766:i16=0", 0, 0},
      {"@1028:i16=1\n@1030:i16=1\n@1032:i16=1\n@1034:i16=1", 32, 0},  // no voice prefix
      {"@1024:text 4=A\n@1028:i16=1\n@1030:i16=1\n@1032:i16=1\n@1034:i16=1", 32, 1},
      {"@1218:i16=1\n@1220:i16=1\n@1222:i16=1\n@1224:i16=1", 48, 0},  // no font variable
      {"@1216:u16=5\n@1226:i16=1\n@1228:i16=1\n@1230:i16=1\n@1232:i16=1", 49, 1},
      {"", 71, 1},
      {"", 72, 1},
      {"@1776:i16=-4", 228, 1},
      {"@1888:i16=3", 232, 1},
      {"@1896:i16=3", 232, 0},
      {"@1464:u8=1", 275, 1},
      {"@1464:i16=-1", 275, 0},
      {"@1952:i16=2", 239, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    decode(build(c.description));
    EXPECT_EQ(ConfigButtonTable[c.row].type, c.type);
  }
  // With the routing flag set, row 275 also takes x1 = 1.
  decode(build("@1464:u8=1"));
  EXPECT_EQ(EngineConfig.VolumeRoutingFlag, 1);
  EXPECT_EQ(ConfigButtonTable[275].x1, 1);
}

TEST(EngineConfig, WriterRejectsUnknownNamesAndValuesThatDoNotFit) {
  const struct {
    std::string description;
    const char* error_start;
  } cases[] = {
      {"Nonsense = 1", "line 1: unknown field"},
      {"\nScreenWidth = 40000", "line 2: value"},
      {"MessageFontKind = 256", "line 1: value"},
      {"TextWindowLayout = 1,2,3,4,5,6,7,8,9,10,11,12,13", "line 1: TextWindowLayout takes at most"},
      {"GameName = " + std::string(65, 'x'), "line 1: text"},
      {"@4095:i16 = 1", "line 1: field runs past"},
      {"@10:u32 = 1", "line 1: unknown type"},
      {"ScreenWidth 800", "line 1: expected"},
      {"ScreenWidth = abc", "line 1: 'abc' is not a number"},
  };
  for (const auto& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(vtool::BuildConfigFile(c.description, bytes, error)) << c.description;
    // rfind at position 0 tests only whether error begins with the expected text.
    EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  }
}

TEST(EngineConfig, DefaultsGiveAnUsable800x600Game) {
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("WindowTitle = テスト\nScreenWidth = 1024\nScreenHeight = 768", bytes, error));
  // The writer always produces the full 4096-byte file, whatever the description covers.
  ASSERT_EQ(bytes.size(), 4096u);
  decode(bytes);
  EXPECT_EQ(EngineConfig.ScreenWidth, 1024);
  // The UTF-8 title in the description is stored as these engine bytes, not as its UTF-8 bytes.
  EXPECT_EQ(EngineConfig.WindowTitle, "\x83\x65\x83\x58\x83\x67");
  ASSERT_TRUE(vtool::BuildConfigFile("", bytes, error));
  decode(bytes);
  // An empty description must still give an 800x600 game, with a text window of positive size and
  // a font size of 24.
  EXPECT_EQ(EngineConfig.ScreenWidth, 800);
  EXPECT_EQ(EngineConfig.ScreenHeight, 600);
  EXPECT_GT(EngineConfig.TextWindowLayout[2], 0);
  EXPECT_GT(EngineConfig.TextWindowLayout[3], 0);
  EXPECT_EQ(EngineConfig.MessageFontBaseSize, 24);
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("settings");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    // The settings store is pointed at a file in the temporary folder, so the values written by
    // one test do not reach another.
    settings_set_file(dir_ + "/registry.ini");
  }
  std::string dir_;
};

// A true result means failure. Here no "_CONFIG.VRO" exists.
TEST_F(SettingsTest, MissingConfigFileReportsTrue) { EXPECT_TRUE(LoadSettings()); }

TEST_F(SettingsTest, GameFolderIsEnteredWhenPresent) {
  // When this subfolder holds the configuration file, LoadSettings enters it, and it becomes the
  // working folder.
  ASSERT_EQ(mkdir("DORクヤ", 0700), 0);
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("", bytes, error));
  ASSERT_TRUE(testsupport::write_file("DORクヤ/_CONFIG.VRO", bytes));
  EXPECT_FALSE(LoadSettings());
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir_ + "/DORクヤ");
}

TEST_F(SettingsTest, RegistryValuesAndDefaults) {
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile(
      "GameName = G\nWindowTitle = W\nDefaultNames = Taro,Hanako\n"
      "UserSettingDefaults = 150,1,2,3,4,5,2,1,1,1,0,1,1,0,10,20,30,0,0,2\nMessageFontBaseSize = 20",
      bytes, error));
  ASSERT_TRUE(testsupport::write_file("_CONFIG.VRO", bytes));
  // The key "Software\\G" and the section "W" come from the GameName and WindowTitle fields. The
  // odd characters must survive the store unchanged.
  settings_write_string("Software\\G", "W", "NAME2", "Jiro=;#[ ");
  settings_write_string("Software\\G", "W", "NAME1", "Taro");
  settings_write_string("Software\\G", "W", "FONT_ADJ", "x4");  // not a number: default
  settings_write_int("Software\\G", "W", "MOVIE_TYPE", 2);
  settings_write_int("Software\\G", "W", "CFG_SCR", 7);
  ASSERT_FALSE(LoadSettings());
  EXPECT_EQ(EngineConfig.EngineConfigNames[0], "Taro");
  EXPECT_EQ(EngineConfig.EngineConfigNames[1], "Jiro=;#[ ");
  // NAME2 differs from its default, "Hanako", so the names count as changed.
  EXPECT_EQ(NamesChanged, 1);
  EXPECT_EQ(SysVar[6], 1);
  EXPECT_EQ(VarG[52], 2);
  // CFG_SCR holds 7, which is not a display mode, so ScreenMode stays 0.
  EXPECT_EQ(ScreenMode, 0);  // 7 is no display mode
  EXPECT_EQ(VarG[57], 1);    // SOUND_GLOBAL default from byte 1574
  // 150 is the first UserSettingDefaults value, taken because no stored value overrides it.
  EXPECT_EQ(VarG[67], 150);
  EXPECT_EQ(VarG[48], 10);
  EXPECT_EQ(VarG[46], 30);
  EXPECT_EQ(VarG[69], 127);
  EXPECT_EQ(VarG[58], 100);
  EXPECT_EQ(VarG[65], 2);
  EXPECT_EQ(AnimSafeDelay, 3);
  // FONT_ADJ of "x4" is no number: the message font keeps the settings file's base size of 20.
  LoadFontSettings();
  EXPECT_EQ(FontSettings.adj, 0);
  EXPECT_EQ(FontMetrics.size, 20);
  // A number is taken.
  settings_write_string("Software\\G", "W", "FONT_ADJ", "-3");
  LoadFontSettings();
  EXPECT_EQ(FontSettings.adj, -3);
  // The font size is the base size plus the adjustment: 20 + (-3) = 17.
  EXPECT_EQ(FontMetrics.size, 17);
}

TEST_F(SettingsTest, NamesEqualToDefaultsLeaveNamesChangedZero) {
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = G\nWindowTitle = W\nDefaultNames = A,B", bytes, error));
  ASSERT_TRUE(testsupport::write_file("_CONFIG.VRO", bytes));
  // NAME1 matches its default and NAME2 is never written, so no name differs from its default.
  settings_write_string("Software\\G", "W", "NAME1", "A");
  ASSERT_FALSE(LoadSettings());
  EXPECT_EQ(NamesChanged, 0);
}

}  // namespace
