#include <gtest/gtest.h>

#include <vector>

#include "engine/frame_loop.h"
#include "engine/game_step.h"
#include "script/script_context.h"
#include "interpreter/script_interp.h"
#include "script/script_vars.h"
#include "support/fake_clock.h"

namespace {

// The frame loop on a test clock: every game step takes the next scripted duration.
struct Loop {
  TestClock clock;
  std::vector<int> step_ms;  // durations of the game steps, in call order (last repeats)
  std::vector<int> skip_seen;  // FrameSkipTicks as each game step saw it
  std::vector<int64_t> presents;
  int steps = 0;
  bool close_next = false;
  int saves = 0;
};
Loop* g_loop = nullptr;

void fake_step() {
  g_loop->skip_seen.push_back(FrameSkipTicks);
  int i = g_loop->steps++;
  int ms = g_loop->step_ms.empty() ? 0
                                   : g_loop->step_ms[std::min<size_t>(i, g_loop->step_ms.size() - 1)];
  g_loop->clock.now += ms;
}
int fake_process() { return g_loop->close_next ? -1 : 0; }
int fake_present() {
  g_loop->presents.push_back(g_loop->clock.now);
  return 0;
}
void fake_sleep(int ms) { g_loop->clock.sleep(ms); }
int fake_save() { return ++g_loop->saves, 0; }

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_loop = &loop_;
    set_clock(&loop_.clock);
    FrameCalls = {fake_step, fake_process, fake_present, fake_sleep, fake_save};
  }
  void TearDown() override {
    set_clock(nullptr);
    ResetFrameLoopCalls();
  }
  Loop loop_;
};

TEST(RefreshRate, TableOfModes) {
  const struct {
    int reported, mode, rate;
  } cases[] = {{0, 5, 20},    {1, 5, 20},    {19, 5, 20},   {20, 5, 20},  {23, 5, 23},
               {24, 4, 24},   {25, 4, 25},   {28, 4, 28},   {29, 3, 29},  {30, 3, 30},
               {58, 3, 58},   {59, 2, 59},   {60, 2, 60},   {61, 1, 61},  {75, 1, 75},
               {119, 1, 119}, {120, 0, 120}, {144, 0, 144}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    ApplyRefreshRate(c.reported);
    EXPECT_EQ(SyncMode, c.mode);
    EXPECT_EQ(RefreshRate, c.rate);
    EXPECT_EQ(SysVar[16], c.reported);
  }
}

TEST_F(FrameLoopTest, PacingTable) {
  // One frame per case from a clean state: the refresh rate, the game step's duration, then the
  // skip ticks after the frame, the sleeps and the number of game steps.
  const struct {
    int hz, step_ms, skip, sleep, steps;
  } cases[] = {
      {144, 5, 0, 5, 1},    // a short frame sleeps its own length
      {144, 16, 1, 0, 1},   // exactly one tick: no sleep, no lateness added
      {144, 1, 0, 0, 1},    // 1 ms: no sleep
      {144, 40, 2, 0, 1},   // 40 ms: two ticks (the frame is counted once)
      {144, 200, 12, 0, 1}, // over 10 at the first measure, 12 after the present
      {144, 400, 0, 0, 1},  // over 20: back to 0
      {1, 5, 0, 5, 1},      // 1 Hz is raised to 20: mode 5 paces as mode 0
      {1, 40, 2, 0, 1},
      {75, 200, 0, 0, 1},   // 12 is above 10
      {75, 40, 2, 0, 1},
      {60, 200, 0, 0, 1},
      {60, 20, 1, 0, 1},
      {30, 100, 11, 0, 2},  // two steps of 100 ms: 200 / 16 - 1
      {30, 5, 0, 0, 2},
      {30, 200, 0, 0, 2},   // 400 ms: 24 is above 20
      {25, 100, 11, 0, 2},  // counter 0: two steps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz, step " << c.step_ms << " ms");
    loop_ = Loop();
    g_loop = &loop_;
    ResetFrameCells();
    ApplyRefreshRate(c.hz);
    loop_.step_ms = {c.step_ms};
    ASSERT_TRUE(RunFrame());
    EXPECT_EQ(FrameSkipTicks, c.skip);
    EXPECT_EQ(loop_.steps, c.steps);
    EXPECT_EQ(loop_.presents.size(), 1u);
    if (c.sleep)
      EXPECT_EQ(loop_.clock.sleeps, std::vector<int>{c.sleep});
    else
      EXPECT_TRUE(loop_.clock.sleeps.empty());
    EXPECT_EQ(FrameCounter, 1);
  }
}

TEST_F(FrameLoopTest, FirstStepSeesLastFramesSkipExtraStepsSeeZero) {
  ResetFrameCells();
  ApplyRefreshRate(30);
  loop_.step_ms = {100, 100, 1, 1};
  ASSERT_TRUE(RunFrame());
  ASSERT_EQ(FrameSkipTicks, 11);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(loop_.skip_seen, (std::vector<int>{0, 0, 11, 0}));
}

TEST_F(FrameLoopTest, Mode4RunsAThirdStepEveryFourthFrame) {
  ResetFrameCells();
  ApplyRefreshRate(25);
  std::vector<int> per_frame;
  for (int f = 0; f < 12; ++f) {
    int before = loop_.steps;
    ASSERT_TRUE(RunFrame());
    per_frame.push_back(loop_.steps - before);
  }
  EXPECT_EQ(per_frame, (std::vector<int>{2, 2, 2, 3, 2, 2, 2, 3, 2, 2, 2, 3}));
}

TEST_F(FrameLoopTest, ClosingTheWindowEndsTheLoopWithoutPresenting) {
  ResetFrameCells();
  ApplyRefreshRate(60);
  ASSERT_TRUE(RunFrame());
  loop_.close_next = true;
  RunFrameLoop();
  EXPECT_EQ(loop_.steps, 2);  // the game step of the closing frame ran
  EXPECT_EQ(loop_.presents.size(), 1u);
  EXPECT_EQ(FrameCounter, 1);
}

TEST_F(FrameLoopTest, QuitRequestedRunsNoFrame) {
  ResetFrameCells();
  QuitRequested = 1;
  RunFrameLoop();
  EXPECT_EQ(loop_.steps, 0);
}

TEST_F(FrameLoopTest, TimeDifferencesWrap) {
  EXPECT_EQ(ElapsedMs(INT32_MAX - 5, INT32_MIN + 4), 10);
  EXPECT_EQ(ElapsedMs(100, 140), 40);
}

}  // namespace
