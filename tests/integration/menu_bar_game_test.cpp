// The window menu bar through the real engine: small games built with varo-tool run in
// varo-headless, driven by the scripted input's "menu", "press" and "resize" events. A menu
// event that selects nothing (an item greyed or not in the bar) is said on standard error, which
// is how these checks read the bar.
// - A game saved in one run and loaded in the next from a title that never set its own save rules
//   (no @SAVECTRL) plays on under the rules it was saved with: the bar's "セーブ" works and S
//   quick-saves (the quick-save page rotates), while at the title before the load "セーブ" is grey.
// - "標準サイズ" stands in the bar exactly while the window is scaled away from the game's size:
//   it goes when the player brings the window back to that size by hand, and it comes again at
//   the next resize, also after the bar was rebuilt by a trip to full screen and back.
// - The bar rebuilt by a trip to full screen and back greys what @SAVECTRL greys, as before the
//   trip: 1 "セーブ", 2 also "ロード", 3 also "設定" and "タイトルへ戻る" (in a game and at a title).
// - During the staff roll the bar holds only "タイトルへ戻る", also after a trip to full screen and
//   back and a resize; once the roll fades out the game's bar is back, with "標準サイズ" for the
//   resized window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";

// The lines of what varo-headless said about the input's line n.
std::vector<std::string> said_about_line(const std::string& err, int n) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  const std::string mark = "input.txt: line " + std::to_string(n) + " (";
  for (std::string l; std::getline(in, l);)
    if (l.find(mark) != std::string::npos) lines.push_back(l);
  return lines;
}

// A game folder of 800 x 600 whose quick saves go to page 10 (slots 91..100).
struct MenuGame {
  std::string dir = testsupport::make_temp_dir("menubar");
  std::string err;  // standard error of the last run

  void configure() {
    std::string config, error;
    ASSERT_TRUE(vtool::BuildConfigFile("GameName = menubar\nWindowTitle = menubar\nScreenWidth = 800\n"
                                       "ScreenHeight = 600\nQuickSavePage = 10\n",
                                       config, error))
        << error;
    ASSERT_TRUE(testsupport::write_file(dir + "/_CONFIG.VRO", config));
  }
  // The script archive from _start and story.
  void scripts(const std::string& start, const std::string& story) {
    ASSERT_TRUE(testsupport::write_file(dir + "/_start.s", start));
    ASSERT_TRUE(testsupport::write_file(dir + "/story.s", story));
    ASSERT_EQ(testsupport::shell_in(dir, "'" + kTool + "' build -o vr_scr.vro _start.s story.s"), 0) << testsupport::read_or_empty(dir + "/.err");
  }
  // One run of the given frames with the input lines; the variables it ended with are in vars.txt.
  void run(int frames, const std::string& input) {
    ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", input));
    EXPECT_EQ(testsupport::shell_in(dir, "'" + kHeadless + "' --frames " + std::to_string(frames) +
                             " --input input.txt --settings registry.ini --dump-vars vars.txt"),
              0);
    err = testsupport::read_or_empty(dir + "/.err");
  }
  bool slot_exists(int slot) const { return fs::exists(dir + "/save/save" + std::to_string(slot) + ".sav"); }
  bool var(const std::string& line) const { return testsupport::read_or_empty(dir + "/vars.txt").find(line + "\n") != std::string::npos; }
};

// The story counts its frames in V1 and allows saving at any time.
const char kStory[] =
    "@TITLEMODE 0\n"
    "@SAVECTRL 0\n"
    ":L\n"
    "!V1=V1+1\n"
    "@VSYNC\n"
    "@GO L\n";

}  // namespace

