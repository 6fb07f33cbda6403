// A text line typed into the back buffer of the headless host with the installed Japanese
// face: it appears over several frames, a click shows the page and then the next page, and a
// second run gives the same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "engine/game_step.h"
#include "engine/input_dispatch.h"
#include "graphics/glyph_atlas.h"
#include "graphics/message_layout.h"
#include "graphics/text_page.h"
#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sjis.h"
#include "script/script_vars.h"

namespace {

std::string J(const char* utf8) { return utf8_to_sjis(utf8); }

int lit_pixels() {
  BackBufferView v = get_back_buffer();
  int n = 0;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      const uint8_t* p = v.pixels + y * v.pitch + x * 4;
      if (p[0] > 128 && p[1] > 128 && p[2] > 128) ++n;
    }
  return n;
}

struct TextFrames : ::testing::Test {
  void SetUp() override {
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    EngineConfig.MessageFontBaseSize = 24;
    ComputeFontMetrics();
    ChooseFontName("");
    FontAtlas.assign(static_cast<size_t>(GlyphCellCount) * FontMetrics.bytes_per_cell, 0);
    for (const char* t : {"こんにちは、世界。次のページです。"}) {
      std::string s = J(t);
      for (size_t i = 0; i < s.size(); i = sjis_next(s, i)) RasterizeGlyph(sjis_char_code(s, i), 0);
    }
    ResetGlyphGraphs(0);
    SysVar[1] = 1;
    SysVar[14] = 1;
    SysVar[184] = 50;
    SysVar[185] = 420;
    SysVar[186] = 20;
    SysVar[187] = 10;
    SysVar[190] = 20;
    SysVar[191] = 3;
    SysVar[192] = 26;
    SysVar[193] = 34;
    TextSpeed = 180;
    GameMode = 1;
    ClearTextPage();
  }
  void TearDown() override { kit_end(); }
  // Draws and presents one frame; returns its hash.
  uint64_t frame() {
    clear_draw_target();
    DrawMessageGlyphs(255);
    present_frame();
    return headless_frame_hash();
  }
  std::vector<uint64_t> type_page(const char* utf8, std::vector<int>* lit) {
    PendingMessage = J(utf8);
    LayoutMessage();
    WaitState = 1;
    std::vector<uint64_t> hashes;
    for (int k = 0; k < 20; ++k) {
      hashes.push_back(frame());
      if (lit) lit->push_back(lit_pixels());
    }
    return hashes;
  }
};

}  // namespace

TEST_F(TextFrames, TextAppearsOverFramesAndAClickShowsTheNextPage) {
  std::vector<int> lit;
  std::vector<uint64_t> first = type_page("こんにちは、世界。", &lit);
  EXPECT_EQ(lit.front() < lit.back(), true);
  for (int k = 0; k + 5 < 8; ++k) EXPECT_LT(lit[k], lit[k + 5]) << k;
  EXPECT_EQ(TypingState, 0);
  EXPECT_EQ(lit[18], lit[19]);  // fully shown
  EXPECT_GT(lit.back(), 200);
  if (const char* shot = std::getenv("VARO_TEXT_SHOT")) headless_save_png(shot);

  // A click at the page end takes the page into the backlog.
  std::string error;
  int now = headless_frames_presented();
  ASSERT_EQ(headless_set_script_input({std::to_string(now) + " click 300 300"}, &error), 0) << error;
  EXPECT_TRUE(ProcessInput());
  EXPECT_EQ(WaitState, 0);
  ASSERT_EQ(BacklogTextList.size(), 1u);
  EXPECT_EQ(BacklogTextList[0], J("こんにちは、世界。"));
  std::vector<int> lit2;
  std::vector<uint64_t> second = type_page("次のページです。", &lit2);
  EXPECT_NE(second.back(), first.back());

  // The same page typed again gives the same frames.
  ClearTextPage();
  std::vector<uint64_t> again = type_page("こんにちは、世界。", nullptr);
  EXPECT_EQ(again, first);
}
