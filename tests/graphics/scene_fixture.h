#pragma once
// A headless 320 x 240 game with a picture folder for the sprite, object and face tests. Frames
// presented by blocking animations are recorded: the cells a test asks for and the colour at a
// few points of each frame.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "engine/engine_reset.h"
#include "engine/frame_loop.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "screens/graphics_restore.h"
#include "graphics/picture_cache.h"
#include "graphics/scene_objects.h"
#include "graphics/sprite_definitions.h"
#include "graphics/sprites.h"
#include "picture_fixtures.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "script/script_vars.h"

namespace scenefix {

constexpr int kW = 320, kH = 240;

// The colour of the last presented frame at x, y as 0xRRGGBB.
inline uint32_t presented_at(int x, int y) {
  int w = 0, h = 0;
  const auto& px = headless_presented_pixels(&w, &h);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFFu;
  const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
  return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// What each presented frame showed.
struct FrameRecord {
  std::vector<int32_t> values;   // by the recorder's value function
  std::vector<uint32_t> colours;  // at the recorder's points
};

struct Recorder {
  std::function<std::vector<int32_t>()> values = [] { return std::vector<int32_t>{}; };
  std::vector<std::pair<int, int>> points;
  std::vector<FrameRecord> frames;
};
inline Recorder*& current_recorder() {
  static Recorder* r = nullptr;
  return r;
}
inline int recording_present() {
  const int result = present_frame();
  if (Recorder* r = current_recorder()) {
    FrameRecord f;
    f.values = r->values();
    for (auto [x, y] : r->points) f.colours.push_back(presented_at(x, y));
    r->frames.push_back(f);
  }
  return result;
}

class SceneTest : public ::testing::Test {
 protected:
  picfix::Game game;
  Recorder recorder;

  void SetUp() override {
    kit_select_host(KitHost::headless);
    set_graphics_mode(kW, kH, 32, 0);
    ASSERT_EQ(kit_init(), 0);
    set_graphics_restore_callback(OnGraphicsRestore);
    EngineConfig.ScreenWidth = kW;
    EngineConfig.ScreenHeight = kH;
    GameMode = 1;
    SystemScreenId = 0;
    ShakeState = ShakeStateRecord();
    ComposerState = ComposerStateRecord();
    RestoreAllGraphics(0);
    FrameCalls.present = recording_present;
    current_recorder() = &recorder;
  }
  void TearDown() override {
    current_recorder() = nullptr;
    ResetFrameLoopCalls();
    kit_end();
  }
  // Composes and presents one frame.
  void frame() {
    ComposeFrame();
    present_frame();
  }
  uint32_t at(int x, int y) { return presented_at(x, y); }
};

// fg over bg at opacity a (0..255), as the compositor blends (within a level).
inline uint32_t blend(uint32_t bg, uint32_t fg, int a) {
  uint32_t out = 0;
  for (int sh : {16, 8, 0}) {
    const int b = (bg >> sh) & 0xFF, f = (fg >> sh) & 0xFF;
    out |= static_cast<uint32_t>((b * (255 - a) + f * a + 127) / 255) << sh;
  }
  return out;
}
inline bool near(uint32_t a, uint32_t b, int tol = 2) {
  for (int sh : {16, 8, 0}) {
    const int d = static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF);
    if (d > tol || d < -tol) return false;
  }
  return true;
}

}  // namespace scenefix
