// The glyph atlas through a fake glyph source with known boxes, and its cache file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graphics/glyph_atlas.h"
#include "core/engine_config.h"
#include "graphics/soft_image_ops.h"
#include "platform/font.h"
#include "platform/graph.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "support/test_support.h"

namespace {

// Fake glyphs: every code has a 5 x 3 box of level 10 with a 64 in the middle, except the
// blank 0x8140 (no box), 0x8150 (origin x -3), 0x8151 (a 100 x 100 box), 0x8152 (level 63).
int g_glyph_calls = 0;
int g_origin_y = 15;
int fake_create(const std::string&, int, bool) { return 0; }
void fake_destroy(int) {}
int fake_ascent(int) { return 20; }
int fake_glyph(int, int code, GlyphBoxMetrics* m, uint8_t* buf, int size) {
  if (buf) ++g_glyph_calls;
  if (code == 0x8140 || code == 0x20) {
    *m = GlyphBoxMetrics{0, 0, 0, 0, 16};
    return 0;
  }
  int w = 5, h = 3, ox = 1;
  if (code == 0x8150) ox = -3;
  if (code == 0x8151) w = h = 100;
  *m = GlyphBoxMetrics{w, h, ox, g_origin_y, 16};
  int pitch = (w + 3) & ~3;
  int need = pitch * h;
  if (buf && size >= need) {
    std::memset(buf, 0, need);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) buf[y * pitch + x] = code == 0x8152 ? 63 : 10;
    buf[1 * pitch + 2] = 64;
  }
  return need;
}
int fake_advance(int, int) { return 16; }
const FontBackend kFake = {fake_create, fake_destroy, fake_ascent, fake_glyph, fake_advance};

struct AtlasTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    set_font_backend(&kFake);
    dir = testsupport::make_temp_dir("atlas");
    settings_set_file(dir + "/registry.ini");
    FontAtlasFilePath = dir + "/_FONTSET.VRO";
    EngineConfig.MessageFontBaseSize = 24;
    FontSettings = {};
    FontPrimitive = 0;
    ComputeFontMetrics();
    ChooseFontName("");
    FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
  }
  void TearDown() override {
    set_font_backend(nullptr);
    std::filesystem::remove_all(dir);  // atlas files are 30 MB each
  }
  const uint8_t* cell(int code) {
    return FontAtlas.data() + static_cast<size_t>(GlyphCellIndex(code)) * FontMetrics.bytes_per_cell;
  }
};

}  // namespace

