// A two-script game built with "varo-tool build" and run by varo-headless: the variables the
// scripts set are in the dump after the frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "config_writer.h"
#include "script/script_fixtures.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

int run(const std::string& dir, const std::string& cmd) {
  int rc = std::system(("cd '" + dir + "' && " + cmd + " >.out 2>.err").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(ScriptGame, BuiltArchiveRunsInTheHeadlessEngine) {
  std::string dir = scriptfix::temp_dir("sgame");
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = sgame\nWindowTitle = sgame", bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S",
                                      "!V1=1\n"
                                      "@CALL ep01:go\n"
                                      "!V3=V2+1\n"
                                      "@LOOP V4<10\n"
                                      "{\n"
                                      "!V4=V4+1\n"
                                      "@VSYNC\n"
                                      "}\n"
                                      "!E998=1\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/ep01.S", "!V9=9\n:go\n!V2=V1+1\n!D1=-5\n@RETURN\n"));
  ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S ep01.S"), 0);
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 60 --dump-vars vars.txt"), 0);
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  for (const char* line : {"V1 1\n", "V2 2\n", "V3 3\n", "V4 10\n", "E998 1\n", "D1 -5\n"})
    EXPECT_NE(vars.find(line), std::string::npos) << line << vars;
  EXPECT_EQ(vars.find("V9 "), std::string::npos) << vars;
}

TEST(ScriptGame, BuildRefusesACorruptSource) {
  std::string dir = scriptfix::temp_dir("sgame");
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", "{\n"));
  EXPECT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 1);
  std::string none, err;
  EXPECT_FALSE(testsupport::read_file(dir + "/vr_scr.vro", none));
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  EXPECT_NE(err.find("_start.S:1: "), std::string::npos) << err;
}

// A jump or call to a label the script does not define reports that label, not a missing
// script, and the script goes on after the command; a missing script is still named.
TEST(ScriptGame, AMissingLabelIsReportedAsTheLabel) {
  std::string dir = scriptfix::temp_dir("sgame");
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = sgame\nWindowTitle = sgame", bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S",
                                      "@JMP ep01:NOLABEL\n!V1=1\n@CALL ep01:NOCALL\n!V2=2\n@JMP nosuch:x\n!V3=3\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/ep01.S", ":here\n!V9=9\n@RETURN\n"));
  ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S ep01.S"), 0);
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 20 --dump-vars vars.txt"), 0);
  std::string vars, err;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  for (const char* line : {"V1 1\n", "V2 2\n", "V3 3\n"}) EXPECT_NE(vars.find(line), std::string::npos) << line << vars;
  EXPECT_EQ(vars.find("V9 "), std::string::npos) << vars;
  EXPECT_NE(err.find("ラベル:NOLABEL\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ラベル:NOCALL\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("スクリプト(EP01)"), std::string::npos) << err;
  EXPECT_NE(err.find("スクリプト(NOSUCH)がない\n"), std::string::npos) << err;
}

// Expressions run as the tokeniser reads them, and the build says where that is not as written:
// "0x10" is 0 and 10 with the "x" skipped, "1e5" is 1 plus the flag E5, a comparison after "="
// stores nothing, two numbers without an operator are added, and an operator right after another
// replaces it ("10*-1" is 10 - 1). The build still succeeds.
TEST(ScriptGame, ExpressionsRunAsTheTokeniserReadsThemAndTheBuildSaysWhere) {
  std::string dir = scriptfix::temp_dir("sgame");
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = sgame\nWindowTitle = sgame", bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S", "!E5=1\n!V9=5\n!V3=0x10\n!V1=1e5\n!V9=2>1\n!V5=3 4\n!V2=10\n!V4=V2*-1\n"));
  ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
  std::string err;
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  EXPECT_EQ(err,
            "_start.S:3: warning: expression skips what it cannot read (\"x\"): V3=0x10\n"
            "_start.S:4: warning: expression adds \"1\" and \"e5\", written without an operator between them: V1=1e5\n"
            "_start.S:5: warning: assignment stores nothing (\">\" after \"=\" makes it a comparison): V9=2>1\n"
            "_start.S:6: warning: expression adds \"3\" and \"4\", written without an operator between them: V5=3 4\n"
            "_start.S:8: warning: expression reads \"*-\" as \"-\" (an operator right after another replaces it): V4=V2*-1\n");
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 20 --dump-vars vars.txt"), 0);
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  for (const char* line : {"V3 10\n", "V1 2\n", "V9 5\n", "V5 7\n", "E5 1\n", "V4 9\n"})
    EXPECT_NE(vars.find(line), std::string::npos) << line << vars;
}
