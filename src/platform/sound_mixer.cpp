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

constexpr uint64_t kRingMask = kStreamRingFrames - 1;

inline float ring_at(const std::vector<int16_t>& ring, uint64_t frame, int ch, int c) {
  return static_cast<float>(ring[(frame & kRingMask) * static_cast<uint64_t>(ch) + (ch == 2 ? c : 0)]);
}

// Mixes a streamed voice from its ring. Where the ring runs dry before the decoder is done, the
// rest of the block stays silent and the voice waits where it is.
void mix_streamed_voice(Voice& v, float* acc, int frames, int out_rate) {
  const StreamedSound& s = *v.streamed;
  const int ch = v.pcm->channels;
  const uint64_t step = (static_cast<uint64_t>(v.pcm->rate) << 32) / static_cast<uint64_t>(out_rate);
  if (step == 0 || ch < 1 || s.ring.empty()) {
    v.playing = false;
    return;
  }
  const float g = v.gain;
  for (int i = 0; i < frames; ++i) {
    const uint64_t idx = v.pos >> 32;
    if (idx >= s.written) {
      if (s.source_done) v.playing = false;
      return;
    }
    const uint64_t next = idx + 1 < s.written ? idx + 1 : idx;
    const float t = static_cast<float>(v.pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    for (int c = 0; c < 2; ++c) {
      const float x0 = ring_at(s.ring, idx, ch, c), x1 = ring_at(s.ring, next, ch, c);
      acc[static_cast<size_t>(i) * 2 + c] += (x0 + (x1 - x0) * t) * g;
    }
    v.pos += step;
  }
}

}  // namespace