TEST(GlyphAtlasIndex, CodesMapToCells) {
  struct Case { int code, cell; } cases[] = {
      {0x20, 0},          {0xDF, 191},         {0x1F, -1},          {0xE0, -1},
      {0x8140, 192},      {0x81FC, 192 + 188}, {0x9F40, 192 + 30 * 189},
      {0x9FFC, 192 + 30 * 189 + 188},          {0xE040, 192 + 31 * 189},
      {0xEFFC, 192 + 46 * 189 + 188},          {0xF040, -1},        {0x8100, -1},
      {0x813F, -1},       {0x81FD, -1},        {0xA040, -1},        {0x10000, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(GlyphCellIndex(c.code), c.cell) << std::hex << c.code;
  EXPECT_LT(192 + 46 * 189 + 188, GlyphCellCount - 189 + 1);  // the last row stays unused
}

TEST(GlyphAtlasMetrics, SizeFollowsTheSettingsWithinBounds) {
  struct Case { int base, adj, size; } cases[] = {{24, 0, 24}, {24, 4, 28}, {24, -30, 8}, {24, 1000, 64}, {0, 0, 8}};
  for (const Case& c : cases) {
    EngineConfig.MessageFontBaseSize = c.base;
    FontSettings.adj = c.adj;
    ComputeFontMetrics();
    EXPECT_EQ(FontMetrics.size, c.size);
    EXPECT_EQ(FontMetrics.cell_width, c.size + 12);
    EXPECT_EQ(FontMetrics.cell_height, c.size + 22);
    EXPECT_EQ(FontMetrics.bytes_per_cell, 2 * (c.size + 12) * (c.size + 22));
  }
  const std::string dir = testsupport::make_temp_dir("atlas");
  settings_set_file(dir + "/registry.ini");
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_ADJ", 5000);
  EngineConfig.MessageFontBaseSize = 24;
  LoadFontSettings();
  EXPECT_EQ(FontSettings.adj, FontAdjMax);
  EXPECT_EQ(FontMetrics.size, MessageFontSizeMax);
  std::filesystem::remove_all(dir);
}

TEST(GlyphAtlasMetrics, DefaultFaceFollowsTheSettingsFile) {
  EngineConfig.MessageFontKind = 0;
  ChooseFontName("");
  EXPECT_EQ(FontName, MinchoFaceName());
  EngineConfig.MessageFontKind = 1;
  ChooseFontName("");
  EXPECT_EQ(FontName, GothicFaceName());
  EngineConfig.PreferMeiryo = 1;
  FontNameList = {MeiryoFaceName()};
  ChooseFontName("");
  EXPECT_EQ(FontName, MeiryoFaceName());
  FontNameList.clear();
  ChooseFontName("");
  EXPECT_EQ(FontName, GothicFaceName());
  ChooseFontName("Face");
  EXPECT_EQ(FontName, "Face");
  std::string long_name = std::string(119, 'A') + "\x82\xa0";  // あ across byte 120
  ChooseFontName(long_name);
  EXPECT_EQ(FontName, std::string(119, 'A'));
  ChooseFontName(std::string(130, 'B'));
  EXPECT_EQ(FontName, std::string(120, 'B'));
}

TEST(GlyphAtlasBlur, UniformAreasScaleAndBordersStay) {
  const int w = 9, h = 7;
  std::vector<uint8_t> src(w * h, 100), dst(w * h, 7);
  BlurEdgePlane(src.data(), dst.data(), w, h, 512);
  EXPECT_EQ(dst[3 * w + 4], 200);
  EXPECT_EQ(dst[0], 7);          // border untouched
  EXPECT_EQ(dst[w * h - 1], 7);
  BlurEdgePlane(src.data(), dst.data(), w, h, 384);
  EXPECT_EQ(dst[3 * w + 4], 150);
  std::fill(src.begin(), src.end(), 200);
  BlurEdgePlane(src.data(), dst.data(), w, h, 512);
  EXPECT_EQ(dst[3 * w + 4], 255);  // saturates
  // One lit pixel grows by one pixel per pass.
  std::fill(src.begin(), src.end(), 0);
  std::fill(dst.begin(), dst.end(), 0);
  src[3 * w + 4] = 200;
  BlurEdgePlane(src.data(), dst.data(), w, h, 512);
  EXPECT_GT(dst[2 * w + 3], 0);
  EXPECT_EQ(dst[1 * w + 2], 0);
}

TEST_F(AtlasTest, GlyphsLandInTheirCellsWithTheLevelRule) {
  RasterizeGlyph(0x82A0, 0);
  const uint8_t* g = cell(0x82A0);
  int w = FontMetrics.cell_width;
  int yoff = 20 - 15 + 6;  // ascent - origin y + 6
  EXPECT_EQ(g[yoff * w + 1], 40);           // level 10 -> 40, at column origin x
  EXPECT_EQ(g[(yoff + 1) * w + 3], 255);    // level 64 -> 255
  EXPECT_EQ(g[(yoff - 1) * w + 1], 0);
  EXPECT_EQ(g[yoff * w + 0], 0);
  const uint8_t* e = g + w * FontMetrics.cell_height;
  EXPECT_GT(e[(yoff - 2) * w + 1], 0);  // the halo reaches beyond the strokes
  RasterizeGlyph(0x8152, 0);
  EXPECT_EQ(cell(0x8152)[yoff * w + 1], 252);  // 63 -> 252
  RasterizeGlyph(0x8140, 0);
  for (int i = 0; i < FontMetrics.bytes_per_cell; ++i) ASSERT_EQ(cell(0x8140)[i], 0);
}

TEST_F(AtlasTest, VerticalOffsetRules) {
  int w = FontMetrics.cell_width;
  struct Case { int y_adj; bool meiryo; int origin_y; int row; } cases[] = {
      {0, false, 15, 11}, {3, false, 15, 8}, {40, false, 15, 0}, {0, true, 15, 11 - 24 / 3}, {0, false, 40, 0},
  };
  for (const Case& c : cases) {
    FontSettings.y_adj = c.y_adj;
    FontName = c.meiryo ? MeiryoFaceName() : GothicFaceName();
    g_origin_y = c.origin_y;
    RasterizeGlyph(0x82A2, 0);
    EXPECT_EQ(cell(0x82A2)[c.row * w + 1], 40) << c.y_adj << " " << c.meiryo;
    if (c.row > 0) {
      EXPECT_EQ(cell(0x82A2)[(c.row - 1) * w + 1], 0);
    }
  }
  g_origin_y = 15;
}

TEST_F(AtlasTest, OnTheFlyGlyphsShiftTwoColumnsAndBlanksClearThePlane) {
  RasterizeGlyph(0x82A0, 30);
  const uint8_t* p = LargeGlyphPlane();
  ASSERT_NE(p, nullptr);
  int w = 30 + 12;
  EXPECT_EQ(p[11 * w + 3], 40);  // origin x 1 + 2
  EXPECT_EQ(p[11 * w + 2], 0);
  FontName = MeiryoFaceName();
  RasterizeGlyph(0x82A0, 30);
  EXPECT_EQ(LargeGlyphPlane()[(11 - 24 / 8) * w + 3], 40);
  // A blank after a visible glyph leaves an empty plane, not the previous character.
  RasterizeGlyph(0x8140, 30);
  p = LargeGlyphPlane();
  for (int i = 0; i < w * 50 * 2; ++i) ASSERT_EQ(p[i], 0);
}

TEST_F(AtlasTest, CopiesAreClippedToTheTarget) {
  RasterizeGlyph(0x8150, 0);  // origin x -3: the left columns are cut
  EXPECT_EQ(cell(0x8150)[11 * FontMetrics.cell_width + 0], 40);
  RasterizeGlyph(0x8151, 0);  // 100 x 100 box into a 36 x 46 cell
  const uint8_t* next = cell(0x8152);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(next[i], 0);
  RasterizeGlyph(0x8151, 8);  // also into a small on-the-fly plane
  FontPrimitive = 1;
  RasterizeGlyph(0x82A0, 8);  // primitive boxes are cell-sized, larger than this plane
}

TEST_F(AtlasTest, HeartReplacesTheDiamondWhenAsked) {
  RasterizeGlyph(0x819F, 0);
  std::vector<uint8_t> plain(cell(0x819F), cell(0x819F) + FontMetrics.bytes_per_cell);
  EngineConfig.HeartGlyph = 1;
  RasterizeGlyph(0x819F, 0);
  std::vector<uint8_t> heart(cell(0x819F), cell(0x819F) + FontMetrics.bytes_per_cell);
  EngineConfig.HeartGlyph = 0;
  EXPECT_NE(plain, heart);
  // The fake box is 5 x 3: the heart is scaled into it, 4 rows down.
  int w = FontMetrics.cell_width;
  EXPECT_EQ(heart[3 * w + 1], 0);
  int lit = 0;
  for (int y = 4; y < 7; ++y)
    for (int x = 1; x < 6; ++x) lit += heart[y * w + x] != 0;
  EXPECT_GT(lit, 0);
}

TEST_F(AtlasTest, AtlasFileIsUsedOnlyWhenItMatchesWhole) {
  g_glyph_calls = 0;
  EXPECT_EQ(LoadOrBuildFontAtlas(), 0);  // no file: built and written
  int calls_for_build = g_glyph_calls;
  EXPECT_GT(calls_for_build, 7000);
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(FontAtlasFilePath, bytes));
  ASSERT_EQ(bytes.size(), 128u + static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 36);
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 46);
  EXPECT_EQ(bytes.substr(2, FontName.size()), FontName);
  std::vector<uint8_t> built = FontAtlas;

  struct Case {
    const char* what;
    std::string file;
    int base_size;
    std::string name;
    int expect_loaded;
  };
  std::string other_name = bytes;
  other_name[2] = 'X';
  std::string truncated = bytes.substr(0, bytes.size() - 1);
  std::string longer = bytes + "z";
  std::string long_name(120, 'N');
  std::string with_long_name = bytes;
  std::memcpy(with_long_name.data() + 2, long_name.data(), 120);
  std::string short_header = bytes.substr(0, 100);
  Case cases[] = {
      {"match", bytes, 24, FontName, 1},
      {"other size", bytes, 25, FontName, 0},
      {"other name", other_name, 24, FontName, 0},
      {"truncated", truncated, 24, FontName, 0},
      {"longer", longer, 24, FontName, 0},
      {"120-byte name", with_long_name, 24, long_name, 1},
      {"short header", short_header, 24, FontName, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::write_file(FontAtlasFilePath, c.file));
    EngineConfig.MessageFontBaseSize = c.base_size;
    settings_write_string(GameRegistryKey(), GameRegistrySection(), "FONT_NAME", c.name);
    FontAtlas.clear();
    g_glyph_calls = 0;
    EXPECT_EQ(LoadOrBuildFontAtlas(), c.expect_loaded) << c.what;
    EXPECT_EQ(g_glyph_calls == 0, c.expect_loaded == 1) << c.what;
    if (c.expect_loaded && c.base_size == 24 && c.name != long_name) {
      EXPECT_EQ(FontAtlas, built) << c.what;
    }
    std::string now;
    ASSERT_TRUE(testsupport::read_file(FontAtlasFilePath, now));
    EXPECT_EQ(now.size(), 128u + static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell) << c.what;
  }
}

