// The choice tree: the "seltree" lines, pages and scene counts, the three levels with their
// hover and clicks, a scene started from its node (with and without a label), CONTINUE back to
// the page it came from, and FULL.
#include "screens/seltree.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "graphics/text_page.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_cells.h"
#include "script/script_context.h"
#include "script/script_harness.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

namespace {

std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// Chapter 1 (flag 1) with entries on three pages; chapter 2 (flag 2) with one entry, no pages.
// A data file ("#RULE_ETC" keeps every line as it is written).
const char* kTree =
    "#RULE_ETC\n"
    "EXIT:700,550,780,590\n"
    "PAGE:10,560,60,560,100,560,130,560,160,560,190,560,220,560,250,560,280,560,310,560,340,560,370,560\n"
    "DESC:5,5,0\n"
    "DESC2:8,4,20,8,30,16\n"
    "●1,100,100,第一章,CH1\n"
    "○10,100,100,はじまり\\N朝,EN1\n"
    "・100,100,100,最初の場面,EP01\n"
    "・101,100,160,つぎの場面,EP01.LBL,PIC,300,300\n"
    "○11,100,160,ひる,EN2\n"
    "・102,100,100,ひるの場面,EP02\n"
    "▲0,0,0\n"
    "○12,100,100,ゆうがた,EN3\n"
    "▲0,0,0\n"
    "○13,100,100,よる,EN4\n"
    "・103,100,100,よるの場面,EP03\n"
    "●2,100,160,第二章,CH2\n"
    "○20,100,100,その後,EN5\n"
    "・5000,100,100,見えない場面,EP04\n";

std::vector<std::string> tree_lines() {
  std::vector<std::string> out;
  std::string all = sj(kTree);
  size_t start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) out.push_back(all.substr(start, nl - start));
  return out;
}

std::vector<std::string> listed_texts() {
  std::vector<std::string> out;
  for (int i : SelTreeState.listed) out.push_back(sjis_to_utf8(SelTreeState.nodes[i].text));
  return out;
}

