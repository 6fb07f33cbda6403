// The configuration screen of the demo through varo-headless, opened from the window menu's
// "設定" over the quick-button scene: a click on the fastest text speed shows that row selected
// instead of the current one and OK keeps it (G58 2; the display mode and movie type go to the
// settings store); a click in the
// middle of the BGM volume slider moves its knob there, and a right click (the screen has a
// Cancel row) restores the volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "demo_palette.h"
#include "graphics/glyph_atlas.h"
#include "platform/sjis.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;


demotest::RunResult play(const std::string& dir, const std::string& input, int frames, const std::vector<int>& shots,
                         const std::string& vars) {
  EXPECT_TRUE(testsupport::write_file(dir + "/input.txt", input));
  std::vector<std::string> args = {"--frames", std::to_string(frames), "--input", dir + "/input.txt", "--settings",
                                   dir + "/registry.ini", "--dump-vars", dir + "/" + vars};
  for (int f : shots) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/shot-" + std::to_string(f) + ".png"});
  return demotest::Run(demotest::HeadlessProgram(), args, dir);
}

bool has(const std::string& vars, const std::string& line) { return vars.find(line + "\n") != std::string::npos; }

// The colour of text-speed choice i (0 slow, 1 normal, 2 fast) where its word leaves the box.
uint32_t speed_box(const Shot& s, int i) {
  return s.at(demo::kCfgChoiceX[i] + demo::kCfgProbe, demo::kCfgTextSpeedY + demo::kCfgProbe);
}
// The middle of text-speed choice i, as "X Y".
std::string speed_choice(int i) {
  return std::to_string(demo::kCfgChoiceX[i] + demo::kCfgChoiceW / 2) + " " +
         std::to_string(demo::kCfgTextSpeedY + demo::kCfgChoiceH / 2);
}
// A point of the screen's plain base, away from its rows and words.
constexpr int kPlainX = 512, kPlainY = 540;

// The font picker of the settings screen over the demo's page: where its panel stands for the
// installed faces, and where IPA Mincho is in its list (-1 when it is not installed).
struct FontPicker {
  int mincho = -1;
  int n = 0;
  int panel_x = 0, panel_y = 0;
  FontPicker() {
    BuildFontNameList();
    for (size_t i = 0; i < FontNameList.size(); ++i)
      if (FontNameList[i] == utf8_to_sjis("IPA明朝")) mincho = static_cast<int>(i);
    n = static_cast<int>(FontNameList.size());
    panel_x = (demo::kScreenW - (2 * 200 + 16)) / 2;
    panel_y = (demo::kScreenH - (n * 20 + 32)) / 2;
  }
  // False when the checks cannot run here: no IPA Mincho, or too many faces for the panel.
  bool usable() const { return mincho >= 0 && n <= 16; }
  static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y) + "\n"; }
  // The page dropped on the window, the settings screen opened, the font button and IPA Mincho
  // clicked (frames 5 to 150).
  std::string choose_mincho() const {
    return "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_qb.s\n" + "110 menu 設定\n" +
           "130 click " + at(demo::kCfgFontX1 + 10, demo::kCfgFontY1 + 10) +
           "150 click " + at(panel_x + 20, panel_y + 32 + 20 * mincho + 10);
  }
};

}  // namespace

