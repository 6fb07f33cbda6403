// The engine programs end to end: varo-headless on game folders made by our tools, and varo in a
// window of a private virtual X server.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) would clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config_writer.h"
#include "sound_writer.h"
#include "engine_archive_writer.h"
#include "script_compiler.h"
#include "vro_image_encoder.h"
#include "support/private_x.h"
#include "support/test_support.h"

extern char** environ;

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kVaro = std::string(VARO_BINARY_DIR) + "/src/varo";

std::string empty_script() {
  std::string s(17, '\0');
  s[0] = 1;
  s[4] = 1;
  return s;
}

// A game folder made by the tools' writers: settings file and a script archive with "_start".
std::string make_game(bool with_config = true, bool with_start = true) {
  std::string dir = testsupport::make_temp_dir("game");
  std::string bytes, error;
  if (with_config) {
    EXPECT_TRUE(vtool::BuildConfigFile("GameName = itest\nWindowTitle = varo itest", bytes, error)) << error;
    EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  }
  std::vector<vtool::ArchiveMemberInput> ms = {{with_start ? "_START" : "OTHER", empty_script(), 0}};
  EXPECT_TRUE(vtool::BuildEngineArchive(ms, vtool::ArchiveLayout(), bytes, error)) << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_scr.vro", bytes));
  return dir;
}

struct RunResult {
  int status = -1;
  std::string out, err;
};

RunResult run_in(const std::string& dir, const std::string& args) {
  RunResult r;
  std::string out = dir + "/.stdout", err = dir + "/.stderr";
  std::string cmd = "cd '" + dir + "' && '" + kHeadless + "' " + args + " >'" + out + "' 2>'" + err + "'";
  int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  testsupport::read_file(out, r.out);
  testsupport::read_file(err, r.err);
  return r;
}

int count_lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(EngineHeadless, RunsFramesAndHashesDeterministically) {
  std::string game = make_game();
  RunResult a = run_in(game, "--frames 120 --hash");
  RunResult b = run_in(game, "--frames 120 --hash");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(count_lines(a.out), 120);
  EXPECT_EQ(a.out.rfind("frame 1 ", 0), 0u);
  EXPECT_NE(a.out.find("\nframe 120 "), std::string::npos);
  EXPECT_EQ(a.out, b.out);
  struct stat st;
  EXPECT_EQ(stat((game + "/save").c_str(), &st), 0);
}

TEST(EngineHeadless, RunsACompiledStartScript) {
  std::string game = make_game();
  ASSERT_TRUE(testsupport::write_file(game + "/_start.s", "!V1=5\n!V2=V1+3\n"));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  std::string cmd = "cd '" + game + "' && '" + tool + "' build --utf8 -o vr_scr.vro _start.s >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  RunResult a = run_in(game, "--frames 120 --hash --dump-vars vars.txt");
  RunResult b = run_in(game, "--frames 120 --hash");
  EXPECT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(count_lines(a.out), 120);
  EXPECT_EQ(a.out, b.out);
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
  EXPECT_NE(vars.find("V1 5\n"), std::string::npos) << vars;
  EXPECT_NE(vars.find("V2 8\n"), std::string::npos) << vars;
}

