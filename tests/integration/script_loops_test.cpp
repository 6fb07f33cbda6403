// Scripts that never wait, and calls the engine does not make, through the real engine: small
// games built with "varo-tool build", run by varo-headless (and once by varo in a window of a
// private Xvfb).
// - A loop of commands that never waits (sub-scripts that start themselves or each other, a
//   @GO loop, a script that jumps to itself) holds no frame: each frame ends at the frame's
//   bound on script work, is shown, and play goes on in the next; a sub-script that starts
//   itself again before anything waited is said once, with its place.
// - A call past the call stack's ten levels, and a jump or call inside a CALL2 sub-script, are
//   said once with their place; what they do stays.
// A run that hangs is ended by the guard and fails.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None, Bool, Status) would break gtest's headers.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config_writer.h"
#include "engine_archive_writer.h"
#include "graphics/picture_fixtures.h"
#include "integration/demo_support.h"
#include "integration/x_windows.h"
#include "kit_archive_writer.h"
#include "platform/sjis.h"
#include "sound_writer.h"
#include "support/private_x.h"
#include "support/test_support.h"

namespace {

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

using testsupport::count;
using demotest::exited;
using demotest::send_close;

// A picture of w x h pixels that packs poorly (a pattern of every colour), which takes its time to
// decode.
std::string busy_picture(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5) ^ (i >> 13));
  return vtool::encode_vro_image_best(px.data(), w, h);
}

// A game of 640 x 480 with the scripts given (file name, source), the picture BG1 (of one colour,
// or busy) and the sound effect KANE; the error log on. The folder.
std::string make_game(const std::vector<std::pair<std::string, std::string>>& scripts, bool busy = false) {
  const std::string dir = testsupport::make_temp_dir("loops");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = loops\nWindowTitle = loops\nScreenWidth = 640\nScreenHeight = 480\n",
                                     bytes, error))
      << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", bytes));
  EXPECT_TRUE(testsupport::write_file(dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n"));
  vtool::ArchiveLayout pictures;
  pictures.kind_digit = '1';
  EXPECT_TRUE(vtool::BuildEngineArchive({{"BG1", busy ? busy_picture(640, 480) : picfix::vro(640, 480, 0xFF336699), 0}},
                                        pictures, bytes, error))
      << error;
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_gra.vro", bytes));
  std::string tone, effects;
  EXPECT_TRUE(vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, 0.5, 880, 8000), tone));
  EXPECT_TRUE(vtool::write_kit_archive({{"KANE.ogg", tone}}, {}, effects));
  EXPECT_TRUE(testsupport::write_file(dir + "/vr_se.vro", effects));
  std::string sources;
  for (const auto& [name, text] : scripts) {
    EXPECT_TRUE(testsupport::write_file(dir + "/" + name, text));
    sources += " " + name;
  }
  EXPECT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro" + sources), 0)
      << testsupport::read_or_empty(dir + "/.err");
  return dir;
}

struct Played {
  demotest::RunResult run;
  std::string log;  // the error log (UTF-8)
  std::map<std::string, long> vars;
};

// varo-headless for frames frames, with a shot of the last one (a run that does not present it
// fails), its variables dumped. The guard ends a run that hangs.
Played play(const std::string& dir, int frames) {
  Played p;
  const std::string last = std::to_string(frames);
  p.run = demotest::Run(demotest::HeadlessProgram(),
                        {"--frames", last, "--settings", "registry.ini", "--shot", last + ":last.png", "--dump-vars",
                         "vars.txt"},
                        dir, 120);
  p.log = sjis_to_utf8(testsupport::read_or_empty(dir + "/_LOG_ERR.TXT"));
  p.vars = demotest::DumpedVars(dir + "/vars.txt");
  return p;
}

long var(const std::map<std::string, long>& vars, const char* name) {
  const auto it = vars.find(name);
  return it == vars.end() ? 0 : it->second;
}

// No line of standard error is said twice.
void expect_no_line_twice(const std::string& err) {
  std::map<std::string, int> lines;
  for (size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1)
    EXPECT_EQ(++lines[err.substr(at, nl - at)], 1) << err.substr(at, nl - at) << "\nin\n" << err;
}

