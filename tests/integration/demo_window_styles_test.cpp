// The text window's three styles in the demo's first lap (demo/headless-input.txt) through
// varo-headless: the quick buttons and the click-wait mark stand where the engine puts them in
// each style, and the demo's settings and pictures keep them clear of the text and of the
// window's border: the normal window (a page of s01), the full-screen text of s07 (TW_MODE 1, a
// page whose second message wraps) and the named window picture of s08 (CHG_TW).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

using demotest::blend;
using demotest::pic;
using demotest::rgb;
using demotest::Shot;

// The window and its parts are drawn at the player's window opacity (G67, 200 by default).
constexpr double kWindowOpacity = 200.0;

// Screen places of the quick buttons (the settings give them as screen places).
int button_x(int i) { return demo::kWindowX + demo::kQuickX + i * demo::kQuickPitch; }
constexpr int kButtonY = demo::kWindowY + demo::kQuickY;

// Pixels near a colour in a rectangle.
int count(const Shot& s, uint32_t colour, int tol, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += demotest::Near(s.at(x, y), colour, tol) ? 1 : 0;
  return n;
}
// The click-wait mark's pixels (its yellow) in a rectangle.
int mark(const Shot& s, int x0, int y0, int x1, int y1) { return count(s, rgb(demo::kClickColour), 24, x0, y0, x1, y1); }

}  // namespace