// Builds _start.s (UTF-8) in the game folder into its vr_scr.vro with the real varo-tool.
void build_start_script(const std::string& game, const std::string& source) {
  ASSERT_TRUE(testsupport::write_file(game + "/_start.s", source));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  std::string cmd = "cd '" + game + "' && '" + tool + "' build --utf8 -o vr_scr.vro _start.s >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(EngineHeadless, PrintsEveryErrorAndEveryFileNotFoundOnStandardError) {
  std::string game = make_game();
  build_start_script(game, "@BG NOPIC\n@SE PON\n@CV KOE01\n@JMP _START:NOWHERE\n@JMP NOSCRIPT\n");
  RunResult r = run_in(game, "--frames 30");
  EXPECT_EQ(r.status, 0) << r.err;
  // A script error names the script and the source line of the command that ran into it.
  for (const char* line : {"varo-headless: _start.s:1: not found: picture NOPIC\n",
                           "varo-headless: _start.s:2: not found: sound effect vr_se\\PON.ogg\n",
                           "varo-headless: _start.s:3: not found: voice vr_cv\\KOE01.ogg\n",
                           "varo-headless: error: _start.s:4: ラベル:NOWHERE\n",
                           "varo-headless: error: _start.s:5: スクリプト(NOSCRIPT)がない\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << " in\n" << r.err;
  EXPECT_EQ(r.out, "");
}

// A slot, channel or name field outside what the engine holds, from a variable or in compiled code
// that the compiler of today refuses (it still writes the file it reports), is named with its
// script place, once however often the place runs, and the command does nothing: it is no broken
// code, and the script goes on.
TEST(EngineHeadless, ASlotOutOfRangeIsNamedOnceWithItsPlace) {
  const std::string source =
      "!V5=255\n!V6=10\n!V7=20\n:TOP\n"
      "@TRANS_SPR 255,1\n@ZOOM_SPR 255,120\n@CHAR 255,X,0,0\n@POS_SPR 255,0,0\n@DEL_CHAR 40\n"  // lines 5..9
      "@IN_SPR 5,0,0,0\n@OUT_SPR 6,0,0,0\n@MOV_SPR 7,0,0,0\n"                                   // 10..12
      "@OBJ_SET 255,X,0,0,0\n@OBJ_DEL 32\n@OBJ_IN 40,0,0,0\n@OBJ 9999,1,2\n@OBJ V5,V6,V7\n"    // 13..17
      "@MANPU X,255\n@SETNAME X,255\n@LOAD 201\n"                                                // 18..20
      "@SELOOP X,255\n@SEOFF 9\n@LPSEFI X,0,8\n@LPSEFO 0,8\n"                                   // 21..24
      "@SYNC 500,T,X,5,1\n@SYNC 500,M,X,7\n"                                                      // 25..26
      "!V1=V1+1\n@IF V1<3 @GO TOP\n=\n";
  const char* const expected[] = {
      "_start.s:5: TRANS_SPR: sprite slot 255 out of range (0..39)",
      "_start.s:6: ZOOM_SPR: sprite slot 255 out of range (0..39)",
      "_start.s:7: CHAR: sprite slot 255 out of range (0..39)",
      "_start.s:8: POS_SPR: sprite slot 255 out of range (0..39)",
      "_start.s:9: DEL_CHAR: sprite slot 40 out of range (0..39)",
      "_start.s:10: IN_SPR: standing sprite 5 out of range (0..4)",
      "_start.s:11: OUT_SPR: standing sprite 6 out of range (0..4)",
      "_start.s:12: MOV_SPR: standing sprite 7 out of range (0..4)",
      "_start.s:13: OBJ_SET: layer object 255 out of range (0..31)",
      "_start.s:14: OBJ_DEL: layer object 32 out of range (0..31)",
      "_start.s:15: OBJ_IN: layer object 40 out of range (0..31)",
      "_start.s:16: OBJ: layer object 9999 out of range (0..31)",
      "_start.s:17: OBJ: layer object 255 out of range (0..31)",
      "_start.s:18: MANPU: effect-object slot 255 out of range (0..4)",
      "_start.s:19: SETNAME: name field 255 out of range (0..3)",
      "_start.s:20: LOAD: save slot 201 out of range (1..200)",
      "_start.s:21: SELOOP: loop channel 255 out of range (0..7)",
      "_start.s:22: SEOFF: loop channel 9 out of range (0..7)",
      "_start.s:23: LPSEFI: loop channel 8 out of range (0..7)",
      "_start.s:24: LPSEFO: loop channel 8 out of range (0..7)",
      "_start.s:25: SYNC: standing sprite 5 out of range (0..4)",
      "_start.s:26: SYNC: effect-object slot 7 out of range (0..4)",
  };
  std::string game = make_game();
  vtool::ScriptCompiler compiler;
  const vtool::CompileOutput compiled = compiler.CompileScriptSource(source);
  ASSERT_FALSE(compiled.failed());
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildEngineArchive({{"_START", compiled.image, 0}}, vtool::ArchiveLayout(), bytes, error)) << error;
  ASSERT_TRUE(testsupport::write_file(game + "/vr_scr.vro", bytes));
  RunResult r = run_in(game, "--frames 90 --dump-vars vars.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line : expected) {
    const std::string message = std::string("varo-headless: error: ") + line + "\n";
    const size_t at = r.err.find(message);
    EXPECT_NE(at, std::string::npos) << message << " in\n" << r.err;
    if (at != std::string::npos) EXPECT_EQ(r.err.find(message, at + 1), std::string::npos) << "twice: " << message;
  }
  EXPECT_EQ(r.err.find("broken compiled code"), std::string::npos) << r.err;
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
  EXPECT_NE(vars.find("V1 3\n"), std::string::npos) << vars;  // three passes, each to the end
}

// Builds sources (name, UTF-8 text) in the game folder into its vr_scr.vro with the real varo-tool.
void build_scripts(const std::string& game, const std::vector<std::pair<std::string, std::string>>& sources) {
  std::string names;
  for (const auto& [name, text] : sources) {
    ASSERT_TRUE(testsupport::write_file(game + "/" + name, text));
    names += " " + name;
  }
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  std::string cmd = "cd '" + game + "' && '" + tool + "' build --utf8 -o vr_scr.vro" + names + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// The lines of a text that contain a piece.
std::vector<std::string> lines_with(const std::string& text, const std::string& piece) {
  std::vector<std::string> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (line.find(piece) != std::string::npos) out.push_back(line);
    at = end + 1;
  }
  return out;
}

// A file that a command asked for and the game lacks is said once, after the script and line of
// that command; the jumps and calls after it (a jump builds the scene again from its names) say
// nothing more, while another command asking for the same file is said again with its own place.
TEST(EngineHeadless, AMissingFileIsSaidOnceWithThePlaceOfTheCommandThatAskedForIt) {
  std::string game = make_game();
  build_scripts(game, {{"_start.s",
                        "@BG BG99\n@OVR OV99\n@FACE FC99\n@SPR CH99\n@OBJ_SET 1,OB99,0,0\n@SE PON\n@CV KOE01\n"
                        "@MUSIC 3\n@CALL SUB\n@SLEEP 50\n@JMP NEXT\n"},
                       {"sub.s", "@SLEEP 50\n@RETURN\n"},
                       {"next.s", "@SLEEP 50\n@OVR OV99\n@CALL SUB\n@JMP NEXT2\n"},
                       {"next2.s", "@SLEEP 50\n@MEMCLR\n@SLEEP 50\n@CHAIN NEXT3\n"},
                       {"next3.s", "@SLEEP 500\n"}});
  RunResult r = run_in(game, "--frames 120");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> said = lines_with(r.err, "not found");
  const std::vector<std::string> expected = {
      "varo-headless: _start.s:1: not found: picture BG99",
      "varo-headless: _start.s:2: not found: picture OV99",
      "varo-headless: _start.s:3: not found: picture FC99",
      "varo-headless: _start.s:4: not found: picture CH99",
      "varo-headless: _start.s:5: not found: picture OB99",
      "varo-headless: _start.s:6: not found: sound effect vr_se\\PON.ogg",
      "varo-headless: _start.s:7: not found: voice vr_cv\\KOE01.ogg",
      "varo-headless: _start.s:8: not found: music vr_ogm\\BGM03.OGG",
      "varo-headless: next.s:2: not found: picture OV99",
  };
  EXPECT_EQ(said, expected) << r.err;
  EXPECT_NE(r.err.find("next3.s:2: "), std::string::npos) << "the run reached its last script:\n" << r.err;
}

// A map choice, the extras viewer or the choice tree opened by a command without its definition
// file, or without the page asked for, says what is missing, which file should hold it and the
// place of the command; the script goes on after it.
TEST(EngineHeadless, AScreenWithoutItsDefinitionSaysWhatIsMissingAndWhere) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> sources;
    const char* said;
  } cases[] = {
      {"a map choice without _MAP",
       {{"_start.s", "!V1=1\n*CLICKMAP FOREST\n{\n<A\n!V2=1\n<B\n!V2=2\n}\n!V3=1\n"}},
       "varo-headless: _start.s:2: not found: map FOREST (no definition file _MAP)\n"},
      {"the extras viewer without _view",
       {{"_start.s", "!V1=1\n@VIEWER 2\n!V3=1\n"}},
       "varo-headless: _start.s:2: not found: extras viewer page :VIEW_2 (no definition file _view)\n"},
      {"the choice tree without seltree",
       {{"_start.s", "!V1=1\n@SELTREE\n!V3=1\n"}},
       "varo-headless: _start.s:2: not found: choice tree (no definition file seltree)\n"},
      {"a page that _view does not hold",
       {{"_start.s", "!V1=1\n@VIEWER 3\n!V3=1\n"}, {"_view.s", "#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:2\n}\n"}},
       "varo-headless: error: _start.s:2: no :VIEW_3 in _view\n"},
      {"a _view without its common section",
       {{"_start.s", "!V1=1\n@VIEWER 1\n!V3=1\n"}, {"_view.s", "#RULE_VIEWER\n:VIEW_1\n{\nTYPE:2\n}\n"}},
       "varo-headless: error: _start.s:2: no :VIEW_0 in _view\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string game = make_game();
    build_scripts(game, c.sources);
    RunResult r = run_in(game, "--frames 60 --dump-vars vars.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    std::string vars;
    ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
    EXPECT_NE(vars.find("V3 1\n"), std::string::npos) << "the script went on:\n" << vars;
  }
}

// A scene of the extras viewer or of the choice tree whose label is misspelt in the definition
// file starts nothing (neither the scene's script from its top nor anything else): the screen
// stays open, and the error names the definition file and the scene's line.
TEST(EngineHeadless, ASceneWithAMisspeltLabelNamesItsDefinitionLineAndStartsNothing) {
  std::string pictures;
  {
    // The mask pictures give the nodes of the choice tree their size, so that they can be clicked.
    std::vector<uint8_t> px(80 * 40 * 4, 0x80);
    std::vector<vtool::ArchiveMemberInput> ms;
    for (const char* name : {"CP01_MASK", "CH1_MASK", "EN1_MASK"})
      ms.push_back({name, vtool::encode_vro_image_best(px.data(), 80, 40), 0});
    vtool::ArchiveLayout layout;
    layout.kind_digit = '1';
    std::string error;
    ASSERT_TRUE(vtool::BuildEngineArchive(ms, layout, pictures, error)) << error;
  }
  const std::string scene = "!V7=1\n:MACHI\n!V8=1\n";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> sources;
    const char* input;
    const char* said;
  } cases[] = {
      {"the extras viewer",
       {{"_start.s", "@FLAGSET E,1,3,1\n@VIEWER 1\n!V3=1\n"},
        {"scene.s", scene},
        {"_view.s",
         "#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:1\nSET:1\n// the scene\nTHM_SIZE:80,40\n1:100,100\n}\n{\n\n"
         "1:3,SCENE.MACH,SCENE,TH\n}\n"}},
       "40 click 110 110\n", "varo-headless: error: _view.s:15: ラベル:MACH\n"},
      {"the choice tree",
       {{"_start.s", "@FLAGSET E,1,3,1\n@SELTREE\n!V3=1\n"},
        {"scene.s", scene},
        {"seltree.s", "#RULE_ETC\nEXIT:700,540,780,580\n; the chapter, its entry and its scene\n"
                      "●1,100,100,第一章,CH1\n○2,100,100,入口,EN1\n\n・3,100,100,場面,SCENE.MACH\n"}},
       "40 click 110 110\n60 click 110 110\n80 click 110 110\n",
       "varo-headless: error: seltree.s:7: ラベル:MACH\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string game = make_game();
    ASSERT_TRUE(testsupport::write_file(game + "/vr_gra.vro", pictures));
    build_scripts(game, c.sources);
    ASSERT_TRUE(testsupport::write_file(game + "/input.txt", c.input));
    RunResult r = run_in(game, "--frames 150 --input input.txt --dump-vars vars.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    std::string vars;
    ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
    EXPECT_EQ(vars.find("V7 "), std::string::npos) << "the scene's script ran from its top:\n" << vars;
    EXPECT_EQ(vars.find("V8 "), std::string::npos) << vars;
    EXPECT_EQ(vars.find("V3 "), std::string::npos) << "the screen closed:\n" << vars;
  }
}

// Only files that a script, a definition file or the settings file asked for, or that a screen
// needs when it opens, are reported missing: not the pictures and sounds the engine probes by
// fixed names at start, nor the definition files a game may go without.
TEST(EngineHeadless, ReportsOnlyTheFilesAGameAskedFor) {
  std::string quick_button;
  {
    std::vector<uint8_t> px(16 * 8 * 4, 0xFF);
    std::vector<vtool::ArchiveMemberInput> ms = {{"SYS_QB01A", vtool::encode_vro_image_best(px.data(), 16, 8), 0}};
    vtool::ArchiveLayout layout;
    layout.kind_digit = '1';
    std::string error;
    ASSERT_TRUE(vtool::BuildEngineArchive(ms, layout, quick_button, error)) << error;
  }
  const struct {
    const char* what;
    const char* settings;  // more lines of the settings description
    const char* script;
    bool pictures;         // a picture archive with the first quick button's normal picture
    std::vector<const char*> reported, not_reported;
    const char* input = "";  // scripted input, if any
  } cases[] = {
      {"a game with text and a colour only", "", "@BG S000\nこんにちは\n", false, {},
       {"not found", "error"}},
      {"the end-game panel", "", "@EXITGAME\n", false,
       {"picture SYS_PANEL\n", "picture SYS_PANEL_Y1\n", "picture SYS_PANEL_Y2\n", "picture SYS_PANEL_N1\n",
        "picture SYS_PANEL_N2\n"},
       {"SYS_PANEL_O", "SYS_PANEL_BACK", "SSE", "SYS_QB", "SYS_TW", "SYS_BL_", "_SYS"}},
      {"the configuration screen", "", "@CONFIG\n", false,
       {"picture SYS_CFG1\n", "picture SYS_CFG2\n", "picture SYS_CFG3\n"},
       {"SYS_CFG4", "SYS_CFG_SAMPLE", "CFG_OM", "SSE"}},
      {"a click-wait icon of four frames", "ClickWaitIconConfig = 1,4,8,740,116", "こんにちは\n", false,
       {"picture SYS_CLICKW\n"}, {"SYS_QB", "SYS_NP", "SYS_SEL"}},
      {"a quick button with its normal picture only", "", "こんにちは\n", true,
       {"picture SYS_QB01B\n", "picture SYS_QB01C\n"}, {"SYS_QB01A", "SYS_QB02", "SYS_QB_ON"}},
      // Closing the extras viewer silences the music by a number no music has.
      {"the extras viewer closed by a right click", "", "@VIEWER 0\n", false, {}, {"music", "BGM"},
       "30 rclick 100 100\n"},
      // The tree's pressed pictures are never drawn, its page controls only for a chapter with
      // page breaks, and its music has a fixed number.
      {"a choice tree without page breaks", "", "@SELTREE\n", false,
       {"picture CP01\n", "picture CP01_ONM\n", "picture CP01_MASK\n", "picture ST_EXIT\n",
        "picture ST_EXIT_ONM\n"},
       {"_CLICK", "PG_", "music"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string game = testsupport::make_temp_dir("asked");
    std::string bytes, error;
    ASSERT_TRUE(vtool::BuildConfigFile(std::string("GameName = itest\nWindowTitle = varo itest\n") + c.settings,
                                       bytes, error))
        << error;
    ASSERT_TRUE(testsupport::write_file(game + "/_CONFIG.VRO", bytes));
    if (c.pictures) {
      ASSERT_TRUE(testsupport::write_file(game + "/vr_gra.vro", quick_button));
    }
    build_start_script(game, c.script);
    if (std::strstr(c.script, "@SELTREE")) {
      ASSERT_TRUE(testsupport::write_file(game + "/seltree.s", "#RULE_ETC\nEXIT:700,540,780,580\n●200,100,100,第一章,CH1\n"));
      std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
      ASSERT_EQ(std::system(("cd '" + game + "' && '" + tool +
                             "' build --utf8 -o vr_scr.vro _start.s seltree.s >/dev/null 2>&1").c_str()),
                0);
    }
    if (std::strstr(c.script, "@VIEWER")) {
      ASSERT_TRUE(testsupport::write_file(game + "/_view.s", "#RULE_VIEWER\n:VIEW_0\n{\n}\n:VIEW_1\n{\nTYPE:2\nSET:1\n}\n{\n1:a\n}\n"));
      std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
      ASSERT_EQ(std::system(("cd '" + game + "' && '" + tool +
                             "' build --utf8 -o vr_scr.vro _start.s _view.s >/dev/null 2>&1").c_str()),
                0);
    }
    std::string args = "--frames 60";
    if (*c.input) {
      ASSERT_TRUE(testsupport::write_file(game + "/input.txt", c.input));
      args += " --input input.txt";
    }
    RunResult r = run_in(game, args);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* line : c.reported)
      EXPECT_NE(r.err.find(std::string("not found: ") + line), std::string::npos)
          << line << " in\n" << r.err;
    for (const char* text : c.not_reported) EXPECT_EQ(r.err.find(text), std::string::npos) << text << " in\n" << r.err;
  }
}

// The loudest sample of a 16-bit WAV file's data between two seconds.
int wav_peak(const std::string& wav, double from_s, double to_s) {
  const size_t data = wav.find("data");
  if (data == std::string::npos) return -1;
  const size_t first = data + 8, frame = 4, rate = 44100;
  int peak = 0;
  for (size_t at = first + static_cast<size_t>(from_s * rate) * frame;
       at + 1 < wav.size() && at < first + static_cast<size_t>(to_s * rate) * frame; at += 2) {
    int v = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) | (static_cast<uint8_t>(wav[at + 1]) << 8));
    peak = std::max(peak, std::abs(v));
  }
  return peak;
}

TEST(EngineHeadless, EffectsAndVoicesPlayInAGameWithoutPngPictures) {
  // The sound archives are read through the same kit-path layer as PNG pictures; a game without
  // any PNG picture archive must still find its sounds.
  std::string game = make_game();
  for (const char* kind : {"se", "cv"}) {
    std::string ogg;
    ASSERT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(44100, 1, 0.5, 440, 12000), ogg));
    std::filesystem::create_directories(game + "/" + kind);
    ASSERT_TRUE(testsupport::write_file(game + "/" + kind + "/" + (kind[0] == 's' ? "KANE.ogg" : "KOE.ogg"), ogg));
  }
  ASSERT_TRUE(testsupport::write_file(game + "/_start.s", "@SE KANE\n@SLEEP 1000\n@CV KOE\n@SLEEP 1000\n"));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  std::string cmd = "cd '" + game + "' && '" + tool + "' build --utf8 -o vr_scr.vro _start.s && '" + tool +
                    "' kit-archive -o vr_se.vro se && '" + tool + "' kit-archive -o vr_cv.vro cv";
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  RunResult r = run_in(game, "--frames 120 --audio heard.wav");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("not found: sound effect"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("not found: voice"), std::string::npos) << r.err;
  std::string wav;
  ASSERT_TRUE(testsupport::read_file(game + "/heard.wav", wav));
  EXPECT_GT(wav_peak(wav, 0.0, 0.5), 1000) << "the effect was not heard";
  EXPECT_GT(wav_peak(wav, 1.1, 1.6), 1000) << "the voice was not heard";
}

