// The text window: frames from "win_parts", styles and geometry, tint, fade and name plate;
// and the UI text renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/soft_image_ops.h"
#include "graphics/text_page.h"
#include "graphics/text_renderers.h"
#include "graphics/text_window.h"
#include "picture_fixtures.h"
#include "platform/font.h"
#include "platform/image_decode.h"
#include "platform/sjis.h"
#include "platform/soft_image.h"
#include "script/script_vars.h"

namespace {

std::string J(const char* utf8) { return utf8_to_sjis(utf8); }

// The game's pictures, written as PNG files into its picture archive: a "win_parts" whose nine
// pieces each have their own colour (or hold their own column and row), a window picture with a
// soft alpha edge, two named style-2 pictures, a click-wait strip and a quick button.
struct Pictures {
  int parts_side = 24;
  bool parts_by_position = false;  // "win_parts" pixels hold their own column and row
  std::unique_ptr<picfix::Game> game;

  static std::string png(int w, int h, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> bytes(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i)
      for (int k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<uint8_t>(argb[i] >> (8 * k));
    std::vector<uint8_t> out;
    encode_png(bytes.data(), w, h, w * 4, true, &out);
    return std::string(out.begin(), out.end());
  }
  static std::string blank(int w, int h) { return png(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)); }

  // (Re)writes every picture with the current settings.
  void write() {
    if (!game) game = std::make_unique<picfix::Game>();
    game->pg_archives.clear();
    const int s = parts_side;
    const int t = s / 3 > 0 ? s / 3 : 1;
    std::vector<uint32_t> parts(static_cast<size_t>(s) * s);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        parts[y * s + x] = 0xFF000000u | (parts_by_position ? static_cast<uint32_t>(y << 8 | x)
                                                            : static_cast<uint32_t>((y / t) * 3 + (x / t) + 1));
    std::vector<uint32_t> window(100 * 50);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) window[y * 100 + x] = static_cast<uint32_t>(x * 2) << 24 | 0x123456u;
    game->png_in_archive(0, "win_parts.png", png(s, s, parts));
    game->png_in_archive(0, "sys_tw.png", png(100, 50, window));
    game->png_in_archive(0, "named.png", blank(300, 40));
    game->png_in_archive(0, "named2.png", blank(320, 40));
    game->png_in_archive(0, "sys_clickw.png", blank(64, 16));
    game->png_in_archive(0, "SYS_QB02A.png", blank(30, 20));
    game->png_in_archive(0, "SYS_QB02B.png", blank(30, 20));
    game->apply();
  }
};
Pictures g_pictures;

uint32_t pixel(int image, int x, int y) {
  int w, h;
  uint32_t* px = SoftImagePixels32(image, &w, &h);
  return px[y * w + x];
}

struct WindowTest : ::testing::Test {
  void SetUp() override {
    g_pictures.parts_side = 24;
    g_pictures.parts_by_position = false;
    g_pictures.write();
    EngineConfigRecord& c = EngineConfig;
    const int32_t normal[12] = {24, 30, 20, 3, 640, 150, 10, 400, 600, 120, 20, 15};
    const int32_t full[12] = {26, 34, 28, 15, 800, 600, 0, 0, 780, 560, 10, 10};
    std::copy(normal, normal + 12, c.TextWindowLayout);
    std::copy(full, full + 12, c.FullScreenTextLayout);
    c.NamePlateOffset[0] = 5;
    c.NamePlateOffset[1] = -30;
    c.NamePlateImageSize[0] = 200;
    c.NamePlateImageSize[1] = 40;
    c.MessageFontBaseSize = 24;
    ComputeFontMetrics();
  }
  void TearDown() override { g_pictures.game.reset(); }
};

}  // namespace