void mix_locked(int16_t* out, int frames, int out_rate) {
  if (frames <= 0) return;
  static thread_local std::vector<float> acc;
  acc.assign(static_cast<size_t>(frames) * 2, 0.0f);
  if (out_rate > 0)
    for (Voice& v : voices())
      if (v.used && v.playing && v.pcm) {
        if (v.streamed) mix_streamed_voice(v, acc.data(), frames, out_rate);
        else mix_voice(v, acc.data(), frames, out_rate);
      }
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

// --- Streamed sounds ------------------------------------------------------------------------------

// Sounds longer than this (in samples) that need no time stretch are decoded while they play.
constexpr int64_t kStreamAboveSamples = INT64_C(1) << 20;
// The feeder tops a ring up once this many frames are free.
constexpr uint64_t kFeedStep = 4096;
// Loop returns one top-up may make.
constexpr int kMaxReturnsPerFeed = 64;

bool stream_ended(const Voice& v) {
  return v.streamed->source_done && (v.pos >> 32) >= v.streamed->written;
}

// The frame of the sound heard at the voice's place, and the loop returns passed (lock held).
void stream_place(const Voice& v, int64_t& frame, int& looped) {
  const StreamedSound& s = *v.streamed;
  const uint64_t idx = std::min<uint64_t>(v.pos >> 32, s.written);
  frame = 0;
  looped = s.loops_fed;
  for (const StreamedSound::Run& r : s.runs) {
    if (r.at <= idx) frame = r.frame + static_cast<int64_t>(idx - r.at);
    else --looped;  // a return still ahead
  }
  looped = std::max(looped, 0);
}

// Decodes up to room frames of a streamed sound into buf, playing its loop (engine's thread; the
// lock is not held): the frames decoded. Runs that begin in them are added to runs, at ring
// frames from base on; done becomes true when the decoder has nothing more to give.
uint64_t decode_ahead(StreamedSound& s, int ch, bool looping, int64_t loop_start, int64_t loop_end, uint64_t room,
                      uint64_t base, std::vector<int16_t>& buf, std::vector<StreamedSound::Run>& runs, bool& done) {
  buf.resize(static_cast<size_t>(room) * ch);
  uint64_t got = 0;
  int idle_returns = 0;  // loop returns with no frame decoded between them
  int returns = 0;
  done = false;
  while (got < room) {
    uint64_t limit = std::min<uint64_t>(room - got, kFeedStep);
    bool at_loop_end = false;
    if (looping) {
      if (s.decode_pos >= loop_end) at_loop_end = true;
      else limit = std::min<uint64_t>(limit, static_cast<uint64_t>(loop_end - s.decode_pos));
    }
    if (!at_loop_end) {
      const int n = s.source->read(buf.data() + got * ch, static_cast<int>(limit));
      if (n < 0 || (n == 0 && !looping)) {  // the end, or damage: the sound ends after what decoded
        done = true;
        break;
      }
      if (n > 0) {
        idle_returns = 0;
        got += static_cast<uint64_t>(n);
        s.decode_pos += n;
        continue;
      }
      // A stream that ends before its loop end returns from where it ends.
    }
    // A very short loop costs a decoder seek per return: a few per call, the rest at the next.
    if (++returns > kMaxReturnsPerFeed) break;
    if (loop_start >= s.decode_pos || ++idle_returns > 1 || !s.source->seek(loop_start)) {
      done = true;
      break;
    }
    s.decode_pos = loop_start;
    ++s.loops_fed;
    runs.push_back({base + got, loop_start});
  }
  return got;
}

// Ogg Vorbis bytes opened as a sound is loaded: the decoder (null when they do not open) and its
// shape; damaged tells whether pages of the file were lost (what decodes of it plays).
std::unique_ptr<SoundSource> open_ogg_sound(std::vector<uint8_t> bytes, StreamShape& shape, bool& damaged) {
  damaged = ogg_pages_damaged(bytes.data(), bytes.size());
  return open_vorbis_source(std::move(bytes), shape);
}

// Decodes a source of that many channels to its end in blocks, as a play decodes it, handing each
// block (its samples, its frames) to take, which may refuse it. The frames decoded, or -1 when the
// decoder fails or take refuses a block.
template <typename Take>
int64_t drain_source(SoundSource& source, int channels, Take take) {
  std::vector<int16_t> block(static_cast<size_t>(kFeedStep) * static_cast<size_t>(channels));
  int64_t frames = 0;
  for (;;) {
    const int n = source.read(block.data(), static_cast<int>(kFeedStep));
    if (n < 0) return -1;
    if (n == 0) return frames;
    if (!take(block.data(), n)) return -1;
    frames += n;
  }
}

// The whole of a source as decoded PCM; false when it is damaged or longer than a whole sound
// may be.
bool read_source_whole(SoundSource& source, const StreamShape& shape, PcmSound& pcm) {
  pcm = PcmSound();
  pcm.rate = shape.rate;
  pcm.channels = shape.channels;
  const int ch = shape.channels;
  const int64_t decoded = drain_source(source, ch, [&](const int16_t* block, int n) {
    if (static_cast<int64_t>(pcm.samples.size()) + int64_t(n) * ch > kMaxSoundSamples) return false;
    pcm.samples.insert(pcm.samples.end(), block, block + static_cast<ptrdiff_t>(n) * ch);
    return true;
  });
  if (decoded < 0) return false;
  // Loop points outside what decoded are dropped.
  const int64_t n = pcm.frames();
  pcm.loop_start = shape.loop_start < n ? shape.loop_start : -1;
  pcm.loop_end = pcm.loop_start >= 0 && shape.loop_end > pcm.loop_start && shape.loop_end <= n ? shape.loop_end : -1;
  return n > 0;
}

// Tops up the ring of one voice (engine's thread; takes the lock itself).
void feed_voice(size_t index, uint32_t generation) {
  std::shared_ptr<StreamedSound> s;
  int ch = 0;
  bool looping = false;
  int64_t loop_start = 0, loop_end = 0;
  uint64_t room = 0, base = 0;
  {
    std::lock_guard<std::mutex> lock(mixer_lock());
    std::vector<Voice>& t = voices();
    if (index >= t.size()) return;
    Voice& v = t[index];
    if (!v.used || v.generation != generation || !v.streamed || !v.playing || v.streamed->source_done) return;
    s = v.streamed;
    ch = v.pcm->channels;
    looping = v.looping;
    loop_start = v.loop_start;
    loop_end = v.loop_end;
    const uint64_t held = s->written - std::min<uint64_t>(v.pos >> 32, s->written);
    room = kStreamRingFrames - std::min<uint64_t>(held, kStreamRingFrames);
    base = s->written;
  }
  if (room < kFeedStep) return;
  static std::vector<int16_t> buf;
  std::vector<StreamedSound::Run> runs;
  bool done = false;
  const uint64_t got = decode_ahead(*s, ch, looping, loop_start, loop_end, room, base, buf, runs, done);
  std::lock_guard<std::mutex> lock(mixer_lock());
  // Only this thread writes the ring: its frames from `written` on are free whatever the mixer did.
  for (uint64_t k = 0; k < got;) {
    const uint64_t at = (base + k) & kRingMask;
    const uint64_t n = std::min<uint64_t>(got - k, kStreamRingFrames - at);
    std::memcpy(s->ring.data() + at * ch, buf.data() + k * ch, static_cast<size_t>(n * ch) * sizeof(int16_t));
    k += n;
  }
  s->written = base + got;
  for (const StreamedSound::Run& r : runs) s->runs.push_back(r);
  if (done) s->source_done = true;
  // Runs wholly behind the mixer are forgotten (the first one still under it stays).
  std::vector<Voice>& t = voices();
  if (index < t.size() && t[index].used && t[index].generation == generation && t[index].streamed == s) {
    const uint64_t idx = t[index].pos >> 32;
    while (s->runs.size() > 1 && s->runs[1].at <= idx) {
      s->runs.pop_front();
    }
  }
}

}  // namespace