// Music the engine cannot play is an error said once, with the script's place, in both music modes:
// in the engine's format (the music archive) a member that is no stream of that format (an Ogg file
// packed as it is) and one whose header promises more than the member holds (two seconds, 100
// bytes are there), each said as a damaged member of vr_bgm.vro; as
// Ogg files (vr_ogm.vro) one that is there but cannot be decoded (not Ogg, or cut). A number the
// game lacks stays "not found". Good music plays and is not mentioned, also a stream with a few
// bytes more than its header promises. The same number asked again is no new attempt.
TEST(EngineHeadless, MusicTheEngineCannotPlayIsAnErrorWithThePlace) {
  const PcmSound tone = vtool::make_sine(22050, 1, 2.0, 440, 12000);
  std::string ogg, wady;
  ASSERT_TRUE(vtool::encode_ogg_vorbis(tone, ogg));
  ASSERT_TRUE(vtool::encode_wady(tone, {}, wady));
  ASSERT_EQ(wady.size(), 48u + 44100u);
  // Music 1 cannot be decoded, 2 is not there, 4 is cut short (asked twice), 3 and 5 play.
  const std::string script =
      "@MUSIC 1\n@SLEEP 200\n@MUSIC 2\n@SLEEP 200\n@MUSIC 4\n@SLEEP 200\n@MUSIC 4\n@SLEEP 200\n"
      "@MUSIC 3\n@SLEEP 1000\n@MUSIC 5\n@SLEEP 1000\n";
  const struct {
    const char* what;
    bool ogg_mode;
    std::vector<std::pair<std::string, std::string>> members;  // by name; 2 is left out
    std::vector<std::string> said;                            // each exactly once
    std::vector<std::string> unsaid;
  } cases[] = {
      {"the engine's music format",
       false,
       {{"M01", ogg}, {"M03", wady}, {"M04", wady.substr(0, 100)}, {"M05", wady + std::string(7, '\x80')}},
       {"varo-headless: error: _start.s:1: music M01 in vr_bgm.vro is damaged: it does not begin as music in the "
        "engine's format does (varo-tool wady makes it)\n",
        "varo-headless: _start.s:3: not found: music M02 (vr_bgm)\n",
        "varo-headless: error: _start.s:5: music M04 in vr_bgm.vro is damaged: its header promises 44100 bytes of "
        "sound, and the member holds 52\n"},
       {"M03", "M05"}},
      {"Ogg music",
       true,
       {{"BGM01.OGG", "OggS, but nothing of an Ogg Vorbis sound"},
        {"BGM03.OGG", ogg},
        {"BGM04.OGG", ogg.substr(0, 100)},
        {"BGM05.OGG", ogg}},
       {"varo-headless: error: _start.s:1: music vr_ogm\\BGM01.OGG cannot be decoded (it is not an Ogg Vorbis "
        "sound, or it is damaged)\n",
        "varo-headless: _start.s:3: not found: music vr_ogm\\BGM02.OGG\n",
        "varo-headless: error: _start.s:5: music vr_ogm\\BGM04.OGG cannot be decoded (it is not an Ogg Vorbis "
        "sound, or it is damaged)\n"},
       {"BGM03", "BGM05"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string game = make_game();
    if (c.ogg_mode) {
      std::filesystem::create_directories(game + "/vr_ogm");
      for (const auto& [name, bytes] : c.members)
        ASSERT_TRUE(testsupport::write_file(game + "/vr_ogm/" + name, bytes));
      std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
      ASSERT_EQ(std::system(("cd '" + game + "' && '" + tool + "' kit-archive -o vr_ogm.vro vr_ogm >/dev/null 2>&1 "
                             "&& rm -r vr_ogm")
                                .c_str()),
                0);
    } else {
      // varo-tool archive refuses such members, so the archive is made by the writer beneath it.
      std::vector<vtool::ArchiveMemberInput> members;
      for (const auto& [name, bytes] : c.members) members.push_back({name, bytes, 0});
      vtool::ArchiveLayout layout;
      layout.kind_digit = '1';
      std::string bytes, error;
      ASSERT_TRUE(vtool::BuildEngineArchive(members, layout, bytes, error)) << error;
      ASSERT_TRUE(testsupport::write_file(game + "/vr_bgm.vro", bytes));
    }
    build_start_script(game, script);
    RunResult r = run_in(game, "--frames 200 --audio heard.wav");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.said) {
      const size_t at = r.err.find(line);
      EXPECT_NE(at, std::string::npos) << line << "in\n" << r.err;
      if (at != std::string::npos) EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "said twice: " << line;
    }
    for (const std::string& name : c.unsaid) EXPECT_EQ(r.err.find(name), std::string::npos) << r.err;
    std::string wav;
    ASSERT_TRUE(testsupport::read_file(game + "/heard.wav", wav));
    EXPECT_LT(wav_peak(wav, 0.0, 0.75), 100) << "something played for the music that cannot be played";
    EXPECT_GT(wav_peak(wav, 0.9, 1.7), 1000) << "music 3 was not heard";
    EXPECT_GT(wav_peak(wav, 1.9, 2.7), 1000) << "music 5 was not heard";
  }
}

// A cached sound is looked for as a voice first, then as an effect: an effect found so is not a
// missing voice, and nothing is reported as not found.
TEST(EngineHeadless, ACachedSoundFoundAsAnEffectIsNotReportedMissing) {
  std::string game = make_game();
  std::string ogg;
  ASSERT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(44100, 1, 0.5, 440, 12000), ogg));
  std::filesystem::create_directories(game + "/se");
  ASSERT_TRUE(testsupport::write_file(game + "/se/KANE.ogg", ogg));
  ASSERT_TRUE(testsupport::write_file(game + "/_start.s", "@MULTI KANE\n@SLEEP 1000\n"));
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  std::string cmd = "cd '" + game + "' && '" + tool + "' build --utf8 -o vr_scr.vro _start.s && '" + tool +
                    "' kit-archive -o vr_se.vro se";
  ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  RunResult r = run_in(game, "--frames 60 --audio heard.wav");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("not found: voice"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("not found: sound effect"), std::string::npos) << r.err;
  std::string wav;
  ASSERT_TRUE(testsupport::read_file(game + "/heard.wav", wav));
  EXPECT_GT(wav_peak(wav, 0.0, 0.5), 1000) << "the effect was not heard";
}

