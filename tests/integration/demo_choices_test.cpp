// The demo's choices through varo-headless: the text choice of s06 (two shown items, a hidden
// one, paths that join again) and the town map of s09 (place pins with a hover picture and a
// greyed place), each chosen once by the mouse and once by the keys. The scene is started by
// dropping its script file, so these runs do not depend on the length of the other scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_palette.h"
#include "demo_sounds.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::blend;
using demotest::Shot;


// The two panels of s06 (SYS_SEL, 500 x 40) centred across the screen at y 280, 24 apart: y 216
// and 280.
constexpr int kPanelW = 500, kPanelH = 40, kPanelX = (demo::kScreenW - kPanelW) / 2;
constexpr int kPanelY[2] = {216, 280};
// A point of the panel's fill left of the text.
uint32_t panel_at(const Shot& s, int i) { return s.at(kPanelX + 20, kPanelY[i] + 20); }
const uint32_t kPanel = blend(rgb(demo::kSolidOrange), rgb(demo::kChoiceFill), 225);
const uint32_t kPanelHover = blend(rgb(demo::kSolidOrange), rgb(demo::kChoiceHover), 225);
// Text pixels on a panel: white for a choice, S33 (FFF0A0) for the hovered one.
int white_text(const Shot& s, int i) {
  int n = 0;
  for (int y = kPanelY[i] + 4; y < kPanelY[i] + kPanelH - 4; ++y)
    for (int x = kPanelX + 60; x < kPanelX + kPanelW - 60; ++x)
      if (demotest::Near(s.at(x, y), 0xFFFFFF, 30)) ++n;
  return n;
}
int yellow_text(const Shot& s, int i) {
  int n = 0;
  for (int y = kPanelY[i] + 4; y < kPanelY[i] + kPanelH - 4; ++y)
    for (int x = kPanelX + 60; x < kPanelX + kPanelW - 60; ++x)
      if (demotest::Near(s.at(x, y), 0xFFF0A0, 30)) ++n;
  return n;
}

// The pins of s09 (MAP_PIN_.. 120 x 50); a point of the pin's fill left of its dot (the place's
// name lies right of it).
struct Pin {
  int x, y;
};
constexpr Pin kPark{demo::kParkPinX, demo::kParkPinY}, kStation{demo::kStationPinX, demo::kStationPinY},
    kLibrary{demo::kLibraryPinX, demo::kLibraryPinY};
uint32_t pin_at(const Shot& s, Pin p) { return s.at(p.x + demo::kPinProbeX, p.y + demo::kPinH / 2); }

using demotest::SceneRun;

}  // namespace

