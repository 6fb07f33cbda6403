// Seeds of the sound targets: WADY streams from the tools' encoder, Ogg Vorbis and WAV files.
#include <string>
#include <vector>

#include "fuzz/seeds/seed_writers.h"
#include "sound_writer.h"

// Each case renders a two-tone chord (110 and 165) at its own rate, channel count and length, with
// amplitude 12000, and encodes it as a WADY stream with the case's loop points copied into the
// encoder options.
std::vector<Seed> make_wady_seeds() {
  std::vector<Seed> seeds;
  struct Case {
    const char* name;
    int rate, channels;
    double seconds;
    // Copied unchanged into WadyOptions; the cases mix zero and non-zero values, and ends both
    // before and past the start.
    int64_t loop_start, loop_end;
  } cases[] = {{"mono-short", 8000, 1, 1.0, 0, 0},
               {"stereo-short", 4000, 2, 2.0, 1000, 6000},
               {"mono-loop", 2000, 1, 6.0, 3000, 11000},
               {"stereo-long", 1000, 2, 9.0, 500, 0}};
  for (const Case& c : cases) {
    std::string out;
    vtool::WadyOptions o;
    o.loop_start = c.loop_start;
    o.loop_end = c.loop_end;
    // A seed is added only when the encoder reports success, so a failing case drops out silently.
    if (vtool::encode_wady(vtool::make_chord(c.rate, c.channels, c.seconds, {110, 165}, 12000), o, out))
      seeds.push_back({c.name, out});
  }
  return seeds;
}

std::vector<Seed> make_sound_decode_seeds() {
  std::vector<Seed> seeds;
  PcmSound tone = vtool::make_chord(8000, 2, 0.2, {440, 660}, 10000);
  std::string ogg;
  // The loop comments are handed to the encoder, so the decoder's loop-comment reading is reached
  // from the first seed.
  if (vtool::encode_ogg_vorbis(tone, ogg, 0.1f, {"LOOPSTART=100", "LOOPLENGTH=800"})) seeds.push_back({"ogg-loop", ogg});
  PcmSound mono = vtool::make_sine(11025, 1, 0.1, 300, 8000);
  if (vtool::encode_ogg_vorbis(mono, ogg, 0.0f)) seeds.push_back({"ogg-mono", ogg});
  // The WAV seeds reuse the mono sine, giving the same signal in both containers.
  seeds.push_back({"wav-mono", vtool::wav_bytes(mono)});
  seeds.push_back({"wav-stereo", vtool::wav_bytes(vtool::make_noise(8000, 2, 0.05, 5000, 3, 7))});
  seeds.push_back({"wav-six-channels", vtool::wav_bytes(vtool::make_noise(8000, 6, 0.02, 5000, 3, 11))});
  std::string mp3;
  // Like the Ogg seeds, the MP3 seed exists only when its encoder succeeds.
  if (vtool::encode_mp3(mono, mp3)) seeds.push_back({"mp3-mono", mp3});
  return seeds;
}