TEST(EngineHeadless, BadOptionsEndWithStatusTwo) {
  std::string game = make_game();
  for (const char* args : {"--frames", "--frames 0", "--bogus", "--display 12", "--date 2026-13-01",
                           "--shot 5", "--frames 5 --shot 0:zero.png", "--refresh x"}) {
    SCOPED_TRACE(args);
    RunResult r = run_in(game, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("varo-headless:"), std::string::npos);
  }
}

TEST(EngineHeadless, HelpPrintsTheUsageWithEveryInputEvent) {
  std::string game = make_game();
  for (const char* args : {"--help", "-h"}) {
    SCOPED_TRACE(args);
    RunResult r = run_in(game, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: varo-headless", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("unknown option"), std::string::npos) << r.out;
    for (const char* event :
         {"move X Y", "click X Y", "rclick X Y", "down left|right|middle", "up left|right|middle", "wheel N",
          "key NAME down|up", "press NAME", "text TEXT", "compose [TEXT]", "drop PATH", "menu TEXT", "focus on|off",
          "close", "resize W H"})
      EXPECT_NE(r.out.find(event), std::string::npos) << event << " in\n" << r.out;
    struct stat st;
    EXPECT_NE(stat((game + "/save").c_str(), &st), 0);  // no game ran
  }
}

TEST(EngineHeadless, AnUnknownInputEventListsTheKnownOnes) {
  std::string game = make_game();
  ASSERT_TRUE(testsupport::write_file(game + "/input.txt", "# clicks\n10 click 5 5\n20 tap 5 5\n"));
  RunResult r = run_in(game, "--frames 30 --input input.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("input.txt: line 3: unknown event \"tap\""), std::string::npos) << r.err;
  for (const char* event : {"move", "click", "rclick", "down", "up", "wheel", "key", "press", "text", "compose", "drop",
                            "menu", "focus", "close", "resize"})
    EXPECT_NE(r.err.find(std::string(" ") + event), std::string::npos) << event << " in\n" << r.err;
}

