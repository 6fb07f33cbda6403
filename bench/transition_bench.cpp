// Transition speed at 1920 x 1080, as a ratio to copying one frame (BM_Memcpy1080p) in the same
// run: one frame of a rule fade with a rule picture from a file (MFADE) draws the old screen over
// the new one through the engine's transition step. Target <= 3x. Run with
//   varo_bench --benchmark_filter=1080p --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "core/engine_config.h"
#include "core/mode_cells.h"
#include "graphics/transitions.h"
#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/soft_image.h"

namespace {
constexpr int kW = 1920, kH = 1080;

double g_memcpy_ns = 0;

double ns_per_iteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  return state.iterations() ? ns / double(state.iterations()) : 0;
}

void BM_Memcpy1080p(benchmark::State& state) {
  std::vector<uint32_t> a(size_t(kW) * kH, 0x12345678u), b(size_t(kW) * kH);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  g_memcpy_ns = ns_per_iteration(start, state);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Memcpy1080p);

void BM_RuleTransition1080p(benchmark::State& state) {
  compositor_set_back_buffer_size(kW, kH);
  set_blend_mode(1, 255);
  set_draw_brightness(255, 255, 255);
  clear_draw_target();
  EngineConfig.ScreenWidth = kW;
  EngineConfig.ScreenHeight = kH;
  ScreenOffsetX = ScreenOffsetY = 0;
  FrameSkipTicks = 0;
  // The old screen: random colours. The rule picture as a file gives it: a 32-bit picture, here a
  // diagonal gradient with noise.
  std::mt19937 rng(7);
  TransitionSnapshot = make_graph(kW, kH);
  auto* old_px = reinterpret_cast<uint32_t*>(get_graph_pixels(TransitionSnapshot));
  for (size_t i = 0; i < size_t(kW) * kH; ++i) old_px[i] = 0xff000000u | (rng() & 0xffffffu);
  const int rule_image = make_soft_image_argb(kW, kH);
  auto* rule_px = reinterpret_cast<uint32_t*>(get_soft_image_pixels(rule_image));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t g = ((x + y) * 255 / (kW + kH) + (rng() & 15)) & 255;
      rule_px[size_t(y) * kW + x] = 0xff000000u | g << 16 | g << 8 | g;
    }
  MaskImage.soft_image = rule_image;
  MaskImage.rule_graph = make_rule_graph_from_soft_image(rule_image);
  const int total = 1700;  // 100 frames: every border level of the fade comes up
  int frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TransitionState = TransitionStateRecord{126, total - 17 * (frame % 99), total};
    ScreenEffectState = 2;
    DrawTransitionStep();
    ++frame;
  }
  if (g_memcpy_ns > 0) state.counters["x_memcpy"] = ns_per_iteration(start, state) / g_memcpy_ns;
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
  ResetTransitions();
}
BENCHMARK(BM_RuleTransition1080p);

}  // namespace
