// A settings file whose values lie outside the ranges the engine takes, through the real engine: a
// small game made with our tools, its _CONFIG.VRO written by varo-tool config and then damaged
// (raw bytes, as a disk or a careless edit damages it), run by varo-headless with the error log
// on. The first value out of its range, in the order of the file, is said once on standard error
// and in the error log, naming _CONFIG.VRO and the setting; the game goes on (exit status 0, the
// script ran). A settings file of 4096 random bytes is said so, and not as bare "変数範囲外エラー"
// lines of the font variables it names. varo-tool config refuses the same values by the same
// ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "config_writer.h"
#include "core/engine_config.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

using testsupport::count;

// The settings of a small game: 160 x 120, two font choices into V5 and V6.
std::string good_settings() {
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = settings\nWindowTitle = settings\nScreenWidth = 160\n"
                                     "ScreenHeight = 120\nFontVariableNumbers = 5, 6\n",
                                     bytes, error))
      << error;
  return bytes;
}

void put(std::string& bytes, int at, int bytes_wide, uint32_t v) {
  for (int k = 0; k < bytes_wide; ++k) bytes[static_cast<size_t>(at + k)] = static_cast<char>(v >> (8 * k));
}

}  // namespace

// Before, every row said nothing of _CONFIG.VRO: the font variables out of range said only
// "error: 変数範囲外エラー" (and "_start.s:1: 変数範囲外エラー" at the new game), the random file
// "error: 変数範囲外エラー" lines, the others nothing at all.
TEST(DamagedSettings, TheFirstSettingOutOfItsRangeIsSaidNamingTheFileAndTheSetting) {
  const std::string good = good_settings();
  ASSERT_EQ(good.size(), 4096u);
  // 4096 random bytes, the same each run; what the engine must say of them is what the engine's
  // own description of their damage says (checked by hand once: ScreenWidth, at byte 512).
  std::mt19937 random(53);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string noise_said = DescribeConfigFileDamage(reinterpret_cast<const uint8_t*>(noise.data()), noise.size());
  ASSERT_FALSE(noise_said.empty());
  auto with = [&](std::initializer_list<std::tuple<int, int, uint32_t>> changes) {
    std::string b = good;
    for (const auto& [at, wide, v] : changes) put(b, at, wide, v);
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string said;  // after "_CONFIG.VRO is damaged: "; empty: nothing is said
  };
  const Case cases[] = {
      {"in range", good, ""},
      {"the quick-save page 30", with({{1532, 1, 30}}), "the setting QuickSavePage holds 30 (it must lie in 0..20)"},
      {"a font variable past the variables", with({{1216 + 34, 2, 60000}}),
       "the setting FontVariableNumbers[1] holds 60000 (it must lie in 0..55099 or 65535 for none)"},
      {"a font variable of 65535, none", with({{1216 + 34, 2, 65535}}), ""},
      {"two: the first in the file is said", with({{1216, 2, 55100}, {1532, 1, 200}}),
       "the setting FontVariableNumbers[0] holds 55100 (it must lie in 0..55099 or 65535 for none)"},
      {"a width of 0 with the size of 512/514", with({{512, 2, 0}}),
       "the setting ScreenWidth holds 0 (it must lie in 1..16384)"},
      {"a width out of range under a preset (not used)", with({{512, 2, 0}, {520, 1, 1}}), ""},
      {"the default skip policy 7", with({{1568 + 13, 1, 7}}),
       "the setting DefaultSkipPolicy holds 7 (it must lie in 0..2)"},
      {"more slots than there are", with({{1528, 1, 10}, {1529, 1, 10}, {1530, 1, 3}}),
       "the settings SaveColumns, SaveRows and SavePages give 3 pages of 10 x 10 slots need 300 slots: there are 200"},
      {"the auto-save page past the pages", with({{1530, 1, 4}, {1531, 1, 6}}),
       "the setting AutoSavePage 6 is past the last of 4 pages"},
      {"4096 random bytes", noise, noise_said},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = testsupport::make_temp_dir("settings");
    ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", c.bytes));
    ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", "@TITLEMODE 0\n!V9=1\n@LOOP V10<100000\n{\n!V10=V10+1\n@VSYNC\n}\n"));
    ASSERT_TRUE(testsupport::write_file(dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0)
        << testsupport::read_or_empty(dir + "/.err");
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kHeadless + "' --frames 30 --settings registry.ini --dump-vars vars.txt"),
              0);
    const std::string err = testsupport::read_or_empty(dir + "/.err");
    const std::string log = sjis_to_utf8(testsupport::read_or_empty(dir + "/_LOG_ERR.TXT"));
    EXPECT_NE(testsupport::read_or_empty(dir + "/vars.txt").find("V9 1"), std::string::npos) << "the game did not go on";
    EXPECT_EQ(err.find("変数範囲外エラー"), std::string::npos) << err;
    if (c.said.empty()) {
      EXPECT_EQ(err.find("_CONFIG.VRO"), std::string::npos) << err;
      EXPECT_EQ(log.find("_CONFIG.VRO"), std::string::npos) << log;
      continue;
    }
    const std::string line = "_CONFIG.VRO is damaged: " + c.said;
    EXPECT_EQ(count(err, "varo-headless: error: " + line + "\n"), 1) << err;
    EXPECT_EQ(count(err, "_CONFIG.VRO"), 1) << err;
    EXPECT_EQ(count(log, line + "\r\n"), 1) << log;
  }
}

// The tool refuses by the same ranges: a value the engine would say damaged is not written.
TEST(DamagedSettings, VaroToolConfigRefusesWhatTheEngineSaysIsOutOfRange) {
  const struct {
    const char* line;
    const char* refused;
  } cases[] = {
      {"QuickSavePage = 30", "QuickSavePage 30 is outside 0..20"},
      {"FontVariableNumbers = 5, 60000", "FontVariableNumbers 60000 is outside 0..55099 or 65535 for none"},
      {"DefaultSkipPolicy = 7", "DefaultSkipPolicy 7 is outside 0..2"},
      {"ScreenWidth = 0", "ScreenWidth 0 is outside 1..16384"},
      {"SaveColumns = 10\nSaveRows = 10\nSavePages = 3", "3 pages of 10 x 10 slots need 300 slots: there are 200"},
  };
  for (const auto& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(vtool::BuildConfigFile(c.line, bytes, error)) << c.line;
    EXPECT_NE(error.find(c.refused), std::string::npos) << c.line << ": " << error;
  }
  // What it writes, the engine takes.
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("FontVariableNumbers = 5, 55099, 65535\nQuickSavePage = 20\nSavePages = 20\n", bytes, error))
      << error;
  EXPECT_EQ(DescribeConfigFileDamage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "");
}