TEST_F(AtlasTest, WeightAndOffsetAloneDoNotRebuildAMatchingFile) {
  EXPECT_EQ(LoadOrBuildFontAtlas(), 0);
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_BOLD", 1);
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_Y_ADJ", 3);
  g_glyph_calls = 0;
  EXPECT_EQ(LoadOrBuildFontAtlas(), 1);
  EXPECT_EQ(g_glyph_calls, 0);
  EXPECT_EQ(FontSettings.bold, 1);
  EXPECT_EQ(FontSettings.y_adj, 3);
  settings_write_int(GameRegistryKey(), GameRegistrySection(), "FONT_ADJ", 2);  // the size is in the header: rebuilt
  EXPECT_EQ(LoadOrBuildFontAtlas(), 0);
}

TEST_F(AtlasTest, SteppedRebuildGivesTheSameAtlasAndFileAsTheWholeOne) {
  auto file = [&] {
    std::string bytes;
    testsupport::read_file(FontAtlasFilePath, bytes);
    return bytes;
  };
  BuildFontNameList();
  struct Case {
    const char* what;
    bool real_face;
    int adj, bold;
  } cases[] = {
      {"fake glyphs", false, 0, 0},
      {"fake glyphs, smaller and bold", false, -8, 1},
      {"an installed face", true, 0, 0},
      {"an installed face, larger and bold", true, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.real_face && FontNameList.empty()) continue;  // no Japanese face installed
    set_font_backend(c.real_face ? nullptr : &kFake);
    if (c.real_face) FontName = FontNameList[0];
    FontSettings.adj = c.adj;
    FontSettings.bold = c.bold;
    ComputeFontMetrics();
    BuildFontAtlas();
    const std::vector<uint8_t> whole = FontAtlas;
    const std::string whole_file = file();
    ASSERT_EQ(whole_file.size(), FontAtlasHeaderSize + whole.size());
    std::filesystem::remove(FontAtlasFilePath);
    BeginFontAtlasRebuild();
    EXPECT_EQ(FontAtlasRebuildPercent(), 0);
    int steps = 0, last_percent = -1;
    for (;;) {
      // Something else draws text between two slices.
      canvas_set_font(MinchoFaceName(), 9, c.bold == 0);
      canvas_set_colour(0x123456);
      if (StepFontAtlasRebuild(1) != 0) break;
      ++steps;
      EXPECT_GT(FontAtlasRebuildPercent(), last_percent);
      last_percent = FontAtlasRebuildPercent();
      EXPECT_LT(last_percent, 100);
      // The file is written only when the atlas is whole.
      if (steps == 1) {
        EXPECT_FALSE(std::filesystem::exists(FontAtlasFilePath));
      }
      ASSERT_LT(steps, FontAtlasRebuildRows);
    }
    EXPECT_EQ(steps, FontAtlasRebuildRows - 1);
    EXPECT_EQ(FontAtlasRebuild.active, 0);
    EXPECT_EQ(FontAtlasRebuildPercent(), 100);
    EXPECT_TRUE(FontAtlas == whole);
    EXPECT_TRUE(file() == whole_file);
    EXPECT_EQ(StepFontAtlasRebuild(1), 1);  // nothing more to do
  }
  set_font_backend(&kFake);
}