TEST_F(WindowTest, FrameIsTiledFromThirdsOfTheParts) {
  LoadWindowParts();
  int frame = BuildFrameImage(500, 40);
  struct Case { int x, y; uint32_t piece; } cases[] = {
      {0, 0, 1},     {7, 7, 1},     {8, 0, 2},     {250, 3, 2},   {499, 0, 3},  {492, 7, 3},
      {0, 8, 4},     {8, 8, 5},     {250, 20, 5},  {499, 20, 6},  {0, 39, 7},   {250, 39, 8},
      {499, 39, 9},  {491, 20, 5},  {492, 20, 6},  {250, 32, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel(frame, c.x, c.y) & 0xFF, c.piece) << c.x << "," << c.y;
  // The choice frame was built the same way when "sys_sel" is missing.
  EXPECT_EQ(pixel(WindowImages.choice_frame, 499, 39) & 0xFF, 9u);
}

TEST_F(WindowTest, FrameThirdsOfASideNotAMultipleOfThree) {
  // A 26-pixel source is cut at 8 and 17: the right and bottom pieces start at 17.
  g_pictures.parts_side = 26;
  g_pictures.parts_by_position = true;
  g_pictures.write();
  LoadWindowParts();
  const int frame = BuildFrameImage(500, 40);
  struct Case { int x, y, src_x, src_y; } cases[] = {
      {0, 0, 0, 0},       {7, 7, 7, 7},        // top-left corner
      {492, 0, 17, 0},    {499, 7, 24, 7},     // top-right corner, from column 17
      {0, 32, 0, 17},     {7, 39, 7, 24},      // bottom-left corner, from row 17
      {492, 32, 17, 17},  {499, 39, 24, 24},   // bottom-right corner
      {492, 20, 17, 12},  {250, 32, 10, 17},   // right and bottom edges
      {0, 20, 0, 12},     {250, 3, 10, 3},     // left and top edges
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixel(frame, c.x, c.y) & 0xFFFF, static_cast<uint32_t>(c.src_y << 8 | c.src_x)) << c.x << "," << c.y;
}

TEST_F(WindowTest, ClickWaitStripIsCutByItsFrameCount) {
  EngineConfig.ClickWaitIconConfig[1] = 0;
  LoadWindowParts();
  EXPECT_EQ(ClickWaitIcon.image, -1);
  EXPECT_EQ(ClickWaitGraph, -1);
  EngineConfig.ClickWaitIconConfig[1] = 4;
  LoadWindowParts();
  EXPECT_EQ(ClickWaitIcon.frame_w, 16);
  EXPECT_EQ(ClickWaitIcon.frame_h, 16);
  EXPECT_GE(ClickWaitGraph, 0);
  // Quick buttons: present with an "A" picture, with its size.
  EXPECT_EQ(WindowImages.quick_button_state[0], -1);
  EXPECT_EQ(WindowImages.quick_button_state[1], 0);
  EXPECT_EQ(WindowImages.quick_button_size[1][0], 30);
  EXPECT_GE(WindowImages.quick_button[1][1], 0);
  EXPECT_EQ(WindowImages.quick_button[1][2], -1);
}

TEST_F(WindowTest, TinyPartsFallBackToGreyAndTerminate) {
  g_pictures.parts_side = 2;
  g_pictures.write();
  LoadWindowParts();
  EXPECT_EQ(pixel(WindowImages.parts, 0, 0), 0x80404040u);
  int frame = BuildFrameImage(60, 30);
  EXPECT_GE(frame, 0);
}

TEST_F(WindowTest, StylesSetTheGeometry) {
  LoadWindowParts();
  struct Case { int style; int s184, s186, s188, s190, s191, s192, s193; int pitch_x; } cases[] = {
      {0, 10, 20, 600, 20, 3, 24, 30, 24},
      {1, 0, 10, 780, 28, 15, 26, 34, 26},
  };
  for (const Case& c : cases) {
    SetWindowStyle(c.style);
    EXPECT_EQ(SysVar[184], c.s184);
    EXPECT_EQ(SysVar[186], c.s186);
    EXPECT_EQ(SysVar[188], c.s188);
    EXPECT_EQ(SysVar[190], c.s190);
    EXPECT_EQ(SysVar[191], c.s191);
    EXPECT_EQ(SysVar[192], c.s192);
    EXPECT_EQ(SysVar[193], c.s193);
    EXPECT_EQ(TextPitch.x, c.pitch_x);
    EXPECT_EQ(SysVar[803], c.style);
  }
  SetWindowStyle(0);
  EXPECT_EQ(SysVar[194], 5);
  EXPECT_EQ(WindowImageSize.w, 100);  // the picture's own size
  EXPECT_GE(WindowGraph, 0);

  // Style 2 shows the named picture; a new name applies even though the style is the same,
  // and a cleared S803 does not stop a style change.
  WindowImageName = "named";
  SetWindowStyle(2);
  EXPECT_EQ(WindowImageSize.w, 300);
  WindowImageName = "named2";
  SetWindowStyle(2);
  EXPECT_EQ(WindowImageSize.w, 320);
  SysVar[803] = 0;
  SetWindowStyle(0);
  EXPECT_EQ(WindowImageSize.w, 100);

  // The derived grid, and a layout without a pitch keeps its counts.
  EngineConfig.DeriveTextGrid = 1;
  SysVar[803] = -1;
  SetWindowStyle(0);
  EXPECT_EQ(SysVar[190], 600 / 24 - 1);
  EXPECT_EQ(SysVar[191], (120 - 10) / 30);
  EngineConfig.TextWindowLayout[0] = 0;
  EngineConfig.TextWindowLayout[2] = 7;
  SysVar[803] = -1;
  SetWindowStyle(0);
  EXPECT_EQ(SysVar[190], 7);
  EngineConfig.DeriveTextGrid = 0;
}

TEST_F(WindowTest, TintKeepsAlphaAndTakesOneColour) {
  VarG[49] = 1;
  VarG[46] = 0x11;  // blue
  VarG[47] = 0x22;  // green
  VarG[48] = 0x33;  // red
  LoadWindowImage(1);
  EXPECT_EQ(pixel(WindowImages.window, 10, 3), 20u << 24 | 0x332211u);
  EXPECT_EQ(pixel(WindowImages.window, 99, 49), 198u << 24 | 0x332211u);
  VarG[49] = 0;
  LoadWindowImage(0);
  EXPECT_EQ(pixel(WindowImages.window, 10, 3), 20u << 24 | 0x123456u);
}

TEST_F(WindowTest, FadeTiming) {
  SysVar[14] = 0;
  WindowFade = {};
  ShowTextWindow(100);  // one frame: at once
  EXPECT_EQ(SysVar[14], 1);
  EXPECT_EQ(WindowFade.level, 0xFFFF);
  HideTextWindow(600);
  EXPECT_EQ(SysVar[14], 0);
  EXPECT_EQ(WindowFade.frames, 10);
  for (int i = 0; i < 10; ++i) StepWindowFade();
  EXPECT_EQ(WindowFade.level, 0);
  HideTextWindow(600);  // already hidden: nothing
  EXPECT_EQ(WindowFade.frames, 0);
  ShowTextWindow(600);
  EXPECT_EQ(SysVar[14], 0);
  for (int i = 0; i < 9; ++i) StepWindowFade();
  EXPECT_EQ(SysVar[14], 0);
  StepWindowFade();
  EXPECT_EQ(SysVar[14], 1);
  EXPECT_EQ(WindowFade.level, 0xFFFF);
  SkipActive = 1;
  HideTextWindow(600);
  EXPECT_EQ(WindowFade.level, 0);
  SkipActive = 0;
  // Text speed 255 marks the window shown at full level, so a later hide fades from there.
  TextSpeed = 255;
  PendingMessage = "a";
  LayoutMessage();
  EXPECT_EQ(WindowFade.level, 0xFFFF);
  TextSpeed = 180;
}

TEST_F(WindowTest, NamePlate) {
  LoadWindowParts();
  int before = NamePlateGraphs[1];
  ShowNamePlate("", -1);
  EXPECT_EQ(NamePlateState, 0);
  EXPECT_EQ(NamePlateGraphs[1], before);
  ShowNamePlate(J("太郎"), -1);
  EXPECT_EQ(NamePlateState, 1);
  EXPECT_EQ(SpeakerName, J("太郎"));
  EXPECT_GE(NamePlateGraphs[1], 0);
  // Without a name image nothing is drawn but the state still follows.
  EngineConfig.NamePlateImageSize[0] = 0;
  LoadWindowParts();
  ShowNamePlate(J("花子"), -1);
  EXPECT_EQ(SpeakerName, J("花子"));
}

namespace {

int fake_create(const std::string&, int, bool) { return 0; }
void fake_destroy(int) {}
int fake_ascent(int) { return 20; }
// Every glyph is a full 5 x 5 box at level 64.
int fake_glyph(int, int code, GlyphBoxMetrics* m, uint8_t* buf, int size) {
  if (code == 0x20 || code == 0x8140) {
    *m = GlyphBoxMetrics{0, 0, 0, 0, 16};
    return 0;
  }
  *m = GlyphBoxMetrics{5, 5, 0, 15, 16};
  if (buf && size >= 40) {
    std::fill(buf, buf + 40, 0);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) buf[y * 8 + x] = 64;
  }
  return 40;
}
int fake_advance(int, int) { return 16; }
const FontBackend kFake = {fake_create, fake_destroy, fake_ascent, fake_glyph, fake_advance};

struct RendererTest : ::testing::Test {
  void SetUp() override {
    ResetSmallGlyphCache();
    set_font_backend(&kFake);
    EngineConfig.MessageFontBaseSize = 24;
    ComputeFontMetrics();
    ChooseFontName("");
    FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
    for (int c : {0x82A0, 0x82A2, int('a'), int('b')}) RasterizeGlyph(c, 0);
  }
  void TearDown() override { set_font_backend(nullptr); }
  // Columns (x) where the image has lit pixels on row y.
  static std::vector<int> lit_columns(int image, int y) {
    int w, h;
    uint32_t* px = SoftImagePixels32(image, &w, &h);
    std::vector<int> xs;
    for (int x = 0; x < w; ++x)
      if (px[y * w + x] & 0xFFFFFF) xs.push_back(x);
    return xs;
  }
};

}  // namespace

