// A whole 1920 x 1080 frame of a busy scene through the composer, as a ratio to copying one frame
// (BM_MemcpyFrame1080p) in the same run: an opaque background, five standing sprites (a body and
// a face part each), eight layer objects, the face picture and the text window. Target <= 6x.
//   varo_bench --benchmark_filter=1080p --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/background.h"
#include "graphics/composer.h"
#include "screens/frame_composer.h"
#include "graphics/picture_cache.h"
#include "graphics/scene_objects.h"
#include "graphics/sprites.h"
#include "graphics/text_window.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "script/script_cells.h"
#include "script/script_vars.h"

namespace {
constexpr int kW = 1920, kH = 1080;

double g_frame_copy_ns = 0;

// A graph of w x h with random colours and the alpha alpha_of(x, y).
template <typename AlphaOf>
int make_picture(int w, int h, uint32_t seed, AlphaOf alpha_of) {
  std::mt19937 rng(seed);
  const int g = make_graph(w, h);
  auto* px = reinterpret_cast<uint32_t*>(get_graph_pixels(g));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = (uint32_t(alpha_of(x, y)) << 24) | (rng() & 0xffffffu);
  return g;
}

// Opaque inside an ellipse filling the picture, transparent outside, a soft edge between.
auto ellipse_alpha(int w, int h) {
  return [w, h](int x, int y) {
    const double u = (x - w / 2.0) / (w / 2.0), v = (y - h / 2.0) / (h / 2.0);
    const double d = std::sqrt(u * u + v * v);
    return d <= 0.97 ? 255 : d >= 1.0 ? 0 : static_cast<int>((1.0 - d) / 0.03 * 255);
  };
}

void BM_MemcpyFrame1080p(benchmark::State& state) {
  std::vector<uint32_t> a(size_t(kW) * kH, 0x12345678u), b(size_t(kW) * kH);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  g_frame_copy_ns = state.iterations() ? ns / double(state.iterations()) : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MemcpyFrame1080p);

void set_up_stage() {
  kit_select_host(KitHost::headless);
  set_graphics_mode(kW, kH, 32, 0);
  kit_init();
  EngineConfig.ScreenWidth = kW;
  EngineConfig.ScreenHeight = kH;
  GameMode = 1;
  SystemScreenId = 0;
  ScreenOffsetX = ScreenOffsetY = 0;
  ProbeGraph = make_graph(1, 1);
  // The background.
  BgGraph = make_picture(kW, kH, 1, [](int, int) { return 255; });
  SysVar[150] = 0;
  // Five standing sprites, 600 x 1000 bodies with a 240 x 160 face part.
  SpriteCount = 5;
  SysVar[S_SpriteArrangement] = 0;
  for (int i = 0; i < 5; ++i) {
    GraphCacheSlot& base = SpriteGraphCache[i];
    base.graph = make_picture(600, 1000, 10 + i, ellipse_alpha(600, 1000));
    base.width = 600;
    base.height = 1000;
    base.age = 10;
    GraphCacheSlot& part = SpritePartCache[i];
    part.graph = make_picture(240, 160, 20 + i, ellipse_alpha(240, 160));
    part.age = 39;
    SpritePartList[i][0] = i;
    SpritePartList[i][1] = i;
    SpritePartOffset[i][1] = {180, 200};
    SpritePartCount[i] = 2;
    SpritePosition[i] = {60 + 360 * i, 80};
    SysVar[S_SpriteFadeAlpha + i] = 255 * 256;
  }
  // Eight layer objects above the background, the sprites and the window.
  for (int s = 0; s < 8; ++s) {
    ObjectGraphs[s] = make_picture(160, 160, 30 + s, ellipse_alpha(160, 160));
    int32_t* cell = &SysVar[S_LayerObject + kLayerObjectCells * s];
    cell[0] = 1 + s % 3;
    cell[1] = 100 + 220 * s;
    cell[2] = 60 + 40 * s;
    cell[3] = s % 2 ? 255 : 200;
  }
  // The text window with the face picture.
  WindowGraph = make_picture(1880, 300, 40, [](int, int) { return 210; });
  SysVar[S_TextWindowShown] = 1;
  SysVar[184] = 20;
  SysVar[185] = 760;
  VarG[G_WindowAlpha] = 200;
  FaceState.base_graph = make_picture(200, 200, 50, ellipse_alpha(200, 200));
  FaceState.part_count = 1;
  FaceState.x = 40;
  FaceState.y = 800;
}

void BM_ComposeStage1080p(benchmark::State& state) {
  set_up_stage();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) ComposeFrame();
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (g_frame_copy_ns > 0 && state.iterations())
    state.counters["x_memcpy"] = ns / double(state.iterations()) / g_frame_copy_ns;
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  kit_end();
}
BENCHMARK(BM_ComposeStage1080p)->Unit(benchmark::kMillisecond);

}  // namespace
