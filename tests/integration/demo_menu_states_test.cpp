// Every lit menu item acts, and what cannot act is grey, through varo-headless on the demo. A
// "menu" event on a grey item (or one the bar does not hold) is said on standard error, which is
// how these rows read the window's menu bar; what an item did is read from the frames.
// - "タイトルへ戻る" chosen during a movie asks, as "ゲーム終了" does, once the movie and the
//   animation after it are over, and its yes goes to the title; the question comes then also
//   when the display mode changed to full screen meanwhile.
// - While the message that the system file could not be written waits (the save folder has no
//   room), every item of the strip is grey, during a movie too.
// - Return and Escape act on a panel as its yes and its no wherever the pointer rests (on the
//   strip, or in the game away from the buttons); Escape on a page with the pointer on the strip
//   opens the right-click menu inside the game's area.
// - The extras viewer is a screen of its own: the game items of the strip and of the top bar are
//   grey over it, and a right click closes its page instead of opening the right-click menu.
// - "ゲーム終了" over the wheel replay shows its question; over the configuration screen it is grey,
//   also in a bar built again over it (a trip to full screen and back), and "標準サイズ" put in by
//   a resize over it comes grey.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;

std::string scene(const char* file) { return std::string(VARO_SOURCE_DIR) + "/demo/scripts/" + file; }

// Not even the system file (78629 bytes) fits in the save folder.
constexpr int64_t kNoSaveFile = 60000;

struct Played {
  std::string dir;
  demotest::RunResult result;
  Shot shot(int frame) const { return demotest::PlayedShot(dir, frame); }
  // What varo-headless said about the input's line n.
  std::string said_about(int n) const {
    std::istringstream in(result.err);
    std::string said;
    const std::string mark = "input.txt: line " + std::to_string(n) + " (";
    for (std::string l; std::getline(in, l);)
      if (l.find(mark) != std::string::npos) said += l + "\n";
    return said;
  }
  int last_frame() const {
    const std::map<int, std::string> h = demotest::FrameHashes(result.out);
    return h.empty() ? -1 : h.rbegin()->first;
  }
};

bool panel(const Shot& s) { return demotest::Near(s.at(demo::kPanelX + 30, demo::kPanelY + 120), rgb(demo::kPanelFill), 3); }
bool title(const Shot& s) { return demotest::Near(s.at(400, 100), rgb(demo::kTitleColour), 2); }
std::string yes_button() {
  return std::to_string(demo::kPanelYesX + demo::kPanelButtonW / 2) + " " +
         std::to_string(demo::kPanelButtonY + demo::kPanelButtonH / 2);
}
// The right-click menu's grey, and the point of its sixth row's right end when it stands at y 0.
constexpr uint32_t kMenuGrey = 0xC0C0C0;

struct Row {
  const char* name;
  std::string input;
  int frames;
  std::vector<int> shots;
  std::vector<int> grey;  // the input lines that must find their item grey
  std::vector<int> lit;   // the input lines that must find their item lit
  void (*judge)(const Played&);
  int64_t file_size_limit = -1;
  std::vector<std::string> options = {};  // more options of varo-headless
};

void nothing_more(const Played&) {}

const std::string kMovie = "5 drop " + scene("s16_eiga.s") + "\n";
const std::string kPage = "5 drop " + scene("s14_menu.s") + "\n";  // its page stands from frame 140
// The extras page of s12_omake.s stands from the click at 200.
const std::string kViewer = "5 drop " + scene("s12_omake.s") + "\n200 click 500 300\n";