// A "resize" the window cannot take names the size given and the smallest or largest client area
// (1 x 1 .. 32768 x 32768); the run does not start.
TEST(EngineHeadless, AResizeOutsideTheWindowsSizesSaysTheSmallestOrLargest) {
  const struct {
    const char* event;
    int status;
    std::string err;  // empty: runs
  } rows[] = {
      {"resize 0 0", 2, "input.txt: line 2: a client area of 0 x 0 is too small: the smallest is 1 x 1\n"},
      {"resize 640 0", 2, "input.txt: line 2: a client area of 640 x 0 is too small: the smallest is 1 x 1\n"},
      {"resize -5 480", 2, "input.txt: line 2: a client area of -5 x 480 is too small: the smallest is 1 x 1\n"},
      {"resize 40000 480", 2,
       "input.txt: line 2: a client area of 40000 x 480 is too large: the largest is 32768 x 32768\n"},
      {"resize 640", 2, "input.txt: line 2: expected W H\n"},
      {"resize 1 1", 0, ""},
      {"resize 32768 32768", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event);
    const std::string game = make_game();
    ASSERT_TRUE(testsupport::write_file(game + "/input.txt", std::string("# the window\n5 ") + row.event + "\n"));
    const RunResult r = run_in(game, "--frames 10 --input input.txt");
    EXPECT_EQ(r.status, row.status) << r.err;
    if (row.err.empty()) {
      EXPECT_EQ(r.err.find("input.txt"), std::string::npos) << r.err;
    } else {
      EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    }
  }
}

