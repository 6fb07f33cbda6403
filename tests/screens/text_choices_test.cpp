// Text choices: layout, hover, clicks and keys, the decide-blink, the cancel item, and the
// interpreter's choice block around them.
#include <gtest/gtest.h>

#include <string>

#include "choice_fixtures.h"
#include "graphics/message_layout.h"
#include "script/script_cells.h"

namespace {

using choicefix::Game;

// Three items whose bodies set V2, V3, V4; the paths join at V9; V1 counts the runs of the top.
const char kThree[] =
    "!V1=V1+1\n"
    "*SELECT\n"
    "{\n"
    "<North\n"
    "!V2=1\n"
    "<East\n"
    "!V3=1\n"
    "<West\n"
    "!V4=1\n"
    "}\n"
    "!V9=V9+1\n"
    "@STOP\n";

// Tests that loop over several cases call ResetEngineState and build a local Game for each case
// rather than using this one.
struct TextChoices : ::testing::Test {
  Game game;
  // Builds the game, sets a 100 x 40 panel (gap 20, centre 200) and runs to the choice.
  void open(const std::string& source, int centre_y = 200) {
    // make writes its error text into problem, so a failed build prints why.
    std::string problem;
    ASSERT_TRUE(game.make({{"_start", source}}, {}, &problem)) << problem;
    // Panels are 100 wide and 40 tall. The first colour is drawn for a panel that is not hovered
    // and the second for the hovered one. Tests read them back without the alpha byte, as 0x203040
    // and 0x605040.
    choicefix::set_choice_frames(100, 40, 0xFF203040, 0xFF605040);
    // Slot 0 is the stack's centre y. Slots 1 and 2 start at 0 so the layout chooses the x and the
    // gap itself and writes them back; the first test checks them as 110 and 20.
    EngineConfig.ChoiceLayout[0] = centre_y;
    EngineConfig.ChoiceLayout[1] = 0;
    EngineConfig.ChoiceLayout[2] = 0;
    ASSERT_TRUE(game.start("_start"));
    ASSERT_TRUE(game.until_choice());
  }
  // ChoiceRects is indexed from 0 by shown position while HoveredChoice counts from 1, so mid_x(0)
  // hits the panel that HoveredChoice reports as 1.
  int mid_x(int i) const { return (ChoiceRects[i].x1 + ChoiceRects[i].x2) / 2; }
  int mid_y(int i) const { return (ChoiceRects[i].y1 + ChoiceRects[i].y2) / 2; }
};

}  // namespace

TEST_F(TextChoices, LayoutCentresTheStackAndWritesBackTheDefaults) {
  open(kThree, 200);
  EXPECT_EQ(GameMode, 2);
  ASSERT_EQ(ShownChoiceCount, 3);
  // Each step is a 40-high panel plus the gap of 20, so 60. The top lies half the stack's steps
  // above the centre: 200 - 3 * 60 / 2 = 110, then 170 and 230.
  const int y1[] = {110, 170, 230};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ChoiceRects[i].y1, y1[i]) << i;
    EXPECT_EQ(ChoiceRects[i].y2, y1[i] + 40) << i;
    EXPECT_EQ(ChoiceRects[i].x1, 110) << i;
    EXPECT_EQ(ChoiceRects[i].x2, 210) << i;
  }
  EXPECT_EQ(EngineConfig.ChoiceLayout[1], 110) << "the centred x is written back";
  EXPECT_EQ(EngineConfig.ChoiceLayout[2], 20) << "the default gap is written back";
  // The panels are on screen, the first not hovered.
  game.frame();
  EXPECT_EQ(game.at(115, 115), 0x203040u);
  EXPECT_EQ(game.at(115, 175), 0x203040u);
}

TEST_F(TextChoices, CentreFollowsTheTextWindowWhenTheSettingIsZero) {
  struct Case {
    int shown;
    int window_y;
    int y1_first;  // 2 panels of 40, gap 20: y1 = centre - 60
  };
  // With ChoiceLayout[0] at 0 the centre comes from the text window. The cases expect centre 150
  // when the window is shown with TextWindowLayout[7] at 300, and 120 when it is hidden.
  const Case cases[] = {{1, 300, 150 - 60}, {0, 300, 120 - 60}};
  for (const Case& c : cases) {
    ResetEngineState();
    Game g;
    ASSERT_TRUE(g.make({{"_start", "*SELECT\n{\n<A\n<B\n}\n"}}, {}));
    choicefix::set_choice_frames(100, 40, 0xFF203040, 0);
    EngineConfig.ChoiceLayout[0] = 0;
    EngineConfig.TextWindowLayout[7] = c.window_y;
    // These are set before start so the layout reads them when the choice opens.
    SysVar[S_TextWindowShown] = c.shown;
    ASSERT_TRUE(g.start("_start"));
    ASSERT_TRUE(g.until_choice());
    EXPECT_EQ(ChoiceRects[0].y1, c.y1_first) << "window shown " << c.shown;
  }
}