const Row kRows[] = {
    {"TitleChosenDuringTheMovieAsksOnceItIsOverAndGoesToTheTitle",
     // The movie, the Theora movie and the JPEG animation end by frame 450.
     kMovie + "60 menu タイトルへ戻る\n600 move " + yes_button() + "\n610 click " + yes_button() + "\n",
     800, {590, 790}, {}, {2},
     [](const Played& r) {
       const Shot asked = r.shot(590), after = r.shot(790);
       ASSERT_TRUE(asked.ok() && after.ok());
       EXPECT_TRUE(panel(asked)) << "タイトルへ戻る chosen during the movie asked nothing after it";
       EXPECT_TRUE(title(after)) << "yes did not go to the title: " << demotest::Hex(after.at(400, 100));
     }},
    {"TheGameEndChosenDuringTheMovieAsksOnceItIsOverAfterAChangeToFullScreen",
     // W during the movie goes to full screen on a desktop of the game's size; the menu event at
     // 580 finds the window's bar gone (still full screen then).
     kMovie + "60 menu ゲーム終了\n100 press W\n580 menu セーブ\n", 620, {590}, {}, {2},
     [](const Played& r) {
       EXPECT_NE(r.said_about(4).find("it is empty"), std::string::npos)
           << "not in full screen when the movie was over\n" << r.result.err;
       const Shot asked = r.shot(590);
       ASSERT_TRUE(asked.ok());
       EXPECT_TRUE(panel(asked)) << "ゲーム終了 chosen during the movie asked nothing after it in full screen";
       EXPECT_EQ(r.last_frame(), 620) << "the game ended without its question";
     },
     -1, {"--display", "1024x768"}},
    {"TheExitMessageOnAPageGreysTheWholeStrip",
     // The close at 200 cannot write the system file: its message waits until the second close.
     "5 drop " + scene("s10_save.s") +
         "\n200 close\n210 menu セーブ\n211 menu ロード\n212 menu 設定\n213 menu 最大化\n"
         "214 menu タイトルへ戻る\n215 menu ゲーム終了\n220 close\n",
     2000, {}, {3, 4, 5, 6, 7, 8}, {}, nothing_more, kNoSaveFile},
    {"TheExitMessageDuringTheMovieGreysItsEndAndTitleItems",
     kMovie + "200 close\n210 menu タイトルへ戻る\n211 menu ゲーム終了\n220 close\n", 2000, {}, {3, 4}, {},
     nothing_more, kNoSaveFile},
    {"EscapeOnAPanelWithThePointerOnTheStripAnswersNo",
     kPage + "150 menu ゲーム終了\n160 move 300 -10\n180 press Escape\n", 260, {175, 250}, {}, {},
     [](const Played& r) {
       const Shot asked = r.shot(175), after = r.shot(250);
       ASSERT_TRUE(asked.ok() && after.ok());
       ASSERT_TRUE(panel(asked)) << "no panel";
       EXPECT_FALSE(panel(after)) << "Escape with the pointer on the strip left the panel";
       EXPECT_EQ(r.last_frame(), 260) << "Escape ended the game";
     }},
    {"ReturnOnAPanelWithThePointerOnTheStripAnswersYes",
     kPage + "150 menu ゲーム終了\n160 move 300 -10\n180 press Return\n", 400, {}, {}, {},
     [](const Played& r) { EXPECT_LT(r.last_frame(), 300) << "Return with the pointer on the strip did not end the game"; }},
    {"ReturnOnAPanelWithThePointerAwayFromItsButtonsAnswersYes",
     kPage + "150 menu タイトルへ戻る\n160 move 100 100\n180 press Return\n", 400, {390}, {}, {},
     [](const Played& r) {
       const Shot after = r.shot(390);
       ASSERT_TRUE(after.ok());
       EXPECT_TRUE(title(after)) << "Return away from the buttons did not go to the title";
     }},
    {"EscapeOnAPageWithThePointerOnTheStripOpensTheMenuInsideTheGame",
     // Six rows of 20 and the outline: from y 0 the menu reaches y 121.
     kPage + "160 move 300 -10\n180 press Escape\n", 200, {190}, {}, {},
     [](const Played& r) {
       const Shot s = r.shot(190);
       ASSERT_TRUE(s.ok());
       EXPECT_TRUE(demotest::Near(s.at(375, 3), kMenuGrey, 2)) << "no menu at the top: " << demotest::Hex(s.at(375, 3));
       EXPECT_TRUE(demotest::Near(s.at(375, 116), kMenuGrey, 2))
           << "the menu's last row is not inside the game: " << demotest::Hex(s.at(375, 116));
     }},
    {"TheExtrasViewerGreysTheGameItems",
     kViewer + "300 menu セーブ\n301 menu ロード\n302 menu 設定\n303 menu タイトルへ戻る\n304 menu ゲーム終了\n", 320,
     {}, {3, 4, 5, 6}, {7}, nothing_more},
    {"ARightClickOnTheExtrasPageClosesItAndOpensNoMenu",
     kViewer + "300 rclick 500 400\n", 340, {330}, {}, {},
     [](const Played& r) {
       const Shot s = r.shot(330);
       ASSERT_TRUE(s.ok());
       EXPECT_FALSE(demotest::Near(s.at(575, 450), kMenuGrey, 8)) << "the right click opened the right-click menu";
       EXPECT_GE(demotest::CountLightPixels(s, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200), 100)
           << "the right click did not close the extras page (the story's next page is not shown)";
     }},
    {"TheTopBarOverTheExtrasViewerLightsOnlyTheGameEnd",
     // Full screen on a desktop of the game's size: the pointer at the top edge opens the bar
     // over the extras page; "セーブ" (x 240..359) is not lit under the pointer, "ゲーム終了" is.
     "2 press W\n" + kViewer + "300 move 300 5\n310 move 300 6\n330 move 60 5\n340 move 60 6\n", 360, {325, 355},
     {}, {},
     [](const Played& r) {
       constexpr uint32_t kBarLit = 0x3030C0;
       const Shot save = r.shot(325), end = r.shot(355);
       ASSERT_TRUE(save.ok() && end.ok());
       EXPECT_TRUE(demotest::Near(save.at(340, 20), kMenuGrey, 2)) << "セーブ is lit over the extras: " << demotest::Hex(save.at(340, 20));
       EXPECT_TRUE(demotest::Near(end.at(100, 20), kBarLit, 2)) << "ゲーム終了 is not lit: " << demotest::Hex(end.at(100, 20));
     },
     -1, {"--display", "1024x768"}},
    {"TheGameEndOverTheWheelReplayShowsItsQuestion",
     // s17_kiroku.s: the wheel at 300 shows its first page again in the window.
     "5 drop " + scene("s17_kiroku.s") + "\n150 click 400 300\n300 wheel 1\n320 menu ゲーム終了\n", 360, {350}, {}, {4},
     [](const Played& r) {
       const Shot s = r.shot(350);
       ASSERT_TRUE(s.ok());
       EXPECT_TRUE(panel(s)) << "the question over the wheel replay is not shown";
     }},
    {"TheConfigurationScreenGreysTheGameEnd",
     kPage + "150 menu 設定\n170 menu ゲーム終了\n", 180, {}, {3}, {}, nothing_more},
    {"StandardSizeComesGreyOverTheConfigurationScreen",
     // The window resized while the screen stands puts "標準サイズ" in the bar, grey as "設定" is.
     kPage + "150 menu 設定\n170 resize 1280 960\n200 menu 標準サイズ\n", 210, {}, {4}, {}, nothing_more},
    {"TheConfigurationScreenGreysTheGameEndInABarRebuiltOverIt",
     // W twice over the screen: the bar is built again while the screen stands.
     kPage + "150 menu 設定\n170 press W\n200 press W\n230 menu ゲーム終了\n", 240, {}, {5}, {}, nothing_more},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class DemoMenuStates : public testing::TestWithParam<Row> {};

TEST_P(DemoMenuStates, Plays) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const Row& row = GetParam();
  Played run{game.dir, {}};
  std::vector<std::string> options = {"--hash"};
  options.insert(options.end(), row.options.begin(), row.options.end());
  run.result = demotest::PlayInput(game.dir, row.input, row.frames, row.shots, options, 300, row.file_size_limit);
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  for (int n : row.grey)
    EXPECT_NE(run.said_about(n).find("is greyed out"), std::string::npos)
        << "input line " << n << " found its item lit\n" << run.result.err;
  for (int n : row.lit) EXPECT_EQ(run.said_about(n), "") << "input line " << n << " found its item grey";
  row.judge(run);
}

INSTANTIATE_TEST_SUITE_P(Rows, DemoMenuStates, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