const char kLoops[] = " starts the sub-script again before anything waited: the script loops";

}  // namespace

// Each row: a loop that never waits. The run of 300 frames ends, presenting its last frame; the
// loop line (when the loop is one of sub-scripts) is said once on standard error, with its place,
// and once in the error log. Before, each run hung: the frame's bound was 200000 instructions,
// and 200000 script loads (or sound look-ups, or jumps) took from a second to minutes a frame, so
// the guard ended every run; nothing said a loop.
TEST(ScriptLoops, ALoopThatNeverWaitsEndsEachFrameAndASubScriptLoopIsSaidOnce) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> scripts;
    std::string said;  // the loop line after "error: ", or empty: no loop line
    const char* counter;  // a V cell the loop counts up each turn (play goes on), or nullptr
  } cases[] = {
      {"_start starts itself as a sub-script", {{"_start.s", "@CALL2 _start\n"}},
       "_start.s:1: CALL2 _START" + std::string(kLoops), nullptr},
      {"a sub-script ends by starting itself",
       {{"_start.s", "@CALL2 BB\n"}, {"bb.s", "!V1=V1+1\n@CALL2 BB\n"}}, "bb.s:2: CALL2 BB" + std::string(kLoops),
       "V1"},
      {"two sub-scripts start each other",
       {{"_start.s", "@CALL2 AA\n"}, {"aa.s", "!V1=V1+1\n@CALL2 BB\n"}, {"bb.s", "@CALL2 AA\n"}},
       "bb.s:1: CALL2 AA" + std::string(kLoops), "V1"},
      {"a @GO loop that looks for a sound again and again", {{"_start.s", ":A\n!V1=V1+1\n@SE NOPE\n@GO A\n"}}, "",
       "V1"},
      {"_start jumps to itself", {{"_start.s", "!V1=V1+1\n@BG BG1,0\n@JMP _start\n"}}, "", "V1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_game(c.scripts);
    const Played p = play(dir, 300);
    EXPECT_FALSE(p.run.killed) << "the run hung";
    if (p.run.killed) continue;
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    if (!c.said.empty()) {
      EXPECT_EQ(count(p.run.err, "varo-headless: error: " + c.said + "\n"), 1) << p.run.err;
      const std::string bare = c.said.substr(c.said.find(": ") + 2);
      EXPECT_EQ(count(p.log, bare), 1) << p.log;
    } else {
      EXPECT_EQ(count(p.run.err, kLoops), 0) << p.run.err;
    }
    // The loop went on turning frame after frame.
    if (c.counter) {
      EXPECT_GE(var(p.vars, c.counter), 300) << c.counter;
    }
    expect_no_line_twice(p.run.err);
  }
}

// Scripts D2..D15 each call the next from their line 2: D11 runs at the tenth level, so its call
// of D12 is not made and D11 goes on after it. _start makes the chain twice; it is said once.
// Before, nothing was said but the top script's "ネストエラーでリターンできない".
TEST(ScriptLoops, ACallPastTheCallStackIsSaidOnceAndTheScriptGoesOnAfterIt) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  std::vector<std::pair<std::string, std::string>> scripts = {
      {"_start.s", "!V1=0\n@LOOP V1<2\n{\n!V1=V1+1\n@CALL D2\n@VSYNC\n}\n:IDLE\n@VSYNC\n@GO IDLE\n"}};
  for (int n = 2; n <= 15; ++n)
    scripts.push_back({"d" + std::to_string(n) + ".s", "!V" + std::to_string(n) + "=V" + std::to_string(n) +
                                                           "+1\n@CALL D" + std::to_string(n + 1) + "\n!V" +
                                                           std::to_string(n + 20) + "=1\n"});
  const std::string dir = make_game(scripts);
  const Played p = play(dir, 60);
  ASSERT_FALSE(p.run.killed);
  EXPECT_EQ(p.run.status, 0) << p.run.err;
  EXPECT_EQ(count(p.run.err, "varo-headless: error: d11.s:2: CALL D12 not made: calls nest at most 10 deep\n"), 1)
      << p.run.err;
  EXPECT_EQ(count(p.log, "CALL D12 not made: calls nest at most 10 deep"), 1) << p.log;
  EXPECT_EQ(var(p.vars, "V11"), 2) << "D11 ran at the tenth level each time";
  EXPECT_EQ(var(p.vars, "V12"), 0) << "D12 was called from the tenth level";
  EXPECT_EQ(var(p.vars, "V31"), 1) << "D11 did not go on after the call";
  EXPECT_EQ(var(p.vars, "V22"), 1) << "the calls did not return";
  expect_no_line_twice(p.run.err);
}

