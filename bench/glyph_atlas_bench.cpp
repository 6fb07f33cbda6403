// Glyph atlas: building it with the default face, and loading it from its cache file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "graphics/glyph_atlas.h"
#include "core/engine_config.h"
#include "platform/settings_store.h"

namespace {

// Resets the atlas inputs to fixed values before each benchmark (base size 24, default
// FontSettings, recomputed metrics) and puts the atlas file and settings file under TMPDIR, or
// /tmp when TMPDIR is unset or empty.
void SetUpAtlas(const char* file) {
  EngineConfig.MessageFontBaseSize = 24;
  FontSettings = {};
  ComputeFontMetrics();
  ChooseFontName("");
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp");
  FontAtlasFilePath = base + "/" + file;
  settings_set_file(base + "/varo_bench_registry.ini");
}

void BM_BuildGlyphAtlas(benchmark::State& state) {
  SetUpAtlas("varo_bench_build_FONTSET.VRO");
  for (auto _ : state) {
    BuildFontAtlas();
    benchmark::DoNotOptimize(FontAtlas.data());
  }
  // Bytes are iterations times the final atlas size, e.g. three builds of a 4 MB atlas report 12
  // MB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FontAtlas.size()));
}
BENCHMARK(BM_BuildGlyphAtlas)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadGlyphAtlas(benchmark::State& state) {
  SetUpAtlas("varo_bench_load_FONTSET.VRO");
  // The untimed build runs first because the loop loads the file at FontAtlasFilePath.
  BuildFontAtlas();
  for (auto _ : state) {
    // Emptying FontAtlas makes each load fill it from nothing.
    FontAtlas.clear();
    if (LoadFontAtlasFile() != 0) state.SkipWithError("the atlas file did not load");
    benchmark::DoNotOptimize(FontAtlas.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FontAtlas.size()));
}
BENCHMARK(BM_LoadGlyphAtlas)->Unit(benchmark::kMillisecond);

}  // namespace
