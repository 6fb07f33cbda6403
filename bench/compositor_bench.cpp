// Compositor speed at 1280 x 720, as ratios to copying one frame (BM_Memcpy720p) in the same run:
// targets one blend <= 3x, one stretch <= 6x, a typical frame <= 12x. Run with
//   varo_bench --benchmark_filter=720p --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/soft_image.h"

namespace {
constexpr int kW = 1280, kH = 720;

// A graph of w x h whose texel alpha comes from alpha_of(x, y) and whose colours are random.
template <typename AlphaOf>
int make_bench_graph(int w, int h, uint32_t seed, AlphaOf alpha_of) {
  std::mt19937 rng(seed);
  int g = make_graph(w, h);
  auto* px = reinterpret_cast<uint32_t*>(get_graph_pixels(g));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * w + x] = (uint32_t(alpha_of(x, y)) << 24) | (rng() & 0xffffffu);
  return g;
}

// Nanoseconds per copy of one frame in the latest BM_Memcpy720p run: every benchmark below
// reports its own time as the ratio x_memcpy to it.
double g_memcpy_ns = 0;

struct RatioTimer {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  double ns_per_iteration(const benchmark::State& state) const {
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() ? ns / double(state.iterations()) : 0;
  }
  void report(benchmark::State& state) const {
    if (g_memcpy_ns > 0) state.counters["x_memcpy"] = ns_per_iteration(state) / g_memcpy_ns;
  }
};

void setup_screen() {
  compositor_set_back_buffer_size(kW, kH);
  set_blend_mode(1, 255);
  set_draw_brightness(255, 255, 255);
  clear_draw_target();
}

void BM_Memcpy720p(benchmark::State& state) {
  std::vector<uint32_t> a(size_t(kW) * kH, 0x12345678u), b(size_t(kW) * kH);
  RatioTimer timer;
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  g_memcpy_ns = timer.ns_per_iteration(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_Memcpy720p);

void BM_BlendLayer720p(benchmark::State& state) {
  setup_screen();
  std::mt19937 rng(3);
  int g = make_bench_graph(kW, kH, 1, [&](int, int) { return 1 + rng() % 255; });
  set_blend_mode(1, 200);
  RatioTimer timer;
  for (auto _ : state) draw_graph(0, 0, g, 1);
  timer.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_BlendLayer720p);

void BM_StretchLayer720p(benchmark::State& state) {
  setup_screen();
  int g = make_bench_graph(640, 360, 2, [](int, int) { return 255; });
  RatioTimer timer;
  for (auto _ : state) draw_graph_stretched(0, 0, kW, kH, g, 0);
  timer.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_StretchLayer720p);

void BM_RuleDraw720p(benchmark::State& state) {
  setup_screen();
  int g = make_bench_graph(kW, kH, 4, [](int, int) { return 255; });
  // A rule graph of random levels (the noise pattern of the generated rules).
  std::vector<uint32_t> levels(size_t(kW) * kH);
  std::mt19937 rng(5);
  for (auto& l : levels) l = rng() & 255;
  int rule_img = make_soft_image_palette(kW, kH);
  for (int i = 0; i < 256; ++i) set_soft_image_palette(rule_img, i, i, i, i, 0);
  uint8_t* rp = get_soft_image_pixels(rule_img);
  for (size_t i = 0; i < levels.size(); ++i) rp[i] = uint8_t(levels[i]);
  int rule = make_rule_graph_from_soft_image(rule_img);
  int border = 0;
  RatioTimer timer;
  for (auto _ : state) {
    draw_graph_with_rule(0, 0, g, rule, border, 64, 0);
    border = (border + 17) & 255;
  }
  timer.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_RuleDraw720p);

// Clear, opaque background, three 400 x 600 sprites with alpha, a 1280 x 200 text window at
// opacity 200 and 400 glyph cells of 36 x 46 tinted by the text colour.
void BM_ComposeTypical720p(benchmark::State& state) {
  setup_screen();
  int bg = make_bench_graph(kW, kH, 6, [](int, int) { return 255; });
  // Sprites: an opaque figure inside a transparent frame with a soft edge.
  int sprite = make_bench_graph(400, 600, 7, [](int x, int y) {
    int dx = x - 200, dy = y - 330;
    int d = dx * dx / 16 + dy * dy / 64;  // an ellipse
    return d < 2000 ? 255 : (d < 2400 ? 255 - (d - 2000) * 255 / 400 : 0);
  });
  int window = make_bench_graph(kW, 200, 8, [](int x, int y) {
    return (x < 8 || y < 8 || x >= kW - 8 || y >= 192) ? 255 : 180;
  });
  // Glyph cells: strokes cover about a quarter of each cell, anti-aliased.
  std::mt19937 rng(9);
  int glyph = make_bench_graph(36, 46, 10, [&](int x, int y) {
    bool stroke = (x > 6 && x < 30 && y > 8 && y < 38) && ((x / 3 + y / 4) % 4 == 0 || (y % 9) < 2);
    return stroke ? 255 : (rng() % 8 == 0 ? int(rng() % 255) : 0);
  });
  RatioTimer timer;
  for (auto _ : state) {
    set_blend_mode(1, 255);
    set_draw_brightness(255, 255, 255);
    clear_draw_target();
    draw_graph(0, 0, bg, 0);
    for (int i = 0; i < 3; ++i) draw_graph(40 + i * 420, 120, sprite, 1);
    set_blend_mode(1, 200);
    draw_graph(0, 520, window, 1);
    set_blend_mode(1, 255);
    set_draw_brightness(255, 230, 200);
    for (int i = 0; i < 400; ++i) draw_graph(20 + (i % 34) * 36, 530 + (i / 34) % 4 * 46, glyph, 1);
  }
  timer.report(state);
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_ComposeTypical720p);

}  // namespace

namespace {
// Effect objects: a 400 x 600 sprite turned and zoomed, and the same tilted as a quad.
void BM_RotateSprite720p(benchmark::State& state) {
  setup_screen();
  int sprite = make_bench_graph(400, 600, 11, [](int x, int) { return x % 7 ? 255 : 128; });
  double angle = 0.3;
  RatioTimer timer;
  for (auto _ : state) {
    draw_graph_rotated(640, 360, 1.1, angle, sprite, 1);
    angle += 0.01;
  }
  timer.report(state);
}
BENCHMARK(BM_RotateSprite720p);

void BM_QuadSprite720p(benchmark::State& state) {
  setup_screen();
  int sprite = make_bench_graph(400, 600, 12, [](int x, int) { return x % 7 ? 255 : 128; });
  RatioTimer timer;
  for (auto _ : state) draw_graph_quad(450, 60, 850, 100, 830, 640, 470, 680, sprite, 1);
  timer.report(state);
}
BENCHMARK(BM_QuadSprite720p);
}  // namespace