// A CALL2 sub-script S1 starts S2 (CALL2), which calls C (CALL): the story goes on after _start's
// CALL2 when C returns. A second sub-script S3 jumps to T (JMP), whose sub-script S4 chains to U
// (CHAIN); U waits and jumps back to _start, so that everything runs again. Each of the four is
// said once with its place; what each does stays: the rest of each sub-script is not run, nor
// what follows the CALL2 of a script left by JMP or CHAIN. Before, nothing was said.
TEST(ScriptLoops, AJumpOrCallInsideASubScriptIsSaidOnceAndDoesWhatItDid) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string dir = make_game({
      {"_start.s", "@CALL2 S1\n!V4=1\n@CALL2 S3\n!V14=1\n"},
      {"s1.s", "!V1=1\n@CALL2 S2\n!V11=1\n"},
      {"s2.s", "!V2=1\n@CALL C\n!V12=1\n"},
      {"c.s", "!V3=1\n@RETURN\n"},
      {"s3.s", "@JMP T\n!V13=1\n"},
      {"t.s", "!V5=1\n@CALL2 S4\n!V15=1\n"},
      {"s4.s", "@CHAIN U\n!V16=1\n"},
      {"u.s", "!V6=V6+1\n@VSYNC\n@JMP _start\n"},
  });
  const Played p = play(dir, 60);
  ASSERT_FALSE(p.run.killed);
  EXPECT_EQ(p.run.status, 0) << p.run.err;
  for (const std::string said : {
           "s1.s:2: CALL2 S2 inside a sub-script replaces it: the rest of the sub-script is not run",
           "s2.s:2: CALL C inside a sub-script ends it: the rest of the sub-script is not run (after C the story "
           "goes on after the CALL2)",
           "s3.s:1: JMP T inside a sub-script ends it: neither the rest of the sub-script nor the script after its "
           "CALL2 is run",
           "s4.s:1: CHAIN U inside a sub-script ends it: neither the rest of the sub-script nor the script after its "
           "CALL2 is run",
       }) {
    EXPECT_EQ(count(p.run.err, "varo-headless: error: " + said + "\n"), 1) << said << "\nin\n" << p.run.err;
    EXPECT_EQ(count(p.log, said.substr(said.find(": ") + 2)), 1) << said << "\nin\n" << p.log;
  }
  EXPECT_GE(var(p.vars, "V6"), 2) << "the story did not come round again";
  for (const char* ran : {"V1", "V2", "V3", "V4", "V5"}) EXPECT_EQ(var(p.vars, ran), 1) << ran << " did not run";
  for (const char* lost : {"V11", "V12", "V13", "V14", "V15", "V16"}) EXPECT_EQ(var(p.vars, lost), 0) << lost << " ran";
  expect_no_line_twice(p.run.err);
}

