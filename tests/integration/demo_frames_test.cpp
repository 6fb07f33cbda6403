// varo-headless plays the demo with the scripted clicks of demo/headless-input.txt and the frames
// show what each scene draws. Expectations are pixel probes, not hashes: the colour at a point
// (taken from the generator's own pictures, blended as the composer blends) and areas that must
// hold text-coloured pixels, so that a new font does not break them while a missing layer does.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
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
using demotest::Shot;

const demo::Picture* find_picture(const std::string& name) {
  static const std::vector<demo::Picture> pictures = demo::MakeDemoPictures();
  for (const auto& p : pictures)
    if (p.name == name) return &p;
  return nullptr;
}

// Colour of a generator picture at x, y, and its alpha.
uint32_t pic(const char* name, int x, int y, int* alpha = nullptr) {
  const demo::Picture* p = find_picture(name);
  if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return 0xFFFFFFFFu;
  const uint8_t* px = &p->bgra[(static_cast<size_t>(y) * p->width + x) * 4];
  if (alpha) *alpha = px[3];
  return (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0];
}



// The window and the name plate are drawn at the player's window opacity (G67, 200 by default)
// times the alpha of their pictures.
constexpr double kWindowOpacity = 200.0;
uint32_t under_window(uint32_t bg) { return blend(bg, rgb(demo::kWindowFill), demo::kWindowAlpha * kWindowOpacity / 255.0); }
uint32_t under_plate(uint32_t bg) { return blend(bg, rgb(demo::kPlateFill), 235 * kWindowOpacity / 255.0); }

struct Probe {
  std::string what;
  int x, y;
  uint32_t expect;
  int tol;
};

struct ShotCheck {
  int frame;
  std::string scene;
  std::vector<Probe> probes;
  int min_text_pixels = 0;    // white pixels in the text area
  int min_plate_pixels = 0;   // white pixels on the name plate
  int min_orange_pixels = 0;  // pixels of the [C F80] colour in the text area
  int min_read_pixels = 0;    // pixels of the read-text colour S31 (0xA0C8FF) in the text area
  // Text-coloured pixels in the band just above the first line's glyphs, which only ruby and
  // glyphs enlarged by an [F] tag reach: at least min_tall (when above 0), at most max_tall
  // (when >= 0).
  int min_tall = 0, max_tall = -1;
  struct {
    int x, y, w, h;
  } text_area{demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH};
};

// Points on the right of the window (no text there) and on the plate (right of the name).
constexpr int kWinProbeX = demo::kWindowX + demo::kWindowW - 14, kWinProbeY = demo::kWindowY + 30;
constexpr int kPlateProbeX = demo::kPlateX + 190, kPlateProbeY = demo::kPlateY + 18;

std::vector<Probe> sora_probes(int tol) {
  using namespace demo;
  return {{"sky", kSkyProbeX, kSkyProbeY, pic("BG_SORA", kSkyProbeX, kSkyProbeY), tol},
          {"sun", kSunX, kSunY, rgb(kSun), tol},
          {"hill", kHillProbeX, kHillProbeY, rgb(kHill), tol},
          {"window over the hills", kWinProbeX, kWinProbeY, under_window(pic("BG_SORA", kWinProbeX, kWinProbeY)), 3}};
}

