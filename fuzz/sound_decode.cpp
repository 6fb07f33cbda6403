// Fuzz target: the sound loader's decoders (Ogg Vorbis, WAV, MP3, picked by content), the loop
// comments, the time stretch of what decoded, and a short mix of it.
//
// The input is a sound file.
#include <cstdint>
#include <vector>

#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PcmSound pcm;
  if (!decode_sound_file(data, size, pcm)) return 0;
  if (pcm.frames() <= 200000) time_stretch_pcm(pcm, 0.75);
  int h = load_sound_from_pcm(pcm);
  if (h < 0) return 0;
  set_sound_loop_start_ms(10, h);
  play_sound(h, 3);
  static int16_t out[2 * 2048];
  mix_audio(out, 2048, 44100);
  delete_sound(h);
  return 0;
}