TEST(EngineHeadless, AMenuEventThatSelectsNothingSaysSo) {
  // The menu of a game whose script has not made it ready: every item is there, greyed out.
  std::string game = make_game();
  ASSERT_TRUE(testsupport::write_file(game + "/input.txt", "5 menu セーブする\n6 menu 最大化\n"));
  RunResult r = run_in(game, "--frames 30 --input input.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("varo-headless: input.txt: line 1 (frame 5): the window menu holds no item \"セーブする\""),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ゲーム終了"), std::string::npos) << "the items it holds are listed:\n" << r.err;
  EXPECT_NE(r.err.find("varo-headless: input.txt: line 2 (frame 6): the window menu item \"最大化\" is greyed out"),
            std::string::npos)
      << r.err;
}

TEST(EngineHeadless, OutsideAGameFolderFailsAndSaysWhatIsMissing) {
  // A game folder without its settings file, and an empty folder.
  for (const std::string& folder : {make_game(false), testsupport::make_temp_dir("empty")}) {
    SCOPED_TRACE(folder);
    RunResult r = run_in(folder, "--frames 10 --hash --shot 1:one.png");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("varo-headless: no _CONFIG.VRO in " + folder), std::string::npos) << r.err;
    struct stat st;
    EXPECT_NE(stat((folder + "/save").c_str(), &st), 0);  // no boot ran
    EXPECT_NE(stat((folder + "/one.png").c_str(), &st), 0);
  }
}

TEST(EngineHeadless, RunWithoutAPrivateFolderEndsWithAMessage) {
  // The run keeps its lock and settings in a folder of its own; when none can be made it plays
  // nothing rather than share them with other runs.
  std::string game = make_game();
  std::string out = game + "/.stdout", err = game + "/.stderr";
  std::string cmd = "cd '" + game + "' && TMPDIR='" + game + "/missing' '" + kHeadless + "' --frames 10 --hash >'" +
                    out + "' 2>'" + err + "'";
  int rc = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  RunResult r;
  testsupport::read_file(out, r.out);
  testsupport::read_file(err, r.err);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("varo-headless: cannot make a temporary folder"), std::string::npos) << r.err;
  struct stat st;
  EXPECT_NE(stat((game + "/save").c_str(), &st), 0);  // no boot ran
}

