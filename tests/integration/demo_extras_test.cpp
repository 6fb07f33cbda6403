// The extras scene of the demo (s12_omake.s with "_view", s12_kaiso.s) through varo-headless: the
// scene is dropped on the window, the viewer is driven by clicks and pointer moves, and the
// screenshots are checked at exact frames: locked items (with a padlock) until their picture was
// shown, the page buttons, the exit and the music room's tracks readable without the pointer on
// them, the grow animation of an enlarged picture, the pan of a tall picture, the scene replay and
// its return to the viewer, and the staff roll's scroll, its last line in view and its 256-frame
// fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
// A picture blended opaque onto a page picture keeps 255 / 256 of each channel.
uint32_t blended(demo::Rgb c) { return rgb({uint8_t(c.r * 255 / 256), uint8_t(c.g * 255 / 256), uint8_t(c.b * 255 / 256)}); }
// A thumbnail copied as grey onto the page.
uint32_t grey(demo::Rgb c) {
  const uint32_t v = (c.r + c.g + c.b) / 3u;
  return v * 0x010101u;
}

constexpr int kItemY = demo::kOmakeItemY + 60;
int item_x(int i) { return demo::kOmakeItemX[i] + 80; }
std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
std::string item(int i) { return at(item_x(i), kItemY); }
// The middle of a page button (0..2) and of the exit button.
constexpr int kButtonMidY = (demo::kOmakeButtonY1 + demo::kOmakeButtonY2) / 2;
std::string exit_button() { return at(demo::kOmakeExitX1 + demo::kOmakeButtonW / 2, kButtonMidY); }

// Clicks and moves of the run; the comments give what each one does.
const std::string kInput =
    "150 click 400 300\n"   // VIEWER 1: the gallery, nothing seen yet
    "290 move " + item(0) + "\n" +  // over item 1: locked, no highlight
    // The scene opens the viewer during play (S1 = 1), where a right click belongs to the
    // right-click menu: the page's EXIT button closes it (closing leaves S1 at 0, so the later
    // right clicks reach the viewer).
    "300 click " + exit_button() + "\n" +  // closes the viewer; the scene shows BG_MACHI and registers YOZORA_TATE
    "450 click 400 300\n"   // VIEWER 1 again
    "540 move " + item(0) + "\n" +  // over item 1: now seen
    "550 click " + item(0) + "\n" +  // enlarge BG_MACHI
    "580 rclick " + item(0) + "\n" +  // back to the page
    "590 move " + item(2) + "\n" +
    "600 click " + item(2) + "\n" +  // YOZORA_TATE, marked to pan downwards
    "780 rclick 400 300\n"  // back to the page
    "790 rclick 400 300\n"  // closes the viewer
    "900 click 400 300\n"   // VIEWER 2: scene replay
    "990 move " + item(0) + "\n" +
    "1000 click " + item(0) + "\n" +  // replays S12_KAISO
    "1150 click 400 300\n"  // its last page: back to the viewer
    "1300 rclick 400 300\n" // closes the viewer
    "1450 click 400 300\n"  // VIEWER 3: the music room
    "1490 move " + item(1) + "\n" +
    "1500 click " + item(1) + "\n" +  // plays BGM 2
    "1520 move 400 600\n"  // off the tracks: the playing one pulses
    "1600 rclick 400 300\n";  // closes it; the staff roll starts