TEST(DemoConfigScreen, TextSpeedKeptByOkVolumeRestoredByCancel) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const int slider_y = (demo::kCfgBgmY1 + demo::kCfgBgmY2) / 2;
  const int slider_mid = (demo::kCfgBgmX1 + demo::kCfgBgmX2) / 2;
  const std::string input =
      "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_qb.s\n" +
      "40 menu 設定\n"
      "60 click " + speed_choice(2) + "\n" +  // text speed row 92 (the fastest of the three)
      "80 click " + std::to_string(demo::kCfgOkX1 + 50) + " " + std::to_string(demo::kCfgButtonY1 + 15) + "\n" +
      "100 menu 設定\n"
      "120 click " + std::to_string(slider_mid) + " " + std::to_string(slider_y) + "\n" +
      "125 move " + std::to_string(kPlainX) + " " + std::to_string(kPlainY) + "\n" +
      "140 rclick 300 300\n";
  // The run up to the moment before the cancel (in a folder of its own: the engine writes the
  // settings into the system file as it ends), then the whole run.
  const demotest::GameCopy game_before;
  demotest::RunResult before = play(game_before.dir, input, 135, {}, "vars-before.txt");
  ASSERT_EQ(before.status, 0) << before.err;
  demotest::RunResult run = play(game.dir, input, 200, {30, 50, 70, 130, 190}, "vars.txt");
  ASSERT_FALSE(run.killed);
  ASSERT_EQ(run.status, 0) << run.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  auto shot = [&](int f) { return demotest::LoadShot(game.dir + "/shot-" + std::to_string(f) + ".png"); };
  const Shot scene = shot(30), open = shot(50), chosen = shot(70), moved = shot(130), closed = shot(190);
  ASSERT_TRUE(scene.ok() && open.ok() && chosen.ok() && moved.ok() && closed.ok());
  const uint32_t base = rgb(demo::kCfgBase), selected = rgb(demo::kCfgSelected), knob = rgb(demo::kCfgKnob);
  EXPECT_FALSE(demotest::Near(scene.at(kPlainX, kPlainY), base, 4)) << "the screen is open before the menu";
  EXPECT_TRUE(demotest::Near(open.at(kPlainX, kPlainY), base, 2)) << "the menu did not open the screen";
  EXPECT_FALSE(demotest::Near(speed_box(open, 2), selected, 4)) << "the fastest speed is already chosen";
  // The screen says what each row sets (left of it) and each box carries its own word.
  struct Row { int y, h, x_right; const char* what; } rows[] = {
      {demo::kCfgTextSpeedY, demo::kCfgChoiceH, demo::kCfgChoiceX[0], "text speed"},
      {demo::kCfgAutoSpeedY, demo::kCfgChoiceH, demo::kCfgChoiceX[0], "auto speed"},
      {demo::kCfgVoiceY1[0], demo::kCfgVoiceH, demo::kCfgVoiceX1, "Mina's voice"},
      {demo::kCfgVoiceY1[1], demo::kCfgVoiceH, demo::kCfgVoiceX1, "Haru's voice"},
      {demo::kCfgBgmY1, demo::kCfgBgmY2 - demo::kCfgBgmY1, demo::kCfgBgmX1, "music volume"},
      {demo::kCfgFontY1, demo::kCfgFontH, demo::kCfgFontX1, "font"},
  };
  for (const Row& r : rows)
    EXPECT_GE(demotest::LabelPixels(open, r.x_right - 90, r.y, 88, r.h, base), 40) << "no label for the " << r.what;
  struct Box { int x, y, w, h; uint32_t fill; const char* what; } boxes[] = {
      {demo::kCfgChoiceX[0], demo::kCfgTextSpeedY, demo::kCfgChoiceW, demo::kCfgChoiceH, base, "slow"},
      {demo::kCfgChoiceX[1], demo::kCfgTextSpeedY, demo::kCfgChoiceW, demo::kCfgChoiceH, selected, "normal"},
      {demo::kCfgChoiceX[2], demo::kCfgTextSpeedY, demo::kCfgChoiceW, demo::kCfgChoiceH, base, "fast"},
      {demo::kCfgFontX1, demo::kCfgFontY1, demo::kCfgFontW, demo::kCfgFontH, base, "font picker"},
      {demo::kCfgOkX1, demo::kCfgButtonY1, demo::kCfgButtonW, demo::kCfgButtonH, base, "OK"},
      {demo::kCfgCancelX1, demo::kCfgButtonY1, demo::kCfgButtonW, demo::kCfgButtonH, base, "Cancel"},
  };
  for (const Box& b : boxes) EXPECT_GE(demotest::LabelPixels(open, b.x, b.y, b.w, b.h, b.fill), 30) << "no word on " << b.what;
  for (int i = 0; i < 2; ++i)
    EXPECT_GE(demotest::LabelDifference(open, boxes[i].x, boxes[i].y, boxes[i].fill, open, boxes[i + 1].x, boxes[i + 1].y,
                                        boxes[i + 1].fill, demo::kCfgChoiceW, demo::kCfgChoiceH),
              20)
        << "speed choices " << i << " and " << i + 1 << " read the same";
  EXPECT_TRUE(demotest::Near(speed_box(chosen, 2), selected, 2)) << demotest::Hex(speed_box(chosen, 2));
  EXPECT_FALSE(demotest::Near(speed_box(chosen, 1), selected, 4)) << "two speeds shown chosen";
  // The knob at x1 + v (x2 - x1 - knob) / 256 for v = (mid - x1 - knob / 2) 255 / (x2 - x1 - knob).
  const int span = demo::kCfgBgmX2 - demo::kCfgBgmX1 - demo::kCfgKnobW;
  const int v = (slider_mid - demo::kCfgBgmX1 - demo::kCfgKnobW / 2) * 255 / span;
  const int knob_x = demo::kCfgBgmX1 + v * span / 256;
  EXPECT_TRUE(demotest::Near(moved.at(knob_x + demo::kCfgKnobW / 2, slider_y), knob, 2))
      << demotest::Hex(moved.at(knob_x + demo::kCfgKnobW / 2, slider_y));
  EXPECT_FALSE(demotest::Near(closed.at(kPlainX, kPlainY), base, 4)) << "the right click did not close the screen";

  std::string vars_before, vars;
  ASSERT_TRUE(testsupport::read_file(game_before.dir + "/vars-before.txt", vars_before));
  ASSERT_TRUE(testsupport::read_file(game.dir + "/vars.txt", vars));
  EXPECT_TRUE(has(vars_before, "G91 " + std::to_string(v))) << vars_before;
  EXPECT_TRUE(has(vars, "G91 255")) << "Cancel did not restore the BGM volume\n" << vars;
  EXPECT_TRUE(has(vars, "G58 2")) << "OK did not keep the text speed\n" << vars;
  std::string registry;
  ASSERT_TRUE(testsupport::read_file(game.dir + "/registry.ini", registry));
  EXPECT_NE(registry.find("CFG_SCR=0"), std::string::npos) << registry;
  EXPECT_NE(registry.find("MOVIE_TYPE="), std::string::npos) << registry;
}

