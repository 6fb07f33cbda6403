#pragma once
// Sound writers for authors and test fixtures: the engine's music format WADY, Ogg Vorbis
// (libvorbisenc) and WAV, plus the tone generators the tests and the demo make their sounds with.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace vtool {

struct WadyOptions {
  int scale = 0;            // 1..255 multiplier of the delta table; 0 = chosen from the signal
  int64_t loop_start = 0;   // frames
  int64_t loop_end = 0;     // frames; 0 = the end of the data
};

// Encodes 16-bit PCM (1 or 2 channels, rate x channels <= 88200) as a WADY stream: per sample
// the delta code with the smallest error, or the absolute code when that is closer; the loop
// predictors are the encoder's own at the loop start, so a wrap continues exactly as the straight
// decode does. Lengths and loop points are stored in bytes (one per sample and channel).
// False (with a message) for a sound the format cannot hold.
bool encode_wady(const PcmSound& pcm, const WadyOptions& options, std::string& out, std::string* error = nullptr);

// Ogg Vorbis at a quality of -0.1..1 (0.4 by default). Comments "KEY=value" are added as given
// (e.g. "LOOPSTART=44100"). False on an encoder failure.
bool encode_ogg_vorbis(const PcmSound& pcm, std::string& out, float quality = 0.4f,
                       const std::vector<std::string>& comments = {});

// MP3 through FFmpeg's encoder (libmp3lame), 128 kbit/s. False when no encoder is available.
bool encode_mp3(const PcmSound& pcm, std::string& out);

// A 16-bit PCM WAV file.
std::string wav_bytes(const PcmSound& pcm);

// Generators: amplitude is the peak in 16-bit units.
PcmSound make_sine(int rate, int channels, double seconds, double hz, double amplitude);
// A chord of several sines (equal share of the amplitude), with a short fade at both ends.
PcmSound make_chord(int rate, int channels, double seconds, const std::vector<double>& hz, double amplitude);
// White noise from a fixed seed, with an exponential decay (0 = none) per second.
PcmSound make_noise(int rate, int channels, double seconds, double amplitude, double decay, uint32_t seed);

// `varo-tool wady IN.wav -o OUT [--scale N] [--loop-start FRAME] [--loop-end FRAME]`.
int RunWadyCommand(int argc, char** argv);

}  // namespace vtool