std::vector<ShotCheck> checks() {
  using namespace demo;
  std::vector<ShotCheck> out;
  // Shots are taken 10 frames before a click, when the page has been typed in full.
  {
    ShotCheck c{140, "s01 page 1: BG_SORA (engine format), narration without a name", sora_probes(2), 150};
    c.probes.push_back({"no name plate", kPlateProbeX, kPlateProbeY, pic("BG_SORA", kPlateProbeX, kPlateProbeY), 2});
    out.push_back(c);
  }
  {
    ShotCheck c{290, "s01 page 2: speaker ミナ on the name plate, ruby over 天気", sora_probes(2), 100, 20};
    c.min_tall = 20;
    c.probes.push_back({"name plate", kPlateProbeX, kPlateProbeY, under_plate(pic("BG_SORA", kPlateProbeX, kPlateProbeY)), 3});
    out.push_back(c);
  }
  out.push_back({440, "s01 page 3: colour tag [C F80]", sora_probes(2), 60, 20, 40});
  {
    ShotCheck c{590, "s01 page 4: speed tags, glyphs of the normal size", sora_probes(2), 60, 20};
    c.max_tall = 5;
    out.push_back(c);
    ShotCheck l{740, "s01 page 5: large glyphs of [F 1]", sora_probes(2), 60, 20};
    l.min_tall = 100;
    out.push_back(l);
  }
  out.push_back({1190, "s02 page 1: solid background SF84",
                 {{"solid SF84", 400, 200, rgb(kSolidOrange), 1},
                  {"window over SF84", kWinProbeX, kWinProbeY, under_window(rgb(kSolidOrange)), 3}},
                 100, 20});
  out.push_back({1490, "s02 page 3: overlay S00F8 over S468",
                 {{"overlay over S468", 400, 200, blend(rgb(kSolidSlate), rgb(kOverlayBlue), kOverlayAlpha), 3},
                  {"overlay at the corner", 5, 5, blend(rgb(kSolidSlate), rgb(kOverlayBlue), kOverlayAlpha), 3}},
                 100, 20});
  {
    int a = 0;
    pic("HEYA_RANPU", 3, 3, &a);
    EXPECT_EQ(a, 0) << "the lamp's corner should be transparent";
    out.push_back({1640, "s03 page 1: composite #HEYA",
                   {{"wall (base BG_HEYA)", 400, 40, rgb(kWall), 2},
                    {"floor (base BG_HEYA)", 400, 420, pic("BG_HEYA", 400, 420), 2},
                    {"window glass (layer part HEYA_MADO)", kMadoX + 70, kMadoY + 40, rgb(kMadoGlass), 2},
                    {"window frame (layer part HEYA_MADO)", kMadoX + 5, kMadoY + 90, rgb(kMadoFrame), 2},
                    {"lamp shade (PNG layer part HEYA_RANPU)", kRanpuShadeX, kRanpuShadeY, rgb(kRanpuShade), 2},
                    {"wall through the lamp's transparent corner", kRanpuX + 3, kRanpuY + 3, rgb(kWall), 2}},
                   100, 20});
  }
  out.push_back({1940, "s04 page 1: BG_MACHI (PNG from vr_pg.vro)",
                 {{"moon", kMoonX, kMoonY, rgb(kMoon), 2},
                  {"building", kBuildingProbeX, kBuildingProbeY, rgb(kBuilding), 2},
                  {"night sky", 300, 15, pic("BG_MACHI", 300, 15), 2},
                  {"window over the town", kWinProbeX, kWinProbeY, under_window(pic("BG_MACHI", kWinProbeX, kWinProbeY)), 3}},
                 100});
  {
    // Zoomed 200 % around the picture point (600, 200), just below the sun: screen (sx, sy) shows
    // picture ((sx - 512) / 2 + 600, (sy - 384) / 2 + 200).
    auto zoomed = [](int sx, int sy) { return pic("BG_SORA", (sx - 512) / 2 + kSunX, (sy - 384) / 2 + 200); };
    out.push_back({2240, "s05 page 1: BG_SORA zoomed to 200 % on the sun",
                   {{"sun 100 px above the centre", 512, 284, rgb(kSun), 3},
                    {"sun 100 px left and 50 up (sky when not zoomed)", 412, 234, rgb(kSun), 3},
                    {"sky left of the sun", 300, 20, zoomed(300, 20), 6}},
                   60, 20});
  }
  out.push_back({2390, "s05 page 2: zoom ended, BG_SORA as before", sora_probes(2), 60, 20});
  {
    // #HEYA zoomed to 150 % around the picture point (350, 260), which keeps the whole screen on
    // the picture: screen (sx, sy) shows picture ((sx - 512) / 1.5 + 350, (sy - 384) / 1.5 + 260),
    // so the window part (80, 70) lies at screen ((x - 350) * 1.5 + 512, (y - 260) * 1.5 + 384).
    auto screen_x = [](int px) { return (px - 350) * 3 / 2 + 512; };
    auto screen_y = [](int py) { return (py - 260) * 3 / 2 + 384; };
    out.push_back({2540, "s05 page 3: composite #HEYA zoomed to 150 %",
                   {{"glass of the window's lower left pane", screen_x(kMadoX + 60), screen_y(kMadoY + 130), rgb(kMadoGlass), 3},
                    {"window's middle bar (a curtain when not zoomed)", screen_x(kMadoX + kMadoW / 2), screen_y(kMadoY + 40),
                     rgb(kMadoFrame), 6},
                    {"wall right of the window", 780, 300, rgb(kWall), 3}},
                   60, 20});
  }
  out.push_back({2690, "s06 page 1: SF84 again, text of an IF block", {{"solid SF84", 400, 200, rgb(kSolidOrange), 1}}, 100, 20});
  // s07: the background shows the top of YOZORA_TATE after the scroll.
  out.push_back({3140, "s07 page 1: after SCROLL of YOZORA_TATE",
                 {{"crescent moon", kCrescentX - 20, kCrescentY, rgb(kCrescent), 2},
                  {"night sky", 700, 300, pic("YOZORA_TATE", 700, 300), 2},
                  {"window over the sky", kWinProbeX, kWinProbeY, under_window(pic("YOZORA_TATE", kWinProbeX, kWinProbeY)), 3}},
                 60, 20});
  {
    // The 400 x 300 JPEG frames are stretched over the game area; the sky and the sea between the
    // waves are the same in every frame. JPEG and the stretch allow a few levels.
    auto sky = [](int fy) {
      double t = static_cast<double>(fy) / (kUmiHorizon - 1);
      auto m = [t](int a, int b) { return static_cast<uint32_t>(a + (b - a) * t + 0.5); };
      return (m(kUmiSkyTop.r, kUmiSkyLow.r) << 16) | (m(kUmiSkyTop.g, kUmiSkyLow.g) << 8) | m(kUmiSkyTop.b, kUmiSkyLow.b);
    };
    // Frame row 20 (sky) and frame point (100, 171) between the first two rows of waves.
    auto sx = [](int fx) { return fx * kScreenW / kUmiW; };
    auto sy = [](int fy) { return fy * kScreenH / kUmiH; };
    std::vector<Probe> sea = {{"sky of the sea animation", sx(200), sy(20), sky(20), 6},
                              {"sea between the waves", sx(100), sy(171), rgb(kUmiSea), 8}};
    out.push_back({3290, "s07 page 2: JPEG-sequence background UMI (BG_ANIM)", sea, 60, 20});
    out.push_back({3440, "s07 page 3: still the sea, after SHAKE", sea, 30, 20});
  }
  out.push_back({3590, "s07 page 4: [BG SF84] inside the message, then [P]",
                 {{"solid SF84 from the inline tag", 400, 200, rgb(kSolidOrange), 1}}, 60});
  {
    const uint32_t dim = blend(rgb(kSolidOrange), 0, 0x80);
    ShotCheck c{3740, "s07 page 5: full-screen text (TW_MODE 1) over the overlay S0008 in slot 1",
                {{"overlay right above the background", 400, 300, dim, 3},
                 {"no window picture in the full-screen style", kWinProbeX, kWinProbeY, dim, 3}}};
    c.text_area = {24, 30, 960, 200};
    c.min_text_pixels = 150;
    out.push_back(c);
  }
  // s09: sprites, the face picture and a layer object (scene_frames_test.cpp checks them frame by
  // frame); here page 3 with both characters and Mina's face in the window. Two standing sprites
  // of a 1024-wide screen stand centred at x 312 and 712, their 500-pixel pictures from y 268
  // down; the face picture's bottom is 27 pixels above the window's bottom edge, at x 24.
  {
    auto dress = [](int x) {
      int a = 0;
      pic("CH_MINA_B1", x - 162, 285, &a);
      return a == 255 ? rgb(kMinaDress) : 0xFFFFFFFFu;
    };
    const int top = kScreenH - kCharH, face_y = kWindowY + kWindowH - 27 - kKaoSize;
    out.push_back({4190, "s09 page 3: two standing sprites and the face picture",
                   {{"Mina's dress (sprite centred at x 312)", 312, top + 285, dress(312), 2},
                    {"Haru's coat (sprite centred at x 712)", 712, top + 285, rgb(kHaruCoat), 2},
                    {"face picture KAO_MINA", 24 + kKaoSkinX, face_y + kKaoSkinY, rgb(kSkin), 2}},
                   60, 20});
  }
  // s11: each page after a transition shows the new solid background in full (the transitions
  // themselves are checked frame by frame in demo_transitions_test.cpp).
  for (int page = 0; page < 9; ++page) {
    const bool slate = page % 2 == 0;
    out.push_back({5240 + 150 * page, "s11 page " + std::to_string(page + 1) + ": after its transition",
                   {{slate ? "solid S468" : "solid SF84", 400, 200, rgb(slate ? kSolidSlate : kSolidOrange), 1},
                    {"top right corner", 780, 20, rgb(slate ? kSolidSlate : kSolidOrange), 1}},
                   40});
  }
  // s13: the sound scene over S468 (what it sounds like is checked in demo_sound_test.cpp).
  out.push_back({7940, "s13 page 1: S468 with a speaker, while the voice plays",
                 {{"solid S468", 400, 200, rgb(kSolidSlate), 1}}, 100, 20});
  out.push_back({8090, "s13 page 2: S468, narration while the music fades", {{"solid S468", 400, 200, rgb(kSolidSlate), 1}},
                 100});
  // s14: a page, the name entry (the panel "sys_panel" with its single button), the name in the text.
  out.push_back({7640, "s14 page 1: the menus explained", sora_probes(2), 100, 20});
  out.push_back({7690, "s14: the name entry panel over the scene",
                 {{"panel sys_panel", kPanelX + 30, kPanelY + 150, rgb(kPanelFill), 2},
                  {"the single button (sys_panel_o1)", kPanelNoX + 8, kPanelButtonY + 8, rgb(kPanelOk), 2},
                  {"no yes button for the name entry", kPanelYesX + 8, kPanelButtonY + 8, rgb(kPanelFill), 2},
                  {"the sun beside the panel", kSunX + 40, kSunY - 30, rgb(kSun), 2}}});
  out.push_back({7790, "s14 page 2: the heroine's name in the text and on the plate", sora_probes(2), 60, 20});
  // s08: a PNG overlay with alpha over BG_SORA and the named window picture of CHG_TW.
  {
    auto yuu = [](uint32_t bg) { return blend(bg, rgb(kYuuFill), kYuuAlpha * kWindowOpacity / 255.0); };
    std::vector<Probe> p = {
        {"star of the LOGO overlay", kLogoStarX, kLogoStarY, rgb(kLogoStar), 2},
        {"half transparent banner of LOGO", kLogoX0 + 20, kLogoY1 - 30,
         blend(pic("BG_SORA", kLogoX0 + 20, kLogoY1 - 30), rgb(kLogoBanner), kLogoBannerAlpha), 3},
        {"BG_SORA beside the overlay", 700, 400, pic("BG_SORA", 700, 400), 2},
        {"window picture SYS_TW_YUU", kWinProbeX, kWinProbeY, yuu(pic("BG_SORA", kWinProbeX, kWinProbeY)), 3}};
    out.push_back({8540, "s08 page 1: overlay LOGO (PNG) and the CHG_TW window", p, 100});
    out.push_back({8690, "s08 page 2: the same with a speaker", p, 60, 20});
  }
  // s10: the scene the save checks use (demo_save_test.cpp), in plain play.
  out.push_back({4940, "s10 page 1: BG_MACHI under the overlay S00F8",
                 {{"moon under the overlay", kMoonX, kMoonY, blend(rgb(kMoon), rgb(kOverlayBlue), kOverlayAlpha), 3},
                  {"sky under the overlay", 300, 15, blend(pic("BG_MACHI", 300, 15), rgb(kOverlayBlue), kOverlayAlpha), 3}},
                 100});
  out.push_back({5090, "s10 page 2: SF84, the overlay removed",
                 {{"solid SF84", 400, 200, rgb(kSolidOrange), 1}, {"corner", 5, 5, rgb(kSolidOrange), 1}}, 60});
  // Second lap, after "はじめから" on the menu of extras (the click at 8850): the first page again,
  // now in the colour of read text (S31).
  {
    ShotCheck c{8990, "s01 page 1 on the second lap: read text", sora_probes(2)};
    c.min_read_pixels = 100;
    out.push_back(c);
  }
  return out;
}