TEST(DemoConfigScreen, FontPickerRebuildsTheGlyphsInAnotherFace) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const FontPicker fonts;
  if (!fonts.usable()) GTEST_SKIP() << "IPA Mincho is not one of a few installed faces";
  const int n = fonts.n, panel_x = fonts.panel_x, panel_y = fonts.panel_y;
  const demotest::GameCopy game;
  const auto at = &FontPicker::at;
  const std::string input =
      fonts.choose_mincho() +
      "170 click " + at(panel_x + 300, panel_y + 10) +                    // apply
      // A right click while the atlas is rebuilt (a slice a frame): refused, the picker stays.
      "185 rclick " + at(panel_x + 100, panel_y + 20) +
      "240 click " + at(demo::kCfgOkX1 + 50, demo::kCfgButtonY1 + 15);
  demotest::RunResult run = play(game.dir, input, 300, {100, 160, 190, 290}, "vars.txt");
  ASSERT_FALSE(run.killed);
  ASSERT_EQ(run.status, 0) << run.err;
  SCOPED_TRACE("screenshots in " + game.dir);
  auto shot = [&](int f) { return demotest::LoadShot(game.dir + "/shot-" + std::to_string(f) + ".png"); };
  const Shot before = shot(100), picker = shot(160), rebuilding = shot(190), after = shot(290);
  ASSERT_TRUE(before.ok() && picker.ok() && rebuilding.ok() && after.ok());
  // The picker's panel: grey 64 at alpha 208 over the screen's base.
  EXPECT_TRUE(demotest::Near(picker.at(panel_x + 100, panel_y + 20), 0x3A3C40, 12))
      << demotest::Hex(picker.at(panel_x + 100, panel_y + 20));
  // Twenty frames into the rebuild: the panel is still up with its progress bar part filled.
  const int bar_y = panel_y + (n * 20 + 32) / 2;
  EXPECT_TRUE(demotest::Near(rebuilding.at(panel_x + 100, panel_y + 20), 0x3A3C40, 12))
      << demotest::Hex(rebuilding.at(panel_x + 100, panel_y + 20));
  EXPECT_TRUE(demotest::Near(rebuilding.at(panel_x + 11, bar_y), 0x00FF00, 12))
      << demotest::Hex(rebuilding.at(panel_x + 11, bar_y));
  EXPECT_FALSE(demotest::Near(rebuilding.at(panel_x + 400 - 12, bar_y), 0x00FF00, 12))
      << demotest::Hex(rebuilding.at(panel_x + 400 - 12, bar_y));
  // The same page, drawn in the other face: the text area differs, the rest of the scene not.
  int differ = 0;
  for (int y = demo::kTextY; y < demo::kTextY + 65; ++y)
    for (int x = demo::kTextX; x < demo::kTextX + 720; ++x) differ += before.at(x, y) != after.at(x, y) ? 1 : 0;
  EXPECT_GT(differ, 200) << "the glyphs did not change";
  EXPECT_EQ(before.at(400, 100), after.at(400, 100));
  std::string registry;
  ASSERT_TRUE(testsupport::read_file(game.dir + "/registry.ini", registry));
  EXPECT_NE(registry.find("FONT_NAME=IPA"), std::string::npos) << registry;

  // The choice survives a restart: a new run in the same folder draws the page in the new face.
  demotest::RunResult again = play(game.dir, "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_qb.s\n",
                                   101, {100}, "vars-again.txt");
  ASSERT_EQ(again.status, 0) << again.err;
  const Shot restarted = shot(100);
  ASSERT_TRUE(restarted.ok());
  // The page is read now and shows in the read-text colour: compare where the glyphs are (pixels
  // well apart from the window's own colour), not their colours.
  const uint32_t window = before.at(demo::kWindowX + 35, demo::kWindowY + 140);
  auto ink = [&](const Shot& s, int x, int y) { return !demotest::Near(s.at(x, y), window, 60); };
  int same_as_new = 0, same_as_old = 0;
  for (int y = demo::kTextY; y < demo::kTextY + 65; ++y)
    for (int x = demo::kTextX; x < demo::kTextX + 720; ++x) {
      same_as_new += ink(restarted, x, y) != ink(after, x, y) ? 1 : 0;
      same_as_old += ink(restarted, x, y) != ink(before, x, y) ? 1 : 0;
    }
  EXPECT_LT(same_as_new * 3, same_as_old) << "the face was not kept: " << same_as_new << " pixels differ from the "
                                          << "new face, " << same_as_old << " from the old one";
}