// Shown, hovered and chosen by a click: the first path runs and the paths join again.
TEST(DemoChoices, TextChoiceShownHoveredAndChosenByClick) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  SceneRun run;
  // 100: the page before the choice; 200: the pointer away; 230: onto the first panel; 260: the
  // click; the decided choice blinks for 40 frames (S22 = 2); 400: the path's page.
  std::vector<int> shots = {220, 250};
  for (int f = 262; f <= 280; ++f) shots.push_back(f);
  shots.push_back(380);
  ASSERT_TRUE(run.play("s06_shikumi.s", "100 click 400 300\n200 move 10 10\n230 move 400 230\n260 click 400 230\n400 click 400 300\n",
                       450, shots));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot shown = run.shot(220), hover = run.shot(250), path = run.shot(380);
  ASSERT_TRUE(shown.ok() && hover.ok() && path.ok());

  // Two panels: the third item's condition is false, so it is not shown.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(demotest::Near(panel_at(shown, i), kPanel, 3)) << i << ": " << demotest::Hex(panel_at(shown, i));
    EXPECT_GE(white_text(shown, i), 60) << i;
  }
  EXPECT_TRUE(demotest::Near(shown.at(400, 350), rgb(demo::kSolidOrange), 2)) << "a third panel";
  EXPECT_TRUE(demotest::Near(shown.at(400, 200), rgb(demo::kSolidOrange), 2));

  // Hovered: the first panel in SYS_SEL2 with the hover text colour, the second unchanged.
  EXPECT_TRUE(demotest::Near(panel_at(hover, 0), kPanelHover, 3)) << demotest::Hex(panel_at(hover, 0));
  EXPECT_GE(yellow_text(hover, 0), 60);
  EXPECT_TRUE(demotest::Near(panel_at(hover, 1), kPanel, 3));
  EXPECT_GE(white_text(hover, 1), 60);

  // Chosen: the panel stays while its text blinks (4 frames on, 4 off).
  int on = 0, off = 0;
  for (int f = 262; f <= 280; ++f) {
    Shot s = run.shot(f);
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(demotest::Near(panel_at(s, 0), kPanelHover, 3)) << "frame " << f;
    if (yellow_text(s, 0) >= 60) ++on;
    if (yellow_text(s, 0) == 0) ++off;
  }
  EXPECT_GE(on, 6);
  EXPECT_GE(off, 6);

  // The first path's page (speaker ハル on the plate), then the paths join.
  EXPECT_TRUE(demotest::Near(path.at(400, 236), rgb(demo::kSolidOrange), 2)) << "the panels are gone";
  EXPECT_GE(demotest::CountLightPixels(path, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200), 100);
  EXPECT_TRUE(run.has("V12 1")) << run.vars;
  EXPECT_TRUE(run.has("V13 1")) << run.vars;

  // Heard: the pointer onto the first panel (system sound 4) and the decision (3), each in the
  // frame that brought it, and neither while the pointer rested away from the panels.
  demotest::Audio audio;
  ASSERT_TRUE(demotest::LoadAudio(run.audio_path(), audio));
  const auto level = [&](double hz, int first_frame, int frames) {
    return demotest::ToneLevel(audio.window((first_frame - 1) / 60.0, (first_frame - 1 + frames) / 60.0), hz,
                               audio.rate);
  };
  const auto system_sound_hz = [](int number) {
    for (const demo_sounds::SystemSound& sys : demo_sounds::kSystemSounds)
      if (sys.number == number) return sys.hz;
    return 0.0;
  };
  const double hover_hz = system_sound_hz(4), decide_hz = system_sound_hz(3);
  EXPECT_LT(level(hover_hz, 200, 29), 30) << "a hover sound with the pointer away";
  EXPECT_LT(level(decide_hz, 200, 59), 30) << "a decision sound before the click";
  EXPECT_GT(level(hover_hz, 230, 3), 300) << "no hover sound";
  EXPECT_GT(level(decide_hz, 260, 6), 300) << "no decision sound";
}

// The keys: Down moves the hover (and the pointer) over the shown panels, Enter chooses. The
// pointer first rests over the game.
TEST(DemoChoices, TextChoiceByKeys) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  SceneRun run;
  // 300: Enter chooses; the choice blinks 40 frames, then the path's page waits for the Enter
  // at 400.
  ASSERT_TRUE(run.play("s06_shikumi.s",
                       "0 move 400 300\n100 press Return\n200 press Down\n210 press Down\n220 press Down\n230 press Down\n"
                       "300 press Return\n400 press Return\n",
                       450, {205, 290}));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot first = run.shot(205), second = run.shot(290);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(demotest::Near(panel_at(first, 0), kPanelHover, 3)) << demotest::Hex(panel_at(first, 0));
  EXPECT_TRUE(demotest::Near(panel_at(first, 1), kPanel, 3));
  // Down three times more: 2, then back to 1, then 2.
  EXPECT_TRUE(demotest::Near(panel_at(second, 1), kPanelHover, 3)) << demotest::Hex(panel_at(second, 1));
  EXPECT_TRUE(demotest::Near(panel_at(second, 0), kPanel, 3));
  EXPECT_TRUE(run.has("V12 2")) << run.vars;
  EXPECT_TRUE(run.has("V13 1")) << run.vars;
}