TEST_F(RendererTest, CentredTextSkipsTagsAndTakesTheirColour) {
  int img = make_soft_image_argb(100, 50);
  DrawCenteredTextToSoftImage(J("[C F00]ああ"), 0, 20, 0xFFFFFFFFu, img);
  std::vector<int> xs = lit_columns(img, 11);
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(xs.front(), (100 - 40) / 2);  // width of the two kana only
  uint32_t p = pixel(img, xs.front(), 11);
  EXPECT_EQ(p & 0xFFFFFF, 0xF00000u);
  // A short colour tag leaves the colour as it was.
  int img2 = make_soft_image_argb(100, 50);
  DrawCenteredTextToSoftImage(J("[C F]あ"), 0, 20, 0xFF00FF00u, img2);
  EXPECT_EQ(pixel(img2, lit_columns(img2, 11).front(), 11) & 0xFFFFFF, 0x00FF00u);
  // Too wide: nothing.
  int img3 = make_soft_image_argb(30, 50);
  DrawCenteredTextToSoftImage(J("ああああ"), 0, 20, 0xFFFFFFFFu, img3);
  EXPECT_TRUE(lit_columns(img3, 11).empty());
}

TEST_F(RendererTest, StopRules) {
  // Atlas drawer: pitch 20 -> 10 px per column; width 45 stops after x + (column + 1) * 10 >= 45.
  int img = make_soft_image_argb(45, 50);
  DrawColorTextToSoftImage(J("あいあい"), 0, 0, 20, img, 0xFFFFFFFFu);
  std::vector<int> xs = lit_columns(img, 11);
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(xs.front(), 0);
  EXPECT_LT(xs.back(), 25);  // two characters (x 0 and 20), the third never starts

  // Small text: max width 100 -> 10 bytes.
  SmallGlyphCache.assign(static_cast<size_t>(GlyphCellCount) * 256, 0);
  for (int c = 0x20; c <= 0x7E; ++c) std::fill_n(SmallGlyphCache.begin() + GlyphCellIndex(c) * 256, 256, 200);
  int small = make_soft_image_argb(400, 16);
  DrawSmallTextToSoftImage("abcdefghijklmnop", 0, 0, 100, 0xFFFFFFFFu, small);
  xs = lit_columns(small, 0);
  EXPECT_EQ(xs.back(), 9 * 8 + 15);  // the tenth byte at x 72, its cell 16 wide
  EXPECT_EQ(pixel(small, 5, 5), 0xC8C8C8C8u);

  // Large text: a full-width blank leaves a gap of two columns.
  int large = make_soft_image_argb(200, 60);
  DrawLargeTextToSoftImage(J("あ　あ"), 0, 0, 20, 30, 0x00FFFFFFu, large);
  int w, h;
  uint32_t* px = SoftImagePixels32(large, &w, &h);
  int lit_first = 0, lit_gap = 0, lit_third = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      if (!(px[y * w + x] & 0xFFFFFF)) continue;
      if (x < 20) ++lit_first;
      else if (x < 40) ++lit_gap;
      else if (x < 60) ++lit_third;
      EXPECT_EQ(px[y * w + x] >> 24, 0xFFu);  // opaque colour
    }
  EXPECT_GT(lit_first, 0);
  EXPECT_EQ(lit_gap, 0);
  EXPECT_GT(lit_third, 0);
}