// Each row: a sub-script that ends by starting itself again after a wait (the way to write one
// that runs for good), or ends otherwise with nothing of it left to run (a call, a jump, a return
// from inside a block). Nothing is said but what the row names, and the story goes on as the
// counters say. A CALL2 or JMP with lines of the sub-script after it still says them. Before:
// the first three rows said "CALL2 SUB inside a sub-script replaces it: the rest of the sub-script
// is not run", the fourth the CALL line, the seventh the longer JMP line ("neither the rest of the
// sub-script nor ..."); and each sub-script that left a block open behind it (restarting, calling
// or returning from inside one, or jumping to its label when started from a block of _start) broke
// the nesting within ten turns: "ブロックネストエラー。停止します。", V1 stopped at 10 (rows 2, 3
// and 8), V3 at 8 (row 4), and the story after _start's block did not run (row 6).
TEST(ScriptLoops, ASubScriptThatEndsByStartingItselfAfterAWaitRunsForGoodUnsaid) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string kLoopStart = "@LOOP V1<100\n{\n@CALL2 SUB\n}\n!V2=9\n:IDLE\n@VSYNC\n@GO IDLE\n";
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> scripts;
    std::string said;  // the one error line after "error: ", or empty: no error line at all
    std::map<std::string, long> vars;  // after 300 frames
  } cases[] = {
      {"starts itself after a wait",
       {{"_start.s", "@CALL2 SUB\n"}, {"sub.s", "!V1=V1+1\n@VSYNC\n@CALL2 SUB\n"}}, "", {{"V1", 300}}},
      {"starts itself from an IF block, then a comment, an empty line and a label",
       {{"_start.s", "@CALL2 SUB\n"},
        {"sub.s", "!V1=V1+1\n@VSYNC\n@IF V1<1000\n{\n@CALL2 SUB\n}\n// again\n\n:DONE\n"}},
       "", {{"V1", 300}}},
      {"starts itself from an IF block that an ELSE block follows",
       {{"_start.s", "@CALL2 SUB\n"},
        {"sub.s", "!V1=V1+1\n@VSYNC\n@IF V1<1000\n{\n@CALL2 SUB\n}\n@ELSE\n{\n!V3=1\n}\n"}},
       "", {{"V1", 300}, {"V3", 0}}},
      {"calls a script from a block as its last line, a hundred times",
       {{"_start.s", kLoopStart}, {"sub.s", "!V1=V1+1\n@VSYNC\n@IF V1>0\n{\n@CALL C\n}\n"}, {"c.s", "!V3=V3+1\n"}},
       "", {{"V1", 100}, {"V2", 9}, {"V3", 100}}},
      {"returns from a block, a hundred times",
       {{"_start.s", kLoopStart}, {"sub.s", "!V1=V1+1\n@VSYNC\n@IF V1>0\n{\n@RETURN\n}\n!V3=1\n"}},
       "", {{"V1", 100}, {"V2", 9}, {"V3", 0}}},
      {"jumps to its label, started from a block of _start",
       {{"_start.s", "@IF V1<1000\n{\n@CALL2 SUB\n}\n!V2=9\n:IDLE\n@VSYNC\n@GO IDLE\n"},
        {"sub.s", "!V1=V1+1\n@VSYNC\n@GO X\n!V3=1\n:X\n"}},
       "", {{"V1", 1}, {"V2", 9}, {"V3", 0}}},
      {"jumps to another script as its last line",
       {{"_start.s", "@CALL2 SUB\n!V2=1\n"}, {"sub.s", "!V1=1\n@JMP T\n"}, {"t.s", "!V3=1\n:IDLE\n@VSYNC\n@GO IDLE\n"}},
       "sub.s:2: JMP T inside a sub-script ends it: the script after its CALL2 is not run",
       {{"V1", 1}, {"V2", 0}, {"V3", 1}}},
      {"starts itself from a LOOP block, whose } would run the LOOP again",
       {{"_start.s", "@CALL2 SUB\n"}, {"sub.s", "!V1=V1+1\n@VSYNC\n@LOOP V1<1000\n{\n@CALL2 SUB\n}\n"}},
       "sub.s:5: CALL2 SUB inside a sub-script replaces it: the rest of the sub-script is not run", {{"V1", 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_game(c.scripts);
    const Played p = play(dir, 300);
    ASSERT_FALSE(p.run.killed) << "the run hung";
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    if (c.said.empty()) {
      EXPECT_EQ(count(p.run.err, "error:"), 0) << p.run.err;
    } else {
      EXPECT_EQ(count(p.run.err, "error:"), 1) << p.run.err;
      EXPECT_EQ(count(p.run.err, "varo-headless: error: " + c.said + "\n"), 1) << p.run.err;
    }
    for (const auto& [name, value] : c.vars) EXPECT_EQ(var(p.vars, name.c_str()), value) << name;
  }
}

// A script started from outside the script (here a dropped script file) while a CALL2 sub-script
// waits for a click on its page ends that sub-script: the dropped script runs, and the rest of the
// sub-script does not. Before, the sub-script stayed marked as running, so its rest ran first (V4)
// and only then the dropped script.
TEST(ScriptLoops, AScriptStartedFromOutsideEndsAWaitingSubScript) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::string dir = make_game({
      {"_start.s", "@CALL2 SUB\n!V2=1\n:IDLE\n@VSYNC\n@GO IDLE\n"},
      {"sub.s", "!V3=1\nsub page\n!V4=1\n"},
      {"t.s", "!V5=V5+1\n:IDLE\n@VSYNC\n@GO IDLE\n"},
  });
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", "30 drop t.s\n"));
  const demotest::RunResult run =
      demotest::Run(demotest::HeadlessProgram(),
                    {"--frames", "60", "--settings", "registry.ini", "--input", "input.txt", "--dump-vars", "vars.txt"},
                    dir, 120);
  ASSERT_FALSE(run.killed);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::map<std::string, long> vars = demotest::DumpedVars(dir + "/vars.txt");
  EXPECT_EQ(var(vars, "V3"), 1) << "the sub-script did not show its page";
  EXPECT_EQ(var(vars, "V5"), 1) << "the dropped script did not run";
  EXPECT_EQ(var(vars, "V4"), 0) << "the rest of the sub-script ran after the drop";
  EXPECT_EQ(var(vars, "V2"), 0) << "the story after the CALL2 ran after the drop";
}

// In the window the 12-ms budget ends a frame, but not while a run-on count (S29) lets the
// instructions run on: a sub-script that sets it and starts itself again, loading a picture and a
// sound each turn, must still let the window close. Before, the first frame of the loop held for
// minutes (200000 instructions of it, each turn decoding the picture twice), and the window did
// not close within 30 s.
TEST(ScriptLoops, TheWindowClosesWhileASubScriptLoopsWithARunOnCount) {
  testsupport::ignore_system_library_leaks();
  testsupport::PrivateXServer x;
  if (!x.start()) GTEST_SKIP() << "Xvfb does not start (the window check needs it; scripts/install-packages installs it)";
  Display* d = XOpenDisplay(x.display().c_str());
  ASSERT_NE(d, nullptr) << "the private X server " << x.display() << " does not open";
  XSetErrorHandler(demotest::ignore_x_error);
  const std::string game = make_game(
      {{"_start.s", "@CALL2 BB\n"}, {"bb.s", "!S29=10\n@MEMCLR\n@BG BG1,0\n@SE KANE\n@CALL2 BB\n"}}, true);

  const pid_t pid = demotest::start_window_program(game, x.display());
  ASSERT_GT(pid, 0);
  using clock = std::chrono::steady_clock;
  Window w = 0;
  int status = -1;
  bool ended = false;
  for (auto give_up = clock::now() + std::chrono::seconds(30); !w && clock::now() < give_up;) {
    if ((ended = exited(pid, &status))) break;
    w = demotest::window_of(d, DefaultRootWindow(d), pid, true);
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!w) {
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(d);
    FAIL() << "varo showed no window (status " << status << "): "
           << testsupport::read_or_empty(game + "/.varo-stderr");
  }
  // The loop runs for a while, then the window is closed (the first window may have been made
  // anew by then: the close goes to the one that is there).
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (const Window again = demotest::window_of(d, DefaultRootWindow(d), pid, true)) w = again;
  send_close(d, w);
  ended = demotest::exits_within(pid, &status, std::chrono::seconds(30));
  XCloseDisplay(d);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "varo did not end within 30 s of the window close";
  }
  EXPECT_EQ(status, 0) << testsupport::read_or_empty(game + "/.varo-stderr");
}