// A folder with its settings file but without the scripts it needs to start: the engine's own
// message goes to standard error as well, and the run fails as outside a game folder does.
TEST(EngineHeadless, AGameWithoutItsStartFilesFailsWithTheEnginesMessage) {
  const struct {
    const char* what;
    bool with_start;
    bool with_archive;
    const char* reason;
  } cases[] = {
      {"no script archive", true, false, "no vr_scr.vro in "},
      {"a script archive without _start", false, true, "no _start in the script archives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string game = make_game(true, c.with_start);
    if (!c.with_archive) {
      ASSERT_EQ(std::remove((game + "/vr_scr.vro").c_str()), 0);
    }
    RunResult r = run_in(game, "--frames 10 --hash");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("frame 10 "), std::string::npos);
    EXPECT_NE(r.err.find("varo-headless: 起動に必要なファイルがみつかりません。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST(EngineHeadless, DumpsVariablesAndWritesShots) {
  std::string game = make_game();
  RunResult r = run_in(game, "--frames 5 --refresh 75 --dump-vars vars.txt --shot 3:three.png");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
  EXPECT_NE(vars.find("S16 75\n"), std::string::npos) << vars;
  std::string png;
  ASSERT_TRUE(testsupport::read_file(game + "/three.png", png));
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

// A shot, the sound, the variables or the settings that cannot be written (with the system's
// reason), or a shot whose frame never comes (past --frames, or after the window closed), fails the
// run and is named; the shots that were taken are written.
TEST(EngineHeadless, AFileNotWrittenOrAShotNotTakenFailsTheRun) {
  const struct {
    const char* what;
    const char* args;
    const char* input;  // scripted input, if any
    const char* said;
  } cases[] = {
      {"a shot into a folder that does not exist", "--frames 5 --shot 3:/no/such/folder/x.png", "",
       "varo-headless: cannot write /no/such/folder/x.png: No such file or directory\n"},
      {"the sound into a folder that does not exist", "--frames 5 --audio /no/such/folder/x.wav", "",
       "varo-headless: cannot write /no/such/folder/x.wav: No such file or directory\n"},
      {"the variables into a folder that does not exist", "--frames 5 --dump-vars /no/such/folder/v.txt", "",
       "varo-headless: cannot write /no/such/folder/v.txt: No such file or directory\n"},
      // The engine writes the settings at every start (the font): a file that cannot take them
      // fails the run once, at its end; one that is there and cannot be read (which is never
      // replaced) is refused before the run.
      {"the settings into a folder that does not exist", "--frames 5 --settings /no/such/folder/s.ini", "",
       "varo-headless: cannot write /no/such/folder/s.ini: No such file or directory\n"},
      {"the settings beneath a file", "--frames 5 --settings vr_scr.vro/s.ini", "",
       "varo-headless: cannot write vr_scr.vro/s.ini: Not a directory\n"},
      {"the settings file is a folder", "--frames 5 --settings .", "",
       "varo-headless: the --settings file . cannot be used (Is a directory): nothing written\n"},
      {"a frame past --frames", "--frames 5 --shot 3:three.png --shot 9:nine.png", "",
       "varo-headless: shot 9:nine.png not taken: the run ended after 5 frames\n"},
      {"a frame after the window closed", "--frames 50 --input input.txt --shot 3:three.png --shot 20:twenty.png",
       "10 close\n", "varo-headless: shot 20:twenty.png not taken: the run ended after 10 frames\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string game = make_game();
    build_start_script(game, "@BG S468\n@SLEEP 5000\n");
    if (*c.input) {
      ASSERT_TRUE(testsupport::write_file(game + "/input.txt", c.input));
    }
    RunResult r = run_in(game, c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(count_lines(r.err), 1) << "only that is said:\n" << r.err;
    if (std::strstr(c.args, "three.png")) {
      std::string png;
      EXPECT_TRUE(testsupport::read_file(game + "/three.png", png)) << "the shot that came is written";
    }
  }
}

TEST(EngineHeadless, SettingsGoToTheGivenFile) {
  std::string game = make_game();
  std::string settings = game + "/mine.ini";
  ASSERT_TRUE(testsupport::write_file(settings, "[Software\\itest\\varo itest]\nMOVIE_TYPE=2\n"));
  RunResult r = run_in(game, "--frames 3 --dump-vars vars.txt --settings mine.ini");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
  EXPECT_NE(vars.find("G52 2\n"), std::string::npos) << vars;
}

TEST(EngineHeadless, LogsWhenSwitchedOn) {
  std::string game = make_game();
  ASSERT_TRUE(testsupport::write_file(game + "/mine.ini",
                                      "[Software\\Tarnwick\\VARO]\nVR_LOG_INIT=1\nVR_LOG_ERR=1\nVR_LOG_SEQ=1\n"));
  RunResult r = run_in(game, "--frames 3 --settings mine.ini");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string seq, err, init;
  ASSERT_TRUE(testsupport::read_file(game + "/_LOG_SEQ.TXT", seq));
  EXPECT_EQ(seq, "_start\r\n");
  ASSERT_TRUE(testsupport::read_file(game + "/_LOG_ERR.TXT", err));
  EXPECT_EQ(err, "");
  ASSERT_TRUE(testsupport::read_file(game + "/起動ログ.txt", init));
  EXPECT_EQ(init.substr(init.size() - 2), "\r\n");
}

// ---- varo in a window of a private virtual X server


// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool send_close(const std::string& display, unsigned long window) {
  void* lib = dlopen("libX11.so.6", RTLD_NOW);
  if (!lib) return false;
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
  auto intern = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
  auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(lib, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XFlush"));
  auto closed = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
  if (!open || !intern || !send || !flush || !closed) return false;
  Display* d = open(display.c_str());
  if (!d) return false;
  XEvent ev = {};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = intern(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(intern(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  send(d, window, False, NoEventMask, &ev);
  flush(d);
  closed(d);
  return true;
}

std::string capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Starts varo in a folder on the private server, with its own lock and settings; its standard
// error goes to FOLDER/.varo-stderr. The process id, or -1.
pid_t spawn_varo(const std::string& folder, const std::string& display) {
  std::string lock_dir = testsupport::make_temp_dir("lock");
  std::string env_display = "DISPLAY=" + display;
  std::string env_settings = "VARO_SETTINGS_FILE=" + folder + "/registry.ini";
  std::string env_lock = "VARO_LOCK_DIR=" + lock_dir;
  std::vector<std::string> env_strings = {env_display, env_settings, env_lock};
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("DISPLAY=", 0) && s.rfind("VARO_SETTINGS_FILE=", 0) && s.rfind("VARO_LOCK_DIR=", 0))
      env_strings.push_back(s);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
  // The engine's own messages go to a file of the folder, shown when the check fails.
  posix_spawn_file_actions_addopen(&fa, 2, (folder + "/.varo-stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const char* argv[] = {kVaro.c_str(), nullptr};
  if (posix_spawn(&pid, kVaro.c_str(), &fa, nullptr, const_cast<char**>(argv), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

TEST(EngineWindow, OpensAWindowAndClosesCleanly) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "no Xvfb";
  std::string game = make_game();
  pid_t pid = spawn_varo(game, x.display());
  ASSERT_GT(pid, 0);

  // Deadlines in real time, generous for a loaded machine or a sanitizer build.
  using clock = std::chrono::steady_clock;
  std::string window;
  int early_status = -1;
  pid_t ended_early = 0;
  for (auto give_up = clock::now() + std::chrono::seconds(45); window.empty() && clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended_early = waitpid(pid, &early_status, WNOHANG);
    if (ended_early != 0) break;
    window = capture("DISPLAY=" + x.display() + " xdotool search --name 'varo itest' 2>/dev/null | head -1");
  }
  if (window.empty()) {
    std::string err;
    testsupport::read_file(game + "/.varo-stderr", err);
    if (ended_early == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      FAIL() << "no window appeared within 45 s; varo wrote:\n" << err;
    }
    FAIL() << "varo ended before a window appeared (wait status " << early_status << "); it wrote:\n" << err;
  }
  EXPECT_TRUE(send_close(x.display(), std::stoul(window)));
  int status = -1;
  pid_t done = 0;
  for (auto give_up = clock::now() + std::chrono::seconds(30); done == 0 && clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = waitpid(pid, &status, WNOHANG);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "varo did not end after the window was closed";
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A top-level window of the server whose title is name, or 0.
Window top_window_named(Display* d, const char* name) {
  Window root, parent, *kids = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XTextProperty title = {};
    if (XGetWMName(d, kids[i], &title) && title.value) {
      if (std::string(reinterpret_cast<char*>(title.value), title.nitems) == name) found = kids[i];
      XFree(title.value);
    }
  }
  if (kids) XFree(kids);
  return found;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

TEST(EngineWindow, OutsideAGameFolderShowsAMessageBoxThenFails) {
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "no Xvfb";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignore_x_errors);
  const std::string folder = testsupport::make_temp_dir("nogame");
  pid_t pid = spawn_varo(folder, x.display());
  ASSERT_GT(pid, 0);
  using clock = std::chrono::steady_clock;
  int status = -1;
  pid_t ended = 0;
  Window box = 0;
  for (auto give_up = clock::now() + std::chrono::seconds(45); !box && clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if ((ended = waitpid(pid, &status, WNOHANG)) != 0) break;
    box = top_window_named(d, "varo");
  }
  std::string err;
  testsupport::read_file(folder + "/.varo-stderr", err);
  if (!box) {
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(d);
    FAIL() << "no message box (varo " << (ended ? "ended" : "still runs") << "); it wrote:\n" << err;
  }
  // The box waits for the player; the reason is on standard error already.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "varo ended without waiting for the player";
  EXPECT_NE(err.find("no _CONFIG.VRO in " + folder), std::string::npos) << err;
  // The player closes the box: the run ends as failed.
  EXPECT_TRUE(send_close(x.display(), box));
  pid_t done = 0;
  for (auto give_up = clock::now() + std::chrono::seconds(30); done == 0 && clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = waitpid(pid, &status, WNOHANG);
  }
  XCloseDisplay(d);
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "closing the message box did not end varo";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace

// A new player gets the text and auto speeds that "_system" names as its defaults; a player whose
// system file holds speeds keeps them, whatever the defaults say later.
TEST(EngineHeadless, ANewPlayerStartsWithTheSpeedsOfTheSystemDefinitions) {
  std::string game = make_game();
  std::string tool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
  auto build = [&](int text_default, int auto_default) {
    ASSERT_TRUE(testsupport::write_file(game + "/_start.s", "こんにちは\n"));
    ASSERT_TRUE(testsupport::write_file(
        game + "/_system.s", "#RULE_ETC\nTEXT_SPD,3," + std::to_string(text_default) +
                                 ",60,24,100,200,100,170,200,180,240,200,240\nAUTO_SPD,3," +
                                 std::to_string(auto_default) + ",60,24,100,260,60,170,260,127,240,260,180\n"));
    const std::string cmd =
        "cd '" + game + "' && '" + tool + "' build --utf8 -o vr_scr.vro _start.s _system.s >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  };
  auto speeds = [&]() {
    RunResult r = run_in(game, "--frames 10 --dump-vars vars.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string vars;
    EXPECT_TRUE(testsupport::read_file(game + "/vars.txt", vars));
    auto cell = [&](const char* name) {
      const size_t at = vars.find(std::string("\n") + name + " ");
      return at == std::string::npos ? std::string("(none)") : vars.substr(at + 1, vars.find('\n', at + 1) - at - 1);
    };
    return cell("G58") + ", " + cell("G69");
  };
  build(2, 1);
  EXPECT_EQ(speeds(), "G58 2, G69 1");
  build(0, 2);
  EXPECT_EQ(speeds(), "G58 2, G69 1");
}