TEST_F(AtlasTest, UnwritableFileLeavesTheAtlasInMemoryAndNoFile) {
  FontAtlasFilePath = dir + "/missing-folder/_FONTSET.VRO";
  BuildFontAtlas();
  struct stat st;
  EXPECT_NE(::stat(FontAtlasFilePath.c_str(), &st), 0);
  EXPECT_NE(cell(0x82A0)[11 * FontMetrics.cell_width + 1], 0);
  EXPECT_EQ(settings_read_int(GameRegistryKey(), GameRegistrySection(), "FONT_ADJ", -1), 0);
}

TEST_F(AtlasTest, GlyphsGoIntoImagesWithSaturatedAlpha) {
  EXPECT_EQ(GlyphPixelValue(0, 0, 0xFFFF0000u), 0u);
  EXPECT_EQ(GlyphPixelValue(0, 90, 0xFFFF0000u), 90u << 24);
  EXPECT_EQ(GlyphPixelValue(255, 255, 0xFFFFFFFFu), 0xFFFFFFFFu);  // no wrap to 254
  EXPECT_EQ(GlyphPixelValue(100, 50, 0xFFFF0000u), (150u << 24) | (100u << 16));
  EXPECT_EQ(GlyphPixelValue(100, 50, 0x00FF0000u), (50u << 24) | (100u << 16));

  RasterizeGlyph(0x82A0, 0);
  int img = make_soft_image_argb(40, 20);
  DrawAtlasGlyphTo(0x82A0, 0xFF00FF00u, 5, img, -10);  // partly above the image
  int iw, ih;
  uint32_t* px = SoftImagePixels32(img, &iw, &ih);
  EXPECT_EQ(px[(11 - 10) * 40 + 6] & 0xFFFFFF, 40u << 8);
  EXPECT_GE(px[(11 - 10) * 40 + 6] >> 24, 40u);
  DrawAtlasGlyphTo(0x82A0, 0xFF00FF00u, 1000, img, 1000);  // fully outside
  DrawAtlasGlyphTo(0x20, 0xFFFFFFFFu, 0, img, 0);           // codes up to 32 draw nothing
  DrawAtlasGlyphTo(0x82A0, 0xFFFFFFFFu, 0, -1, 0);          // no image
  DrawLargeGlyphTo(0x82A0, 0xFFFFFFFFu, 0, 10, img, 0);
  EXPECT_NE(px[11 * 40 + 3], 0u);
}

