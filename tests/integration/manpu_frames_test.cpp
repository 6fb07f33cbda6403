// The effect-object scene of the demo (s15_manpu.s, definitions in _object.s) played headless
// from a dropped source file, with frame checks at the frames the programs make exact: an object
// started in a frame runs its first tick in that frame, and one tick a frame after it.
//
// The script is dropped at frame 5; the scene's first page shows at frame 36 (ASE: tick 1). A
// click at 150 starts HIKARI at 152, at 300 HANA at 302, at 450 BIKKURI at 452; the click at 470
// ends BIKKURI (a CLICK object) at once; the click at 600 ends the scene, which stops its objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_art.h"
#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::blend;
using demotest::picture;
using demotest::pic;
using demotest::Shot;



struct Probe {
  std::string what;
  int x, y;
  uint32_t expect;
  int tol = 3;
};
struct FrameCheck {
  int frame;
  std::string what;
  std::vector<Probe> probes;
  int min_text = -1, max_text = -1;  // light pixels in the text area (-1: not checked)
};

// The background #HEYA_MINA at (x, y): the room, Mina's body and her surprised face over it.
uint32_t scene_at(int x, int y) {
  using namespace demo;
  uint32_t c = pic("BG_HEYA", x, y);
  int a = 0;
  const uint32_t body = pic("CH_MINA_B1", x - kMinaLeft, y - kMinaTop, &a);
  c = blend(c, body, a);
  const uint32_t face = pic("CH_MINA_BIKU", x - kMinaLeft - 90, y - kMinaTop - 110, &a);
  return blend(c, face, a);
}
Probe room(const std::string& what, int x, int y) { return {what, x, y, scene_at(x, y)}; }

// ASE: tick k (frame 35 + k) puts the drop's centre at (480, 180 + 2 (k - 1)) up to k = 13; the
// drop's ellipse reaches 10 rows below its centre.
std::vector<Probe> drop_at(int y) {
  return {{"sweat drop at y " + std::to_string(y), 480, y + 9, rgb(demo::kAseDrop)},
          room("the scene just below the drop", 480, y + 12)};
}

std::vector<FrameCheck> checks() {
  using namespace demo;
  std::vector<FrameCheck> out;
  for (int k : {1, 2, 7, 13}) out.push_back({35 + k, "ASE tick " + std::to_string(k), drop_at(180 + 2 * (k - 1))});
  out.push_back({140, "page 1: the drop halted at 204, text typed", drop_at(204), 40});
  // HIKARI: tick k at frame 151 + k; alpha 255 - 15 (k - 1) over Mina's neck (skin).
  for (int k : {1, 5, 12}) {
    const double a = 255 - 15 * (k - 1);
    out.push_back({151 + k,
                   "HIKARI tick " + std::to_string(k) + " at opacity " + std::to_string(static_cast<int>(a)),
                   {{"flash centre", 400, 300, blend(scene_at(400, 300), rgb(kHikari), a)}},
                   -1,
                   5});  // DEVOTE: the page's text waits for the flash
  }
  out.push_back({175, "HIKARI ended", {room("Mina's neck again", 400, 300)}});
  out.push_back({290, "page 2 typed after the flash; the drop stays", drop_at(204), 40});
  // HANA: tick k at frame 301 + k. Tracks at x 140, 280 (back picture), 660 falling 3 a tick
  // from -20, -100, -60; the main petal at x 400 falls 2 a tick from -40 turning 8 a tick about
  // its vertical axis: front up to 64, the back face MP_HANA2 from 72 to 184, front again from 200.
  {
    const int k = 49;  // frame 350: RY 384 = 128, the main petal turned round
    out.push_back({301 + k, "HANA tick 49",
                   {{"track 0", 140, -20 + 3 * (k - 1), rgb(kHanaFront)},
                    {"track 1 (back picture)", 280, -100 + 3 * (k - 1), rgb(kHanaBack)},
                    {"track 2", 660, -60 + 3 * (k - 1), rgb(kHanaFront)},
                    {"main petal, back face", 400, -40 + 2 * (k - 1), rgb(kHanaBack)}}});
  }
  {
    const int k = 33;  // frame 334: RY 256 = 0, the front
    out.push_back({301 + k, "HANA tick 33",
                   {{"track 0", 140, -20 + 3 * (k - 1), rgb(kHanaFront)},
                    {"main petal, front", 400, -40 + 2 * (k - 1), rgb(kHanaFront)},
                    room("room left of the main petal", 385, -40 + 2 * (k - 1))}});
  }
  // BIKKURI: tick 1 at 452 with its top at 120; even ticks 4 higher.
  out.push_back({452, "BIKKURI tick 1",
                 {{"exclamation bar", 520, 121, rgb(kBikkuri)}, room("room above it", 520, 117)},
                 -1,
                 5});
  out.push_back({453, "BIKKURI tick 2", {{"exclamation bar, jumped", 520, 117, rgb(kBikkuri)}}});
  out.push_back({470, "BIKKURI tick 19, before the click", {{"exclamation bar", 520, 121, rgb(kBikkuri)}}, -1, 5});
  out.push_back({471, "the click ended BIKKURI", {room("no exclamation bar", 520, 121)}});
  out.push_back({590, "page 4 typed", {}, 40});
  out.push_back({610, "the scene ended: its objects stopped", {room("no sweat drop", 480, 205)}});
  return out;
}

}  // namespace

