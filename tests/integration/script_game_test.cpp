// A two-script game built with "varo-tool build" and run by varo-headless: the variables the
// scripts set are in the dump after the frames.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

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

// A fresh game folder with its settings file.
std::string game_dir() {
  std::string dir = scriptfix::temp_dir("sgame");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = sgame\nWindowTitle = sgame", bytes, error)) << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  return dir;
}

}  // namespace

TEST(ScriptGame, BuiltArchiveRunsInTheHeadlessEngine) {
  const std::string dir = game_dir();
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
  const std::string dir = game_dir();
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

namespace {

// Occurrences of a text in another.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A 320 x 240 game of _start.S and ep01.S built with varo-tool; runs it for 60 frames with the
// input given and fills vars and err. False (with a failure) when the build or the run fails.
bool build_and_play(const std::string& start, const std::string& ep01, const std::string& input, std::string& vars,
                    std::string& err) {
  const std::string dir = scriptfix::temp_dir("sgame");
  std::string bytes, error;
  // The text choices: two panels across the screen, at y 60..100 and 120..160.
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = sgame\nWindowTitle = sgame\nScreenWidth = 320\nScreenHeight = 240\n"
                                     "ChoiceLayout = 120,0,20\n",
                                     bytes, error))
      << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  EXPECT_TRUE(testsupport::write_file(dir + "/_start.S", start));
  EXPECT_TRUE(testsupport::write_file(dir + "/ep01.S", ep01));
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  EXPECT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S ep01.S"), 0);
  EXPECT_EQ(run(dir, "'" + kHeadless + "' --frames 60 --input input.txt --dump-vars vars.txt"), 0);
  return testsupport::read_file(dir + "/vars.txt", vars) && testsupport::read_file(dir + "/.err", err);
}

}  // namespace

// A jump, chain, call or sub-script call whose target cannot be made (no such script, or no such
// label in it), from inside an IF or ELSE block, a choice item or a LOOP block, changes nothing:
// the script goes on after the command, its block closes and the line after the block runs. The
// missing target is said once, with the place of the command. Each command is tried in the four
// blocks, one after the other in one script.
TEST(ScriptGame, AJumpThatCannotBeMadeInsideABlockGoesOnAfterTheCommand) {
  const struct {
    const char* block;
    const char* before;  // up to the command
    const char* after;   // from the line after the command to the block's end
  } blocks[] = {
      {"IF", "@IF V0=0\n{\n", "}\n"},
      {"ELSE", "@IF V0=1\n{\n!V8=8\n}\n@ELSE\n{\n", "}\n"},
      // The first item is clicked at frame 20; no blink, the choice ends at once.
      {"choice item", "!S22=0\n*SELECT\n{\n<A\n", "<B\n!V8=8\n}\n"},
      {"LOOP", "@LOOP V3<1\n{\n!V3=V3+1\n", "}\n"},
  };
  const struct {
    const char* command;
    const char* said;
  } commands[] = {
      {"@JMP s02", "スクリプト(S02)がない"},  {"@JMP ep01:nolabel", "ラベル:NOLABEL"},
      {"@CHAIN s02", "スクリプト(S02)がない"}, {"@CALL s02", "スクリプト(S02)がない"},
      {"@CALL ep01:nolabel", "ラベル:NOLABEL"}, {"@CALL2 s02", "スクリプト(S02)がない"},
      {"@CALL2 ep01:nolabel", "ラベル:NOLABEL"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    // Block i sets V(10 + i) after the command and V(20 + i) after the block.
    std::string start;
    std::vector<int> lines;
    for (size_t i = 0; i < std::size(blocks); ++i) {
      start += blocks[i].before;
      lines.push_back(count_of(start, "\n") + 1);
      start += std::string(c.command) + "\n!V" + std::to_string(10 + i) + "=1\n" + blocks[i].after + "!V" +
               std::to_string(20 + i) + "=1\n";
    }
    std::string vars, err;
    ASSERT_TRUE(build_and_play(start + "=\n", ":nothere\n!V9=9\n@RETURN\n", "20 click 160 80\n", vars, err));
    for (size_t i = 0; i < std::size(blocks); ++i) {
      SCOPED_TRACE(blocks[i].block);
      for (size_t v : {10 + i, 20 + i})
        EXPECT_NE(vars.find("V" + std::to_string(v) + " 1\n"), std::string::npos) << "V" << v << " was not set";
      EXPECT_NE(err.find("error: _start.s:" + std::to_string(lines[i]) + ": " + c.said + "\n"), std::string::npos) << err;
    }
    for (const char* unset : {"V8 ", "V9 "}) EXPECT_EQ(vars.find(unset), std::string::npos) << unset << vars;
    EXPECT_EQ(count_of(err, "ブロックネストエラー"), 0) << err;
    EXPECT_EQ(count_of(err, c.said), 4) << err;
    EXPECT_EQ(count_of(err, "error: "), 4) << err;
  }
}

// A jump or chain that is made from inside a block leaves no block open in the script it starts:
// twenty jumps from inside an IF block, more than blocks can nest, reach the end; a call from
// inside a block comes back into it (its return from inside a block of its own) and the block
// closes.
TEST(ScriptGame, AJumpMadeInsideABlockStartsWithNoBlockOpen) {
  std::string vars, err;
  ASSERT_TRUE(build_and_play("@IF V0=0\n{\n@CALL ep01:sub\n!V5=V7\n@CHAIN ep01\n}\n!V9=9\n",
                             "!V4=V4+1\n@IF V4<20\n{\n@JMP ep01\n}\n!V6=1\n=\n"
                             ":sub\n@LOOP V0=0\n{\n!V7=7\n@RETURN\n}\n",
                             "", vars, err));
  for (const char* set : {"V4 20\n", "V5 7\n", "V6 1\n"}) EXPECT_NE(vars.find(set), std::string::npos) << set << vars;
  EXPECT_EQ(vars.find("V9 "), std::string::npos) << vars;
  EXPECT_EQ(err, "");
}

// Expressions run as the tokeniser reads them, and the build says where that is not as written:
// "0x10" is 0 and 10 with the "x" skipped, "1e5" is 1 plus the flag E5, a comparison after "="
// stores nothing, two numbers without an operator are added, and an operator right after another
// replaces it ("10*-1" is 10 - 1). The build still succeeds.
TEST(ScriptGame, ExpressionsRunAsTheTokeniserReadsThemAndTheBuildSaysWhere) {
  const std::string dir = game_dir();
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

// A number an assignment's cell cannot hold is built as the engine stores it, and the build says
// what that is: the dump after the frames holds exactly the numbers the warnings name.
TEST(ScriptGame, ANumberItsCellCannotHoldIsStoredAsTheBuildSays) {
  const std::string dir = game_dir();
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S",
                                      "!V3=70000\n!V1=-99999999999\n!L5=40000\n!D1=99999999999\n"
                                      "!D2=100000*100000\n!F3=2\n!E5=1\n!E5=0\n!V7=300*300\n!B10=5\n"));
  ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S"), 0);
  std::string err;
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  const std::string wide = " (its numbers hold -2147483648..2147483647, in hexadecimal up to $FFFFFFFF): ";
  EXPECT_EQ(err,
            "_start.S:1: warning: V3 holds -32768..32767: 70000 is stored as 4464\n"
            "_start.S:2: warning: expression reads \"99999999999\" as 1215752191" + wide + "V1=-99999999999\n"
            "_start.S:2: warning: V1 holds -32768..32767: -99999999999 is stored as 6145\n"
            "_start.S:3: warning: L5 holds -32768..32767: 40000 is stored as -25536\n"
            "_start.S:4: warning: expression reads \"99999999999\" as 1215752191" + wide + "D1=99999999999\n"
            "_start.S:5: warning: D2 holds -2147483648..2147483647: 100000*100000 is stored as 1410065408\n"
            "_start.S:6: warning: F3 holds 0 or 1: 2 is stored as 1\n"
            "_start.S:8: warning: assignment stores nothing (an assignment only sets E5: 0 leaves it as it was): E5=0\n"
            "_start.S:9: warning: V7 holds -32768..32767: 300*300 is stored as 24464\n"
            "_start.S:10: warning: assignment stores nothing (B10 is read-only for scripts): B10=5\n");
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 20 --dump-vars vars.txt"), 0);
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  for (const char* line : {"V3 4464\n", "V1 6145\n", "L5 -25536\n", "D1 1215752191\n", "D2 1410065408\n", "F3 1\n",
                           "E5 1\n", "V7 24464\n"})
    EXPECT_NE(vars.find(line), std::string::npos) << line << vars;
  EXPECT_EQ(vars.find("B10 "), std::string::npos) << vars;
}

