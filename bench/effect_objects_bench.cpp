// Effect objects at 1920 x 1080: 64 running objects (the five slots with their main picture and
// ten tracks each, 55, and a second group of one slot with its picture and eight tracks, 9, as
// another drawer such as the battle shows them) stepped and drawn once per iteration, as a ratio
// to copying one 1920 x 1080 frame measured in the same run. Target: x_memcpy <= 4. Run with
//   varo_bench --benchmark_filter=EffectObjects --benchmark_repetitions=10 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics/effect_objects.h"
#include "platform/compositor.h"
#include "platform/graph.h"
#include "platform/soft_image.h"

namespace {
constexpr int kW = 1920, kH = 1080;

// Nanoseconds of one copy of a 1920 x 1080 frame, the median of a few.
double memcpy_frame_ns() {
  std::vector<uint32_t> a(size_t(kW) * kH, 0x12345678u), b(size_t(kW) * kH);
  std::vector<double> runs;
  for (int i = 0; i < 31; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    runs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Three pictures of a typical effect: a 96 x 96 disc with soft alpha, its back face, a 48 x 64 drop.
void give_frames(ManpuState& s) {
  const int sizes[3][2] = {{96, 96}, {96, 96}, {48, 64}};
  s.frames.assign(3, ManpuFrame());
  for (int i = 0; i < 3; ++i) {
    ManpuFrame& f = s.frames[size_t(i)];
    const int w = sizes[i][0], h = sizes[i][1];
    f.image = make_soft_image_argb(w, h);
    uint8_t* px = get_soft_image_pixels(f.image);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5, d = dx * dx + dy * dy;
        uint8_t* p = px + (size_t(y) * w + x) * 4;
        p[0] = uint8_t(80 * i + x), p[1] = uint8_t(200 - y), p[2] = 230;
        p[3] = d < 0.2 ? 255 : d < 0.25 ? uint8_t((0.25 - d) * 5100) : 0;
      }
    f.width = w;
    f.height = h;
    f.graph = make_graph_from_soft_image(f.image);
  }
}

// Slot k of a group: a main picture that turns (slot 2 also tilts in space) and `tracks` tracks
// spread over the screen, a third of them turned and zoomed.
void start_slot(int slot, int tracks, int seed) {
  std::vector<std::string> lines = {":B", "TYPE:ABS", "GRA:F1,F2,F3"};
  std::string init = "X" + std::to_string(200 + 350 * slot) + ",Y" + std::to_string(300 + 97 * seed) + ",P1";
  lines.push_back(init);
  for (int t = 0; t < tracks; ++t) {
    const int x = 100 + ((t * 173 + seed * 311) % 1700), y = 80 + ((t * 97 + seed * 53) % 900);
    const bool turned = t % 3 == 0;
    lines.push_back("#" + std::to_string(t) + "," + std::to_string(1 + t % 3) + "," + std::to_string(x) + "," +
                    std::to_string(y) + ",200," + (turned ? "1300," + std::to_string(20 * t) : "1000,0"));
  }
  lines.push_back(slot == 2 ? "[0,R+2,RY+3,~,]" : "[0,R+2,~,]");
  const ManpuDefinition d = CompileManpuDefinition(lines, "B", false);
  ApplyManpuDefinition(d, slot);
  ManpuState& s = ManpuSlot[slot];
  s.frames.clear();
  give_frames(s);
  s.zoom = 1200;
}

void BM_EffectObjects1080p(benchmark::State& state) {
  compositor_set_back_buffer_size(kW, kH);
  set_blend_mode(1, 255);
  set_draw_brightness(255, 255, 255);
  clear_draw_target();
  ResetManpu();
  // The second group first, kept aside: one slot, 9 pictures.
  start_slot(0, 8, 7);
  ManpuState group_b = std::move(ManpuSlot[0]);
  ManpuSlot[0] = ManpuState();
  for (int slot = 0; slot < kManpuSlots; ++slot) start_slot(slot, kManpuTracks, slot);

  const double copy_ns = memcpy_frame_ns();
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    StepManpu();
    DrawManpuLayer(1);
    std::swap(ManpuSlot[0], group_b);
    for (int slot = 1; slot < kManpuSlots; ++slot) ManpuSlot[slot].layer = 0;
    StepManpu();
    DrawManpuLayer(1);
    for (int slot = 1; slot < kManpuSlots; ++slot) ManpuSlot[slot].layer = 1;
    std::swap(ManpuSlot[0], group_b);
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  if (state.iterations() > 0 && copy_ns > 0) state.counters["x_memcpy"] = ns / double(state.iterations()) / copy_ns;
  state.counters["objects"] = 64;
  for (auto& f : group_b.frames) {
    delete_graph(f.graph);
    delete_soft_image(f.image);
  }
  ResetManpu();
}
BENCHMARK(BM_EffectObjects1080p);
}  // namespace