TEST(DemoHeadless, EffectObjectsAtExactFrames) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::vector<FrameCheck> all = checks();
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  const std::string source = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s15_manpu.s";
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", "5 drop " + source +
                                                              "\n150 click 400 300\n300 click 400 300\n"
                                                              "450 click 400 300\n470 click 400 300\n"
                                                              "600 click 400 300\n"));
  std::vector<std::string> args = {"--frames", "620", "--input", dir + "/input.txt"};
  for (const auto& c : all)
    args.insert(args.end(), {"--shot", std::to_string(c.frame) + ":" + dir + "/shot-" + std::to_string(c.frame) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& c : all) {
    SCOPED_TRACE("frame " + std::to_string(c.frame) + ", " + c.what + " (" + dir + ")");
    Shot s = demotest::LoadShot(dir + "/shot-" + std::to_string(c.frame) + ".png");
    ASSERT_TRUE(s.ok());
    for (const auto& p : c.probes) {
      const uint32_t got = s.at(p.x, p.y);
      EXPECT_TRUE(demotest::Near(got, p.expect, p.tol))
          << p.what << " at (" << p.x << ", " << p.y << "): " << demotest::Hex(got) << ", expected "
          << demotest::Hex(p.expect);
    }
    const int text = demotest::CountLightPixels(s, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200);
    if (c.min_text >= 0) {
      EXPECT_GE(text, c.min_text) << "too few text pixels";
    }
    if (c.max_text >= 0) {
      EXPECT_LE(text, c.max_text) << "text shown while the object holds the script";
    }
  }
}

// Skipping through the scene with Ctrl held: the scene stops its own objects before it ends, so
// nothing of them (the click-ended "!" above all) stays over whatever comes next.
TEST(DemoHeadless, ASkippedEffectObjectSceneLeavesNoObjectBehind) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  demotest::SceneRun run;
  ASSERT_TRUE(run.play("s15_manpu.s", "0 move 400 300\n20 key Left Ctrl down\n", 400, {399}));
  const Shot s = run.shot(399);
  ASSERT_TRUE(s.ok());
  SCOPED_TRACE("screenshot in " + run.game.dir);
  // Pixels of an object's colour in a rectangle.
  auto count = [&](demo::Rgb colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += demotest::Near(s.at(x, y), rgb(colour), 6);
    return n;
  };
  EXPECT_EQ(count(demo::kBikkuri, 500, 60, 540, 200), 0) << "the exclamation mark stayed";
  // The sweat drop halts and stays until the scene's end stops it: its absence shows the end came.
  EXPECT_EQ(count(demo::kAseDrop, 460, 160, 500, 240), 0) << "the sweat drop stayed";
  EXPECT_EQ(count(demo::kHikari, 360, 260, 440, 340), 0) << "the flash stayed";
  EXPECT_EQ(count(demo::kHanaFront, 0, 0, 800, 400) + count(demo::kHanaBack, 0, 0, 800, 400), 0) << "petals stayed";
  // The room is there: the check looks at a drawn scene.
  EXPECT_TRUE(demotest::Near(s.at(520, 121), scene_at(520, 121), 3)) << demotest::Hex(s.at(520, 121));
}