TEST_F(RendererTest, SmallGlyphsAreWrittenNotBlended) {
  SmallGlyphCache.assign(static_cast<size_t>(GlyphCellCount) * 256, 0);
  int cell = GlyphCellIndex('a');
  SmallGlyphCache[cell * 256 + 0] = 0x80;
  int img = make_soft_image_argb(20, 20);
  uint32_t* px = SoftImagePixels32(img, nullptr, nullptr);
  px[0] = 0x11111111u;
  px[1] = 0x22222222u;
  DrawGlyph('a', 0xFF00FF00u, 0, 0, img);
  EXPECT_EQ(px[0], 0x80008000u);
  EXPECT_EQ(px[1], 0x22222222u);  // zero coverage leaves the pixel
  DrawGlyph(0x1F, 0xFFFFFFFFu, 0, 0, img);
  DrawGlyph('a', 0xFFFFFFFFu, -5, -5, img);
  DrawGlyph('a', 0xFFFFFFFFu, 0, 0, -1);
}

TEST(RendererRealFont, SmallCacheAndSizedTextRender) {
  ResetSmallGlyphCache();
  BuildSmallGlyphCache();
  int small = make_soft_image_argb(16, 16);
  DrawGlyph(0x82A0, 0xFFFFFFFFu, 0, 0, small);
  const uint32_t* spx = SoftImagePixels32(small, nullptr, nullptr);
  int lit = 0;
  for (int i = 0; i < 256; ++i) lit += spx[i] != 0;
  EXPECT_GT(lit, 20);
  EngineConfig.MessageFontBaseSize = 24;
  ComputeFontMetrics();
  ChooseFontName("");
  int img = make_soft_image_argb(200, 60);
  DrawSizedTextToSoftImage(utf8_to_sjis("あい"), 0, 0, 0xFFFFFFFFu, img, 30);
  int w, h;
  uint32_t* px = SoftImagePixels32(img, &w, &h);
  int left = 0, right = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[y * w + x]) (x < 40 ? left : right)++;
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

