// The quick-button bar of the demo (scene s16_qb.s, started by dropping its source file) through
// varo-headless: the auto button lights under the pointer, a click starts the auto mode (the
// button shows as on and the pages turn without clicks), and the hide button hides the text
// window until the next click, which does not turn the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;


std::string script_path() { return std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_qb.s"; }

// The middle of quick button i (0 skip, 1 hide, 2 auto) on the screen.
int button_x(int i) { return demo::kWindowX + demo::kQuickX + i * demo::kQuickPitch + demo::kQuickW / 2; }
int button_y() { return demo::kWindowY + demo::kQuickY + demo::kQuickH / 2; }
std::string at_button(int i) { return std::to_string(button_x(i)) + " " + std::to_string(button_y()); }
// A point of quick button i that its label leaves in the button's colour.
uint32_t button_colour(const Shot& s, int i) {
  return s.at(demo::kWindowX + demo::kQuickX + i * demo::kQuickPitch + demo::kQuickProbe,
              demo::kWindowY + demo::kQuickY + demo::kQuickProbe);
}

struct Played {
  std::string dir;
  demotest::RunResult result;
  std::string vars;
  Shot shot(int frame) const { return demotest::LoadShot(dir + "/shot-" + std::to_string(frame) + ".png"); }
};

Played play(const std::string& dir, const std::string& input, int frames, const std::vector<int>& shots) {
  Played run{dir, {}, {}};
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir + "/input.txt", "--settings",
                                   dir + "/registry.ini", "--dump-vars", dir + "/vars.txt"};
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
  run.result = demotest::Run(demotest::HeadlessProgram(), args, dir);
  testsupport::read_file(dir + "/vars.txt", run.vars);
  return run;
}

bool has(const std::string& vars, const std::string& line) { return vars.find(line + "\n") != std::string::npos; }

}  // namespace

TEST(DemoQuickButtons, AutoButtonLightsAndTurnsThePages) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string input = "5 drop " + script_path() + "\n" +
                            "60 move " + at_button(2) + "\n" +   // over the auto button
                            "80 click " + at_button(2) + "\n" +  // auto on
                            "90 move 400 300\n";
  // Without the click the first page would wait for ever: the frame count and V40 show the pages
  // turned by themselves.
  Played run = play(game.dir, input, 700, {50, 70, 100, 400});
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  const uint32_t normal = rgb(demo::kQuickNormal), hover = rgb(demo::kQuickHover), on = rgb(demo::kQuickOn);
  struct Probe { int frame, button; uint32_t want; const char* what; } probes[] = {
      {50, 0, normal, "skip before"},  {50, 1, normal, "hide before"}, {50, 2, normal, "auto before"},
      {70, 2, hover, "auto under the pointer"}, {70, 1, normal, "hide beside it"},
      {100, 2, on, "auto running"}, {100, 0, normal, "skip not running"},
      {400, 2, on, "auto still running"},
  };
  for (const Probe& p : probes) {
    const Shot s = run.shot(p.frame);
    ASSERT_TRUE(s.ok()) << p.frame;
    const uint32_t got = button_colour(s, p.button);
    EXPECT_TRUE(demotest::Near(got, p.want, 2)) << p.what << ": " << demotest::Hex(got);
  }
  EXPECT_TRUE(has(run.vars, "V40 5")) << "the pages did not turn by themselves\n" << run.vars;
  // Each button carries its own word ("スキップ", "かくす", "オート"): strokes in every button, and
  // no two alike.
  const Shot before = run.shot(50);
  auto left = [](int i) { return demo::kWindowX + demo::kQuickX + i * demo::kQuickPitch; };
  const int top = demo::kWindowY + demo::kQuickY;
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(demotest::LabelPixels(before, left(i), top, demo::kQuickW, demo::kQuickH, normal), 30)
        << "no word on quick button " << i;
    for (int j = i + 1; j < 3; ++j)
      EXPECT_GE(demotest::LabelDifference(before, left(i), top, normal, before, left(j), top, normal, demo::kQuickW,
                                          demo::kQuickH),
                20)
          << "quick buttons " << i << " and " << j << " read the same";
  }
}

TEST(DemoQuickButtons, HideButtonHidesTheWindowUntilAClick) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string input = "5 drop " + script_path() + "\n" +
                            "60 click " + at_button(1) + "\n" +  // hide the window
                            "120 click 400 300\n";               // any click shows it again
  Played run = play(game.dir, input, 200, {50, 100, 190});
  ASSERT_FALSE(run.result.killed);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  const Shot before = run.shot(50), hidden = run.shot(100), back = run.shot(190);
  ASSERT_TRUE(before.ok() && hidden.ok() && back.ok());
  const int wx = 400, wy = demo::kWindowY + 80;
  const uint32_t window = before.at(wx, wy);
  EXPECT_FALSE(demotest::Near(window, 0xF08040, 20)) << "the window is not shown at first";
  EXPECT_TRUE(demotest::Near(hidden.at(wx, wy), 0xF08040, 2)) << "the window did not hide: " << demotest::Hex(hidden.at(wx, wy));
  EXPECT_TRUE(demotest::Near(hidden.at(button_x(2), button_y()), 0xF08040, 2)) << "the buttons hide with the window";
  EXPECT_TRUE(demotest::Near(button_colour(hidden, 2), 0xF08040, 2)) << "the buttons hide with the window";
  EXPECT_EQ(back.at(wx, wy), window) << "the window did not come back";
  EXPECT_TRUE(has(run.vars, "V40 1")) << "the clicks turned the page\n" << run.vars;
}
