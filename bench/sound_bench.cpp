// Sound: mixing one second of 48 kHz stereo from 32 voices (counter share_of_real_time: seconds of
// mixing per second produced, shown as a time: 10ms would be 1 % of one core, the target), and decoding the
// same ten seconds of 44.1 kHz stereo music from WADY and from Ogg Vorbis (BM_DecodeWadyVsVorbis
// measures both in one run and reports vorbis_over_wady; the target is at least 5). Run with
//   varo_bench --benchmark_filter='Mix|Decode(Wady|Vorbis)'
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "sound/sound.h"
#include "sound_writer.h"

namespace {

struct Music {
  std::string wady, ogg;
  int frames = 0;
};

const Music& music() {
  static const Music m = [] {
    Music r;
    PcmSound p = vtool::make_chord(44100, 2, 10.0, {220, 277.2, 329.6, 440}, 20000);
    vtool::encode_wady(p, {}, r.wady);
    vtool::encode_ogg_vorbis(p, r.ogg, 0.4f);
    r.frames = static_cast<int>(p.frames());
    return r;
  }();
  return m;
}

void decode_wady(const Music& m, std::vector<int16_t>& out) {
  out.resize(static_cast<size_t>(m.frames) * 2);
  int16_t p[2] = {0, 0};
  DecodeWady(reinterpret_cast<const uint8_t*>(m.wady.data()) + kWadyHeaderSize, out.data(), m.frames, 2, p,
             static_cast<uint8_t>(m.wady[5]));
}

void decode_vorbis(const Music& m, PcmSound& out) {
  decode_sound_file(reinterpret_cast<const uint8_t*>(m.ogg.data()), m.ogg.size(), out);
}

void BM_Mix32Voices(benchmark::State& state) {
  std::vector<int> voices;
  for (int i = 0; i < 32; ++i) {
    // Voices at the output rate and at others, mono and stereo, at assorted volumes, looping.
    const int rate = i % 3 == 0 ? 48000 : i % 3 == 1 ? 44100 : 22050;
    PcmSound p = vtool::make_sine(rate, 1 + i % 2, 1.5, 200 + 37 * i, 6000);
    int h = load_sound_from_pcm(std::move(p));
    set_sound_volume(128 + i * 4, h);
    play_sound(h, 3);
    voices.push_back(h);
  }
  std::vector<int16_t> out(48000 * 2);
  for (auto _ : state) {
    for (int block = 0; block < 48000; block += 1024) mix_audio(out.data() + block * 2, std::min(1024, 48000 - block), 48000);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["share_of_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (int h : voices) delete_sound(h);
}
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMillisecond);

void BM_DecodeWady(benchmark::State& state) {
  const Music& m = music();
  std::vector<int16_t> out;
  for (auto _ : state) {
    decode_wady(m, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * m.frames);
}
BENCHMARK(BM_DecodeWady)->Unit(benchmark::kMillisecond);

void BM_DecodeVorbis(benchmark::State& state) {
  const Music& m = music();
  PcmSound out;
  for (auto _ : state) {
    decode_vorbis(m, out);
    benchmark::DoNotOptimize(out.samples.data());
  }
  state.SetItemsProcessed(state.iterations() * m.frames);
}
BENCHMARK(BM_DecodeVorbis)->Unit(benchmark::kMillisecond);

// Both decoders on the same ten seconds, timed in the same iteration.
void BM_DecodeWadyVsVorbis(benchmark::State& state) {
  const Music& m = music();
  std::vector<int16_t> w;
  PcmSound v;
  double wady_s = 0, vorbis_s = 0;
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = clock::now();
    decode_wady(m, w);
    auto t1 = clock::now();
    decode_vorbis(m, v);
    auto t2 = clock::now();
    wady_s += std::chrono::duration<double>(t1 - t0).count();
    vorbis_s += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(w.data());
    benchmark::DoNotOptimize(v.samples.data());
  }
  state.counters["vorbis_over_wady"] = wady_s > 0 ? vorbis_s / wady_s : 0;
}
BENCHMARK(BM_DecodeWadyVsVorbis)->Unit(benchmark::kMillisecond);

}  // namespace