TEST_F(TextChoices, HoverShowsTheHoverPanelAndAClickTakesThatItemsBody) {
  for (int pick = 0; pick < 3; ++pick) {
    SCOPED_TRACE(pick);
    ResetEngineState();
    Game g;
    ASSERT_TRUE(g.make({{"_start", kThree}}, {}));
    choicefix::set_choice_frames(100, 40, 0xFF203040, 0xFF605040);
    EngineConfig.ChoiceLayout[0] = 200;
    ASSERT_TRUE(g.start("_start"));
    ASSERT_TRUE(g.until_choice());
    // y is 2 pixels below the panel's top edge, inside the panel.
    const int x = (ChoiceRects[pick].x1 + ChoiceRects[pick].x2) / 2, y = ChoiceRects[pick].y1 + 2;
    g.move(x, y);
    // HoveredChoice counts from 1, so pick 0 hovers as 1.
    EXPECT_EQ(HoveredChoice, pick + 1);
    g.frame();
    EXPECT_EQ(g.at(ChoiceRects[pick].x1 + 3, y), 0x605040u) << "the hovered panel";
    const int other = (pick + 1) % 3;
    // The next panel round the three keeps the normal colour.
    EXPECT_EQ(g.at(ChoiceRects[other].x1 + 3, ChoiceRects[other].y1 + 2), 0x203040u);
    g.click(x, y);
    EXPECT_EQ(GameMode, 1) << "S22 = 0 ends the choice at once";
    // Three frames let the interpreter run the picked body, the join at V9 and @STOP.
    g.frames(3);
    EXPECT_EQ(GetVariable(2), pick == 0 ? 1 : 0);
    EXPECT_EQ(GetVariable(3), pick == 1 ? 1 : 0);
    EXPECT_EQ(GetVariable(4), pick == 2 ? 1 : 0);
    // The extra values printed here only help diagnose a failure.
    EXPECT_EQ(GetVariable(9), 1) << "the paths join after the block " << GameMode << " " << BlockDepth << " " << ScriptOffset[0] << " " << LastScriptError << " " << ChoiceTargets[1][0] << " " << BlockBreakTargets[1];
    // V1 counts runs of the script top, so 1 means deciding did not send the script back to its
    // start.
    EXPECT_EQ(GetVariable(1), 1) << "the top of the script ran once";
    EXPECT_EQ(BlockDepth, 0);
    // The panels are gone.
    EXPECT_NE(g.at(ChoiceRects[0].x1 + 3, ChoiceRects[0].y1 + 2), 0x203040u);
  }
}

TEST_F(TextChoices, ClicksOutsideThePanelsAndBetweenThemDoNothing) {
  open(kThree);
  // (5,5) is outside every panel. (150,155) lies in the 20-pixel gap between the first panel's
  // bottom at 150 and the second's top at 170. (109,120) is one pixel left of x1 110. (210,120)
  // sits on x2, so the right edge counts as outside.
  for (auto [x, y] : {std::pair{5, 5}, std::pair{150, 155}, std::pair{109, 120}, std::pair{210, 120}}) {
    game.click(x, y);
    EXPECT_EQ(GameMode, 2) << x << "," << y;
    // A click outside the panels sets no hover either.
    EXPECT_EQ(HoveredChoice, 0) << x << "," << y;
  }
}

