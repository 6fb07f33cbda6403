// The mixer of the platform layer: the table of voices behind sound handles, the operations on
// them, and the mixing of every playing voice into 16-bit stereo output (linear resampling to the
// output rate, per-voice gain from the volume law, saturation).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

namespace sound_internal {

std::mutex& mixer_lock() {
  static std::mutex m;
  return m;
}

std::vector<Voice>& voices() {
  static std::vector<Voice> v;
  return v;
}

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;

inline float sample_at(const int16_t* s, int64_t frame, int ch, int c) {
  return static_cast<float>(s[frame * ch + (ch == 2 ? c : 0)]);
}

// Mixes one voice into acc; returns with the voice's state moved on.
void mix_voice(Voice& v, float* acc, int frames, int out_rate) {
  const PcmSound& p = *v.pcm;
  const int ch = p.channels;
  const int64_t n = p.frames();
  if (n <= 0 || ch < 1 || p.rate <= 0) {
    v.playing = false;
    return;
  }
  const int16_t* s = p.samples.data();
  const uint64_t step = (static_cast<uint64_t>(p.rate) << 32) / static_cast<uint64_t>(out_rate);
  if (step == 0) {
    v.playing = false;
    return;
  }
  const int64_t end = v.looping ? std::min(v.loop_end, n) : n;
  const int64_t loop_start = std::clamp<int64_t>(v.loop_start, 0, std::max<int64_t>(end - 1, 0));
  const float g = v.gain;
  int i = 0;
  while (i < frames) {
    int64_t idx = static_cast<int64_t>(v.pos >> 32);
    if (idx >= end) {
      if (v.looping && end > loop_start) {
        v.pos -= static_cast<uint64_t>(end - loop_start) << 32;
        ++v.looped;
        continue;
      }
      v.playing = false;
      v.pos = static_cast<uint64_t>(n) << 32;
      return;
    }
    if (step == kOne && (v.pos & 0xFFFFFFFFu) == 0) {
      // Same rate: the samples as they are.
      int64_t run = std::min<int64_t>(end - idx, frames - i);
      float* a = acc + static_cast<size_t>(i) * 2;
      if (ch == 2) {
        const int16_t* q = s + idx * 2;
        for (int64_t k = 0; k < run; ++k) {
          a[2 * k] += q[2 * k] * g;
          a[2 * k + 1] += q[2 * k + 1] * g;
        }
      } else {
        const int16_t* q = s + idx;
        for (int64_t k = 0; k < run; ++k) {
          float x = q[k] * g;
          a[2 * k] += x;
          a[2 * k + 1] += x;
        }
      }
      i += static_cast<int>(run);
      v.pos += static_cast<uint64_t>(run) << 32;
      continue;
    }
    // Interpolated run while the next frame is inside [.., end).
    const uint64_t limit = static_cast<uint64_t>(end - 1) << 32;
    if (v.pos < limit) {
      int64_t run = static_cast<int64_t>((limit - v.pos + step - 1) / step);
      run = std::min<int64_t>(run, frames - i);
      float* a = acc + static_cast<size_t>(i) * 2;
      uint64_t pos = v.pos;
      for (int64_t k = 0; k < run; ++k, pos += step) {
        const int64_t f = static_cast<int64_t>(pos >> 32);
        const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        if (ch == 2) {
          const int16_t* q = s + f * 2;
          a[2 * k] += (q[0] + (q[2] - q[0]) * t) * g;
          a[2 * k + 1] += (q[1] + (q[3] - q[1]) * t) * g;
        } else {
          const float x = (s[f] + (s[f + 1] - s[f]) * t) * g;
          a[2 * k] += x;
          a[2 * k + 1] += x;
        }
      }
      v.pos = pos;
      i += static_cast<int>(run);
      continue;
    }
    // The last frame before the end: towards the loop start, or held.
    const int64_t next = v.looping ? loop_start : idx;
    const float t = static_cast<float>(v.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    for (int c = 0; c < 2; ++c) {
      float x0 = sample_at(s, idx, ch, c), x1 = sample_at(s, next, ch, c);
      acc[static_cast<size_t>(i) * 2 + c] += (x0 + (x1 - x0) * t) * g;
    }
    v.pos += step;
    ++i;
  }
}

}  // namespace

void mix_locked(int16_t* out, int frames, int out_rate) {
  if (frames <= 0) return;
  static thread_local std::vector<float> acc;
  acc.assign(static_cast<size_t>(frames) * 2, 0.0f);
  if (out_rate > 0)
    for (Voice& v : voices())
      if (v.used && v.playing && v.pcm) mix_voice(v, acc.data(), frames, out_rate);
  for (size_t k = 0; k < acc.size(); ++k) {
    float x = acc[k];
    int y = x >= 32767.0f ? 32767 : x <= -32768.0f ? -32768 : static_cast<int>(std::lrint(x));
    out[k] = static_cast<int16_t>(y);
  }
}

}  // namespace sound_internal

