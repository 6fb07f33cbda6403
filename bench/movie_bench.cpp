// Movie frames at 1280 x 720: decode one frame and convert it into the movie graph, as a draw of
// a playing movie does, for MPEG-1 (argument 0) and Theora (argument 1). The counter
// budget_share is the time of one frame over the frame budget at 60 Hz (16.67 ms). Run with
//   varo_bench --benchmark_filter=MovieFrame --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/movie.h"
#include "platform/sound.h"

namespace {

constexpr int kW = 1280, kH = 720, kFps = 30, kFrames = 90;

// Moving shapes over a shaded background with grain: every frame differs everywhere.
void draw_scene(int frame, int w, int h, uint8_t* bgra, void*) {
  uint32_t seed = 12345u + uint32_t(frame);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bgra + (size_t(y) * w + x) * 4;
      const double fx = x / double(w), fy = y / double(h);
      const double base = 0.5 + 0.3 * std::sin(fx * 6.0 + frame * 0.1) * std::cos(fy * 4.0 - frame * 0.07);
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 29) - 4;
      const int cx = (frame * 17) % w, cy = h / 2;
      const bool ball = (x - cx) * (x - cx) + (y - cy) * (y - cy) < 120 * 120;
      for (int c = 0; c < 3; ++c) {
        const int v = ball ? 60 + 60 * c : int(255 * base * (0.6 + 0.2 * c)) + grain;
        p[c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
      p[3] = 255;
    }
  }
}

class BenchClock : public ClockInterface {
 public:
  int64_t now = 0;
  int64_t now_ms() override { return now; }
  DateTime date_time() override { return DateTime(); }
  void sleep(int ms) override { now += ms; }
};

const std::string& movie_file(int kind) {
  static std::string paths[2];
  if (paths[kind].empty()) {
    char dir[] = "/tmp/varo-bench-XXXXXX";
    if (!mkdtemp(dir)) return paths[kind];
    const std::string path = std::string(dir) + (kind == 0 ? "/M720.MPG" : "/M720.OGV");
    if (write_movie_file(path, kind, kW, kH, kFps, kFrames, draw_scene, nullptr, 0) == 0) paths[kind] = path;
  }
  return paths[kind];
}

void BM_MovieFrame720p(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string& path = movie_file(kind);
  std::string bytes;
  if (FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  if (bytes.empty()) {
    state.SkipWithError("no movie");
    return;
  }
  BenchClock clock;
  set_clock(&clock);
  int graph = -1;
  int frame = 0;
  double ns = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (graph == -1 || frame >= kFrames - 1) {
      state.PauseTiming();
      delete_graph(graph);
      clock.now = 0;
      graph = open_movie_graph_from_memory(bytes.data(), bytes.size());
      play_movie(graph, 1);
      frame = 0;
      state.ResumeTiming();
    }
    ++frame;
    clock.now = int64_t(frame) * 1000 / kFps + 1;  // exactly one new frame is due
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(get_movie_state(graph));
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  delete_graph(graph);
  set_clock(nullptr);
  state.counters["budget_share"] = frames ? ns / frames / (1e9 / 60.0) : 0;
  state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_MovieFrame720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening a ten-minute movie against a ten-second one in the same run (160 x 120 at 25 fps with
// a tone, MPEG-1 with MPEG audio (argument 0) or Theora with Vorbis (argument 1), from the
// fixture writer), with the headless output open so that the sound is set up as in a game. The
// counters give each open's time (ms, first frame included) and the heap the open movie holds
// (MB), and the long movie's extra; the targets are under 50 ms and under 20 MB extra. Run with
//   varo_bench --benchmark_filter=OpenLongMovie
constexpr int kLongW = 160, kLongH = 120, kLongFps = 25;

void draw_flat(int frame, int w, int h, uint8_t* bgra, void*) {
  for (int i = 0; i < w * h; ++i) {
    bgra[i * 4] = uint8_t(frame * 7);
    bgra[i * 4 + 1] = uint8_t(frame * 13 + i);
    bgra[i * 4 + 2] = uint8_t(200 - frame);
    bgra[i * 4 + 3] = 255;
  }
}

// Heap bytes in use (the allocator's own count, mapped blocks included).
double heap_mb() {
  const struct mallinfo2 mi = mallinfo2();
  return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

const std::string& long_movie_folder() {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/varo-bench-long-XXXXXX";
    if (!mkdtemp(tmpl)) return dir;
    const std::string d = tmpl;
    for (int kind : {0, 1}) {
      const char* ext = kind == 0 ? ".MPG" : ".OGV";
      if (write_movie_file(d + "/SHORT" + ext, kind, kLongW, kLongH, kLongFps, 10 * kLongFps, draw_flat, nullptr, 440) !=
              0 ||
          write_movie_file(d + "/LONG" + ext, kind, kLongW, kLongH, kLongFps, 600 * kLongFps, draw_flat, nullptr, 440) !=
              0)
        return dir;
    }
    dir = d;
  }
  return dir;
}

void BM_OpenLongMovie(benchmark::State& state) {
  const int kind = int(state.range(0));
  const std::string& dir = long_movie_folder();
  if (dir.empty()) {
    state.SkipWithError("no movie");
    return;
  }
  kit_select_host(KitHost::headless);
  if (open_audio_output() != 0) {
    state.SkipWithError("no audio output");
    return;
  }
  set_movie_file_reader(nullptr);
  set_current_folder(dir);
  const std::string ext = kind == 0 ? ".MPG" : ".OGV";
  double ms[2] = {0, 0}, mb[2] = {0, 0};
  int64_t runs = 0;
  bool failed = false;
  for (auto _ : state) {
    for (int which = 0; which < 2; ++which) {
      const double before = heap_mb();
      const auto t0 = std::chrono::steady_clock::now();
      const int g = open_movie_graph((which == 0 ? "SHORT" : "LONG") + ext);
      ms[which] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      mb[which] += heap_mb() - before;
      if (g == -1) failed = true;
      delete_graph(g);
    }
    ++runs;
  }
  close_audio_output();
  if (failed) state.SkipWithError("a movie did not open");
  if (runs == 0) return;
  state.counters["short_open_ms"] = ms[0] / runs;
  state.counters["long_open_ms"] = ms[1] / runs;
  state.counters["extra_open_ms"] = (ms[1] - ms[0]) / runs;
  state.counters["short_heap_MB"] = mb[0] / runs;
  state.counters["long_heap_MB"] = mb[1] / runs;
  state.counters["extra_heap_MB"] = (mb[1] - mb[0]) / runs;
}
BENCHMARK(BM_OpenLongMovie)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