TEST(MenuBarGame, AGameLoadedFromATitleWithoutSaveRulesSavesAsTheSavedGameDid) {
  // Each way a title without @SAVECTRL loads: the L key, and the script's @LOAD (as a title's
  // "続きから" choice would run it) after 20 frames.
  struct Case {
    const char* name;
    const char* title;
    const char* load_input;
  } cases[] = {
      {"quick load", "@TITLEMODE 1\n:T\n@VSYNC\n@GO T\n", "20 press L\n"},
      {"@LOAD", "@TITLEMODE 1\n:T\n!V3=V3+1\n@VSYNC\n@IF V3=20\n{\n@LOAD 91\n}\n@GO T\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuGame g;
    g.configure();
    // The first run plays the story and quick-saves into slot 91.
    g.scripts("@JMP STORY\n", kStory);
    g.run(60, "20 press S\n");
    ASSERT_TRUE(g.slot_exists(91)) << "the story did not quick-save\n" << g.err;
    ASSERT_FALSE(g.slot_exists(92));

    // The second run starts at a title that sets only @TITLEMODE 1.
    g.scripts(c.title, kStory);
    g.run(170, std::string("10 menu セーブ\n") + c.load_input + "60 press S\n140 menu セーブ\n");
    // At the title, before any @SAVECTRL, the bar is grey.
    const std::vector<std::string> at_title = said_about_line(g.err, 1);
    ASSERT_EQ(at_title.size(), 1u) << g.err;
    EXPECT_NE(at_title[0].find("\"セーブ\" is greyed out"), std::string::npos) << at_title[0];
    // The load put the game back: it runs (S1 = 1) with its frame count going on.
    EXPECT_TRUE(g.var("S1 1")) << testsupport::read_or_empty(g.dir + "/vars.txt");
    // S quick-saved: the page rotated the first save into slot 92.
    EXPECT_TRUE(g.slot_exists(92)) << "S after the load did not quick-save";
    // The bar's "セーブ" works after the load.
    const int last = c.load_input[0] ? 4 : 3;
    EXPECT_TRUE(said_about_line(g.err, last).empty()) << g.err;
  }
}

TEST(MenuBarGame, StandardSizeStaysOnlyWhileTheWindowIsScaled) {
  MenuGame g;
  g.configure();
  g.scripts("@JMP STORY\n", kStory);
  // Each step with whether "menu 標準サイズ" after it finds the item (every size differs from the
  // ones before: the host takes a size the engine itself asked for as the window's answer, not
  // as the player's resize): a scaled window offers it
  // (choosing it brings the window back and removes it); a window brought back to 800 x 600 by
  // hand, or restored from a maximised size, no longer does; a trip to the pseudo full screen and
  // back rebuilds the bar at scale 1, and a resize after it offers the item again.
  struct Step {
    const char* events;
    bool offered;
  } steps[] = {
      {"resize 1200 900", true},
      {"resize 1120 840;resize 800 600", false},
      {"resize 1600 1200;resize 800 600", false},
      {"resize 1000 750", true},
      {"resize 1040 780;press W;press W;resize 960 720", true},
  };
  std::string input;
  std::vector<std::pair<int, bool>> probes;  // input line of each "menu 標準サイズ", offered
  int frame = 10, line = 0;
  for (const Step& s : steps) {
    std::string events = s.events;
    for (size_t at = 0; at <= events.size();) {
      size_t end = events.find(';', at);
      if (end == std::string::npos) end = events.size();
      input += std::to_string(frame) + " " + events.substr(at, end - at) + "\n";
      ++line;
      frame += 10;
      at = end + 1;
    }
    input += std::to_string(frame) + " menu 標準サイズ\n";
    probes.emplace_back(++line, s.offered);
    frame += 10;
  }
  g.run(frame + 10, input);
  for (const auto& [n, offered] : probes) {
    const std::vector<std::string> said = said_about_line(g.err, n);
    if (offered) {
      EXPECT_TRUE(said.empty()) << "input line " << n << ": " << g.err;
    } else {
      EXPECT_EQ(said.size(), 1u) << "input line " << n << " found \"標準サイズ\" in the bar\n" << g.err;
      if (!said.empty()) EXPECT_NE(said[0].find("holds no item \"標準サイズ\""), std::string::npos) << said[0];
    }
  }
}

TEST(MenuBarGame, TheSaveLevelGreysTheSameItemsInABarRebuiltAfterFullScreen) {
  struct Case {
    const char* name;
    std::string story;
    std::vector<std::string> grey;  // the items the level greys
    const char* lit;                // an item it leaves lit (chosen last: it acts)
  } cases[] = {
      {"level 1", "@TITLEMODE 0\n@SAVECTRL 1\n:L\n@VSYNC\n@GO L\n", {"セーブ"}, "ロード"},
      {"level 2", "@TITLEMODE 0\n@SAVECTRL 2\n:L\n@VSYNC\n@GO L\n", {"セーブ", "ロード"}, "設定"},
      {"level 3", "@TITLEMODE 0\n@SAVECTRL 3\n:L\n@VSYNC\n@GO L\n", {"セーブ", "ロード", "設定", "タイトルへ戻る"},
       "ゲーム終了"},
      {"level 3 at a title", "@TITLEMODE 1\n@SAVECTRL 3\n:L\n@VSYNC\n@GO L\n", {"セーブ", "ロード", "設定"},
       "ゲーム終了"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuGame g;
    g.configure();
    g.scripts("@JMP STORY\n", c.story);
    // The items before the trip, W twice, the items of the rebuilt bar, then the lit one.
    std::string input;
    int frame = 10, line = 0;
    std::vector<int> grey_lines;
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& item : c.grey) {
        input += std::to_string(frame++) + " menu " + item + "\n";
        grey_lines.push_back(++line);
      }
      if (pass == 0) {
        input += "20 press W\n40 press W\n";
        line += 2;
        frame = 60;
      }
    }
    input += "80 menu " + std::string(c.lit) + "\n";
    const int lit_line = ++line;
    g.run(100, input);
    for (int n : grey_lines) {
      const std::vector<std::string> said = said_about_line(g.err, n);
      EXPECT_EQ(said.size(), 1u) << "input line " << n << " found its item lit\n" << input << g.err;
      if (!said.empty()) EXPECT_NE(said[0].find("is greyed out"), std::string::npos) << said[0];
    }
    EXPECT_TRUE(said_about_line(g.err, lit_line).empty()) << g.err;
  }
}

TEST(MenuBarGame, TheStaffRollsBarHoldsOnlyBackToTheTitleAlsoAfterFullScreen) {
  MenuGame g;
  g.configure();
  // The roll stops at the @SLEEP; @ROLLMODE 0 fades it out over 256 frames, by frame 600.
  g.scripts("@JMP STORY\n",
            "@TITLEMODE 0\n@SAVECTRL 0\n@ROLLMODE 1,400,500,40\nA\nB\nC\n@SLEEP 200\n@ROLLMODE 0\n"
            ":L\n@VSYNC\n@GO L\n");
  g.run(730,
        "10 menu セーブ\n20 press W\n40 press W\n50 resize 1000 750\n60 menu セーブ\n65 menu 標準サイズ\n"
        "700 menu 標準サイズ\n710 menu セーブ\n");
  for (int n : {1, 5, 6}) {
    const std::vector<std::string> said = said_about_line(g.err, n);
    ASSERT_EQ(said.size(), 1u) << "input line " << n << " found an item of the game's bar\n" << g.err;
    EXPECT_NE(said[0].find("(items: タイトルへ戻る)"), std::string::npos) << said[0];
  }
  for (int n : {7, 8}) EXPECT_TRUE(said_about_line(g.err, n).empty()) << "input line " << n << "\n" << g.err;
}
