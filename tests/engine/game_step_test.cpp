/*
 * Runs GameStep and RunBlockingFrame on a test clock, with a scripted interpreter installed
 * through RunInstructionCall. The tests check when the instruction loop stops: on a result of 1,
 * on the frame budget counted from FrameStartTime, on a yield, a screen effect or a mode change.
 * They also check how sleep, wait states, auto mode, panels and system screens hold the logic, and
 * what ResetScene clears. scripted_instruction takes the Instr entries in order; each one advances
 * the clock and may set cells as a command would. Table cases call SetUp again, so every case
 * starts with a clean script position, mode words and frame cells.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"

#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "screens/scene_reset.h"
#include "support/fake_clock.h"

namespace {

// A scripted interpreter: each call returns the next result, advances the clock and may set
// cells as a command would.
struct Instr {
  // Returned to the loop as the instruction's result.
  int result;
  // Milliseconds added to the test clock before returning, so this counts against the frame
  // budget.
  int ms;
  int set_run_on = 0;
  int set_yield = 0;
  int set_s29 = 0;
  int set_effect = 0;
  // -1 leaves GameMode alone, because 0 is itself a mode a command may set.
  int set_mode = -1;
};
std::vector<Instr> g_script;
size_t g_pc = 0;
TestClock* g_clock = nullptr;

int scripted_instruction(int context) {
  EXPECT_EQ(context, 0);
  // A loop that outruns the script gets 1 and stops, so tables list only the instructions they
  // expect to run plus one that must not run.
  if (g_pc >= g_script.size()) return 1;
  const Instr& in = g_script[g_pc++];
  g_clock->now += in.ms;
  if (in.set_run_on) RunOnCount = in.set_run_on;
  if (in.set_yield) YieldRequest = 1;
  if (in.set_s29) SysVar[29] = in.set_s29;
  if (in.set_effect) ScreenEffectState = in.set_effect;
  if (in.set_mode >= 0) GameMode = in.set_mode;
  return in.result;
}

class GameStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_clock = &clock_;
    set_clock(&clock_);
    // Restored to RunScriptInstruction in TearDown, so later suites get the real interpreter
    // again.
    RunInstructionCall = scripted_instruction;
    g_script.clear();
    g_pc = 0;
    ResetModeWords();
    ResetFrameCells();
    GameMode = 1;
  }
  void TearDown() override {
    set_clock(nullptr);
    RunInstructionCall = RunScriptInstruction;
  }
  // One frame as the loop starts it.
  void frame() {
    // The budget is measured from here, so time spent before GameStep in the frame counts too.
    FrameStartTime = get_now_ms();
    GameStep();
  }
  TestClock clock_;
};

// Budget worked: with 5 ms per instruction, 10 ms after two still allows a third, and 15 ms after
// three stops. A single 13 ms instruction stops at once.
TEST_F(GameStepTest, InterpreterLoopTable) {
  const struct {
    const char* what;
    std::vector<Instr> script;
    size_t ran;
    int run_on_after, yield_after;
  } cases[] = {
      {"a 1 stops with budget left", {{0, 1}, {1, 1}, {0, 1}}, 2, 0, 0},
      {"the budget stops a run of zeros", {{0, 5}, {0, 5}, {0, 5}, {0, 5}}, 3, 0, 0},
      {"the budget counts from the frame start", {{0, 13}, {0, 1}}, 1, 0, 0},
      {"a pending run-on continues after a 1 and clears the yield",
       {{1, 0, 1, 1}, {1, 0}, {0, 0}}, 2, 0, 0},
      {"S29 continues after a 1", {{1, 0, 0, 0, 2}, {1, 0}, {1, 0}, {0, 0}}, 3, 0, 0},
      {"a yield stops and clears the run-on count", {{0, 0, 0, 1}, {0, 0}}, 1, 0, 0},
      {"a screen effect stops", {{0, 0, 0, 0, 0, 2}, {0, 0}}, 1, 0, 0},
      {"another nonzero result continues at once", {{5, 20}, {1, 0}}, 2, 0, 0},
      {"a mode change ends the loop", {{0, 0, 0, 0, 0, 0, 2}, {0, 0}}, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    g_script = c.script;
    frame();
    EXPECT_EQ(g_pc, c.ran);
    EXPECT_EQ(RunOnCount, c.run_on_after);
    EXPECT_EQ(YieldRequest, c.yield_after);
  }
}

TEST_F(GameStepTest, InputAndSoundTimeCountAgainstTheBudget) {
  g_script = {{0, 1}, {0, 1}, {0, 1}};
  FrameStartTime = get_now_ms();
  clock_.now += 12;  // the frame's input and sound work
  GameStep();
  EXPECT_EQ(g_pc, 1u);
}

TEST_F(GameStepTest, SleepHoldsTheLogicSevenFramesAndResumesInTheEighth) {
  // Every entry returns 1, so each frame that reaches the interpreter runs exactly one and g_pc
  // counts those frames.
  g_script.assign(20, Instr{1, 0});
  SleepTimer = 100;
  for (int f = 0; f < 7; ++f) {
    frame();
    EXPECT_EQ(g_pc, 0u) << "frame " << f;
  }
  // 100 falls by 16 per frame: 4 is left after six frames, and the seventh brings it to 0 rather
  // than below.
  EXPECT_EQ(SleepTimer, 0);
  frame();
  EXPECT_EQ(g_pc, 1u);
}

TEST_F(GameStepTest, SleepWithSkipTicksAndNoScreenStepWhileSleeping) {
  SleepTimer = 100;
  FrameSkipTicks = 2;
  SystemScreenId = 0;
  PreviousSystemScreenId = 3;
  frame();
  // With two skip ticks one frame counts three ticks: 100 - 3 × 16 = 52.
  EXPECT_EQ(SleepTimer, 52);
  EXPECT_EQ(PreviousSystemScreenId, 3);  // the screen part of the step did not run
}

TEST_F(GameStepTest, EffectsAndPanelsHoldTheLogic) {
  g_script = {{1, 0}};
  ScreenEffectState = 1;
  frame();
  EXPECT_EQ(g_pc, 0u);
  ScreenEffectState = 0;
  ConfirmKind = 3;
  frame();
  EXPECT_EQ(g_pc, 0u);
}

TEST_F(GameStepTest, SystemScreensOwnTheFrameExceptHiddenAndPanic) {
  const struct {
    int screen;
    size_t ran;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    SetUp();
    g_script = {{1, 0}};
    SystemScreenId = c.screen;
    frame();
    EXPECT_EQ(g_pc, c.ran);
    EXPECT_EQ(PreviousSystemScreenId, c.screen);
  }
}

TEST_F(GameStepTest, WaitStates) {
  const struct {
    int state, s152, skip, after;
    size_t ran;
  } cases[] = {
      {3, 0, 0, 0, 0},  // the voice is not playing: released (the interpreter runs next frame)
      {4, 0, 0, 0, 0},
      {5, 0, 0, 0, 0},
      {7, 3, 0, 7, 0},  // zoom steps left
      {7, 0, 0, 0, 0},
      {1, 0, 0, 1, 0},  // a click wait stays without auto mode
      {1, 0, 1, 0, 1},  // skip releases it and the interpreter runs in the same frame
      {2, 0, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " skip " << c.skip);
    SetUp();
    g_script = {{1, 0}};
    WaitState = c.state;
    SysVar[152] = c.s152;
    SkipActive = c.skip;
    frame();
    EXPECT_EQ(WaitState, c.after);
    EXPECT_EQ(g_pc, c.ran);
    // Cleared here because the next case's SetUp does not touch SkipActive.
    SkipActive = 0;
  }
}

TEST_F(GameStepTest, AutoModeCountsDown) {
  WaitState = 1;
  AutoWait = 1;
  AutoCounter = 2;
  frame();
  EXPECT_EQ(WaitState, 1);
  EXPECT_EQ(AutoCounter, 1);
  frame();
  EXPECT_EQ(WaitState, 0);
  AutoWait = 0;
}

int count_present() { return 0; }

TEST_F(GameStepTest, BlockingFrameSkipTicks) {
  const struct {
    int ms, skip;
  } cases[] = {{5, 0}, {15, 0}, {16, 1}, {40, 2}, {143, 8}, {144, 0}};
  FrameCalls.present = count_present;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    int before = FrameCounter;
    clock_.per_query = c.ms;  // the frame's work takes c.ms between the two readings
    EXPECT_EQ(RunBlockingFrame(), c.skip);
    EXPECT_EQ(FrameSkipTicks, c.skip);
    // A blocking frame leaves FrameCounter as it was.
    EXPECT_EQ(FrameCounter, before);
  }
  clock_.per_query = 0;
  // Puts back the present call replaced above, for the tests that follow.
  ResetFrameLoopCalls();
}

TEST_F(GameStepTest, ResetSceneEndsModesAndWaits) {
  const struct {
    int mode, mode_after;
  } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {7, 1}, {9, 1}, {0, 0}};  // the staff roll stops at once; closing the choice tree plays on (1)
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetUp();
    GameMode = c.mode;
    WaitState = 2;
    RunOnCount = 3;
    SysVar[1] = 2;
    SysVar[14] = 1;
    SystemScreenId = 1;
    ResetScene();
    EXPECT_EQ(GameMode, c.mode_after);
    EXPECT_EQ(WaitState, 0);
    EXPECT_EQ(RunOnCount, 0);
    EXPECT_EQ(SysVar[1], 0);
    EXPECT_EQ(SysVar[14], 0);
    EXPECT_EQ(SysVar[803], 0);  // the forced style call applied style 0
    EXPECT_EQ(SystemScreenId, 0);
  }
  // Screen 7 survives ResetScene, unlike screen 1 in the table.
  SystemScreenId = 7;
  ResetScene();
  EXPECT_EQ(SystemScreenId, 7);  // the panic picture stays
}

}  // namespace
