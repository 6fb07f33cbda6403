// The staff roll: line timing, the alpha and y curve of a line, the fast mode after the game is
// cleared, slot reuse, the background cross-fade and the closing fade.
#include <gtest/gtest.h>

#include "extras_fixture.h"
#include "script/script_cells.h"

using namespace extrasfix;

// Adds two flat full-screen pictures for the background cross-fade and zeroes FrameSkipTicks, so
// each step moves a line by exactly one unit unless a case sets it.
class StaffRollTest : public ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    picture("ROLL_A", kW, kH, 0xFF204080);
    picture("ROLL_B", kW, kH, 0xFF802040);
    install();
    FrameSkipTicks = 0;
  }
};

TEST_F(StaffRollTest, ASpeedOf100AsksForALineEverySevenSteps) {
  StartStaffRoll(160, 100, 20);
  EXPECT_EQ(GameMode, 7);
  EXPECT_EQ(SysVar[S_BgmPlayOnce], 1);
  // A freshly started roll asks for its first line at once; each later request in the loop is
  // answered with an empty line, so the next interval counts from that step.
  EXPECT_EQ(StaffRollWantsLine(), 1);
  AddStaffRollLine("STAFF");
  std::vector<int> requests;
  for (int step = 1; step <= 21; ++step) {
    StepStaffRoll();
    if (StaffRollWantsLine()) {
      requests.push_back(step);
      AddStaffRollLine("");
    }
  }
  EXPECT_EQ(requests, (std::vector<int>{7, 14, 21}));
}

TEST_F(StaffRollTest, ALineRisesFadesInAndOutAndIsFreed) {
  StartStaffRoll(160, 1000, 20);
  AddStaffRollLine("ABC");
  // The first added line lands in slot 1, not slot 0.
  const StaffRollLine& l = StaffRoll.lines[1];
  ASSERT_GE(l.graph, 0);
  EXPECT_EQ(l.y, 600);
  // The line is centred on x 160 by half its width: 3 * 16 / 2 + 20 = 44, halved to 22, so x is
  // 138.
  EXPECT_EQ(l.x, 160 - (3 * 16 / 2 + 20) / 2);
  EXPECT_EQ(l.alpha, 1);
  // At speed 1000 a line rises one unit a step, while its alpha climbs two a step from 1, so it is
  // 201 after 100 steps.
  for (int i = 0; i < 100; ++i) StepStaffRoll();
  EXPECT_EQ(l.y, 500);
  EXPECT_EQ(l.alpha, 201);
  for (int i = 0; i < 400; ++i) StepStaffRoll();
  EXPECT_EQ(l.y, 100);
  EXPECT_EQ(l.alpha, 200);  // below y 128: twice y
  for (int i = 0; i < 99; ++i) StepStaffRoll();
  EXPECT_EQ(l.y, 1);
  EXPECT_EQ(l.alpha, 2);
  // Once y reaches 0, the line's graph and image are freed.
  StepStaffRoll();
  EXPECT_EQ(l.graph, -1);
  EXPECT_EQ(l.image, -1);
}

TEST_F(StaffRollTest, ClicksSpeedTheRollOnlyAfterTheGameWasCleared) {
  StartStaffRoll(160, 1000, 20);
  AddStaffRollLine("ABC");
  EXPECT_EQ(HandleStaffRollClick(1), 0);
  StepStaffRoll();
  EXPECT_EQ(StaffRoll.lines[1].y, 599);
  SetEFlag(999);
  EXPECT_EQ(HandleStaffRollClick(1), 1);
  StepStaffRoll();
  EXPECT_EQ(StaffRoll.lines[1].y, 569);
  // Late frames are caught up in the normal mode only.
  StaffRoll.fast = 0;
  // Four late ticks add four extra units to the one-unit step (569 to 564), and the counter is
  // consumed.
  FrameSkipTicks = 4;
  StepStaffRoll();
  EXPECT_EQ(StaffRoll.lines[1].y, 564);
  EXPECT_EQ(FrameSkipTicks, 0);
  // After SLEEP the lines stay where they are.
  StopStaffRollScroll();
  StepStaffRoll();
  EXPECT_EQ(StaffRoll.lines[1].y, 564);
}

TEST_F(StaffRollTest, SlotsAreReusedAndAZeroLineHeightDoesNotDivide) {
  EngineConfig.ScreenHeight = 100;
  StartStaffRoll(160, 100, 50);
  // The slot count follows the screen and line heights; a line height of 0 still gives 110 slots.
  EXPECT_EQ(StaffRoll.slot_count, 12);
  for (int i = 0; i < 12; ++i) AddStaffRollLine("L");
  EXPECT_EQ(StaffRoll.next_slot, 0);
  const int old_graph = StaffRoll.lines[0].graph;
  ASSERT_GE(old_graph, 0);
  AddStaffRollLine("M");  // the 13th line takes slot 1 again, freeing the oldest line there
  EXPECT_EQ(StaffRoll.next_slot, 1);
  EXPECT_EQ(is_graph_valid(old_graph), 1);
  StartStaffRoll(160, 100, 0);
  EXPECT_EQ(StaffRoll.slot_count, 110);
  AddStaffRollLine("L");
  EXPECT_EQ(is_graph_valid(old_graph), 0);  // a new roll freed the old lines
}

TEST_F(StaffRollTest, BackgroundsCrossFadeAndTheEndFadesOutOver256Frames) {
  ScreenOffsetX = ScreenOffsetY = 0;
  StartStaffRoll(160, 1000, 20);
  SetStaffRollPicture("ROLL_A");
  // 255 steps bring the first picture fully in.
  for (int i = 0; i < 255; ++i) StepStaffRoll();
  frame();
  EXPECT_EQ(at(10, 10), 0x204080u);
  SetStaffRollPicture("ROLL_B");
  for (int i = 0; i < 128; ++i) StepStaffRoll();
  // Halfway through the cross-fade, the two alphas still sum to 255.
  EXPECT_EQ(StaffRoll.bg_alpha[StaffRoll.bg_current], 128);
  EXPECT_EQ(StaffRoll.bg_alpha[1 - StaffRoll.bg_current], 127);
  for (int i = 0; i < 127; ++i) StepStaffRoll();
  frame();
  EXPECT_EQ(at(10, 10), 0x802040u);
  AddStaffRollLine("END");
  EndStaffRoll();
  AddStaffRollLine("IGNORED");  // nothing during the end
  EXPECT_EQ(StaffRoll.lines[2].graph, -1);
  int frames = 0;
  // The 1000-frame cap makes a roll that never ends fail the case instead of hanging it.
  while (GameMode == 7 && frames < 1000) {
    StepStaffRoll();
    EXPECT_EQ(StaffRollWantsLine(), 0);
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 256);
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(SysVar[S_BgmPlayOnce], 0);
  EXPECT_EQ(StaffRoll.lines[1].graph, -1);
}

TEST_F(StaffRollTest, AbortStopsAtOnceAndFreesEverything) {
  StartStaffRoll(160, 100, 20);
  SetStaffRollPicture("ROLL_A");
  AddStaffRollLine("ABC");
  const int g = StaffRoll.lines[1].graph;
  AbortStaffRoll();
  EXPECT_EQ(GameMode, 1);
  EXPECT_EQ(is_graph_valid(g), 0);
  EXPECT_EQ(StaffRoll.bg_graph[1], -1);
  AbortStaffRoll();  // twice is harmless
}