struct SeltreeTest : ::testing::Test {
  void SetUp() override {
    ResetEngineState();
    std::memset(FlagE, 0, sizeof FlagE);
    std::memset(SysVar, 0, sizeof SysVar);
    kit_select_host(KitHost::headless);
    set_graphics_mode(800, 600, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
  }
  void TearDown() override { kit_end(); }
  void see(std::initializer_list<int> flags) {
    for (int f : flags) SetEFlag(f);
  }
  // Nodes take a 200 x 50 hit box (the size of the part set's "_MASK" picture).
  void hover(int x, int y) {
    SelTreeState.hit_w = 200;
    SelTreeState.hit_h = 50;
    MouseX = x;
    MouseY = y;
    UpdateSeltreeHover();
  }
  void click(int x, int y, int buttons = 1) {
    hover(x, y);
    HandleSeltreeClick(buttons);
  }
};

TEST_F(SeltreeTest, LinesPagesAndSceneCounts) {
  see({1, 2, 10, 11, 100, 102});
  ParseSeltree(tree_lines(), false);
  CountSeltreeScenes();
  auto& st = SelTreeState;
  ASSERT_EQ(st.nodes.size(), 14u);
  EXPECT_EQ(st.exit_rect[2], 780);
  EXPECT_EQ(st.page_buttons[9][0], 370);
  EXPECT_EQ(st.desc[0][0][0], 5);
  EXPECT_EQ(st.desc[1][1][2], 16) << "DESC2 is level 1";
  // Texts are upper-cased, trail bytes untouched.
  EXPECT_EQ(st.nodes[3].name, "EP01.LBL");
  EXPECT_EQ(st.nodes[1].text, sj("はじまり\\N朝"));
  // Scenes count toward the chapter, page break or entry right above them: entry EN1 has two
  // scenes, one seen; the chapter itself none.
  EXPECT_EQ(st.nodes[0].total, 0);
  EXPECT_EQ(st.nodes[1].total, 2);
  EXPECT_EQ(st.nodes[1].seen_count, 1);
  // A flag number outside 0..999 is never seen.
  EXPECT_EQ(st.nodes[13].flag, -1);
  EXPECT_EQ(st.nodes[13].seen, 0);
  // Level 1 of chapter 1: three pages; page 0 lists two entries, page 1 one, page 2 one.
  st.level = 1;
  st.chapter = 0;
  st.page = 0;
  BuildSeltreePage(0);
  EXPECT_EQ(st.page_count, 3);
  EXPECT_EQ(listed_texts(), (std::vector<std::string>{"はじまり\\N朝", "ひる"}));
  st.page = 2;
  BuildSeltreePage(0);
  EXPECT_EQ(listed_texts(), (std::vector<std::string>{"よる"}));
  st.page = 7;  // a page button beyond the count: an empty page
  BuildSeltreePage(0);
  EXPECT_TRUE(st.listed.empty());
  // Chapter 2 has no page breaks: no page controls.
  st.chapter = 1;
  st.page = 0;
  BuildSeltreePage(0);
  EXPECT_EQ(st.page_count, 0);
  EXPECT_EQ(listed_texts(), (std::vector<std::string>{"その後"}));
  // Level 2 of chapter 1, entry 0: its two scenes.
  st.level = 2;
  st.chapter = 0;
  st.entry = 0;
  BuildSeltreePage(0);
  EXPECT_EQ(listed_texts(), (std::vector<std::string>{"最初の場面", "つぎの場面"}));
}

TEST_F(SeltreeTest, NodeLinesPastSevenHundredAreLeftOut) {
  std::vector<std::string> lines;
  for (int i = 0; i < 800; ++i) lines.push_back(sj("・1,0,0,x,S"));
  ParseSeltree(lines, false);
  EXPECT_EQ(SelTreeState.nodes.size(), static_cast<size_t>(kSeltreeMaxNodes));
}

// Positions are kept within +-2^20 and text sizes within +-1024 when the file is read, so that
// the texts, counters and pictures of every level are placed and drawn without overflow.
TEST_F(SeltreeTest, NumbersAreBoundedOnReadingAndEveryLevelIsDrawn) {
  constexpr int L = 1 << 20;
  ParseSeltree({"EXIT:2147483647,-2147483648,99999999999,5", "PAGE:2147483647,-2147483647,0,0,$7FFFFFFF,-1",
                "DESC:2147483647,-2147483647,2147483647", "DESC2:2147483647,0,-99999,0,0,1025",
                "DESC3:-2147483647,2147483647,0", sj("●1,2147483600,-2147483600,ONE,CH1"),
                sj("○10,2147483647,2147483647,TWO\\NLINE,EN1"), sj("・100,-2147483647,5,THREE,S,PIC,2147483647,-2147483647")},
               false);
  const auto& st = SelTreeState;
  ASSERT_EQ(st.nodes.size(), 3u);
  const struct {
    const char* what;
    int32_t value, expected;
  } cases[] = {
      {"exit x1", st.exit_rect[0], L},          {"exit y1", st.exit_rect[1], -L},
      {"exit x2 (wrapped)", st.exit_rect[2], L}, {"exit y2", st.exit_rect[3], 5},
      {"back x", st.arrows[0], L},              {"back y", st.arrows[1], -L},
      {"button 1 x", st.page_buttons[0][0], L}, {"button 1 y", st.page_buttons[0][1], -1},
      {"desc x", st.desc[0][0][0], L},          {"desc y", st.desc[0][0][1], -L},
      {"desc size", st.desc[0][0][2], 1024},    {"desc2 size", st.desc[1][0][2], -1024},
      {"desc2 line 2 size", st.desc[1][1][2], 1024}, {"desc3 x", st.desc[2][0][0], -L},
      {"chapter x", st.nodes[0].x, L},          {"chapter y", st.nodes[0].y, -L},
      {"entry x", st.nodes[1].x, L},            {"scene x", st.nodes[2].x, -L},
      {"picture x", st.nodes[2].px, L},         {"picture y", st.nodes[2].py, -L},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
  see({1, 10, 100});
  ParseSeltree({"DESC:2147483647,-2147483647,2147483647", "DESC2:2147483647,0,-99999,0,0,1025",
                "DESC3:-2147483647,2147483647,0", sj("●1,2147483600,-2147483600,ONE,CH1"),
                sj("○10,2147483647,2147483647,TWO\\NLINE,EN1"), sj("・100,-2147483647,5,THREE,S,PIC,2147483647,-2147483647")},
               false);
  CountSeltreeScenes();
  GameMode = 9;
  for (int level = 0; level < 3; ++level) {
    SelTreeState.level = level;
    SelTreeState.chapter = SelTreeState.entry = SelTreeState.page = 0;
    BuildSeltreePage(0);
    ASSERT_EQ(SelTreeState.listed.size(), 1u) << level;
    // The part set's picture (the test game has none): texts are drawn onto it.
    SelTreeState.part_images[0] = make_soft_image_argb(800, 600);
    RenderSeltreeTexts();
    MakeSeltreeGraphs();
    for (int y = 0; y < 600; y += 100)
      for (int x = 0; x < 800; x += 100) {
        hover(x, y);
        EXPECT_EQ(SelTreeState.hovered, 0) << level << ": " << x << "," << y;  // every node is off screen
      }
    DrawSeltree();
  }
}

TEST_F(SeltreeTest, NavigationByClicks) {
  see({1, 2, 10, 11, 12, 13, 100, 101});
  ParseSeltree(tree_lines(), false);
  CountSeltreeScenes();
  auto& st = SelTreeState;
  st.level = 0;
  BuildSeltreePage(0);
  GameMode = 9;
  // Level 0: two chapters; the second one is hovered at its own place.
  hover(110, 170);
  EXPECT_EQ(st.hovered, 2);
  click(110, 110);
  EXPECT_EQ(st.level, 1);
  EXPECT_EQ(st.chapter, 0);
  EXPECT_EQ(st.page_count, 3);
  // Page back from page 0 goes to the last page; forward from the last to the first.
  st.arrow_w = st.arrow_h = 20;
  click(15, 565);
  EXPECT_EQ(st.page, 2);
  click(65, 565);
  EXPECT_EQ(st.page, 0);
  st.button_w = st.button_h = 20;
  click(105, 565);  // page button 1
  EXPECT_EQ(st.page, 0);
  click(135, 565);  // page button 2
  EXPECT_EQ(st.page, 1);
  click(65, 565);
  click(65, 565);
  EXPECT_EQ(st.page, 0);
  // An entry opens level 2; a right click goes up a level, at level 0 it closes the tree.
  click(110, 110);
  EXPECT_EQ(st.level, 2);
  EXPECT_EQ(listed_texts().size(), 2u);
  click(0, 0, 2);
  EXPECT_EQ(st.level, 1);
  click(0, 0, 2);
  EXPECT_EQ(st.level, 0);
  // The exit at level 0 closes.
  click(710, 560);
  EXPECT_EQ(GameMode, 1);
}

TEST_F(SeltreeTest, UnseenNodesAreNotHoverable) {
  see({1});
  ParseSeltree(tree_lines(), false);
  CountSeltreeScenes();
  auto& st = SelTreeState;
  st.level = 1;
  st.chapter = 0;
  st.page = 0;
  BuildSeltreePage(0);
  hover(110, 110);
  EXPECT_EQ(st.hovered, 0);
  HandleSeltreeClick(1);
  EXPECT_EQ(st.level, 1);
}

TEST_F(SeltreeTest, FullSetsEveryFlagAndOpensNothing) {
  std::map<std::string, std::string> scripts = {{"MAIN", "@SELTREE FULL\n@STOP\n"}, {"SELTREE", kTree}};
  ASSERT_TRUE(scriptrun::install(scripts));
  GameMode = 1;
  OpenSeltree("FULL");
  EXPECT_EQ(GameMode, 1);
  for (int f : {1, 2, 10, 11, 12, 13, 20, 100, 101, 102, 103}) EXPECT_EQ(TestEFlag(f), 1) << f;
}

TEST_F(SeltreeTest, ASceneStartsFromItsLabelAndContinueComesBack) {
  std::map<std::string, std::string> scripts = {
      {"MAIN", "!V1=1\n@SELTREE\n!V1=2\n@STOP\n"},
      {"EP01", "!V3=1\n@STOP\n:LBL\n!V2=2\n@STOP\n"},
      {"SELTREE", kTree},
  };
  ASSERT_TRUE(scriptrun::install(scripts));
  see({1, 10, 100, 101});
  ASSERT_TRUE(scriptrun::start("MAIN"));
  scriptrun::run();
  ASSERT_EQ(GameMode, 9) << "SELTREE did not open the tree";
  EXPECT_EQ(SysVar[S_SaveLockLevel], 1);
  const std::string main_name = ScriptNames[0];
  const int32_t main_offset = ScriptOffset[0];
  BacklogTextList = {"old page"};
  click(110, 110);  // chapter 1
  click(110, 110);  // entry EN1
  ASSERT_EQ(SelTreeState.level, 2);
  click(110, 170);  // the second scene: EP01 from LBL
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(ScriptNames[0], "EP01");
  EXPECT_EQ(SysVar[S_PlayState], 2);
  EXPECT_EQ(SysVar[S_SaveLockLevel], 2);
  EXPECT_TRUE(BacklogTextList.empty());
  scriptrun::run();
  EXPECT_EQ(VarV[2], 2) << "the scene did not run";
  EXPECT_EQ(VarV[3], 0) << "the scene did not start at its label";
  // The scene's script ends the replay with SELTREE CONTINUE: back on the entry's page, and the
  // script position is the one of the first open.
  OpenSeltree("CONTINUE");
  EXPECT_EQ(GameMode, 9);
  EXPECT_EQ(ScriptNames[0], main_name);
  EXPECT_EQ(ScriptOffset[0], main_offset);
  EXPECT_EQ(SelTreeState.level, 2);
  EXPECT_EQ(listed_texts(), (std::vector<std::string>{"最初の場面", "つぎの場面"}));
  // A scene without a label runs its script from the start.
  click(110, 110);
  EXPECT_EQ(ScriptNames[0], "EP01");
  scriptrun::run();
  EXPECT_EQ(VarV[3], 1);
  // Leaving the tree at its first level lets the main script go on after its SELTREE.
  OpenSeltree("CONTINUE");
  click(0, 0, 2);
  click(0, 0, 2);
  click(0, 0, 2);
  EXPECT_EQ(GameMode, 1);
  scriptrun::run();
  EXPECT_EQ(VarV[1], 2);
}

TEST_F(SeltreeTest, ContinueWithoutAReturnPointIsThePlainOpen) {
  std::map<std::string, std::string> scripts = {{"MAIN", "!V1=1\n@STOP\n"}, {"SELTREE", kTree}};
  ASSERT_TRUE(scriptrun::install(scripts));
  ASSERT_TRUE(scriptrun::start("MAIN"));
  const int32_t offset = ScriptOffset[0];
  OpenSeltree("CONTINUE");
  EXPECT_EQ(GameMode, 9);
  EXPECT_EQ(SelTreeState.level, 0);
  EXPECT_EQ(ScriptOffset[0], offset);
}

}  // namespace
