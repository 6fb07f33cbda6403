// Composite names that no entry of _sprset or _bgset holds, through the real engine: a small game
// made with our tools, run by varo-headless. Each command that names one says it as not found,
// after the script and line of the command, once, as a picture typo is said; a defined composite
// is not mentioned. The game goes on.
#include <gtest/gtest.h>

#include <string>

#include "config_writer.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

using testsupport::count;

}  // namespace

// Before, only the pictures BG_BASE and SP_BASE were said: the three names nothing.
TEST(CompositeNames, ANameNoDefinitionHoldsIsSaidNotFoundWithItsPlace) {
  const std::string dir = testsupport::make_temp_dir("composites");
  std::string config, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = c\nWindowTitle = c\nScreenWidth = 160\nScreenHeight = 120\n", config,
                                     error))
      << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", config));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S",
                                      "@TITLEMODE 0\n"
                                      "@BG #GOODBG,0\n"
                                      "@SPR #NOPE,0\n"
                                      "@BG #NOBG,0\n"
                                      "@FACE #NOFACE\n"
                                      "!V9=1\n"
                                      "@VSYNC\n"
                                      "@SPR #GOOD,0\n"
                                      "@LOOP V10<100000\n{\n!V10=V10+1\n@VSYNC\n}\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/_sprset.S", "#RULE_SPR\n#GOOD\nSP_BASE\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/_bgset.S", "#RULE_BG\n#GOODBG\nBG_BASE\n"));
  ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.S _sprset.S _bgset.S"), 0)
      << testsupport::read_or_empty(dir + "/.err");
  ASSERT_EQ(testsupport::shell_in(dir, "'" + kHeadless + "' --frames 60 --dump-vars vars.txt"), 0);
  const std::string err = testsupport::read_or_empty(dir + "/.err");
  // The defined composites are looked into: their pictures (which this game lacks) are said.
  for (const char* line : {"_start.s:2: not found: picture BG_BASE",
                           "_start.s:3: not found: sprite composite #NOPE (no such entry in _sprset)",
                           "_start.s:4: not found: background composite #NOBG (no such entry in _bgset)",
                           "_start.s:5: not found: face composite #NOFACE (no such entry in _sprset)",
                           "_start.s:8: not found: picture SP_BASE"})
    EXPECT_EQ(count(err, std::string("varo-headless: ") + line + "\n"), 1) << line << "\nin\n" << err;
  EXPECT_EQ(count(err, "\n"), 5) << err;
  EXPECT_EQ(err.find("GOODBG"), std::string::npos) << err;
  EXPECT_NE(testsupport::read_or_empty(dir + "/vars.txt").find("V9 1"), std::string::npos) << "the game did not go on";
}
