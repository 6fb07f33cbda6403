// One input does one thing, through the real engine (varo-headless on a copy of the demo):
// - The engine's blocking message (a quick-save slot that cannot be loaded, a system file moved
//   aside at start) takes the press that closes it and that press's release. Whichever way the
//   player closes it (a left or right click, Return, Escape, Space, Ctrl), the text page beneath
//   does not turn, the choice under the pointer is not taken and the text window stays; the next
//   click acts as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

int count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++n;
  return n;
}

std::map<std::string, long> dumped_vars(const std::string& path) {
  std::map<std::string, long> vars;
  std::istringstream in(testsupport::read_or_empty(path));
  std::string name;
  long value = 0;
  while (in >> name >> value) vars[name] = value;
  return vars;
}

long var(const std::map<std::string, long>& vars, const char* name) {
  auto it = vars.find(name);
  return it == vars.end() ? 0 : it->second;
}

// Three pages counted in V41. A right click hides the text window (G66 = 1), so that a right
// click, Escape and Space that reach the game show in S14 and in the next click, which then only
// brings the window back; in a game (@TITLEMODE 0: S1 = 1) Space hides it too.
const std::string kPageText = "!G66=1\n!V41=1\n一ページ目。\n!V41=2\n二ページ目。\n!V41=3\n三ページ目。\n";
const std::string kPages = "@TITLEMODE 0\n@SAVECTRL 0\n" + kPageText;
// Two choices, "はじめから" (V50 = 1) over "おまけ" (V50 = 2), around the middle of the picture.
const char kChoice[] =
    "@TITLEMODE 0\n@SAVECTRL 0\n!G66=1\n"
    "どちらにしますか。\n*SELECT\n{\n<はじめから\n!V50=1\n<おまけ\n!V50=2\n}\n";
// The middle of each choice panel (500 x 40, y 216 and 280) and a place on the page clear of them.
const std::string kFirstChoice = at(512, 236), kSecondChoice = at(512, 300), kOnPage = at(512, 450);

// The ways to close the message, each pressed at frame 110 (the pointer where it is).
struct Closer {
  const char* what;
  std::string input;  // the events at frame 110
};
std::vector<Closer> closers(const std::string& pointer) {
  return {
      {"a left click", "click " + pointer},   {"a right click", "rclick " + pointer},
      {"Return", "press Return"},             {"Escape", "press Escape"},
      {"Space", "press Space"},               {"Ctrl", "press Left Ctrl"},
  };
}

demotest::RunResult run(const std::string& dir, const std::string& input, int frames,
                        const std::vector<std::string>& extra = {}) {
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir + "/input.txt", "--settings",
                                   dir + "/registry.ini", "--dump-vars", dir + "/vars.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir, 300);
  EXPECT_FALSE(r.killed);
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

}  // namespace

TEST(ClosingInput, TheMessageTakesThePressThatClosesItAndItsRelease) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;

  // The quick-save slot (page 10: slot 91) cut short: L shows "セーブデータが壊れているため、
  // ロードできませんでした。" at frame 100. On a page the next click (frame 200) turns exactly
  // one page; at the choice, with the pointer over "おまけ" when the message is closed, the next
  // click takes "はじめから".
  {
    const demotest::GameCopy game;
    const std::string& dir = game.dir;
    ASSERT_TRUE(testsupport::write_file(dir + "/registry.ini", ""));
    ASSERT_TRUE(testsupport::write_file(dir + "/pages.s", kPages));
    ASSERT_TRUE(testsupport::write_file(dir + "/choice.s", kChoice));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build --utf8 -o vr_scr3.vro pages.s choice.s"), 0)
        << testsupport::read_or_empty(dir + "/.err");
    fs::create_directories(dir + "/save");
    ASSERT_TRUE(testsupport::write_file(dir + "/save/save91.sav", std::string(1000, '\0')));
    const std::string refused = "ロードできませんでした: save\\save91.sav";

    for (const Closer& c : closers(kOnPage)) {
      SCOPED_TRACE(std::string("on a page, closed by ") + c.what);
      const demotest::RunResult r =
          run(dir, "5 drop pages.s\n90 move " + kOnPage + "\n100 press L\n110 " + c.input + "\n200 click " + kOnPage + "\n", 260);
      EXPECT_EQ(count(r.err, refused), 1) << "no message: " << r.err;
      const std::map<std::string, long> vars = dumped_vars(dir + "/vars.txt");
      EXPECT_EQ(var(vars, "V41"), 2) << "2: only the next click turned the page; 3: the closing input turned it "
                                        "too; 1: it hid the text window, which the next click brought back";
      EXPECT_EQ(var(vars, "S14"), 1) << "the text window is hidden";
    }
    for (const Closer& c : closers(kSecondChoice)) {
      SCOPED_TRACE(std::string("at a choice, closed by ") + c.what);
      const demotest::RunResult r = run(dir,
                                        "5 drop choice.s\n90 move " + kSecondChoice + "\n100 press L\n110 " + c.input +
                                            "\n200 click " + kFirstChoice + "\n",
                                        260);
      EXPECT_EQ(count(r.err, refused), 1) << "no message: " << r.err;
      const std::map<std::string, long> vars = dumped_vars(dir + "/vars.txt");
      EXPECT_EQ(var(vars, "V50"), 1) << "1: the next click took its choice; 2: the closing input took "
                                        "\"おまけ\" under the pointer; 0: nothing was taken";
      EXPECT_EQ(var(vars, "S14"), 1) << "the text window is hidden";
    }
  }

  // A system file that cannot be used is moved aside at start with a notice, closed at frame 60
  // (scripted input that waits is taken at once: the notice ends before the first frame); the
  // game's first page then turns by the click of frame 200 alone. The start script is the title's
  // (S1 = 0) and sets up no game, which would end a skip that Ctrl started.
  {
    const demotest::GameCopy game;
    const std::string& dir = game.dir;
    ASSERT_TRUE(testsupport::write_file(dir + "/registry.ini", ""));
    ASSERT_TRUE(testsupport::write_file(dir + "/_start.s", kPageText));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build --utf8 -o vr_scr3.vro _start.s"), 0)
        << testsupport::read_or_empty(dir + "/.err");
    for (const Closer& c : closers(kOnPage)) {
      SCOPED_TRACE(std::string("at start, closed by ") + c.what);
      fs::remove_all(dir + "/save");
      fs::create_directories(dir + "/save");
      ASSERT_TRUE(testsupport::write_file(dir + "/save/save00.sav", "not a system file"));
      run(dir, "30 move " + kOnPage + "\n60 " + c.input + "\n200 click " + kOnPage + "\n", 260);
      int aside = 0;
      for (const auto& e : fs::directory_iterator(dir + "/save"))
        if (e.path().filename().string().find("damaged") != std::string::npos) ++aside;
      EXPECT_EQ(aside, 1) << "the system file was not moved aside with the notice";
      const std::map<std::string, long> vars = dumped_vars(dir + "/vars.txt");
      EXPECT_EQ(var(vars, "V41"), 2) << "2: only the click turned the page; 3: the closing input turned it too";
      EXPECT_EQ(var(vars, "S14"), 1) << "the text window is hidden";
    }
  }
}