int sound_internal::add_streamed_sound(std::unique_ptr<SoundSource> source, const StreamShape& shape) {
  if (!source || shape.channels < 1 || shape.channels > 2 || shape.rate < 1 || shape.rate > 384000) return -1;
  auto pcm = std::make_shared<PcmSound>();
  pcm->rate = shape.rate;
  pcm->channels = shape.channels;
  auto streamed = std::make_shared<StreamedSound>();
  streamed->source = std::move(source);
  streamed->total = shape.total > 0 ? shape.total : -1;
  streamed->ring.assign(static_cast<size_t>(kStreamRingFrames) * shape.channels, 0);
  streamed->runs.push_back({0, 0});
  std::lock_guard<std::mutex> lock(mixer_lock());
  const int h = add_voice(std::move(pcm), false);
  if (Voice* v = voice_of(h)) {
    v->streamed = std::move(streamed);
    v->loop_start = shape.loop_start >= 0 ? shape.loop_start : 0;
    v->loop_end = shape.loop_end > v->loop_start ? shape.loop_end : shape.total > v->loop_start ? shape.total : INT64_MAX;
  }
  return h;
}

void sound_internal::feed_streams() {
  std::vector<std::pair<size_t, uint32_t>> due;
  {
    std::lock_guard<std::mutex> lock(mixer_lock());
    std::vector<Voice>& t = voices();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].used && t[i].playing && t[i].streamed && !t[i].streamed->source_done) due.emplace_back(i, t[i].generation);
  }
  for (const auto& [index, generation] : due) feed_voice(index, generation);
}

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

namespace {
// A sound's handle (or -1) after its load; damaged: its decoder passed over damaged data.
int mark_decode_damage(int handle, bool damaged) {
  if (damaged && handle != -1) {
    std::lock_guard<std::mutex> lock(mixer_lock());
    if (Voice* v = voice_of(handle)) v->decode_damage = true;
  }
  return handle;
}
}  // namespace

int load_sound(const std::string& kit_path, int, int) {
  std::vector<uint8_t> bytes;
  if ((g_reader ? g_reader : default_reader)(kit_path, bytes) != 0) return -1;
  PcmSound pcm;
  bool damaged = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    // Ogg Vorbis: a long sound is decoded while it plays; a short one, or one to stretch, whole.
    // The length is the stream's own claim (its last granule, any 64-bit value): it is compared,
    // never multiplied.
    StreamShape shape;
    std::unique_ptr<SoundSource> source = open_ogg_sound(std::move(bytes), shape, damaged);
    if (!source) return -1;
    if (g_stretch_rate == 1.0f && shape.total > kStreamAboveSamples / shape.channels)
      return mark_decode_damage(add_streamed_sound(std::move(source), shape), damaged);
    if (!read_source_whole(*source, shape, pcm)) return -1;
    damaged = damaged || source->damage() > 0;
  } else {
    if (!decode_sound_file(bytes.data(), bytes.size(), pcm)) return -1;
    bytes.clear();
    bytes.shrink_to_fit();
  }
  if (g_stretch_rate != 1.0f && !time_stretch_pcm(pcm, g_stretch_rate)) return -1;
  return mark_decode_damage(load_sound_from_pcm(std::move(pcm)), damaged);
}

