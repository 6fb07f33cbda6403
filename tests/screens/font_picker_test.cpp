// The font picker of the configuration screen: the layout by the number of faces, hovering the
// list and the top strip, paging, picking, bold and closing without applying, and applying (the
// atlas is rebuilt in the chosen face and the choice is stored).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "graphics/glyph_atlas.h"
#include "graphics/soft_image_ops.h"
#include "platform/files.h"
#include "platform/kit.h"
#include "platform/settings_store.h"
#include "platform/soft_image.h"
#include "screens/config_screen.h"
#include "support/test_support.h"

namespace {

struct FontPickerTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    ResetEngineState();
    dir = testsupport::make_temp_dir("picker");
    ASSERT_EQ(set_current_folder(dir), 0);
    settings_set_file(dir + "/registry.ini");
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    EngineConfig.RegistryMakerKey = "Test";
    EngineConfig.RegistrySection = "FONT";
    saved_names = FontNameList;
    saved_name = FontName;
  }
  void TearDown() override {
    CloseFontPicker();
    FontNameList = saved_names;
    FontName = saved_name;
    FontSettings.bold = 0;
    kit_end();
    settings_set_file("");
    ResetEngineState();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void fonts(int n) {
    FontNameList.clear();
    for (int i = 0; i < n; ++i) FontNameList.push_back("FONT" + std::to_string(i));
  }
  // Points at (x, y) relative to the panel.
  void point(int x, int y) {
    MouseX = ConfigWorkCopy.picker.x + x;
    MouseY = ConfigWorkCopy.picker.y + y;
    FontPickerHover();
  }
  std::vector<std::string> saved_names;
  std::string saved_name;
};

}  // namespace

TEST_F(FontPickerTest, LayoutByTheNumberOfFaces) {
  struct Case { int n, columns, rows, pages; } cases[] = {
      {0, 2, 0, 1},   {10, 2, 10, 1}, {16, 2, 16, 1}, {17, 2, 16, 1}, {32, 3, 16, 1},
      {40, 3, 16, 1}, {48, 3, 16, 2}, {50, 3, 16, 2}, {200, 3, 16, 5},
  };
  for (const Case& c : cases) {
    fonts(c.n);
    OpenFontPicker();
    const FontPickerStateRecord& p = ConfigWorkCopy.picker;
    EXPECT_EQ(p.columns, c.columns) << c.n;
    EXPECT_EQ(p.rows, c.rows) << c.n;
    EXPECT_EQ(p.pages, c.pages) << c.n;
    EXPECT_EQ(p.x, (800 - (c.columns * 200 + 16)) / 2) << c.n;
    EXPECT_EQ(p.y, (600 - (c.rows * 20 + 32)) / 2) << c.n;
    int w = 0, h = 0;
    get_soft_image_size(p.image, &w, &h);
    EXPECT_EQ(w, c.columns * 200) << c.n;
    EXPECT_EQ(h, c.rows * 20 + 32) << c.n;
    CloseFontPicker();
  }
}

TEST_F(FontPickerTest, HoverListAndTopStrip) {
  fonts(50);
  OpenFontPicker();
  struct Case { int x, y, want; } cases[] = {
      {10, 40, 1},   {10, 61, 2},   {210, 40, 17}, {410, 351, 48}, {260, 5, 110}, {300, 5, 111},
      {360, 5, 112}, {380, 5, 113}, {420, 5, 0},   {-1, 40, 0},   {10, 400, 0},
  };
  for (const Case& c : cases) {
    point(c.x, c.y);
    EXPECT_EQ(ConfigWorkCopy.picker.hovered, c.want) << c.x << " " << c.y;
  }
  // Page 2 of 50 faces: only the first two positions react.
  point(380, 5);
  FontPickerClick(1);
  EXPECT_EQ(ConfigWorkCopy.picker.page, 1);
  point(10, 40);
  EXPECT_EQ(ConfigWorkCopy.picker.hovered, 1);
  point(10, 61);
  EXPECT_EQ(ConfigWorkCopy.picker.hovered, 2);
  point(10, 81);
  EXPECT_EQ(ConfigWorkCopy.picker.hovered, 0);
  // Next from the last page is the first; previous from the first is the last.
  point(380, 5);
  FontPickerClick(1);
  EXPECT_EQ(ConfigWorkCopy.picker.page, 0);
  point(360, 5);
  FontPickerClick(1);
  EXPECT_EQ(ConfigWorkCopy.picker.page, 1);
  // One page: no arrows.
  CloseFontPicker();
  fonts(10);
  OpenFontPicker();
  point(360, 5);
  EXPECT_EQ(ConfigWorkCopy.picker.hovered, 0);
}

TEST_F(FontPickerTest, ClosingWithoutApplyKeepsFaceAndBold) {
  fonts(5);
  FontName = "FONT2";
  FontSettings.bold = 0;
  OpenFontPicker();
  EXPECT_EQ(ConfigWorkCopy.picker.chosen, 3);
  point(10, 32 + 20 * 4 + 5);  // FONT4
  FontPickerClick(1);
  EXPECT_EQ(ConfigWorkCopy.picker.chosen, 5);
  point(260, 5);
  FontPickerClick(1);
  EXPECT_EQ(FontSettings.bold, 1);
  FontPickerClick(2);  // right click: closed, nothing applied
  EXPECT_EQ(ConfigWorkCopy.picker.open, 0);
  EXPECT_EQ(FontName, "FONT2");
  EXPECT_EQ(FontSettings.bold, 0);
}

