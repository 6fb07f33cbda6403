// The output side of the mixer: SDL2's audio device with a callback, or the null sink that mixes
// all the same (in step with the headless clock, or with real time when the SDL host finds no
// device), and the capture of what the headless sink mixed.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/host_internal.h"
#include "platform/kit.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

using namespace sound_internal;

namespace {

constexpr int kHeadlessRate = 44100;
constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 1024;

struct Output {
  bool open = false;
  bool device = false;
  bool clock_driven = false;  // headless: the fake clock moves the sink
  int rate = 0;
  SDL_AudioDeviceID id = 0;
  bool sdl_audio = false;
  int64_t start_us = 0;
  int64_t mixed = 0;          // frames the null sink mixed since it opened
  int64_t underruns = 0;
  int fail_open = 0;
  bool capture = false;
  std::vector<int16_t> captured;
  // The capture follows the presented frames: where the current frame's samples begin (the end
  // of the last presented frame), and the remainder of rate / refresh carried from frame to frame.
  size_t frame_start = 0;
  int64_t frame_rest = 0;
  bool presented = false;
  std::vector<int16_t> scratch;
};

Output& out() {
  static Output o;
  return o;
}

void SDLCALL device_callback(void*, Uint8* stream, int len) {
  Output& o = out();
  const int frames = len / 4;
  auto t0 = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mixer_lock());
  auto waited = std::chrono::steady_clock::now() - t0;
  // The device's buffer lasts frames / rate; a wait of half of it means the sound came late.
  if (std::chrono::duration<double>(waited).count() * o.rate > frames / 2.0) ++o.underruns;
  mix_locked(reinterpret_cast<int16_t*>(stream), frames, o.rate);
}

// Mixes the null sink up to `target` frames since it opened.
void sink_mix_to(int64_t target) {
  Output& o = out();
  while (o.mixed < target) {
    int n = static_cast<int>(std::min<int64_t>(target - o.mixed, 4096));
    feed_streams();  // the sink runs on the engine's thread: streamed sounds are decoded ahead first
    o.scratch.resize(static_cast<size_t>(n) * 2);
    {
      std::lock_guard<std::mutex> lock(mixer_lock());
      mix_locked(o.scratch.data(), n, o.rate);
    }
    if (o.capture) o.captured.insert(o.captured.end(), o.scratch.begin(), o.scratch.end());
    o.mixed += n;
  }
}

int64_t real_us() { return host::monotonic_us(); }

}  // namespace

namespace sound_internal {

void null_sink_catch_up() {
  Output& o = out();
  if (!o.open || o.device || o.clock_driven) return;
  const int64_t elapsed = real_us() - o.start_us;
  int64_t target = elapsed * o.rate / 1000000;
  // Time the sink was not asked about is skipped rather than mixed all at once.
  if (target - o.mixed > o.rate * 2) o.mixed = target - o.rate * 2;
  sink_mix_to(target);
}

}  // namespace sound_internal

void audio_clock_advanced_us(int64_t us) {
  Output& o = out();
  if (!o.open || !o.clock_driven) return;
  int64_t target = (us - o.start_us) * o.rate / 1000000;
  sink_mix_to(target);
}

void audio_frame_presented(int refresh) {
  Output& o = out();
  if (!o.open || !o.clock_driven || !o.capture) return;
  // Each presented frame adds one refresh of sound to the capture, the last one mixed before it.
  // A frame held longer by a blocking wait (the focus ramp of the first frame, a blocking fade,
  // a movie's release) mixed more: the part mixed while its picture was held is left out, so that
  // a sound started in frame N begins at (N - 1) / refresh s and the capture is as long as the
  // frames. A frame that found less (the output opened during it) begins with silence.
  o.frame_rest += o.rate;
  const size_t keep = static_cast<size_t>(o.frame_rest / std::max(refresh, 1)) * 2;
  o.frame_rest %= std::max(refresh, 1);
  const size_t got = o.captured.size() - std::min(o.frame_start, o.captured.size());
  const auto at = o.captured.begin() + static_cast<long>(o.captured.size() - got);
  if (got > keep)
    o.captured.erase(at, at + static_cast<long>(got - keep));
  else if (got < keep)
    o.captured.insert(at, keep - got, int16_t{0});
  o.frame_start = o.captured.size();
  o.presented = true;
}

int open_audio_output() {
  Output& o = out();
  if (o.open) return 0;
  if (o.fail_open > 0) {
    --o.fail_open;
    return -1;
  }
  o.mixed = 0;
  o.underruns = 0;
  o.device = false;
  o.clock_driven = false;
  if (kit_current_host() == KitHost::headless) {
    o.rate = kHeadlessRate;
    o.clock_driven = true;
    o.start_us = headless_now_ms() * 1000;
    o.open = true;
    return 0;
  }
  if (!o.sdl_audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) o.sdl_audio = true;
  if (o.sdl_audio) {
    SDL_AudioSpec want{}, have{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = device_callback;
    o.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (o.id != 0) {
      o.rate = have.freq > 0 ? have.freq : kDeviceRate;
      o.device = true;
      o.open = true;
      SDL_PauseAudioDevice(o.id, 0);
      return 0;
    }
  }
  // No device: the null sink on real time.
  o.rate = kDeviceRate;
  o.start_us = real_us();
  o.open = true;
  return 0;
}

void close_audio_output() {
  Output& o = out();
  if (!o.open) return;
  if (o.device) {
    SDL_CloseAudioDevice(o.id);
    o.id = 0;
    std::fprintf(stderr, "varo: audio device closed, %lld underruns\n", static_cast<long long>(o.underruns));
  }
  if (o.sdl_audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    o.sdl_audio = false;
  }
  o.open = false;
  o.device = false;
  o.clock_driven = false;
}

int audio_output_open() { return out().open ? 1 : 0; }
int audio_output_is_device() { return out().device ? 1 : 0; }
int audio_output_rate() { return out().open ? out().rate : kHeadlessRate; }
int64_t audio_underrun_count() { return out().underruns; }

void headless_fail_audio_open(int count) { out().fail_open = std::max(count, 0); }

void headless_capture_audio(bool on) {
  Output& o = out();
  o.capture = on;
  if (on) {
    o.captured.clear();
    o.frame_start = 0;
    o.frame_rest = 0;
    o.presented = false;
  }
}

const std::vector<int16_t>& headless_audio_samples() { return out().captured; }

int headless_write_audio_wav(const std::string& os_path) {
  const std::vector<int16_t>& s = out().captured;
  // Up to the last presented frame: what was mixed after it belongs to no frame.
  const size_t count = out().presented ? std::min(out().frame_start, s.size()) : s.size();
  const uint32_t rate = static_cast<uint32_t>(audio_output_rate());
  const uint32_t data_bytes = static_cast<uint32_t>(std::min<size_t>(count * 2, 0xFFFFFF00u));
  std::string bytes;
  bytes.reserve(44 + data_bytes);
  auto u32 = [&](uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    bytes.append(b, 4);
  };
  auto u16 = [&](uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    bytes.append(b, 2);
  };
  bytes += "RIFF";
  u32(36 + data_bytes);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  bytes += "data";
  u32(data_bytes);
  // Little-endian host: the samples as they are.
  bytes.append(reinterpret_cast<const char*>(s.data()), data_bytes);
  // The file layer's writer: a link followed, a FIFO or a device written in place.
  return write_os_file_atomic(os_path, bytes.data(), bytes.size()) == 0 ? 0 : -1;
}