TEST(DemoConfigScreen, WindowClosedDuringTheFontRebuildKeepsSettingAndAtlasTogether) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const FontPicker fonts;
  if (!fonts.usable()) GTEST_SKIP() << "IPA Mincho is not one of a few installed faces";
  const int panel_x = fonts.panel_x, panel_y = fonts.panel_y;
  const demotest::GameCopy game;
  const auto at = &FontPicker::at;
  // Mincho in bold, applied; the window closes ten frames into the 48-frame rebuild.
  const std::string input =
      fonts.choose_mincho() +
      "160 click " + at(panel_x + 260, panel_y + 10) +  // bold
      "170 click " + at(panel_x + 300, panel_y + 10) +  // apply
      "182 close\n";
  demotest::RunResult run = play(game.dir, input, 300, {}, "vars.txt");
  ASSERT_FALSE(run.killed);
  ASSERT_EQ(run.status, 0) << run.err;
  std::string registry, atlas;
  ASSERT_TRUE(testsupport::read_file(game.dir + "/registry.ini", registry));
  ASSERT_TRUE(testsupport::read_file(game.dir + "/_FONTSET.VRO", atlas)) << "no atlas file";
  ASSERT_GE(atlas.size(), static_cast<size_t>(FontAtlasHeaderSize));
  // The face the atlas file was made in, and the face and weight stored: the same choice.
  const std::string atlas_face = sjis_to_utf8(std::string(atlas.c_str() + 2, strnlen(atlas.c_str() + 2, FontAtlasNameSize)));
  EXPECT_NE(registry.find("FONT_NAME=" + atlas_face + "\n"), std::string::npos)
      << "the atlas is in " << atlas_face << ", the settings say\n" << registry;
  if (atlas_face != "IPA明朝") {
    EXPECT_EQ(registry.find("FONT_BOLD=1"), std::string::npos) << "bold stored without its atlas\n" << registry;
  }
}

