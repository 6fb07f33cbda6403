// One input does one thing, through the real engine (varo-headless on a copy of the demo):
// - The engine's blocking message (a quick-save slot that cannot be loaded, a system file moved
//   aside at start) takes the press that closes it and that press's release. Whichever way the
//   player closes it (a left or right click, Return, Escape, Space, Ctrl), the text page beneath
//   does not turn, the choice under the pointer is not taken and the text window stays; the next
//   click acts as usual.
// - A drop-down of the window's menu bar ("終了" during a scene replay) closed by Escape, by a
//   click of either button outside it or by a click on the bar goes no further: the right-click
//   menu does not open and the replayed page does not turn; Escape afterwards opens the
//   right-click menu as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "platform/host_internal.h"
#include "platform/sjis.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using demotest::rgb;
using demotest::Shot;

const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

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

// The ways to close the message; a click comes where the pointer already is.
struct Closer {
  const char* what;
  std::string input;  // the events of one input line, after its frame number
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
      EXPECT_EQ(demotest::Occurrences(r.err, refused), 1) << "no message: " << r.err;
      const std::map<std::string, long> vars = demotest::DumpedVars(dir + "/vars.txt");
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
      EXPECT_EQ(demotest::Occurrences(r.err, refused), 1) << "no message: " << r.err;
      const std::map<std::string, long> vars = demotest::DumpedVars(dir + "/vars.txt");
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
      const std::map<std::string, long> vars = demotest::DumpedVars(dir + "/vars.txt");
      EXPECT_EQ(var(vars, "V41"), 2) << "2: only the click turned the page; 3: the closing input turned it too";
      EXPECT_EQ(var(vars, "S14"), 1) << "the text window is hidden";
    }
  }
}

TEST(ClosingInput, AnInputThatClosesADropDownOfTheMenuBarGoesNoFurther) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  // The extras page's scene replay (S12_KAISO, its orange background whole from frame 935 until
  // a click on its page); its bar gets "回想終了" under "終了", which the menu puts last on the strip:
  // [ゲーム終了][タイトルへ戻る][セーブ][ロード][設定][最大化][終了].
  const std::string scripts = std::string(VARO_SOURCE_DIR) + "/demo/scripts/";
  const std::string exit_button =
      at(demo::kOmakeExitX1 + demo::kOmakeButtonW / 2, (demo::kOmakeButtonY1 + demo::kOmakeButtonY2) / 2);
  const std::string scene_item = at(demo::kOmakeItemX[0] + demo::kThumbW / 2, demo::kOmakeItemY + demo::kThumbH / 2);
  const std::string to_replay = "5 drop " + scripts + "s12_omake.s\n150 click 400 300\n300 click " + exit_button +
                                "\n450 click 400 300\n600 rclick 400 300\n750 click 400 300\n840 move " + scene_item +
                                "\n850 click " + scene_item + "\n";
  int x = 2;
  for (const char* item : {"ゲーム終了", "タイトルへ戻る", "セーブ", "ロード", "設定", "最大化"})
    x += host::menu_text_width(utf8_to_sjis(item)) + 16;
  // Over the strip the pointer's y is negative (game-area pixels).
  const std::string quit_on_bar = at(x + (host::menu_text_width(utf8_to_sjis("終了")) + 16) / 2, -host::kMenuStripHeight / 2);

  // The right-click menu opens at the pointer (400, 300): light grey 80 x 122 pixels.
  const int menu_x = 475, menu_y = 355;
  const uint32_t menu_grey = 0xC0C0C0;
  const struct {
    const char* what;
    std::string input;  // at frame 980, with the drop-down open and the pointer on the page
  } ways[] = {
      {"Escape", "press Escape"},
      {"a left click outside it", "click 400 300"},
      {"a right click outside it", "rclick 400 300"},
      {"a click on the bar", "click " + quit_on_bar + "\n981 move 400 300"},
  };
  for (const auto& c : ways) {
    SCOPED_TRACE(std::string("closed by ") + c.what);
    const demotest::GameCopy game;
    const std::string& dir = game.dir;
    ASSERT_TRUE(testsupport::write_file(dir + "/registry.ini", ""));
    const std::string input = to_replay + "960 click " + quit_on_bar + "\n970 move 400 300\n980 " + c.input +
                              "\n1020 press Escape\n";
    std::vector<std::string> shots;
    for (int f : {975, 1010, 1040})
      shots.insert(shots.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
    run(dir, input, 1050, shots);
    SCOPED_TRACE("screenshots in " + dir);
    const Shot open = demotest::LoadShot(dir + "/shot-975.png"), closed = demotest::LoadShot(dir + "/shot-1010.png"),
               again = demotest::LoadShot(dir + "/shot-1040.png");
    ASSERT_TRUE(open.ok() && closed.ok() && again.ok());
    EXPECT_TRUE(demotest::Near(open.at(512, 100), rgb(demo::kSolidOrange), 2))
        << "the scene is not replaying: " << demotest::Hex(open.at(512, 100));
    EXPECT_FALSE(demotest::Near(closed.at(menu_x, menu_y), menu_grey, 8)) << "the right-click menu opened";
    EXPECT_EQ(closed.at(menu_x, menu_y), open.at(menu_x, menu_y));
    EXPECT_TRUE(demotest::Near(closed.at(512, 100), rgb(demo::kSolidOrange), 2)) << "the replayed page turned";
    // The drop-down is closed: Escape reaches the game again.
    EXPECT_TRUE(demotest::Near(again.at(menu_x, menu_y), menu_grey, 2))
        << "Escape after the drop-down closed opened no right-click menu: " << demotest::Hex(again.at(menu_x, menu_y));
  }
}