using namespace sound_internal;

namespace {

constexpr uint32_t kMaxGeneration = (1u << 19) - 1;

SoundFileReader g_reader = nullptr;
float g_stretch_rate = 1.0f;

int default_reader(const std::string& kit_path, std::vector<uint8_t>& out) {
  std::string bytes;
  if (read_whole_file(kit_path, bytes, PATH_FROM_DATA, INT64_C(512) * 1024 * 1024) != 0) return -1;
  out.assign(bytes.begin(), bytes.end());
  return 0;
}

// The voice of a live handle (lock held), nullptr otherwise.
Voice* voice_of(int handle) {
  if (handle < 0) return nullptr;
  const uint32_t index = static_cast<uint32_t>(handle) & 0xFFFu;
  const uint32_t gen = static_cast<uint32_t>(handle) >> 12;
  std::vector<Voice>& t = voices();
  if (index >= t.size()) return nullptr;
  Voice& v = t[index];
  if (!v.used || v.generation != gen) return nullptr;
  return &v;
}

// A new voice for pcm (lock held): the handle, or -1 when the table is full.
int add_voice(std::shared_ptr<PcmSound> pcm, bool stream) {
  std::vector<Voice>& t = voices();
  size_t index = t.size();
  for (size_t i = 0; i < t.size(); ++i)
    if (!t[i].used && t[i].generation < kMaxGeneration) {
      index = i;
      break;
    }
  if (index == t.size()) {
    if (t.size() >= static_cast<size_t>(kMaxVoices)) return -1;
    t.emplace_back();
  }
  Voice& v = t[index];
  const uint32_t gen = v.generation + 1;
  v = Voice();
  v.used = true;
  v.generation = gen;
  v.stream = stream;
  const int64_t n = pcm->frames();
  v.loop_start = pcm->loop_start >= 0 ? pcm->loop_start : 0;
  v.loop_end = pcm->loop_end > v.loop_start ? pcm->loop_end : n;
  v.pcm = std::move(pcm);
  return static_cast<int>((gen << 12) | static_cast<uint32_t>(index));
}

}  // namespace

int sound_volume_to_mb(int v) {
  v = std::clamp(v, 0, 255);
  if (v <= 0) return -10000;
  int mb = static_cast<int>(std::trunc(std::log10(v / 255.0) * 5000.0));
  return std::max(mb, -10000);
}

double sound_mb_to_gain(int mb) {
  mb = std::clamp(mb, -10000, 0);
  return mb == 0 ? 1.0 : std::pow(10.0, mb / 2000.0);
}

void set_sound_file_reader(SoundFileReader reader) { g_reader = reader; }

int set_sound_time_stretch_rate(float rate) {
  if (!(rate >= 0.1f && rate <= 10.0f)) return -1;
  g_stretch_rate = rate;
  return 0;
}

int load_sound(const std::string& kit_path, int, int) {
  std::vector<uint8_t> bytes;
  if ((g_reader ? g_reader : default_reader)(kit_path, bytes) != 0) return -1;
  PcmSound pcm;
  if (!decode_sound_file(bytes.data(), bytes.size(), pcm)) return -1;
  bytes.clear();
  bytes.shrink_to_fit();
  if (g_stretch_rate != 1.0f && !time_stretch_pcm(pcm, g_stretch_rate)) return -1;
  return load_sound_from_pcm(std::move(pcm));
}

int load_sound_from_pcm(PcmSound pcm) {
  if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate < 1 || pcm.rate > 384000 || pcm.samples.empty() ||
      pcm.samples.size() % static_cast<size_t>(pcm.channels) != 0)
    return -1;
  auto shared = std::make_shared<PcmSound>(std::move(pcm));
  std::lock_guard<std::mutex> lock(mixer_lock());
  return add_voice(std::move(shared), false);
}

int delete_sound(int handle, int) {
  std::shared_ptr<PcmSound> freed;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(mixer_lock());
    Voice* v = voice_of(handle);
    if (!v) return -1;
    freed = std::move(v->pcm);
    v->used = false;
    v->playing = false;
  }
  return 0;
}

int play_sound(int handle, int mode, int from_start) {
  null_sink_catch_up();
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v) return -1;
  v->looping = mode == 3;
  if (from_start) {
    v->pos = 0;
    v->looped = 0;
  } else if (static_cast<int64_t>(v->pos >> 32) >= v->pcm->frames()) {
    v->pos = 0;
  }
  v->playing = true;
  return 0;
}

int stop_sound(int handle) {
  null_sink_catch_up();
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v) return -1;
  v->playing = false;
  return 0;
}

