// Fuzz target: the WADY music stream (header checks, the first four seconds, quarter refills,
// the wrap to the loop start, short streams and the staff roll), read from a file as the player
// reads a member of the BGM archive, with the headless null sink moving its play cursor.
//
// The input is a stream; its first byte also picks the staff-roll flag.
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    kit_select_host(KitHost::headless);
    return OpenDirectSound() == 0;
  }();
  if (!ready || !fuzzsupport::write_file("stream.wady", data, size)) return 0;
  SysVar[S_BgmPlayOnce] = size > 0 && (data[0] & 1) ? 1 : 0;
  VarG[90] = VarG[91] = 255;
  for (int64_t member : {static_cast<int64_t>(size), INT64_C(-1)}) {
    WadyStreamInfo header;
    if (OpenWadyStream("stream.wady", 0, member, &header) != 0) {
      volatile size_t said = header.fault.size();  // what a damaged member is said as
      (void)said;
      continue;
    }
    // The play cursor is moved by hand (mixing seconds of sound per input would be slow): past
    // the eighth update one or two quarters per update, so refills, several quarters at once and
    // the wrap all happen.
    SoundVoiceInfo ring;
    const int buffer = WadyStreamBuffer();
    const bool have_ring = get_sound_info(buffer, &ring) == 0 && ring.frames >= 4;
    int64_t frame = 0;
    for (int i = 0; i < 24 && have_ring; ++i) {
      UpdateWadyStream();
      if (i >= 7) frame += (ring.frames / 4) * (1 + i % 2) + 1;
      stream_buffer_set_position(buffer, static_cast<int>((frame % ring.frames) * ring.channels * 2));
    }
    headless_advance_ms(5);
    CloseWadyStream();
  }
  // The decoder alone, straight from memory.
  static int16_t out[2 * 4096];
  int16_t p[2] = {0, 0};
  const int frames = static_cast<int>(size / 2 > 4096 ? 4096 : size / 2);
  DecodeWady(data, out, frames, 2, p, size > 0 ? data[size - 1] : 1);
  return 0;
}
