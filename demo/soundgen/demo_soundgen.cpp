// demo-soundgen OUTDIR: synthesises the demo's sounds (no recordings): music as WAV files for
// `varo-tool wady` (OUTDIR/music), the voice (OUTDIR/cv) and the effects (OUTDIR/se) as Ogg Vorbis.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "demo_sounds.h"
#include "sound_writer.h"

namespace {

// Returns false if the file could not be opened or written, since the stream's state after the
// write carries both failures.
bool write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// Builds a stereo chord at kMusicRate and pans it slowly; the result is one WAV-ready buffer.
PcmSound music(const double (&hz)[3], double seconds) {
  PcmSound p = vtool::make_chord(demo_sounds::kMusicRate, 2, seconds, {hz[0], hz[1], hz[2]}, 12000);
  // A slow pan, so the two channels differ.
  for (int64_t f = 0; f < p.frames(); ++f) {
    // The pan swings between 0.2 and 0.8 once every 4 s; at frame 0 it is 0.5, so both channels
    // start at half level.
    const double pan = 0.5 + 0.3 * std::sin(2 * M_PI * 0.25 * static_cast<double>(f) / p.rate);
    // Samples are interleaved, left at f * 2 and right at f * 2 + 1, so left gets pan and right
    // gets 1 - pan.
    p.samples[f * 2] = static_cast<int16_t>(p.samples[f * 2] * pan);
    p.samples[f * 2 + 1] = static_cast<int16_t>(p.samples[f * 2 + 1] * (1.0 - pan));
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace demo_sounds;
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-soundgen OUTDIR\n");
    return 2;
  }
  const std::string out = argv[1];
  for (const char* sub : {"", "/music", "/cv", "/se"}) mkdir((out + sub).c_str(), 0755);
  // The && chain stops at the first failed write, and ok stays false for every later step.
  bool ok = write(out + "/music/M01.wav", vtool::wav_bytes(music(kM01Hz, kM01Seconds))) &&
            write(out + "/music/M02.wav", vtool::wav_bytes(music(kM02Hz, 6.0))) &&
            write(out + "/music/M03.wav", vtool::wav_bytes(music(kM03Hz, 6.0)));
  // The voice: three syllables of a 990 Hz tone with a touch of its octave.
  PcmSound voice = vtool::make_chord(22050, 1, kVoiceSeconds, {kVoiceHz}, 9000);
  for (int64_t f = 0; f < voice.frames(); ++f) {
    const double t = static_cast<double>(f) / voice.rate;
    // Each 0.5 s forms one syllable, with a sine envelope from 0 up to 1 and back to 0; at t =
    // 0.25 s the gain is 1, so 1.5 s gives three syllables.
    const double syllable = std::fmod(t, 0.5) / 0.5;
    voice.samples[f] = static_cast<int16_t>(voice.samples[f] * std::sin(M_PI * syllable));
  }
  PcmSound bell = vtool::make_chord(22050, 1, 1.2, {kBellHz, 2 * kBellHz}, 12000);
  // With exp(-4 t), the bell falls to about 0.008 of its level by its end at 1.2 s.
  for (int64_t f = 0; f < bell.frames(); ++f)
    bell.samples[f] = static_cast<int16_t>(bell.samples[f] * std::exp(-4.0 * static_cast<double>(f) / bell.rate));
  PcmSound waves = vtool::make_noise(22050, 2, 3.0, 2500, 0, 20261213);
  for (int64_t f = 0; f < waves.frames(); ++f) {
    // One full sine period over the whole length keeps the gain between 0.2 and 1.0, and the gain
    // is 0.6 at both ends.
    const double swell = 0.6 + 0.4 * std::sin(2 * M_PI * static_cast<double>(f) / waves.frames());
    for (int c = 0; c < 2; ++c) waves.samples[f * 2 + c] = static_cast<int16_t>(waves.samples[f * 2 + c] * swell);
  }
  std::string ogg;
  ok = ok && vtool::encode_ogg_vorbis(voice, ogg) && write(out + "/cv/MINA01.ogg", ogg);
  ok = ok && vtool::encode_ogg_vorbis(bell, ogg) && write(out + "/se/KANE.ogg", ogg);
  ok = ok && vtool::encode_ogg_vorbis(waves, ogg, 0.2f) && write(out + "/se/NAMI.ogg", ogg);
  for (const SystemSound& sys : kSystemSounds) {
    PcmSound blip = vtool::make_chord(22050, 1, sys.seconds, {sys.hz}, 7000);
    for (int64_t f = 0; f < blip.frames(); ++f)
      blip.samples[f] = static_cast<int16_t>(blip.samples[f] * (1.0 - static_cast<double>(f) / blip.frames()));
    char name[32];
    // %02d pads the number, so number 9 gives "/se/SSE09.ogg".
    std::snprintf(name, sizeof name, "/se/SSE%02d.ogg", sys.number);
    ok = ok && vtool::encode_ogg_vorbis(blip, ogg) && write(out + name, ogg);
  }
  if (!ok) {
    std::fprintf(stderr, "demo-soundgen: cannot write the sounds into %s\n", out.c_str());
    return 1;
  }
  std::printf("demo-soundgen: sounds in %s\n", out.c_str());
  return 0;
}