// The three text-speed choices of the demo set how fast the next page types: the characters of
// "二ページめ。クリックしなくても進みます。" (20) over the frames from the first to the last one
// appearing. The default is the middle choice, lit when the screen opens.
TEST(DemoConfigScreen, TextSpeedChoicesSetTheTypingSpeed) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  struct Case {
    int choice;  // the choice clicked, or -1 for none (OK keeps the default)
    int g58;
    double min_rate, max_rate;  // characters a frame
  } cases[] = {
      {0, 0, 0.4, 0.9},    // slow: speed 100, a character every 1.6 frames
      {-1, 1, 1.2, 2.8},   // normal: speed 180, about two a frame
      {2, 2, 3.5, 40.0},   // fast: speed 240, the line within a few frames
  };
  constexpr int kPageChars = 20, kFirst = 100, kLast = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE("choice " + std::to_string(c.choice));
    const demotest::GameCopy game;
    std::string input = "5 drop " + std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_qb.s\n" + "40 menu 設定\n";
    if (c.choice >= 0) input += "60 click " + speed_choice(c.choice) + "\n";
    input += "80 click " + std::to_string(demo::kCfgOkX1 + 50) + " " + std::to_string(demo::kCfgButtonY1 + 15) + "\n" +
             std::to_string(kFirst) + " click 400 300\n";  // the second page starts
    std::vector<int> shots = {50};
    for (int f = kFirst; f <= kLast; ++f) shots.push_back(f);
    demotest::RunResult run = play(game.dir, input, kLast + 1, shots, "vars.txt");
    ASSERT_FALSE(run.killed);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string vars;
    ASSERT_TRUE(testsupport::read_file(game.dir + "/vars.txt", vars));
    if (c.g58 != 0) {
      EXPECT_TRUE(has(vars, "G58 " + std::to_string(c.g58))) << vars;
    } else {
      EXPECT_EQ(vars.find("\nG58 "), std::string::npos) << vars;
    }
    auto shot = [&](int f) { return demotest::LoadShot(game.dir + "/shot-" + std::to_string(f) + ".png"); };
    if (c.choice < 0) {
      const Shot open = shot(50);
      ASSERT_TRUE(open.ok());
      EXPECT_TRUE(demotest::Near(speed_box(open, 1), rgb(demo::kCfgSelected), 2))
          << "the default speed is not shown chosen: " << demotest::Hex(speed_box(open, 1));
      EXPECT_FALSE(demotest::Near(speed_box(open, 0), rgb(demo::kCfgSelected), 4)) << "two speeds shown chosen";
    }
    // The rightmost text pixel of the page's first line, frame by frame.
    std::vector<int> right;
    for (int f = kFirst; f <= kLast; ++f) {
      const Shot s = shot(f);
      ASSERT_TRUE(s.ok());
      int r = -1;
      for (int x = demo::kTextX; x < demo::kTextX + demo::kTextW; ++x)
        for (int y = demo::kTextY; y < demo::kTextY + 40; ++y) {
          const uint32_t v = s.at(x, y);
          if (std::min({v >> 16, (v >> 8) & 255, v & 255}) > 150) r = x;
        }
      right.push_back(r);
    }
    const int full = right.back();
    ASSERT_GT(full, demo::kTextX + 20 * 24 - 40) << "the page is not whole at frame " << kLast;
    // The first page stays up to the click; the second starts on a cleared line.
    size_t i = 0;
    while (i < right.size() && right[i] >= 0) ++i;
    ASSERT_LT(i, right.size()) << "the first page never cleared";
    int t0 = -1, t1 = -1;
    for (; i < right.size(); ++i) {
      if (t0 < 0 && right[i] >= 0) t0 = static_cast<int>(i);
      if (t1 < 0 && right[i] == full) t1 = static_cast<int>(i);
    }
    ASSERT_GE(t0, 0);
    const double rate = static_cast<double>(kPageChars) / (t1 - t0 + 1);
    EXPECT_GE(rate, c.min_rate) << "typed from frame " << kFirst + t0 << " to " << kFirst + t1;
    EXPECT_LE(rate, c.max_rate) << "typed from frame " << kFirst + t0 << " to " << kFirst + t1;
  }
}