TEST_F(TextChoices, TheDecideBlinkLastsByS22AndHidesTheTextEveryFewFrames) {
  struct Case {
    int s22;
    int frames;  // frames drawn after the click while the choice stays open
  };
  // S22 values 1, 2, 3 and 4 keep the choice open for 19, 39, 29 and 49 frames. The values 0, 5
  // and -1 all close it at once.
  const Case cases[] = {{0, 0}, {1, 19}, {2, 39}, {3, 29}, {4, 49}, {5, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s22);
    ResetEngineState();
    Game g;
    ASSERT_TRUE(g.make({{"_start", kThree}}, {}));
    choicefix::set_choice_frames(100, 40, 0xFF203040, 0xFF605040);
    EngineConfig.ChoiceLayout[0] = 200;
    ASSERT_TRUE(g.start("_start"));
    ASSERT_TRUE(g.until_choice());
    // S22 is set after the choice is open and before the click that decides.
    SysVar[S_ChoiceBlink] = c.s22;
    // The decided choice's text look: a solid hover text picture, so its frames can be seen.
    fill_soft_image(ChoiceImages[1].hover, 0xF0, 0xE0, 0x10, 0xFF);
    // The old hover graph is freed before a new one is built from the filled picture. The decided
    // item's text is then a solid colour that at() can detect.
    delete_graph(ChoiceGraphs[1].hover);
    ChoiceGraphs[1].hover = make_graph_from_soft_image(ChoiceImages[1].hover);
    // (160,175) lies in the second panel (y 170..210): the East item, whose body sets V3.
    g.click(160, 175);
    int open_frames = 0;
    std::string shown;
    // The 100-frame cap bounds the loop if the choice never closes.
    while (GameMode == 2 && open_frames < 100) {
      g.frame();
      if (GameMode != 2) break;
      ++open_frames;
      // '#' marks a frame where the decided text's colour shows at the click point; '.' marks a
      // frame where it is left out.
      shown += g.at(160, 175) == 0xF0E010u ? '#' : '.';
    }
    EXPECT_EQ(open_frames, c.frames);
    EXPECT_EQ(GameMode, 1);
    if (c.s22 == 2) {
      // Counter 39 .. 1: the text is left out while bit 2 is set (4 frames on, 4 off).
      std::string expect;
      // For example, k = 39 has bit 4 set, so its frame is '.', while k = 35 has it clear, so it
      // is '#'. Runs of four follow.
      for (int k = 39; k >= 1; --k) expect += (k & 4) ? '.' : '#';
      EXPECT_EQ(shown, expect);
    }
    if (c.s22 == 3) {
      std::string expect;
      // S22 3 counts from 29 down to 1 and switches on bit 8, so the text shows and hides in runs
      // of eight frames.
      for (int k = 29; k >= 1; --k) expect += (k & 8) ? '.' : '#';
      EXPECT_EQ(shown, expect);
    }
    // Two frames run the East body and the join.
    g.frames(2);
    EXPECT_EQ(GetVariable(3), 1);
    EXPECT_EQ(GetVariable(9), 1);
  }
}

TEST_F(TextChoices, ARightClickDuringTheBlinkKeepsTheChoiceAndALaterClickDecidesAgain) {
  open(kThree);
  // S22 2 gives a 39-frame blink, so 5 frames after the click the choice is still open.
  SysVar[S_ChoiceBlink] = 2;
  game.click(mid_x(0), mid_y(0));
  game.frames(5);
  ASSERT_EQ(GameMode, 2);
  // The third argument 2 is the right button. It zeroes the blink counter without choosing.
  game.click(mid_x(0), mid_y(0), 2);
  EXPECT_EQ(ChoiceDecision.blink, 0);
  game.frames(60);
  EXPECT_EQ(GameMode, 2) << "the choice stays open after the blink was stopped";
  // This left click lands on the third panel and hovers it; S22 is still 2.
  game.click(mid_x(2), mid_y(2));
  EXPECT_EQ(HoveredChoice, 3);
  // A left click during the blink ends it at once.
  game.frame();
  game.click(mid_x(2), mid_y(2));
  EXPECT_EQ(GameMode, 1);
  game.frames(2);
  // V2 stays 0 because the first item, whose blink was stopped, was never taken; the third item's
  // body sets V4.
  EXPECT_EQ(GetVariable(2), 0);
  EXPECT_EQ(GetVariable(4), 1);
  EXPECT_EQ(GetVariable(9), 1);
}

TEST_F(TextChoices, ARightClickTakesTheCancelItemWithoutABlink) {
  // Lower-case "cancel" counts as the cancel item here, and the upper-case form does in the header
  // test below.
  open("*SELECT\n{\n<Stay\n!V2=1\n<cancel\n!V5=1\n<Go\n!V3=1\n}\n!V9=1\n@STOP\n");
  ASSERT_EQ(ShownChoiceCount, 2) << "the cancel item is not shown";
  SysVar[S_ChoiceBlink] = 2;
  // A right click at (5,5), outside every panel, still takes the cancel item. The choice ends in
  // the same call even though S22 is 2.
  game.click(5, 5, 2);
  EXPECT_EQ(GameMode, 1);
  // The cancel target is cleared once it is taken.
  EXPECT_EQ(ChoiceCancelTarget, 0);
  game.frames(2);
  EXPECT_EQ(GetVariable(5), 1);
  EXPECT_EQ(GetVariable(2) + GetVariable(3), 0);
  EXPECT_EQ(GetVariable(9), 1);
}

