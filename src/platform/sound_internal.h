#pragma once
// Internal to the sound half of the platform layer: the mixer's lock and voice table, shared by
// the handle operations (sound_mixer.cpp) and the output (audio_output.cpp).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound.h"

namespace sound_internal {

struct Voice {
  bool used = false;
  uint32_t generation = 0;
  bool stream = false;                // a stream buffer (its samples are written while it plays)
  std::shared_ptr<PcmSound> pcm;      // never null while used
  bool playing = false;
  bool looping = false;
  uint64_t pos = 0;                   // 32.32 fixed-point frames
  int64_t loop_start = 0;             // frames
  int64_t loop_end = 0;               // frames, > loop_start
  int looped = 0;
  int volume = 255;
  int mb = 0;
  float gain = 1.0f;
};

constexpr int kMaxVoices = 4096;

std::mutex& mixer_lock();
// The table (index = handle & 0xFFF); guarded by mixer_lock.
std::vector<Voice>& voices();

// Mixes into out (stereo, frames) with the lock held.
void mix_locked(int16_t* out, int frames, int out_rate);

// Lets the null sink catch up with the time before a caller reads positions (real-time null
// sink of the SDL host; the headless sink moves with its clock instead).
void null_sink_catch_up();

}  // namespace sound_internal