TEST_F(AtlasTest, HiraganaGraphsFollowTheResetMode) {
  RasterizeGlyph(0x82A0, 0);
  // Every pre-made hiragana has a live picture and graph of its own; what a reset replaces is
  // deleted, nothing is left behind.
  auto all_live = [](const char* what) {
    std::set<int> images, graphs;
    for (int i = 0; i < HiraganaCount; ++i) {
      int w = 0, h = 0;
      EXPECT_EQ(get_soft_image_size(HiraganaImages[i], &w, &h), 0) << what << " " << i;
      EXPECT_EQ(is_graph_valid(HiraganaGraphs[i]), 1) << what << " " << i;
      images.insert(HiraganaImages[i]);
      graphs.insert(HiraganaGraphs[i]);
    }
    EXPECT_EQ(images.size(), static_cast<size_t>(HiraganaCount)) << what;
    EXPECT_EQ(graphs.size(), static_cast<size_t>(HiraganaCount)) << what;
  };
  auto none_live = [](const std::vector<int>& images, const std::vector<int>& graphs) {
    int w = 0, h = 0;
    for (int im : images) EXPECT_EQ(get_soft_image_size(im, &w, &h), -1) << im;
    for (int g : graphs) EXPECT_EQ(is_graph_valid(g), 0) << g;
  };
  ResetGlyphGraphs(0);
  all_live("mode 0");
  int iw, ih;
  uint32_t* px = SoftImagePixels32(HiraganaImages[0x82A0 - 0x829F], &iw, &ih);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(iw, FontMetrics.cell_width);
  EXPECT_EQ(px[11 * iw + 1] & 0xFFFFFF, 0x282828u);  // B = G = R = grey
  std::vector<int> images0(HiraganaImages, HiraganaImages + HiraganaCount);
  std::vector<int> graphs0(HiraganaGraphs, HiraganaGraphs + HiraganaCount);
  ResetGlyphGraphs(1);  // new graphs from the same pictures
  all_live("mode 1");
  EXPECT_EQ(std::vector<int>(HiraganaImages, HiraganaImages + HiraganaCount), images0);
  none_live({}, graphs0);
  std::vector<int> graphs1(HiraganaGraphs, HiraganaGraphs + HiraganaCount);
  ResetGlyphGraphs(2);  // new pictures and graphs
  all_live("mode 2");
  none_live(images0, graphs1);
}

