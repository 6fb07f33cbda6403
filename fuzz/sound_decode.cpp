// Fuzz target: the sound loader's decoders (Ogg Vorbis, WAV, MP3, picked by content), the loop
// comments, the time stretch of what decoded, and a short mix of it; then the same bytes as Ogg
// music decoded while it plays (through the headless sink, which decodes ahead before it mixes),
// looping, with its loop start moved while a return is decoded ahead, and played once; and the
// check of its Ogg pages the loader runs.
//
// The input is a sound file.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    kit_select_host(KitHost::headless);  // its fake clock, and the null sink in step with it
    return open_audio_output() == 0;
  }();
  (void)ready;
  PcmSound pcm;
  if (decode_sound_file(data, size, pcm)) {
    if (pcm.frames() <= 200000) time_stretch_pcm(pcm, 0.75);
    int h = load_sound_from_pcm(pcm);
    if (h >= 0) {
      set_sound_loop_start_ms(10, h);
      play_sound(h, 3);
      static int16_t out[2 * 2048];
      mix_audio(out, 2048, 44100);
      delete_sound(h);
    }
  }
  sound_internal::ogg_pages_damaged(data, size);  // the page check the loader runs on Ogg files
  sound_internal::StreamShape shape;
  std::unique_ptr<sound_internal::SoundSource> source =
      sound_internal::open_vorbis_source(std::vector<uint8_t>(data, data + size), shape);
  if (!source) return 0;
  const int h = sound_internal::add_streamed_sound(std::move(source), shape);
  if (h < 0) return 0;
  play_sound(h, 3);
  headless_advance_ms(300);
  set_sound_loop_start_ms(5, h);
  headless_advance_ms(300);
  play_sound(h, 1, 1);
  headless_advance_ms(300);
  delete_sound(h);
  return 0;
}