TEST_F(TextChoices, ARightClickWithoutACancelItemDoesNotChoose) {
  open(kThree);
  // Without a cancel item, a right click on a panel leaves the choice open.
  game.click(mid_x(1), mid_y(1), 2);
  EXPECT_EQ(GameMode, 2);
}

TEST_F(TextChoices, HiddenItemsAreLeftOutAndTheOthersKeepTheirBodies) {
  // V7 is 1, so "(V7=0)Hidden" is left out and "(V7=1)Second" is shown.
  open("!V7=1\n*SELECT\n{\n<(V7=0)Hidden\n!V2=1\n<First\n!V3=1\n<(V7=1)Second\n!V4=1\n}\n@STOP\n");
  ASSERT_EQ(ShownChoiceCount, 2);
  // Two shown panels give 200 - 2 * 60 / 2 = 140.
  EXPECT_EQ(ChoiceRects[0].y1, 200 - 60);
  // Shown panel 1 is "Second", so its own body sets V4 although it is the third source item.
  game.click(mid_x(1), mid_y(1));
  game.frames(2);
  EXPECT_EQ(GetVariable(2) + GetVariable(3), 0);
  EXPECT_EQ(GetVariable(4), 1);
}

TEST_F(TextChoices, KeysMoveTheHoverAndEnterChooses) {
  open(kThree);
  // The first Down from no hover takes the first choice and warps the pointer one pixel inside its
  // top-left corner.
  EXPECT_TRUE(OnKeyDown(208));  // Down: the first choice
  EXPECT_EQ(HoveredChoice, 1);
  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  EXPECT_EQ(x, ChoiceRects[0].x1 + 1);
  EXPECT_EQ(y, ChoiceRects[0].y1 + 1);
  OnKeyDown(208);
  OnKeyDown(208);
  EXPECT_EQ(HoveredChoice, 3);
  // Down from the last choice wraps.
  OnKeyDown(208);
  EXPECT_EQ(HoveredChoice, 1) << "the hover wraps to the first choice";
  OnKeyDown(200);
  EXPECT_EQ(HoveredChoice, 3) << "Up wraps to the last";
  OnKeyDown(200);
  EXPECT_EQ(HoveredChoice, 2);
  // The pointer was moved with the hover: the mouse-move check of the next frames keeps it.
  get_mouse_position(&x, &y);
  // Replaying the pointer's own position as a move must not change the hover the keys chose.
  game.move(x, y);
  EXPECT_EQ(HoveredChoice, 2);
  // Enter decides with S22 at 0, so the choice ends at once with the second item, East.
  EXPECT_TRUE(OnKeyDown(28));  // Enter
  EXPECT_EQ(GameMode, 1);
  game.frames(2);
  EXPECT_EQ(GetVariable(3), 1);
}

TEST_F(TextChoices, ThePointerMovesOntoTheFirstChoiceWithTheSetting) {
  std::string problem;
  ASSERT_TRUE(game.make({{"_start", kThree}}, {}, &problem)) << problem;
  choicefix::set_choice_frames(100, 40, 0xFF203040, 0);
  EngineConfig.ChoiceLayout[0] = 200;
  // The setting is made before start so the pointer moves as the choice opens.
  VarG[G_MouseToChoices] = 1;
  ASSERT_TRUE(game.start("_start"));
  ASSERT_TRUE(game.until_choice());
  int x = 0, y = 0;
  get_mouse_position(&x, &y);
  // (111,111) is one pixel inside the first panel's corner at (110,110).
  EXPECT_EQ(x, 111);
  EXPECT_EQ(y, 111);
}

TEST_F(TextChoices, SkippingStopsAtAChoiceUnlessTheSettingKeepsIt) {
  for (int keep : {0, 1}) {
    ResetEngineState();
    Game g;
    ASSERT_TRUE(g.make({{"_start", kThree}}, {}));
    choicefix::set_choice_frames(100, 40, 0xFF203040, 0);
    EngineConfig.ChoiceLayout[0] = 200;
    ASSERT_TRUE(g.start("_start"));
    ASSERT_TRUE(g.until_choice());
    // The skip flags are set after the choice opened and before the deciding click.
    VarG[G_KeepSkipAfterChoice] = keep;
    SkipActive = 1;
    SysVar[S_ScriptSkipFlag] = 1;
    g.click(160, 120);
    EXPECT_EQ(GameMode, 1);
    // Both skip flags end equal to keep: cleared when the setting is 0, kept when it is 1.
    EXPECT_EQ(SkipActive, keep) << keep;
    EXPECT_EQ(SysVar[S_ScriptSkipFlag], keep) << keep;
  }
}