int check_sound_file(const uint8_t* data, size_t size) {
  if (size < 4 || std::memcmp(data, "OggS", 4) != 0) {
    PcmSound pcm;
    return decode_sound_file(data, size, pcm) ? 0 : -1;
  }
  // Ogg Vorbis as load_sound opens it, then decoded to its end as a play decodes it (nothing kept).
  bool damaged = false;
  StreamShape shape;
  std::unique_ptr<SoundSource> source = open_ogg_sound(std::vector<uint8_t>(data, data + size), shape, damaged);
  if (!source) return -1;
  if (drain_source(*source, shape.channels, [](const int16_t*, int) { return true; }) <= 0) return -1;
  return damaged || source->damage() > 0 ? 1 : 0;
}

int get_sound_decode_damage(int handle) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  const Voice* v = voice_of(handle);
  if (!v) return -1;
  if (v->decode_damage) return 1;
  return v->streamed && v->streamed->source && v->streamed->source->damage() > 0 ? 1 : 0;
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
  std::shared_ptr<StreamedSound> freed_stream;
  {
    std::lock_guard<std::mutex> lock(mixer_lock());
    Voice* v = voice_of(handle);
    if (!v) return -1;
    freed = std::move(v->pcm);
    freed_stream = std::move(v->streamed);
    v->used = false;
    v->playing = false;
  }
  return 0;
}

int play_sound(int handle, int mode, int from_start) {
  null_sink_catch_up();
  std::shared_ptr<StreamedSound> restart;
  uint32_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(mixer_lock());
    Voice* v = voice_of(handle);
    if (!v) return -1;
    v->looping = mode == 3;
    if (!v->streamed) {
      if (from_start) {
        v->pos = 0;
        v->looped = 0;
      } else if (static_cast<int64_t>(v->pos >> 32) >= v->pcm->frames()) {
        v->pos = 0;
      }
      v->playing = true;
      return 0;
    }
    generation = v->generation;
    // From the start, or again after its end: the decoder goes back to the first frame.
    if (from_start || stream_ended(*v)) {
      restart = v->streamed;
      v->playing = false;
    } else {
      v->playing = true;
    }
  }
  if (restart) {
    const bool ok = restart->source->seek(0);
    std::lock_guard<std::mutex> lock(mixer_lock());
    Voice* v = voice_of(handle);
    if (!v || v->streamed != restart) return -1;
    StreamedSound& s = *restart;
    s.written = 0;
    s.decode_pos = 0;
    s.source_done = !ok;
    s.runs.assign(1, StreamedSound::Run{0, 0});
    s.loops_fed = 0;
    v->pos = 0;
    v->looped = 0;
    v->playing = true;
  }
  feed_voice(static_cast<uint32_t>(handle) & 0xFFFu, generation);  // decoded before the mixer asks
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
  if (v->streamed) {
    // A return to the old loop start already decoded ahead goes: the ring is cut back to it and
    // the decoder placed at the loop end, where it returns to the new start.
    StreamedSound& s = *v->streamed;
    const uint64_t idx = v->pos >> 32;
    for (size_t k = 0; k < s.runs.size(); ++k) {
      if (s.runs[k].at <= idx) continue;
      s.written = s.runs[k].at;
      s.loops_fed -= static_cast<int>(s.runs.size() - k);
      s.runs.resize(k);
      s.decode_pos = v->loop_end;
      s.source_done = !s.source->seek(v->loop_end);
      break;
    }
  }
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
  if (v->streamed) {
    int looped = 0;
    stream_place(*v, out->position, looped);
    out->looped = looped;
    out->frames = v->streamed->total;
  }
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
  if (!v || (!v->stream && !v->streamed)) return -1;
  v->volume = -1;
  v->mb = std::clamp(mb, -10000, 0);
  v->gain = static_cast<float>(sound_mb_to_gain(v->mb));
  return 0;
}

void mix_audio(int16_t* out, int frames, int out_rate) {
  std::lock_guard<std::mutex> lock(mixer_lock());
  mix_locked(out, frames, out_rate);
}