int count_colour(const Shot& s, uint32_t colour, int tol) {
  int n = 0;
  for (int y = demo::kTextY; y < demo::kTextY + demo::kTextH; ++y)
    for (int x = demo::kTextX; x < demo::kTextX + demo::kTextW; ++x)
      if (demotest::Near(s.at(x, y), colour, tol)) ++n;
  return n;
}

int count_orange(const Shot& s) {
  int n = 0;
  for (int y = demo::kTextY; y < demo::kTextY + demo::kTextH; ++y)
    for (int x = demo::kTextX; x < demo::kTextX + demo::kTextW; ++x) {
      uint32_t c = s.at(x, y);
      int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r >= 190 && g >= 80 && g <= 170 && b <= 90) ++n;
    }
  return n;
}

}  // namespace

TEST(DemoHeadless, FramesShowEveryScene) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const std::vector<ShotCheck> all = checks();
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  std::vector<std::string> args = {"--frames", "9000", "--input", demotest::DemoInputFile(), "--dump-vars", dir + "/vars.txt"};
  for (const auto& c : all) args.insert(args.end(), {"--shot", std::to_string(c.frame) + ":" + dir + "/shot-" + std::to_string(c.frame) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;

  for (const auto& c : all) {
    SCOPED_TRACE("frame " + std::to_string(c.frame) + ", " + c.scene + " (" + dir + "/shot-" + std::to_string(c.frame) + ".png)");
    Shot s = demotest::LoadShot(dir + "/shot-" + std::to_string(c.frame) + ".png");
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s.width, demo::kScreenW);
    ASSERT_EQ(s.height, demo::kScreenH);
    for (const auto& p : c.probes) {
      uint32_t got = s.at(p.x, p.y);
      EXPECT_TRUE(demotest::Near(got, p.expect, p.tol))
          << p.what << " at (" << p.x << ", " << p.y << "): " << demotest::Hex(got) << ", expected "
          << demotest::Hex(p.expect) << " +- " << p.tol;
    }
    if (c.min_text_pixels) {
      const auto& a = c.text_area;
      EXPECT_GE(demotest::CountLightPixels(s, a.x, a.y, a.w, a.h, 200), c.min_text_pixels)
          << "too few text-coloured pixels in the text area";
    }
    if (c.min_plate_pixels) {
      EXPECT_GE(demotest::CountLightPixels(s, demo::kPlateX, demo::kPlateY, demo::kPlateW, demo::kPlateH + 4, 200),
                c.min_plate_pixels)
          << "too few text-coloured pixels on the name plate";
    }
    if (c.min_tall > 0 || c.max_tall >= 0) {
      const int tall = demotest::CountLightPixels(s, demo::kTextX, demo::kTextY + 5, demo::kTextW, 10, 200);
      if (c.min_tall > 0) {
        EXPECT_GE(tall, c.min_tall) << "no ruby or enlarged glyphs above the first line";
      }
      if (c.max_tall >= 0) {
        EXPECT_LE(tall, c.max_tall) << "glyphs reach above the first line without ruby or an [F] tag";
      }
    }
    if (c.min_read_pixels) {
      EXPECT_GE(count_colour(s, 0xA0C8FF, 30), c.min_read_pixels) << "no text in the read-text colour";
      EXPECT_LT(demotest::CountLightPixels(s, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 235), 20)
          << "read text still drawn in the unread colour";
    }
    if (c.min_orange_pixels) {
      EXPECT_GE(count_orange(s), c.min_orange_pixels) << "no text in the colour of [C F80]";
    }
  }

  // The second lap began with a new game (TITLEMODE 0), which cleared the variables of s06.
  std::string vars;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars.txt", vars));
  EXPECT_EQ(vars.find("V10 "), std::string::npos) << vars;
  EXPECT_NE(vars.find("S7 1\n"), std::string::npos) << vars;

  // The script logic before the second lap ran (a run stopped on the first page of s08): the loop
  // of s06 counted to 3; its choice: the scripted click takes the second path, and the paths join
  // again; the town map of s12: the click takes the station.
  r = demotest::Run(demotest::HeadlessProgram(),
                    {"--frames", "8540", "--input", demotest::DemoInputFile(), "--dump-vars", dir + "/vars-s08.txt"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(testsupport::read_file(dir + "/vars-s08.txt", vars));
  for (const char* v : {"V10 3\n", "V12 2\n", "V13 1\n", "V21 2\n", "V22 1\n"})
    EXPECT_NE(vars.find(v), std::string::npos) << v << vars;
}