// Small glyphs are rendered when first drawn, a row at a time, with their own face and size
// whatever the canvas was set to last: each cell must hold what rendering every cell at start
// gives. Checked for glyphs of the single-byte row and of four lead bytes, each drawn right
// after the canvas was switched to the message face at another size.
TEST(RendererRealFont, SmallGlyphsDrawnLaterMatchTheOnesRenderedAtStart) {
  ResetSmallGlyphCache();
  EngineConfig.MessageFontBaseSize = 24;
  ComputeFontMetrics();
  ChooseFontName("");
  BuildSmallGlyphCache();
  const int codes[] = {'A', 'g', 0xB1, 0x82A0, 0x82F0, 0x8140, 0x889F, 0xE040};
  int sized = make_soft_image_argb(64, 64);
  std::vector<std::vector<uint8_t>> drawn;
  for (int code : codes) {
    DrawCharSized(0x82A0, 0xFFFFFFFFu, 0, 30, sized, 0);  // the canvas now holds the message face
    int img = make_soft_image_argb(16, 16);
    DrawGlyph(code, 0xFFFFFFFFu, 0, 0, img);
    const size_t cell = static_cast<size_t>(GlyphCellIndex(code)) * 256;
    drawn.emplace_back(SmallGlyphCache.begin() + cell, SmallGlyphCache.begin() + cell + 256);
    const uint32_t* px = SoftImagePixels32(img, nullptr, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(px[i] & 0xFF, drawn.back()[static_cast<size_t>(i)]) << code;
  }
  // A neighbour in a drawn row is rendered with its row.
  const size_t next = static_cast<size_t>(GlyphCellIndex(0x82A2)) * 256;
  EXPECT_TRUE(std::any_of(SmallGlyphCache.begin() + next, SmallGlyphCache.begin() + next + 256,
                          [](uint8_t v) { return v != 0; }));
  // The same cells rendered as a start that renders every cell does it.
  canvas_set_font(GothicFaceName(), DpiScaledFontSize(12), false);
  canvas_set_colour(0xFFFFFF);
  canvas_set_brush(0);
  for (size_t i = 0; i < std::size(codes); ++i) {
    RenderGlyphToCache(codes[i]);
    const size_t cell = static_cast<size_t>(GlyphCellIndex(codes[i])) * 256;
    EXPECT_TRUE(std::equal(drawn[i].begin(), drawn[i].end(), SmallGlyphCache.begin() + cell)) << codes[i];
    if (codes[i] != 0x8140) {  // the full-width blank is empty
      EXPECT_GT(std::count_if(drawn[i].begin(), drawn[i].end(), [](uint8_t v) { return v != 0; }), 5) << codes[i];
    }
  }
}