// The WCAG contrast ratio of two colours (1 to 21).
double contrast(uint32_t a, uint32_t b) {
  auto luminance = [](uint32_t c) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double v = ((c >> (16 - 8 * i)) & 0xFF) / 255.0;
      l += weight[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace

TEST(DemoHeadless, ExtrasPagesReplayAndStaffRollAtExactFrames) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  std::string input = "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s12_omake.s\n" + kInput;
  ASSERT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  std::vector<int> frames = {200, 300, 350, 500, 545, 557, 565, 602, 608, 610, 620, 770, 779, 850, 950, 1100, 1200,
                             1400, 1480, 1500, 1900, 1910, 2264, 2265, 2520, 2521};
  // The playing track while the pointer's highlight fades from it and over a whole pulse.
  for (int f = 1524; f <= 1588; f += 4) frames.push_back(f);
  std::vector<std::string> args = {"--frames", "2530", "--input", dir + "/input.txt", "--dump-vars", dir + "/vars.txt"};
  for (int f : frames) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/x" + std::to_string(f) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);
  std::map<int, demotest::Shot> shot;
  for (int f : frames) {
    shot[f] = demotest::LoadShot(dir + "/x" + std::to_string(f) + ".png");
    ASSERT_TRUE(shot[f].ok()) << f;
  }
  auto expect = [&](int f, int x, int y, uint32_t colour, const char* what) {
    EXPECT_TRUE(demotest::Near(shot[f].at(x, y), colour, 1))
        << "frame " << f << ", " << what << " at (" << x << ", " << y << "): " << demotest::Hex(shot[f].at(x, y))
        << ", expected " << demotest::Hex(colour);
  };
  const uint32_t base = rgb(demo::kOmakeBase), lock = blended(demo::kOmakeLock);
  // A point of a locked item's plate beside its padlock.
  auto plate_x = [](int i) { return demo::kOmakeItemX[i] + 6; };
  const int plate_y = demo::kOmakeItemY + 6;

  // The gallery before any of its pictures was shown: every item carries the lock plate with its
  // padlock, and hovering a locked item highlights nothing; the current page's button is lit.
  for (int i = 0; i < 3; ++i) {
    expect(200, plate_x(i), plate_y, lock, "locked item");
    EXPECT_GE(demotest::LabelPixels(shot[200], demo::kOmakeItemX[i], demo::kOmakeItemY, demo::kThumbW, demo::kThumbH, lock), 300)
        << "no lock mark on item " << i + 1;
  }
  expect(200, 400, 300, base, "page");
  expect(200, demo::kOmakePageX1[0] + 4, demo::kOmakeButtonY1 + 4, rgb(demo::kOmakeButtonLit), "page button 1");
  expect(300, plate_x(0), plate_y, lock, "hovered locked item");
  // The other page buttons and the exit read without the pointer on them: each its own word.
  {
    const uint32_t plain = rgb(demo::kOmakeButton);
    const int xs[3] = {demo::kOmakePageX1[1], demo::kOmakePageX1[2], demo::kOmakeExitX1};
    const int w = demo::kOmakeButtonW, h = demo::kOmakeButtonY2 - demo::kOmakeButtonY1;
    for (int x : xs) {
      expect(200, x + 4, demo::kOmakeButtonY1 + 4, plain, "a button not hovered");
      EXPECT_GE(demotest::LabelPixels(shot[200], x, demo::kOmakeButtonY1, w, h, plain), 60) << "no word on the button at x " << x;
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        EXPECT_GE(demotest::LabelDifference(shot[200], xs[a], demo::kOmakeButtonY1, plain, shot[200], xs[b],
                                            demo::kOmakeButtonY1, plain, w, h),
                  30)
            << "the buttons at x " << xs[a] << " and " << xs[b] << " read the same";
  }

  // After the scene showed BG_MACHI (and GRA_ENTRY named YOZORA_TATE) those two are visible as
  // grey thumbnails; BG_HEYA was never shown and stays locked. The hovered one shows in colour.
  expect(500, item_x(0), kItemY, grey(demo::kThMachi), "seen item 1");
  expect(500, plate_x(1), plate_y, lock, "unseen item 2");
  expect(500, item_x(2), kItemY, grey(demo::kThYoru), "registered item 3");
  expect(545, item_x(0), kItemY, blended(demo::kThMachi), "hovered item 1");

  // Enlarged: the picture grows from the thumbnail cell (112, 160, 160 x 120) over 16 frames; at
  // step 8 (frame 557) it covers 56..648 x 80..524, at step 16 (frame 565) the whole screen,
  // showing what the scene showed as its background (frame 350).
  expect(557, 50, 130, base, "outside the step-8 rectangle");
  expect(557, 653, 529, base, "outside the step-8 rectangle");
  EXPECT_NE(shot[557].at(61, 130), base) << "inside the step-8 rectangle";
  EXPECT_NE(shot[557].at(643, 519), base) << "inside the step-8 rectangle";
  for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 40}, {400, 50}, {1000, 300}})
    expect(565, x, y, shot[350].at(x, y), "the whole picture");

  // The tall picture marked to pan down starts at its top with the pointer placed below the
  // centre (speed 4): it stands still until the pointer's move reaches the viewer (frame 608),
  // then moves up 4 rows a frame and stops at its bottom edge.
  auto same_rows = [&](int a, int b, int shift) {
    int differ = 0;
    for (int y = 0; y + shift < 600; y += 7)
      for (int x : {33, 400, 700}) differ += shot[b].at(x, y) != shot[a].at(x, y + shift);
    return differ;
  };
  EXPECT_EQ(same_rows(602, 608, 0), 0);
  EXPECT_EQ(same_rows(610, 620, 40), 0);
  EXPECT_GT(same_rows(610, 620, 0), 0);
  EXPECT_EQ(same_rows(770, 779, 0), 0) << "stopped at the bottom edge";

  // Scene replay: the unlocked item (E100) shows its thumbnail, the replayed scene runs over
  // SF84, and its last page brings back the same viewer page.
  expect(950, item_x(0), kItemY, grey(demo::kThKaiso), "unlocked scene");
  expect(1100, 400, 300, rgb(demo::kSolidOrange), "the replayed scene");
  expect(1200, item_x(0), kItemY, grey(demo::kThKaiso), "back in the viewer");
  expect(1200, 400, 300, base, "back in the viewer");
  // Music room: every track's box shows its number and name without the pointer on it, each its
  // own; the hovered track is lit from the hover sheet, its words still there.
  {
    const uint32_t track = rgb(demo::kOmakeTrack);
    for (int i = 0; i < 3; ++i) {
      expect(1480, demo::kOmakeItemX[i] + 10, demo::kOmakeItemY + 10, track, "a track's box");
      EXPECT_GE(demotest::LabelPixels(shot[1480], demo::kOmakeItemX[i] + 4, demo::kOmakeItemY + 4, demo::kThumbW - 8,
                                      demo::kThumbH - 8, track),
                150)
          << "no words on track " << i + 1;
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b)
        EXPECT_GE(demotest::LabelDifference(shot[1480], demo::kOmakeItemX[a] + 4, demo::kOmakeItemY + 4, track, shot[1480],
                                            demo::kOmakeItemX[b] + 4, demo::kOmakeItemY + 4, track, demo::kThumbW - 8,
                                            demo::kThumbH - 8),
                  40)
            << "tracks " << a + 1 << " and " << b + 1 << " read the same";
    const uint32_t lit = rgb(demo::kOmakeTrackLit);
    expect(1500, demo::kOmakeItemX[1] + 10, demo::kOmakeItemY + 10, lit, "hovered track");
    EXPECT_GE(demotest::LabelPixels(shot[1500], demo::kOmakeItemX[1] + 4, demo::kOmakeItemY + 4, demo::kThumbW - 8,
                                    demo::kThumbH - 8, lit),
              150)
        << "the hovered track lost its words";
    // Every state of a track reads: the words (where the page's own picture has them whole) stand
    // out from the box around them on the page, hovered, while the highlight fades, and at every
    // step of the playing track's pulse, where the viewer blends the hover sheet over the page.
    for (int f = 1480; f <= 1588; f = f == 1480 ? 1500 : f == 1500 ? 1524 : f + 4) {
      const int x0 = demo::kOmakeItemX[1], y0 = demo::kOmakeItemY;
      const uint32_t box = shot[f].at(x0 + 10, y0 + 10);
      int words = 0;
      double worst = 21;
      for (int y = y0 + 4; y < y0 + demo::kThumbH - 4; ++y)
        for (int x = x0 + 4; x < x0 + demo::kThumbW - 4; ++x) {
          if ((demotest::pic("OMAKE_MUSIC", x, y) & 0xF0F0F0) != 0xF0F0F0) continue;
          ++words;
          worst = std::min(worst, contrast(shot[f].at(x, y), box));
        }
      EXPECT_GE(words, 100) << "frame " << f;
      EXPECT_GE(worst, 4.5) << "frame " << f << ": track 2's words do not stand out from its box " << demotest::Hex(box);
    }
  }
  // Each page of the viewer closes to the empty background; the scene shows the night town again
  // under its next page.
  for (int f : {850, 1400}) expect(f, 400, 300, demotest::pic("BG_MACHI", 400, 300), "the scene after the viewer");

  // Staff roll: with the background settled, the credit lines (centred at x 512) move up one row a
  // frame.
  int white = 0, moved = 0;
  for (int y = 260; y < 600; ++y)
    for (int x = 362; x < 662; ++x) {
      const uint32_t c = shot[1900].at(x, y);
      if ((c & 0xF0F0F0) != 0xF0F0F0) continue;
      ++white;
      moved += (shot[1910].at(x, y - 10) & 0xF0F0F0) == 0xF0F0F0;
    }
  EXPECT_GT(white, 200);
  EXPECT_EQ(moved, white);
  // The last line ("ありがとうございました") has risen into view and shows in full white before the
  // roll is stopped and fades.
  EXPECT_GE(demotest::CountLightPixels(shot[2264], 362, 380, 300, 100, 245), 200) << "the last line is not in view";
  // Its glyphs are whole: under the line's lowest white strokes their dark edge fades out row by
  // row into the background (BG_SORA, drawn opaque), instead of ending in a cut along the bottom
  // of the line's picture. Rows of the line: where the frame differs from the background.
  {
    std::vector<int> differ(768, 0);
    for (int y = 300; y < 600; ++y)
      for (int x = 362; x < 662; ++x) {
        const uint32_t a = shot[2264].at(x, y), b = demotest::pic("BG_SORA", x, y);
        int d = 0;
        for (int sh : {16, 8, 0}) d += std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF));
        differ[y] += d > 6;
      }
    int lowest = 0, most = 0;
    for (int y = 300; y < 600; ++y)
      if (differ[y] > 0) lowest = y, most = std::max(most, differ[y]);
    EXPECT_GT(most, 100) << "no line";
    if (most > 100) {
      std::string rows;
      for (int y = lowest - 12; y <= lowest; ++y) rows += " " + std::to_string(differ[y]);
      EXPECT_LE(differ[lowest] * 4, most) << "the last line ends in a cut (pixels of its lowest rows:" << rows << ")";
      EXPECT_LE(differ[lowest - 1] * 2, most) << "the last line ends in a cut (pixels of its lowest rows:" << rows << ")";
    }
  }
  // ROLLMODE 0: the fade starts at frame 2265 (255 / 256 of 2264) and is black 255 frames later;
  // the next frame the roll has ended and the script shows its next page.
  EXPECT_NE(shot[2265].at(50, 50), shot[2264].at(50, 50));
  EXPECT_EQ(shot[2264].at(50, 50) & 0xFF, 0xA6u);
  EXPECT_EQ(shot[2265].at(50, 50) & 0xFF, 0xA5u);
  expect(2520, 50, 50, 0, "the end of the fade");
  expect(2520, demo::kWindowX + 20, demo::kWindowY + 90, 0, "no text window yet");
  expect(2521, demo::kWindowX + 20, demo::kWindowY + 90, 0x0D132D, "the page after the roll");

  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  EXPECT_NE(vars.find("E100 1"), std::string::npos);
  EXPECT_NE(vars.find("E998 1"), std::string::npos) << "a seen CG sets E998";
}