// The build knows every script it packs and every label in them: a JMP, CHAIN, CALL or CALL2 to a
// script it does not hold, or to a label that script does not define, and a GO to a label of no
// line of its own script, are warnings; the archive is written all the same, and the engine says
// each again when the command runs. A script that another script archive (vr_scr2.vro) holds is
// only a warning: the jump to it is made.
TEST(ScriptGame, TheBuildWarnsOfTargetsItDoesNotHoldAndTheEngineSaysThemAgain) {
  const std::string dir = game_dir();
  ASSERT_TRUE(testsupport::write_file(dir + "/_start.S",
                                      "@JMP ep01:NOLABEL\n!V1=1\n@CALL ep01:NOCALL\n!V2=2\n@GO nowhere\n!V3=3\n"
                                      "@CALL2 nosuch\n!V4=4\n@JMP ep02\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/ep01.S", ":here\n!V9=9\n@RETURN\n"));
  ASSERT_TRUE(testsupport::write_file(dir + "/ep02.S", "!V5=5\n"));
  ASSERT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro _start.S ep01.S"), 0);
  std::string err;
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  EXPECT_EQ(err,
            "_start.S:5: warning: GO NOWHERE: no label NOWHERE in this script\n"
            "_start.S:1: warning: JMP EP01:NOLABEL: no label NOLABEL in EP01\n"
            "_start.S:3: warning: CALL EP01:NOCALL: no label NOCALL in EP01\n"
            "_start.S:7: warning: CALL2 NOSUCH: no script NOSUCH in this build (another script archive must hold it)\n"
            "_start.S:9: warning: JMP EP02: no script EP02 in this build (another script archive must hold it)\n");
  ASSERT_EQ(run(dir, "'" + kTool + "' build --tag-base 100 -o vr_scr2.vro ep02.S"), 0);
  ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 20 --dump-vars vars.txt"), 0);
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  ASSERT_TRUE(testsupport::read_file(dir + "/.err", err));
  for (const char* line : {"V1 1\n", "V2 2\n", "V3 3\n", "V4 4\n", "V5 5\n"})
    EXPECT_NE(vars.find(line), std::string::npos) << line << vars;
  for (const char* said : {"error: _start.s:1: ラベル:NOLABEL\n", "error: _start.s:3: ラベル:NOCALL\n",
                           "error: _start.s:5: ラベル:NOWHERE\n", "error: _start.s:7: スクリプト(NOSUCH)がない\n"})
    EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
}