TEST_F(FontPickerTest, ApplyWithNoChosenFaceDoesNothing) {
  fonts(3);
  FontName = "NOT INSTALLED";
  OpenFontPicker();
  EXPECT_EQ(ConfigWorkCopy.picker.chosen, 0);
  point(300, 5);
  FontPickerClick(1);
  EXPECT_EQ(ConfigWorkCopy.picker.open, 0);
  EXPECT_EQ(FontName, "NOT INSTALLED");
}

TEST_F(FontPickerTest, ApplyRebuildsTheAtlasInTheChosenFace) {
  BuildFontNameList();
  if (FontNameList.size() < 2) GTEST_SKIP() << "fewer than two Japanese faces installed";
  FontName = FontNameList[0];
  ComputeFontMetrics();
  BuildFontAtlas();
  const std::vector<uint8_t> before = FontAtlas;
  OpenFontPicker();
  const FontPickerStateRecord& p = ConfigWorkCopy.picker;
  point(10, 32 + 20 + 5);  // the second face
  FontPickerClick(1);
  point(300, 5);
  FontPickerClick(1);
  // The rebuild runs a slice a frame under a progress bar; the picker stays open meanwhile.
  ASSERT_EQ(p.rebuilding, 1);
  EXPECT_EQ(p.open, 1);
  int w = 0, h = 0;
  const uint32_t* px = SoftImagePixels32(p.image, &w, &h);
  auto bar = [&](int x) { return SoftImagePixels32(p.image, &w, &h)[(h / 2) * w + x]; };
  ASSERT_NE(px, nullptr);
  EXPECT_NE(bar(11), 0xFF00FF00u);  // nothing done yet
  int frames = 0;
  while (p.open && frames < 1000) {
    // Input is refused until the rebuild is done: hover, bold, right click, apply again.
    point(260, 5);
    EXPECT_EQ(p.hovered, 0);
    HandleConfigClick(1);
    HandleConfigClick(2);
    UpdateConfigHover();
    EXPECT_EQ(FontSettings.bold, 0);
    StepConfigClickGuard();  // the configuration screen's frame
    ++frames;
    if (frames == 1) {
      EXPECT_EQ(p.open, 1);
      EXPECT_EQ(bar(11), 0xFF00FF00u);     // the bar has started
      EXPECT_NE(bar(w - 12), 0xFF00FF00u);  // and is far from full
      // The choice is stored only with the atlas it makes.
      EXPECT_NE(settings_read_string("Software\\Test", "FONT", "FONT_NAME", ""), FontNameList[1]);
    }
    if (frames == FontAtlasRebuildRows / 2) {
      EXPECT_EQ(bar(w / 2 - 20), 0xFF00FF00u);
      EXPECT_NE(bar(w - 12), 0xFF00FF00u);
    }
  }
  EXPECT_EQ(frames, FontAtlasRebuildRows);
  EXPECT_EQ(p.open, 0);
  EXPECT_EQ(p.rebuilding, 0);
  EXPECT_EQ(FontName, FontNameList[1]);
  EXPECT_NE(FontAtlas, before) << "the glyphs did not change";
  EXPECT_EQ(settings_read_string("Software\\Test", "FONT", "FONT_NAME", ""), FontNameList[1]);
  // The same bytes as a rebuild in one go.
  const std::vector<uint8_t> stepped = FontAtlas;
  BuildFontAtlas();
  EXPECT_TRUE(FontAtlas == stepped);
}

TEST_F(FontPickerTest, ClosingDuringTheRebuildFinishesIt) {
  BuildFontNameList();
  if (FontNameList.size() < 2) GTEST_SKIP() << "fewer than two Japanese faces installed";
  FontName = FontNameList[1];
  ComputeFontMetrics();
  BuildFontAtlas();
  const std::vector<uint8_t> whole = FontAtlas;
  FontName = FontNameList[0];
  OpenFontPicker();
  point(10, 32 + 20 + 5);
  FontPickerClick(1);
  point(300, 5);
  FontPickerClick(1);
  for (int i = 0; i < 5; ++i) StepConfigClickGuard();
  ASSERT_EQ(ConfigWorkCopy.picker.rebuilding, 1);
  // The screen closes under it (a scene reset, the window closed): the atlas is made whole.
  CloseFontPicker();
  EXPECT_EQ(ConfigWorkCopy.picker.open, 0);
  EXPECT_EQ(ConfigWorkCopy.picker.rebuilding, 0);
  EXPECT_EQ(FontAtlasRebuild.active, 0);
  EXPECT_EQ(FontName, FontNameList[1]);
  EXPECT_TRUE(FontAtlas == whole);
  EXPECT_TRUE(std::filesystem::exists(FontAtlasFilePath));
}