int is_sound_playing(int handle) {
  null_sink_catch_up();
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v) return -1;
  return v->playing ? 1 : 0;
}

int set_sound_volume(int volume, int handle) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v) return -1;
  v->volume = std::clamp(volume, 0, 255);
  v->mb = sound_volume_to_mb(v->volume);
  v->gain = v->volume <= 0 ? 0.0f : static_cast<float>(sound_mb_to_gain(v->mb));
  return 0;
}

int set_sound_loop_start_ms(int ms, int handle) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v) return -1;
  int64_t f = static_cast<int64_t>(std::max(ms, 0)) * v->pcm->rate / 1000;
  v->loop_start = std::min<int64_t>(f, std::max<int64_t>(v->loop_end - 1, 0));
  return 0;
}

int live_sound_count() {
  std::lock_guard<std::mutex> lock(mixer_lock());
  int n = 0;
  for (const Voice& v : voices()) n += v.used ? 1 : 0;
  return n;
}

int get_sound_info(int handle, SoundVoiceInfo* out) {
  null_sink_catch_up();
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v || !out) return -1;
  out->playing = v->playing;
  out->looping = v->looping;
  out->position = static_cast<int64_t>(v->pos >> 32);
  out->frames = v->pcm->frames();
  out->loop_start = v->loop_start;
  out->loop_end = v->loop_end;
  out->looped = v->looped;
  out->volume = v->stream ? -1 : v->volume;
  out->mb = v->mb;
  out->gain = v->gain;
  out->rate = v->pcm->rate;
  out->channels = v->pcm->channels;
  return 0;
}

// --- Stream buffers ------------------------------------------------------------------------------

int create_stream_buffer(int rate, int channels, int bytes) {
  if (rate < 1 || rate > 384000 || (channels != 1 && channels != 2) || bytes <= 0 ||
      bytes > 64 * 1024 * 1024 || bytes % (2 * channels) != 0)
    return -1;
  auto pcm = std::make_shared<PcmSound>();
  pcm->rate = rate;
  pcm->channels = channels;
  pcm->samples.assign(static_cast<size_t>(bytes) / 2, 0);
  std::lock_guard<std::mutex> lock(mixer_lock());
  int h = add_voice(std::move(pcm), true);
  if (Voice* v = voice_of(h)) {
    v->volume = -1;
    v->mb = 0;
    v->gain = 1.0f;
  }
  return h;
}

int stream_buffer_write(int handle, int offset, const void* data, int bytes) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v || !v->stream || !data || bytes < 0 || offset < 0 || (offset & 1) || (bytes & 1)) return -1;
  std::vector<int16_t>& s = v->pcm->samples;
  const size_t size = s.size() * 2;
  if (static_cast<size_t>(bytes) > size || static_cast<size_t>(offset) >= size) return -1;
  const auto* src = static_cast<const uint8_t*>(data);
  size_t first = std::min<size_t>(static_cast<size_t>(bytes), size - static_cast<size_t>(offset));
  std::memcpy(reinterpret_cast<uint8_t*>(s.data()) + offset, src, first);
  if (first < static_cast<size_t>(bytes)) std::memcpy(s.data(), src + first, static_cast<size_t>(bytes) - first);
  return 0;
}

int stream_buffer_play(int handle, int loop) {
  null_sink_catch_up();
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v || !v->stream) return -1;
  v->looping = loop != 0;
  v->loop_start = 0;
  v->loop_end = v->pcm->frames();
  if (static_cast<int64_t>(v->pos >> 32) >= v->pcm->frames()) v->pos %= static_cast<uint64_t>(v->pcm->frames()) << 32;
  v->playing = true;
  return 0;
}

int stream_buffer_play_cursor(int handle) {
  null_sink_catch_up();
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v || !v->stream) return -1;
  const int64_t n = v->pcm->frames();
  int64_t f = static_cast<int64_t>(v->pos >> 32);
  if (f >= n) f = v->looping ? f % n : n - 1;
  return static_cast<int>(f * v->pcm->channels * 2);
}

int stream_buffer_set_position(int handle, int bytes) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v || !v->stream || bytes < 0) return -1;
  const int64_t f = bytes / (v->pcm->channels * 2);
  if (f >= v->pcm->frames()) return -1;
  v->pos = static_cast<uint64_t>(f) << 32;
  return 0;
}

int stream_buffer_set_volume_mb(int handle, int mb) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  Voice* v = voice_of(handle);
  if (!v || !v->stream) return -1;
  v->mb = std::clamp(mb, -10000, 0);
  v->gain = static_cast<float>(sound_mb_to_gain(v->mb));
  return 0;
}

void mix_audio(int16_t* out, int frames, int out_rate) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  mix_locked(out, frames, out_rate);
}
