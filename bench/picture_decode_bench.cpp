// Picture decoding at 1280 x 720: the engine's picture format against libpng on the same
// picture, for a picture with photographic content (argument 0) and one with flat drawn areas
// (argument 1). Counters: vro_bytes (varo-tool image's encoder) and png_bytes (PNG at zlib's
// best level, every filter tried), and their ratio. Run with
//   varo_bench --benchmark_filter=Decode --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "graphics/vro_image.h"
#include "platform/image_decode.h"
#include "vro_image_encoder.h"

namespace {
constexpr int kW = 1280, kH = 720;

// Smooth shading with fine grain, as a photograph has.
std::vector<uint8_t> photo_picture() {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
  std::mt19937 rng(42);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double fx = x / 1280.0, fy = y / 720.0;
      const double base = 0.5 + 0.25 * std::sin(fx * 7.0 + fy * 3.0) + 0.2 * std::cos(fy * 9.0 - fx * 2.0);
      uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const double v = 255.0 * std::clamp(base + 0.1 * std::sin(fx * (c + 3) * 5.0), 0.0, 1.0);
        p[c] = static_cast<uint8_t>(std::clamp(v + static_cast<int>(rng() % 5) - 2, 0.0, 255.0));
      }
      p[3] = 255;
    }
  }
  return px;
}

// Flat colour areas with hard edges: a drawn background or an interface picture.
std::vector<uint8_t> flat_picture() {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
      uint32_t c = y < 400 ? 0x88BBEE : 0x447733;                        // sky, ground
      if ((x - 900) * (x - 900) + (y - 150) * (y - 150) < 80 * 80) c = 0xFFEE88;  // sun
      if (x > 200 && x < 520 && y > 250 && y < 560) c = 0xAA5533;        // house
      if (x > 300 && x < 380 && y > 420 && y < 560) c = 0x442211;        // door
      if (y > 600 && (x / 40 + y / 40) % 2 == 0) c = 0x999999;           // path tiles
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
      p[3] = 255;
    }
  }
  return px;
}

void write_chunk(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), n);
}

// PNG at zlib's best level with every row filter allowed (alpha kept: RGBA).
std::string best_png(const std::vector<uint8_t>& bgra) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, write_chunk, nullptr);
  png_set_compression_level(png, 9);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < kH; ++y) png_write_row(png, const_cast<png_bytep>(&bgra[static_cast<size_t>(y) * kW * 4]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct Fixture {
  std::string vro, png;
};

const Fixture& fixture(int kind) {
  static Fixture f[2];
  if (f[kind].vro.empty()) {
    const std::vector<uint8_t> px = kind == 0 ? photo_picture() : flat_picture();
    f[kind].vro = vtool::encode_vro_image_best(px.data(), kW, kH);
    f[kind].png = best_png(px);
  }
  return f[kind];
}

void counters(benchmark::State& state, const Fixture& f) {
  state.counters["vro_bytes"] = static_cast<double>(f.vro.size());
  state.counters["png_bytes"] = static_cast<double>(f.png.size());
  state.counters["size_ratio"] = static_cast<double>(f.vro.size()) / static_cast<double>(f.png.size());
  state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 4);
}

void BM_DecodeVro720p(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  std::vector<uint8_t> px;
  for (auto _ : state) {
    int w, h;
    const bool ok = DecodeVroImagePixels(reinterpret_cast<const uint8_t*>(f.vro.data()), f.vro.size(), w, h, px);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(px.data());
  }
  counters(state, f);
}
BENCHMARK(BM_DecodeVro720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodePng720p(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DecodedImage img;
    const bool ok = decode_png(f.png.data(), f.png.size(), &img);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(img.bgra.data());
  }
  counters(state, f);
}
BENCHMARK(BM_DecodePng720p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