// A choice header never sends the script back to its top: a block without a shown item, a
// choice closed without a decision (the scene reset) and a missing map all leave the block.
TEST_F(TextChoices, AChoiceHeaderNeverRestartsTheScript) {
  struct Case {
    const char* name;
    const char* source;
    bool close_without_decision;
  };
  // Each source leaves the block without a decision. Both items' conditions need V1=9; the only
  // item is a cancel item; the scene reset closes kThree; or @CLICKMAP names a map file that is
  // not there.
  const Case cases[] = {
      {"no shown item", "!V1=V1+1\n*SELECT\n{\n<(V1=9)A\n!V2=1\n<(V1=9)B\n!V3=1\n}\n!V9=V9+1\n@STOP\n", false},
      {"only a cancel item", "!V1=V1+1\n*SELECT\n{\n<CANCEL\n!V2=1\n}\n!V9=V9+1\n@STOP\n", false},
      {"closed by the scene reset", kThree, true},
      {"missing map file", "!V1=V1+1\n@CLICKMAP TOWN\n{\n<A\n!V2=1\n}\n!V9=V9+1\n@STOP\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEngineState();
    Game g;
    std::string problem;
    ASSERT_TRUE(g.make({{"_start", c.source}}, {}, &problem)) << problem;
    choicefix::set_choice_frames(100, 40, 0xFF203040, 0);
    ASSERT_TRUE(g.start("_start"));
    g.frames(3);
    // The scene reset is played by ending the text choice and returning to mode 1 by hand, then
    // letting the game settle.
    if (c.close_without_decision) {
      ASSERT_EQ(GameMode, 2);
      EndTextChoices();
      GameMode = 1;
      g.settle();
      g.frames(3);
    }
    // Mode 2 would mean a choice screen is still waiting.
    EXPECT_TRUE(GameMode == 0 || GameMode == 1) << "no choice screen stays open: " << GameMode;
    // V1 and V9 at 1 mean the top ran once and the join after the block was reached, while no item
    // body ran.
    EXPECT_EQ(GetVariable(1), 1);
    EXPECT_EQ(GetVariable(2) + GetVariable(3), 0);
    EXPECT_EQ(GetVariable(9), 1);
    EXPECT_EQ(BlockDepth, 0);
    EXPECT_EQ(ChoiceCancelTarget, 0);
  }
}

// The four-state map leaves its type behind; a later text choice whose first item is hidden
// must still hover every panel.
TEST_F(TextChoices, ALeftoverFourStateMapTypeDoesNotBlockTextChoices) {
  open("!V7=1\n*SELECT\n{\n<(V7=0)Hidden\n<A\n!V2=1\n<B\n!V3=1\n}\n@STOP\n");
  // The type is set after the choice opens, as a four-state map would leave it.
  MapChoiceState.type = 3;
  // ChoiceEnabled follows the source items, so index 0 is the hidden item while the first panel is
  // item A.
  ASSERT_EQ(ChoiceEnabled[0], 0);
  // Moving over the first panel must still hover it despite the leftover type.
  game.move(mid_x(0), mid_y(0));
  EXPECT_EQ(HoveredChoice, 1);
  game.click(mid_x(0), mid_y(0));
  game.frames(2);
  EXPECT_EQ(GetVariable(2), 1);
}

TEST_F(TextChoices, GraphsComeBackAfterALostDevice) {
  open(kThree);
  game.move(mid_x(0), mid_y(0));
  game.frame();
  // This hashes the frame with the first panel hovered, taken before the loss.
  const uint64_t before = headless_frame_hash();
  headless_simulate_device_loss();
  // Two frames after the loss must remake the graphs and draw the same picture.
  game.frame();
  game.frame();
  EXPECT_EQ(GameMode, 2);
  EXPECT_EQ(game.at(ChoiceRects[0].x1 + 2, ChoiceRects[0].y1 + 2), 0x605040u);
  EXPECT_EQ(headless_frame_hash(), before);
}
