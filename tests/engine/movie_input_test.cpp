// Input while a movie plays: the click that ends it (not when movies may not be skipped), and the
// menu choices that wait or are thrown away until it is over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/engine_config.h"
#include "core/kit_archive_layer.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/frame_loop.h"
#include "engine/input_dispatch.h"
#include "screens/confirm_panel.h"
#include "graphics/movie.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/image_decode.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/sjis.h"
#include "script/script_cells.h"
#include "script/script_state.h"
#include "script/script_vars.h"
#include "support/test_support.h"

namespace {

void draw_grey(int frame, int w, int h, uint8_t* bgra, void*) {
  for (int i = 0; i < w * h * 4; ++i) bgra[i] = (i % 4 == 3) ? 255 : uint8_t(frame * 20);
}

struct MovieInputTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    ResetEngineState();
    kit_select_host(KitHost::headless);
    ASSERT_EQ(set_graphics_mode(800, 600, 32, 60), 0);
    ASSERT_EQ(kit_init(), 0);
    EngineConfig.ScreenWidth = 800;
    EngineConfig.ScreenHeight = 600;
    FrameCounter = 1;
    GameMode = 1;
    SysVar[1] = 1;
    ScriptMenuReady = 1;  // a game in play, whose script has set its save rules
    SysVar[S_MovieNoSkip] = 0;
    SysVar[S_MovieFps] = 0;
    ScreenMode = 0;
    dir = testsupport::make_temp_dir("movieinput");
    set_current_folder(dir);
    SetFolderArchiveExtension("VRO");
    ASSERT_EQ(write_movie_file(dir + "/OP.ogv", 1, 64, 48, 25, 50, draw_grey, nullptr, 0), 0);
    std::vector<uint8_t> jpg;
    std::vector<uint8_t> px(8 * 8 * 4, 200);
    ASSERT_TRUE(encode_jpeg(px.data(), 8, 8, 32, 90, false, false, &jpg));
    std::filesystem::create_directories(dir + "/vr_jpg");
    for (int n = 1; n <= 12; ++n) {
      char name[64];
      std::snprintf(name, sizeof name, "/vr_jpg/SQ%02d.JPG", n);
      testsupport::write_file(dir + name, std::string(jpg.begin(), jpg.end()));
    }
    for (const char* item : {"セーブ", "ゲーム終了", "最大化"}) add_menu_item(utf8_to_sjis(item));
  }
  void TearDown() override {
    ResetMovieState();
    kit_end();
  }
  void script(const std::vector<std::string>& lines) {
    std::vector<std::string> shifted;
    const int now = headless_frames_presented();
    for (const std::string& l : lines) {
      const size_t sp = l.find(' ');
      shifted.push_back(std::to_string(now + std::stoi(l.substr(0, sp))) + l.substr(sp));
    }
    std::string error;
    ASSERT_EQ(headless_set_script_input(shifted, &error), 0) << error;
  }
  bool poll() {
    const bool consumed = ProcessInput();
    present_frame();
    return consumed;
  }
};

TEST_F(MovieInputTest, AClickEndsAKitMovieUnlessMoviesMayNotBeSkipped) {
  VarG[G_MovieType] = 2;
  StartAnim("OP");
  ASSERT_NE(MovieGraph, -1);
  ASSERT_EQ(ScreenEffectState, 1);
  const int graph = MovieGraph;
  SysVar[S_MovieNoSkip] = 1;
  script({"0 click 400 300"});
  poll();
  poll();
  EXPECT_EQ(MovieGraph, graph);
  EXPECT_EQ(ScreenEffectState, 1);
  SysVar[S_MovieNoSkip] = 0;
  script({"0 click 400 300"});
  EXPECT_FALSE(poll());  // ended, and the click is not consumed
  EXPECT_EQ(MovieGraph, -1);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(is_graph_valid(graph), 0);
}

TEST_F(MovieInputTest, MenuChoicesWaitOrAreThrownAwayWhileAMoviePlays) {
  VarG[G_MovieType] = 2;
  StartAnim("OP");
  ASSERT_NE(MovieGraph, -1);
  script({"0 menu セーブ", "0 menu ゲーム終了"});
  EXPECT_FALSE(poll());
  EXPECT_EQ(SystemScreenId, 0);  // the save screen did not open
  ResetMovieState();  // the movie is over: the end item acts now, the greyed save item was not taken
  ScreenEffectState = 0;
  EXPECT_TRUE(poll());
  EXPECT_EQ(ConfirmKind, 2);  // the end panel asks first
  EXPECT_EQ(SystemScreenId, 0);  // the save screen did not open
  CloseConfirmPanel();
  ScreenEffectState = 0;
  // A JPEG sequence: "最大化" is thrown away.
  VarG[G_MovieType] = 0;
  StartAnim("SQ");
  ASSERT_TRUE(JpegMoviePlaying());
  script({"0 menu 最大化"});
  EXPECT_FALSE(poll());
  EXPECT_EQ(ScreenMode, 0);
  // A click ends the sequence.
  script({"0 click 400 300"});
  poll();
  EXPECT_FALSE(JpegMoviePlaying());
  EXPECT_EQ(ScreenEffectState, 0);
}

}  // namespace
