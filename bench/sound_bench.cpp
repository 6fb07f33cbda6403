// Sound: mixing one second of 48 kHz stereo from 32 voices (counter share_of_real_time: seconds of
// mixing per second produced, shown as a time: 10ms would be 1 % of one core, the target), and decoding the
// same ten seconds of 44.1 kHz stereo music from WADY and from Ogg Vorbis (BM_DecodeWadyVsVorbis
// measures both in one run and reports vorbis_over_wady; the target is at least 5). Run with
//   varo_bench --benchmark_filter='Mix|Decode(Wady|Vorbis)'
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/kit.h"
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

// A five-minute Ogg BGM (44.1 kHz stereo, looping) loaded and playing for two seconds of the
// headless clock: the heap it holds while it plays (file bytes, decoder and the decoded-ahead
// ring; target under 5 MB), beside the same music decoded whole in the same run (whole_heap_MB,
// what every Ogg cost when it was decoded at load) and the file's size. Run with
//   varo_bench --benchmark_filter=OggBgmMemory
double heap_mb() {
  const struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

const std::string& five_minute_ogg() {
  static const std::string ogg = [] {
    PcmSound p = vtool::make_chord(44100, 2, 300.0, {220, 277.2, 329.6, 440}, 12000);
    // A swell every ten seconds and a little noise, so that the encoder has music to work on.
    uint32_t seed = 1;
    for (int64_t f = 0; f < p.frames(); ++f)
      for (int c = 0; c < 2; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const double swell = 0.4 + 0.6 * static_cast<double>(f % 441000) / 441000.0;
        p.samples[f * 2 + c] = static_cast<int16_t>(p.samples[f * 2 + c] * swell + static_cast<int>(seed >> 24) - 128);
      }
    std::string out;
    vtool::encode_ogg_vorbis(p, out, 0.4f, {"LOOPSTART=441000", "LOOPLENGTH=12348000"});
    return out;
  }();
  return ogg;
}

void BM_OggBgmMemory(benchmark::State& state) {
  const std::string& ogg = five_minute_ogg();
  if (ogg.empty()) {
    state.SkipWithError("no music");
    return;
  }
  kit_select_host(KitHost::headless);
  if (open_audio_output() != 0) {
    state.SkipWithError("no audio output");
    return;
  }
  set_sound_time_stretch_rate(1.0f);
  set_sound_file_reader([](const std::string&, std::vector<uint8_t>& out) {
    const std::string& o = five_minute_ogg();
    out.assign(o.begin(), o.end());
    return 0;
  });
  double streamed = 0, whole = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    double before = heap_mb();
    const int h = load_sound("vr_ogm\\BGM01.OGG");
    play_sound(h, 3);
    headless_advance_ms(2000);
    streamed += heap_mb() - before;
    delete_sound(h);
    before = heap_mb();
    {
      PcmSound pcm;
      decode_sound_file(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size(), pcm);
      whole += heap_mb() - before;
      benchmark::DoNotOptimize(pcm.samples.data());
    }
    ++runs;
  }
  set_sound_file_reader(nullptr);
  close_audio_output();
  if (runs == 0) return;
  state.counters["streamed_heap_MB"] = streamed / runs;
  state.counters["whole_heap_MB"] = whole / runs;
  state.counters["file_MB"] = static_cast<double>(ogg.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OggBgmMemory)->Unit(benchmark::kMillisecond);

}  // namespace