// The town map over the scene: the pins, the greyed library that cannot be taken, the hover
// picture under the pointer, the decided picture, then the park's path.
TEST(DemoChoices, MapChoiceHoverGreyedPlaceAndClick) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  SceneRun run;
  std::vector<int> shots = {180, 220, 260};
  for (int f = 272; f <= 290; ++f) shots.push_back(f);
  ASSERT_TRUE(run.play("s12_chizu.s",
                       "100 click 400 300\n150 move 5 5\n200 move 180 225\n240 click 630 225\n270 click 180 225\n"
                       "450 click 400 300\n",
                       500, shots));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot map = run.shot(180), hover = run.shot(220), greyed_click = run.shot(260);
  ASSERT_TRUE(map.ok() && hover.ok() && greyed_click.ok());
  EXPECT_TRUE(demotest::Near(map.at(20, 20), rgb(demo::kMapGround), 2)) << "the town map (background)";
  EXPECT_TRUE(demotest::Near(pin_at(map, kPark), rgb(demo::kPinFill), 2));
  EXPECT_TRUE(demotest::Near(pin_at(map, kStation), rgb(demo::kPinFill), 2));
  EXPECT_TRUE(demotest::Near(pin_at(map, kLibrary), rgb(demo::kPinGrey), 2)) << "the library cannot be chosen";
  // Each pin carries its place's name right of its dot, each its own.
  {
    const Pin pins[3] = {kPark, kStation, kLibrary};
    const uint32_t fills[3] = {rgb(demo::kPinFill), rgb(demo::kPinFill), rgb(demo::kPinGrey)};
    const int lx = 38, ly = 8, lw = demo::kPinW - 44, lh = demo::kPinH - 16;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(demotest::LabelPixels(map, pins[i].x + lx, pins[i].y + ly, lw, lh, fills[i]), 30) << "no name on pin " << i;
      for (int j = i + 1; j < 3; ++j)
        EXPECT_GE(demotest::LabelDifference(map, pins[i].x + lx, pins[i].y + ly, fills[i], map, pins[j].x + lx,
                                            pins[j].y + ly, fills[j], lw, lh),
                  30)
            << "pins " << i << " and " << j << " read the same";
    }
  }
  EXPECT_TRUE(demotest::Near(pin_at(hover, kPark), rgb(demo::kPinHover), 2)) << "the hover picture";
  EXPECT_TRUE(demotest::Near(pin_at(hover, kStation), rgb(demo::kPinFill), 2));
  // A click on the greyed library changes nothing.
  EXPECT_TRUE(demotest::Near(pin_at(greyed_click, kLibrary), rgb(demo::kPinGrey), 2));
  EXPECT_TRUE(demotest::Near(pin_at(greyed_click, kPark), rgb(demo::kPinFill), 2));
  int decided = 0, hidden = 0;
  for (int f = 272; f <= 290; ++f) {
    Shot s = run.shot(f);
    ASSERT_TRUE(s.ok());
    if (demotest::Near(pin_at(s, kPark), rgb(demo::kPinDecided), 2)) ++decided;
    if (demotest::Near(pin_at(s, kPark), rgb(demo::kMapGround), 2)) ++hidden;
  }
  EXPECT_GE(decided, 6) << "the decided picture blinks";
  EXPECT_GE(hidden, 6);
  EXPECT_TRUE(run.has("V21 1")) << run.vars;
  EXPECT_TRUE(run.has("V22 1")) << run.vars;
}

// The keys on the map skip the greyed library: Down, Down, Down comes back to the park.
TEST(DemoChoices, MapChoiceByKeys) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  SceneRun run;
  ASSERT_TRUE(run.play("s12_chizu.s",
                       "0 move 400 300\n100 press Return\n150 press Down\n160 press Down\n170 press Down\n180 press Up\n200 press Return\n"
                       "300 press Return\n",
                       350, {165, 175, 190}));
  SCOPED_TRACE("screenshots in " + run.game.dir);
  Shot station = run.shot(165), park = run.shot(175), back = run.shot(190);
  ASSERT_TRUE(station.ok() && park.ok() && back.ok());
  EXPECT_TRUE(demotest::Near(pin_at(station, kStation), rgb(demo::kPinHover), 2));
  EXPECT_TRUE(demotest::Near(pin_at(park, kPark), rgb(demo::kPinHover), 2)) << "the library is skipped";
  EXPECT_TRUE(demotest::Near(pin_at(park, kLibrary), rgb(demo::kPinGrey), 2));
  EXPECT_TRUE(demotest::Near(pin_at(back, kStation), rgb(demo::kPinHover), 2));
  EXPECT_TRUE(run.has("V21 2")) << run.vars;
  EXPECT_TRUE(run.has("V22 1")) << run.vars;
}