namespace {

// A face of wide and narrow glyphs, told to be proportional or monospaced: each code below has
// a box of its own width and origin, one row high, with levels 64 and 0 in alternate columns
// (a code ending in an odd digit) or 64 throughout.
struct WideGlyph {
  int code, width, origin_x;
};
const WideGlyph kWideGlyphs[] = {{'M', 30, 1}, {'W', 32, 0}, {'A', 14, -2}, {'i', 5, 1}, {0x8151, 40, 0}};
bool g_proportional = true;
int wide_glyph(int, int code, GlyphBoxMetrics* m, uint8_t* buf, int size) {
  for (const WideGlyph& g : kWideGlyphs) {
    if (g.code != code) continue;
    *m = GlyphBoxMetrics{g.width, 1, g.origin_x, 15, g.width};
    const int pitch = (g.width + 3) & ~3;
    if (buf && size >= pitch)
      for (int x = 0; x < pitch; ++x) buf[x] = x >= g.width ? 0 : (code == 'W' && x % 2 ? 0 : 64);
    return pitch;
  }
  return fake_glyph(0, code, m, buf, size);
}
int wide_proportional(int) { return g_proportional ? 1 : 0; }
const FontBackend kWide = {fake_create, fake_destroy, fake_ascent, wide_glyph, fake_advance, wide_proportional};

}  // namespace

// A proportional face keeps the fixed pitch: a glyph wider than its half-width columns (half the
// em, 32 pixels at the message size 24, per byte of its code) is scaled into them by area, one
// that fits but stands out of them is centred, and a narrow one stays where the face puts it. A
// monospaced face keeps every glyph as it is.
TEST_F(AtlasTest, ProportionalGlyphsWiderThanTheirColumnsAreScaledIntoThem) {
  set_font_backend(&kWide);
  struct Case {
    bool proportional;
    int code, size;
    int first, last;  // the lit columns of the glyph's row
    int level;        // the grey value of its first column
  };
  const Case cases[] = {
      {true, 'M', 0, 0, 15, 255},      // 30 wide into 16
      {true, 'W', 0, 0, 15, 128},      // 64, 0, 64, 0 ... two columns to one: 32 -> 128
      {true, 'A', 0, 1, 14, 255},      // fits, but starts left of the pen: centred
      {true, 'i', 0, 1, 5, 255},       // narrow: where the face puts it
      {true, 0x8151, 0, 0, 31, 255},   // a double-byte code has two columns: 32
      {true, 'M', 30, 2, 21, 255},     // on the fly at 30: em 40, 20 pixels, 2 columns in
      {false, 'M', 0, 1, 30, 255},     // monospaced: as the face draws it
      {false, 0x8151, 0, 0, 35, 255},  // ... cut at the cell's edge only
  };
  const int row = 20 - 15 + 6;  // ascent - origin y + 6
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.proportional ? " proportional" : " monospaced") + " size " +
                 std::to_string(c.size));
    g_proportional = c.proportional;
    RasterizeGlyph(c.code, c.size);
    const uint8_t* g = c.size > 0 ? LargeGlyphPlane() : cell(c.code);
    ASSERT_NE(g, nullptr);
    const int w = c.size > 0 ? c.size + 12 : FontMetrics.cell_width;
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      if (g[row * w + x] != 0) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    EXPECT_EQ(g[row * w + c.first], c.level);
  }
  g_proportional = true;
}

TEST(GlyphAtlasDpi, ScaledSizeUsesTheScreenDpi) {
  EXPECT_EQ(DpiScaledFontSize(12), 12);
  ScreenDpi = 120;
  EXPECT_EQ(DpiScaledFontSize(12), 9);
  ScreenDpi = 96;
}

TEST(GlyphAtlasRealFont, DefaultFaceRendersVisibleCells) {
  EngineConfig.MessageFontBaseSize = 24;
  ComputeFontMetrics();
  ChooseFontName("");
  FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
  RasterizeGlyph(0x82A0, 0);  // あ
  RasterizeGlyph(0xB1, 0);    // half-width ｱ
  for (int code : {0x82A0, 0xB1}) {
    const uint8_t* g = FontAtlas.data() + static_cast<size_t>(GlyphCellIndex(code)) * FontMetrics.bytes_per_cell;
    int lit = 0;
    for (int i = 0; i < FontMetrics.cell_width * FontMetrics.cell_height; ++i) lit += g[i] != 0;
    EXPECT_GT(lit, 30) << std::hex << code;
    // Nothing on the border rows: the glyph sits inside its cell.
    for (int x = 0; x < FontMetrics.cell_width; ++x) EXPECT_EQ(g[x], 0);
  }
}