TEST(DemoWindowStyles, QuickButtonsAndTheClickWaitMarkClearOfTextAndBorder) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  // Shots 10 frames before a click: s01's first page, s07's full-screen page, s08's first page.
  const std::vector<int> frames = {140, 3740, 8540};
  std::vector<std::string> args = {"--frames", "8550", "--input", demotest::DemoInputFile()};
  for (int f : frames) args.insert(args.end(), {"--shot", std::to_string(f) + ":" + dir + "/style-" + std::to_string(f) + ".png"});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  SCOPED_TRACE("screenshots in " + dir);
  auto shot = [&](int f) { return demotest::LoadShot(dir + "/style-" + std::to_string(f) + ".png"); };

  {
    SCOPED_TRACE("the normal window (s01, page 1)");
    const Shot s = shot(140);
    ASSERT_TRUE(s.ok());
    const int bottom = demo::kWindowY + demo::kWindowH;
    for (int i = 0; i < 3; ++i) {
      const int x = button_x(i) + demo::kQuickW / 2;
      EXPECT_TRUE(demotest::Near(s.at(button_x(i) + demo::kQuickProbe, kButtonY + demo::kQuickProbe), rgb(demo::kQuickNormal), 3))
          << "no quick button " << i << " at its place";
      // The window's bottom border runs on under the buttons, in its own colour.
      const uint32_t border = blend(pic("BG_SORA", x, bottom - 2), rgb(demo::kWindowBorder), kWindowOpacity);
      EXPECT_TRUE(demotest::Near(s.at(x, bottom - 2), border, 3))
          << "button " << i << " covers the window's border: " << demotest::Hex(s.at(x, bottom - 2));
      // The buttons stand in the strip below the text's fourth line (whose glyphs end 141 rows
      // into the window): the window's fill right above them.
      const uint32_t fill = blend(pic("BG_SORA", x, kButtonY - 3), rgb(demo::kWindowFill), demo::kWindowAlpha * kWindowOpacity / 255.0);
      EXPECT_TRUE(demotest::Near(s.at(x, kButtonY - 3), fill, 3)) << "button " << i << " reaches up into the text lines";
    }
    // The mark at its place of the normal style (ClickWaitIconConfig), right of the text.
    EXPECT_GE(mark(s, demo::kWindowX + demo::kClickX, demo::kWindowY + demo::kClickY, demo::kWindowX + demo::kClickX + demo::kClickSize,
                   demo::kWindowY + demo::kClickY + demo::kClickSize),
              8);
  }
  {
    // Full-screen text: the style's window is the whole screen from (0, 0) with the text from
    // (24, 20), 30 rows a line. The page holds two messages on three rows: the second message
    // wraps, its last two characters on the third row.
    SCOPED_TRACE("the full-screen text (s07, page 5)");
    const Shot s = shot(3740);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(count(s, rgb(demo::kQuickNormal), 8, 0, 20, demo::kScreenW, 660), 0) << "quick buttons over the full-screen text";
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(demotest::Near(s.at(button_x(i) + demo::kQuickProbe, kButtonY + demo::kQuickProbe), rgb(demo::kQuickNormal), 3))
          << "quick button " << i << " is not below the text";
    // The text's rows: runs of rows with text-coloured pixels, apart by a row without.
    struct Run {
      int top, bottom;
    };
    std::vector<Run> rows;
    for (int y = 0; y < 300; ++y) {
      if (demotest::CountLightPixels(s, 24, y, 976, 1, 200) == 0) continue;
      if (!rows.empty() && rows.back().bottom == y - 1)
        rows.back().bottom = y;
      else
        rows.push_back({y, y});
    }
    ASSERT_EQ(rows.size(), 3u) << "not three rows of text";
    // The wrap: the second message fills the second row to the text area's right end and leaves
    // two characters (up to x 24 + 4 x 24) for the third.
    EXPECT_GT(demotest::CountLightPixels(s, 900, rows[1].top, 84, rows[1].bottom - rows[1].top + 1, 200), 20)
        << "the second row does not run to the right end";
    EXPECT_EQ(demotest::CountLightPixels(s, 24 + 4 * 24, rows[2].top, 860, rows[2].bottom - rows[2].top + 1, 200), 0)
        << "the third row holds more than the wrapped end";
    // The last row's glyph rows, as a whole row of text stands there: the first row's, two line
    // pitches down (the third row's own two characters stand lower than a whole row's ink).
    const int pitch = rows[1].top - rows[0].top;
    const int last_top = rows[0].top + 2 * pitch, last_bottom = rows[0].bottom + 2 * pitch;
    // The engine puts the mark at the window's left edge, its top one line pitch below the top
    // of the last line's cell measured from the window's top: level with the last line, in the
    // margin in front of it, not between the second and the third row.
    int mark_top = -1, mark_bottom = -1;
    for (int y = 0; y < demo::kScreenH; ++y)
      if (mark(s, 0, y, 24, y + 1) > 0) {
        if (mark_top < 0) mark_top = y;
        mark_bottom = y;
      }
    ASSERT_GE(mark_top, 0) << "no mark in the margin";
    EXPECT_GE(mark_top, last_top) << "the mark reaches above the last line (rows " << last_top << ".." << last_bottom << ")";
    EXPECT_LE(mark_bottom, last_bottom) << "the mark reaches below the last line (rows " << last_top << ".." << last_bottom
                                        << ")";
    // The mark's triangle bobs 6 rows; its middle stays within 4 rows of the line's.
    EXPECT_NEAR((mark_top + mark_bottom) / 2.0, (last_top + last_bottom) / 2.0, 4.0)
        << "the mark (rows " << mark_top << ".." << mark_bottom << ") is not level with the last line";
    EXPECT_EQ(mark(s, 24, 0, demo::kScreenW, demo::kScreenH), 0) << "a mark elsewhere";
    EXPECT_EQ(demotest::CountLightPixels(s, 0, 20, 24, 600, 200), 0) << "text in the mark's margin";
  }
  {
    // The named window of CHG_TW: its picture carries a gutter down its left side (window x
    // 4..34), where the engine puts the mark in this style; the text starts right of it.
    SCOPED_TRACE("the named window (s08, page 1)");
    const Shot s = shot(8540);
    ASSERT_TRUE(s.ok());
    const int gx = demo::kWindowX + (demo::kYuuGutterX0 + demo::kYuuGutterX1) / 2, gy = demo::kWindowY + 20;
    int alpha = 0;
    const uint32_t yuu = pic("SYS_TW_YUU", gx - demo::kWindowX, gy - demo::kWindowY, &alpha);
    EXPECT_TRUE(demotest::Near(yuu, rgb(demo::kYuuGutter), 30)) << "the picture has no gutter there";
    const uint32_t gutter = blend(pic("BG_SORA", gx, gy), yuu, alpha * kWindowOpacity / 255.0);
    EXPECT_TRUE(demotest::Near(s.at(gx, gy), gutter, 3)) << "no gutter: " << demotest::Hex(s.at(gx, gy));
    // Two lines: the mark one pitch below the top of the second line from the window's top
    // (window + 72 .. 96).
    const int gutter_x0 = demo::kWindowX + demo::kYuuGutterX0, gutter_x1 = demo::kWindowX + demo::kYuuGutterX1;
    EXPECT_GE(mark(s, gutter_x0, demo::kWindowY + 72, gutter_x1, demo::kWindowY + 96), 20) << "no mark in the gutter";
    EXPECT_EQ(mark(s, gutter_x1, demo::kWindowY, demo::kScreenW, demo::kScreenH), 0) << "a mark outside the gutter";
    EXPECT_EQ(demotest::CountLightPixels(s, demo::kWindowX, demo::kWindowY, gutter_x1 - demo::kWindowX, demo::kWindowH, 200), 0)
        << "text over the gutter";
    EXPECT_GE(demotest::CountLightPixels(s, gutter_x1, demo::kWindowY + 15, 600, 60, 200), 100) << "no text";
  }
}
