// Sound decoders (Ogg Vorbis through libvorbisfile, WAV of our own, MP3 through FFmpeg) and the
// pitch-keeping time stretch (SoundTouch). Every size read from a file is checked before use.
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <soundtouch/SoundTouch.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/sound.h"
#include "platform/sound_internal.h"

namespace {

constexpr int kMaxRate = 384000;

bool rate_ok(long rate) { return rate >= 1 && rate <= kMaxRate; }

// Appends samples, keeping the cap. False when the cap would be passed.
bool append_samples(PcmSound& out, const int16_t* s, size_t n) {
  if (static_cast<int64_t>(out.samples.size() + n) > kMaxSoundSamples) return false;
  out.samples.insert(out.samples.end(), s, s + n);
  return true;
}

// --- Mixing down to two channels -----------------------------------------------------------------

// Speaker positions, in the order of the bits of a WAV file's channel mask.
enum Speaker : uint8_t {
  kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight, kFrontLeftOfCentre,
  kFrontRightOfCentre, kBackCentre, kSideLeft, kSideRight, kTopCentre, kTopFrontLeft, kTopFrontCentre,
  kTopFrontRight, kTopBackLeft, kTopBackCentre, kTopBackRight, kSpeakerCount
};

// The share of each position in the left and the right channel of the mix-down. The five main
// positions follow the ITU-R BS.775 downmix of 3/2 sound to two channels, L' = L + 0.7071 C +
// 0.7071 Ls and R' = R + 0.7071 C + 0.7071 Rs, with the low-frequency channel left out; the
// others by the same rule: a front position of one side at full level into its side, a back, side
// or top one of one side at -3 dB into its side, the top front centre as the front centre, the
// other centre positions at -6 dB into both.
constexpr float kMinus3dB = 0.70710678f;
struct SpeakerShare {
  float left, right;
};
constexpr SpeakerShare kSpeakerShares[kSpeakerCount] = {
    {1, 0},          {0, 1},                  {kMinus3dB, kMinus3dB}, {0, 0},         {kMinus3dB, 0},
    {0, kMinus3dB},  {1, 0},                  {0, 1},                 {0.5f, 0.5f},   {kMinus3dB, 0},
    {0, kMinus3dB},  {0.5f, 0.5f},            {kMinus3dB, 0},         {kMinus3dB, kMinus3dB},
    {0, kMinus3dB},  {kMinus3dB, 0},          {0.5f, 0.5f},           {0, kMinus3dB}};

// The usual places of the channels of a sound that does not say where they go, by their count
// (3 to 8). WAV: front left, front right, front centre, low frequency, back left, back right,
// side left, side right, as the channel-mask bits run (quad for 4, 6.1 with a back centre for 7).
// Ogg Vorbis fixes its own order.
constexpr Speaker kWavOrder[9][8] = {
    {}, {}, {},
    {kFrontLeft, kFrontRight, kFrontCentre},
    {kFrontLeft, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackCentre, kSideLeft, kSideRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight, kSideLeft, kSideRight}};
constexpr Speaker kVorbisOrder[9][8] = {
    {}, {}, {},
    {kFrontLeft, kFrontCentre, kFrontRight},
    {kFrontLeft, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight, kLowFrequency},
    {kFrontLeft, kFrontCentre, kFrontRight, kSideLeft, kSideRight, kBackCentre, kLowFrequency},
    {kFrontLeft, kFrontCentre, kFrontRight, kSideLeft, kSideRight, kBackLeft, kBackRight, kLowFrequency}};

// How the channels of a sound of more than two channels fold into two: each channel's share of
// left and right by its place, all scaled down by the larger of the two sums of shares, so that
// full scale in every channel at once gives at most full scale (the mix cannot clip).
struct StereoFold {
  int channels = 0;  // of the sound; 0: none (one or two channels play as they are)
  std::vector<float> left, right;
  bool low_frequency_left_out = false;
  double lowered_db = 0;

  void place(const Speaker* at, int n) {
    channels = n;
    left.assign(static_cast<size_t>(n), 0.0f);
    right.assign(static_cast<size_t>(n), 0.0f);
    float sum_left = 0, sum_right = 0;
    for (int c = 0; c < n; ++c) {
      left[c] = kSpeakerShares[at[c]].left;
      right[c] = kSpeakerShares[at[c]].right;
      sum_left += left[c];
      sum_right += right[c];
      if (at[c] == kLowFrequency) low_frequency_left_out = true;
    }
    const float most = std::max({sum_left, sum_right, 1.0f});
    for (int c = 0; c < n; ++c) {
      left[c] /= most;
      right[c] /= most;
    }
    lowered_db = 20.0 * std::log10(static_cast<double>(most));
  }

  // One frame of the sound (samples in 16-bit units) as two samples. Returns the samples that
  // lay beyond full scale (possible only where the sound's own samples do) and were cut to it.
  int fold(const float* in, int16_t* out) const {
    float l = 0, r = 0;
    for (int c = 0; c < channels; ++c) {
      // Damaged or wild float data: no NaN, and no infinity that a share of 0 would make one.
      const float v = in[c] == in[c] ? std::clamp(in[c], -1e9f, 1e9f) : 0.0f;
      l += v * left[static_cast<size_t>(c)];
      r += v * right[static_cast<size_t>(c)];
    }
    int cut = 0;
    auto put = [&cut](float v) {
      if (v > 32768.0f || v < -32768.0f) ++cut;
      return static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
    };
    out[0] = put(l);
    out[1] = put(r);
    return cut;
  }
};

// --- Ogg Vorbis ----------------------------------------------------------------------------------

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

size_t mem_read(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* m = static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  size_t want = size * nmemb;
  size_t left = m->size - m->pos;
  size_t n = std::min(want, left) / size * size;
  std::memcpy(ptr, m->data + m->pos, n);
  m->pos += n;
  return n / size;
}

int mem_seek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryReader*>(source);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                                             : static_cast<int64_t>(m->size);
  int64_t p = base + offset;
  if (p < 0 || p > static_cast<int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(p);
  return 0;
}

long mem_tell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// Value of "KEY=digits" in the comments, -1 when absent or not a number.
int64_t comment_number(vorbis_comment* vc, const char* key) {
  if (!vc) return -1;
  size_t klen = std::strlen(key);
  for (int i = 0; i < vc->comments; ++i) {
    const char* c = vc->user_comments[i];
    int len = vc->comment_lengths ? vc->comment_lengths[i] : 0;
    if (!c || len <= static_cast<int>(klen) || strncasecmp(c, key, klen) != 0 || c[klen] != '=') continue;
    int64_t v = 0;
    int digits = 0;
    for (int k = static_cast<int>(klen) + 1; k < len && c[k] >= '0' && c[k] <= '9' && digits < 15; ++k, ++digits)
      v = v * 10 + (c[k] - '0');
    return digits > 0 ? v : -1;
  }
  return -1;
}

// n decoded frames as interleaved 16-bit samples: one or two channels as they are, more folded
// into two.
void vorbis_to_int16(float** pcm, long n, int channels, const StereoFold& fold, int16_t* out) {
  if (fold.channels > 0) {
    float frame[8];
    for (long i = 0; i < n; ++i) {
      for (int c = 0; c < fold.channels; ++c) frame[c] = pcm[c][i] * 32768.0f;
      fold.fold(frame, out + static_cast<size_t>(i) * 2);
    }
    return;
  }
  for (long i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c) {
      float v = pcm[c][i] * 32768.0f;
      v = v == v ? std::clamp(v, -32768.0f, 32767.0f) : 0.0f;
      out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lrint(v));
    }
}

// The channels of a Vorbis stream: 1 or 2 as they are, 3 to 8 folded into two in the order the
// format fixes for them. False (with why) for more, whose places the format leaves open.
bool vorbis_layout(int channels, StereoFold& fold, std::string* why) {
  if (channels <= 2) return true;
  if (channels > 8) {
    if (why)
      *why = "it has " + std::to_string(channels) +
             " channels, more than the 8 whose places Ogg Vorbis fixes, so they cannot be mixed down to two";
    return false;
  }
  fold.place(kVorbisOrder[channels], channels);
  return true;
}

// Loop points of the "LOOPSTART=" and "LOOPLENGTH=" comments (-1 where absent).
void vorbis_loop_points(OggVorbis_File& vf, int64_t& loop_start, int64_t& loop_end) {
  int64_t ls = comment_number(ov_comment(&vf, -1), "LOOPSTART");
  int64_t ll = comment_number(ov_comment(&vf, -1), "LOOPLENGTH");
  loop_start = loop_end = -1;
  if (ls >= 0) {
    loop_start = ls;
    if (ll > 0) loop_end = ls + ll;
  }
}

// An Ogg Vorbis stream decoded while it plays, from the file's bytes in memory.
class VorbisSource final : public sound_internal::SoundSource {
 public:
  std::vector<uint8_t> bytes;
  MemoryReader mem{nullptr, 0, 0};
  OggVorbis_File vf{};
  bool open = false;
  bool failed = false;
  int in_channels = 0;
  int out_channels = 0;
  StereoFold fold;

  ~VorbisSource() override {
    if (open) ov_clear(&vf);
  }

  int read(int16_t* out, int max_frames) override {
    if (failed) return -1;
    int done = 0;
    int holes = 0;
    while (done < max_frames) {
      float** pcm = nullptr;
      int section = 0;
      long n = ov_read_float(&vf, &pcm, max_frames - done, &section);
      if (n == 0) break;
      if (n < 0) {
        if (n == OV_HOLE && ++holes < 64) {  // a gap in the data: go on with what follows
          ++holes_met;
          continue;
        }
        failed = true;
        break;
      }
      // A chained stream may change its layout: only the first link's form plays.
      vorbis_info* cur = ov_info(&vf, -1);
      if (!cur || cur->channels != in_channels || n > max_frames - done) {
        failed = true;
        break;
      }
      vorbis_to_int16(pcm, n, out_channels, fold, out + static_cast<size_t>(done) * out_channels);
      done += static_cast<int>(n);
    }
    return done > 0 ? done : failed ? -1 : 0;
  }

  bool seek(int64_t frame) override {
    if (failed || ov_pcm_seek(&vf, frame) != 0) return false;
    return true;
  }

  int damage() const override { return holes_met; }

  int holes_met = 0;
};

bool decode_vorbis(const uint8_t* data, size_t size, PcmSound& out, SoundFileFault& fault) {
  MemoryReader m{data, size, 0};
  ov_callbacks cb{mem_read, mem_seek, nullptr, mem_tell};
  OggVorbis_File vf;
  if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return false;
  bool ok = true;
  vorbis_info* vi = ov_info(&vf, -1);
  if (!vi || vi->channels < 1 || !rate_ok(vi->rate)) ok = false;
  const int in_ch = ok ? vi->channels : 0;
  StereoFold fold;
  if (ok && !vorbis_layout(in_ch, fold, &fault.reason)) ok = false;
  if (ok) {
    out.rate = static_cast<int>(vi->rate);
    out.channels = std::min(in_ch, 2);
    vorbis_loop_points(vf, out.loop_start, out.loop_end);
    fault.channels = in_ch;
    fault.low_frequency_left_out = fold.low_frequency_left_out;
    fault.mix_lowered_db = fold.lowered_db;
  }
  int section = 0;
  std::vector<int16_t> picked;
  while (ok) {
    float** pcm = nullptr;
    long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n < 0) {
      if (n == OV_HOLE) continue;  // a gap in the data: keep going with what follows
      ok = false;
      break;
    }
    // A chained stream may change its layout: only the first link's form is kept.
    vorbis_info* cur = ov_info(&vf, -1);
    if (!cur || cur->channels != in_ch) {
      ok = false;
      break;
    }
    picked.resize(static_cast<size_t>(n) * out.channels);
    vorbis_to_int16(pcm, n, out.channels, fold, picked.data());
    if (!append_samples(out, picked.data(), picked.size())) ok = false;
  }
  ov_clear(&vf);
  return ok && !out.samples.empty();
}

// --- WAV -----------------------------------------------------------------------------------------

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32_of3(const uint8_t* p) { return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16); }

// The name of a chunk as it may be said: its four letters when they are printable.
std::string chunk_name(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return "a chunk";
  return "its \"" + std::string(reinterpret_cast<const char*>(id), 4) + "\" chunk";
}

// The places of a WAV sound's channels when there are more than two: by its channel mask, whose
// set bits name one place each in the order the channels come, or without one (0) in the usual
// order. False (with why) when they cannot be placed.
bool wav_layout(int channels, bool extensible, uint32_t mask, StereoFold& fold, std::string& why) {
  if (channels <= 2) return true;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", mask);
  if (extensible && mask != 0) {
    if (mask >> kSpeakerCount) {
      why = std::string("its channel mask ") + hex + " names speaker places no WAV sound has, so its channels cannot be mixed down to two";
      return false;
    }
    Speaker at[kSpeakerCount];
    int n = 0;
    for (int b = 0; b < kSpeakerCount; ++b)
      if (mask >> b & 1) at[n++] = static_cast<Speaker>(b);
    if (n != channels) {
      why = std::string("its channel mask ") + hex + " places " + std::to_string(n) + " channels, but it has " +
            std::to_string(channels) + ", so they cannot be mixed down to two";
      return false;
    }
    fold.place(at, n);
    return true;
  }
  if (channels > 8) {
    why = "it has " + std::to_string(channels) +
          " channels and no channel mask that places them, so they cannot be mixed down to two";
    return false;
  }
  fold.place(kWavOrder[channels], channels);
  return true;
}

// The WAV reader: a RIFF "WAVE" file whose "fmt " chunk comes before its "data" chunk. Every
// size is checked against the file before it is used, and a header that contradicts itself or
// gives what no sound has is refused, saying what it gives.
bool decode_wav(const uint8_t* data, size_t size, PcmSound& out, SoundFileFault& fault) {
  auto refuse = [&fault](std::string why) {
    fault.reason = std::move(why);
    return false;
  };
  if (size < 12) return false;
  int tag = 0, channels = 0, bits = 0, block_align = 0;
  uint32_t rate = 0, mask = 0;
  bool have_fmt = false, extensible = false;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint32_t len = le32(data + pos + 4);
    const uint8_t* body = data + pos + 8;
    const size_t avail = size - pos - 8;
    const bool is_data = std::memcmp(data + pos, "data", 4) == 0;
    // The data chunk says itself when it is cut short; any other chunk must lie whole in the file.
    if (!is_data && len > avail)
      return refuse(chunk_name(data + pos) + " promises " + std::to_string(len) + " bytes, of which the file holds " +
                    std::to_string(avail));
    if (std::memcmp(data + pos, "fmt ", 4) == 0) {
      if (len < 16) return refuse("its format chunk holds " + std::to_string(len) + " bytes, fewer than the 16 of a format");
      tag = le16(body);
      channels = le16(body + 2);
      rate = le32(body + 4);
      block_align = le16(body + 12);
      bits = le16(body + 14);
      extensible = tag == 0xFFFE;
      mask = 0;
      if (extensible) {
        // Channel mask, then the sample form as a GUID whose first two bytes are a format tag
        // when the rest is the usual tail.
        if (len < 40)
          return refuse("its format chunk is of the extensible kind but holds " + std::to_string(len) +
                        " bytes, fewer than its 40");
        mask = le32(body + 20);
        static const uint8_t kTagTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        tag = std::memcmp(body + 26, kTagTail, sizeof kTagTail) == 0 ? le16(body + 24) : -1;
      }
      have_fmt = true;
    } else if (is_data) {
      if (!have_fmt) return refuse("its data chunk comes before any format chunk");
      if (channels < 1 || channels > kSpeakerCount)
        return refuse("its header gives " + std::to_string(channels) + " channels, where a WAV sound has 1 to " +
                      std::to_string(int(kSpeakerCount)));
      if (!rate_ok(rate))
        return refuse("its header gives a rate of " + std::to_string(rate) + " samples a second, where a sound has 1 to " +
                      std::to_string(kMaxRate));
      int bytes = 0;
      if (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) bytes = bits / 8;
      else if (tag == 3 && bits == 32) bytes = 4;
      if (bytes == 0) {
        char form[64];
        if (tag < 0) std::snprintf(form, sizeof form, "a sample form of its own, %d bits", bits);
        else std::snprintf(form, sizeof form, "format 0x%04X, %d bits", tag, bits);
        return refuse(std::string("its samples are not 8-, 16-, 24- or 32-bit PCM nor 32-bit float: its header gives ") +
                      form);
      }
      if (block_align != bytes * channels)
        return refuse("its header gives blocks of " + std::to_string(block_align) + " bytes, where " +
                      std::to_string(channels) + (channels == 1 ? " channel" : " channels") + " of " +
                      std::to_string(bits) + "-bit samples take " + std::to_string(bytes * channels));
      StereoFold fold;
      if (!wav_layout(channels, extensible, mask, fold, fault.reason)) return false;
      // Every byte the chunk promises must be there: a file cut short is refused rather than
      // played short. What follows a whole chunk is not read.
      if (len > avail) {
        fault.promised = len;
        fault.present = static_cast<int64_t>(avail);
        return false;
      }
      const size_t block = static_cast<size_t>(block_align);
      const size_t frames = len / block;
      if (frames == 0) return refuse("its data chunk holds no sound");
      out.rate = static_cast<int>(rate);
      out.channels = std::min(channels, 2);
      if (static_cast<int64_t>(frames) * out.channels > kMaxSoundSamples)
        return refuse("it holds " + std::to_string(frames) + " samples a channel, more than the " +
                      std::to_string(kMaxSoundSamples / out.channels) + " a sound may have");
      fault.channels = channels;
      fault.low_frequency_left_out = fold.low_frequency_left_out;
      fault.mix_lowered_db = fold.lowered_db;
      out.samples.resize(frames * out.channels);
      // A sample in 16-bit units: PCM of more bits keeps its fraction for the mix-down, float
      // samples beyond full scale are counted.
      auto sample = [&](const uint8_t* s) -> float {
        if (tag == 3) {
          float x;
          std::memcpy(&x, s, 4);
          return x == x ? x * 32768.0f : 0.0f;
        }
        switch (bytes) {
          case 1: return static_cast<float>((s[0] - 128) * 256);
          case 2: return static_cast<float>(static_cast<int16_t>(le16(s)));
          case 3: return static_cast<float>(static_cast<int32_t>(le32_of3(s) << 8) >> 8) / 256.0f;
          default: return static_cast<float>(static_cast<int32_t>(le32(s))) / 65536.0f;
        }
      };
      int64_t cut = 0;
      if (fold.channels > 0) {
        float frame[kSpeakerCount];
        for (size_t f = 0; f < frames; ++f) {
          for (int c = 0; c < channels; ++c) frame[c] = sample(body + f * block + static_cast<size_t>(c) * bytes);
          cut += fold.fold(frame, &out.samples[f * 2]);
        }
      } else {
        for (size_t f = 0; f < frames; ++f)
          for (int c = 0; c < out.channels; ++c) {
            const uint8_t* s = body + f * block + static_cast<size_t>(c) * bytes;
            int v = 0;
            if (tag == 3) {
              const float x = sample(s);
              if (x > 32768.0f || x < -32768.0f) ++cut;
              v = static_cast<int>(std::lrint(std::clamp(x, -32768.0f, 32767.0f)));
            } else if (bytes == 1) {
              v = (s[0] - 128) * 256;
            } else if (bytes == 2) {
              v = static_cast<int16_t>(le16(s));
            } else {
              v = static_cast<int16_t>(le16(s + bytes - 2));
            }
            out.samples[f * out.channels + c] = static_cast<int16_t>(v);
          }
      }
      fault.clipped = cut;
      return true;
    }
    const size_t step = 8 + static_cast<size_t>(len) + (len & 1);
    if (step > size - pos) break;
    pos += step;
  }
  return refuse(have_fmt ? "it holds no data chunk" : "it holds no format chunk");
}

// --- MP3 through FFmpeg --------------------------------------------------------------------------

int av_mem_read(void* opaque, uint8_t* buf, int buf_size) {
  auto* m = static_cast<MemoryReader*>(opaque);
  size_t left = m->size - m->pos;
  if (left == 0) return AVERROR_EOF;
  size_t n = std::min(left, static_cast<size_t>(std::max(buf_size, 0)));
  std::memcpy(buf, m->data + m->pos, n);
  m->pos += n;
  return static_cast<int>(n);
}

int64_t av_mem_seek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemoryReader*>(opaque);
  if (whence == AVSEEK_SIZE) return static_cast<int64_t>(m->size);
  int64_t base = (whence & 3) == SEEK_SET ? 0 : (whence & 3) == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                                                          : static_cast<int64_t>(m->size);
  int64_t p = base + offset;
  if (p < 0 || p > static_cast<int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(p);
  return p;
}

bool decode_mp3(const uint8_t* data, size_t size, PcmSound& out) {
  av_log_set_level(AV_LOG_QUIET);
  MemoryReader m{data, size, 0};
  const int kIoSize = 4096;
  auto* iobuf = static_cast<uint8_t*>(av_malloc(kIoSize));
  if (!iobuf) return false;
  AVIOContext* io = avio_alloc_context(iobuf, kIoSize, 0, &m, av_mem_read, nullptr, av_mem_seek);
  if (!io) {
    av_free(iobuf);
    return false;
  }
  AVFormatContext* fmt = avformat_alloc_context();
  AVCodecContext* dec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = fmt && pkt && frame;
  int stream = -1;
  if (ok) {
    fmt->pb = io;
    fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* mp3 = av_find_input_format("mp3");
    if (!mp3 || avformat_open_input(&fmt, nullptr, mp3, nullptr) != 0) {
      fmt = nullptr;  // freed by avformat_open_input on failure
      ok = false;
    }
  }
  if (ok && avformat_find_stream_info(fmt, nullptr) < 0) ok = false;
  const AVCodec* codec = nullptr;
  if (ok) {
    stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    ok = stream >= 0 && codec;
  }
  if (ok) {
    dec = avcodec_alloc_context3(codec);
    ok = dec && avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar) >= 0 &&
         avcodec_open2(dec, codec, nullptr) >= 0;
  }
  int out_ch = 0;
  int rate = 0;
  auto convert = [&](AVFrame* f) -> bool {
    if (f->nb_samples <= 0) return true;
    if (!swr) {
      rate = f->sample_rate;
      int in_ch = f->ch_layout.nb_channels;
      if (!rate_ok(rate) || in_ch < 1) return false;
      out_ch = std::min(in_ch, 2);
      AVChannelLayout out_layout;
      av_channel_layout_default(&out_layout, out_ch);
      if (swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_S16, rate, &f->ch_layout,
                              static_cast<AVSampleFormat>(f->format), rate, 0, nullptr) < 0 ||
          swr_init(swr) < 0)
        return false;
      out.rate = rate;
      out.channels = out_ch;
    }
    if (f->sample_rate != rate || f->ch_layout.nb_channels < out_ch) return false;
    int cap = swr_get_out_samples(swr, f->nb_samples);
    if (cap <= 0) return true;
    std::vector<int16_t> buf(static_cast<size_t>(cap) * out_ch);
    uint8_t* outp = reinterpret_cast<uint8_t*>(buf.data());
    int got = swr_convert(swr, &outp, cap, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got < 0) return false;
    return append_samples(out, buf.data(), static_cast<size_t>(got) * out_ch);
  };
  int packets = 0;
  while (ok && av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == stream && avcodec_send_packet(dec, pkt) >= 0) {
      while (ok && avcodec_receive_frame(dec, frame) >= 0) ok = convert(frame);
    }
    av_packet_unref(pkt);
    if (++packets > 10000000) ok = false;
  }
  if (ok && dec && avcodec_send_packet(dec, nullptr) >= 0)
    while (ok && avcodec_receive_frame(dec, frame) >= 0) ok = convert(frame);
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&dec);
  if (fmt) avformat_close_input(&fmt);
  // The context's buffer may be one FFmpeg swapped in for ours: free whichever it holds.
  av_freep(&io->buffer);
  avio_context_free(&io);
  return ok && !out.samples.empty();
}

bool looks_like_mp3(const uint8_t* d, size_t n) {
  if (n >= 3 && std::memcmp(d, "ID3", 3) == 0) return true;
  return n >= 4 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0 && (d[1] & 0x06) != 0;
}

}  // namespace

bool decode_sound_file(const uint8_t* data, size_t size, PcmSound& out, SoundFileFault* fault) {
  out = PcmSound();
  SoundFileFault found;
  if (fault) *fault = found;
  if (!data || size < 4) return false;
  bool ok = false;
  if (std::memcmp(data, "OggS", 4) == 0) {
    found.kind = SoundFileKind::ogg_vorbis;
    ok = decode_vorbis(data, size, out, found);
  } else if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
    found.kind = SoundFileKind::wav;
    ok = decode_wav(data, size, out, found);
  } else if (looks_like_mp3(data, size)) {
    found.kind = SoundFileKind::mp3;
    ok = decode_mp3(data, size, out);
  }
  if (ok && (out.channels < 1 || out.channels > 2 || !rate_ok(out.rate))) ok = false;
  if (ok && found.channels == 0) found.channels = out.channels;
  if (!ok) {
    const SoundFileFault refused = found;
    found = SoundFileFault();
    found.kind = refused.kind;
    found.promised = refused.promised;
    found.present = refused.present;
    found.reason = refused.reason;
  }
  if (fault) *fault = found;
  if (ok) {
    // Loop points outside the sound are dropped.
    const int64_t n = out.frames();
    if (out.loop_start >= n) out.loop_start = -1;
    if (out.loop_start < 0 || out.loop_end > n || out.loop_end <= out.loop_start) out.loop_end = -1;
  } else {
    out = PcmSound();
  }
  return ok;
}

bool sound_internal::ogg_pages_damaged(const uint8_t* data, size_t size) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  bool damaged = false, ends_stream = false;
  size_t fed = 0;
  while (!damaged) {
    ogg_page page;
    const long n = ogg_sync_pageseek(&sync, &page);
    if (n > 0) {
      ends_stream = ogg_page_eos(&page) != 0;
      continue;
    }
    if (n < 0) {  // bytes skipped: not a page, or a page whose checksum fails
      damaged = true;
      break;
    }
    if (fed == size) break;
    const size_t chunk = std::min<size_t>(size - fed, 1 << 16);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
    if (!buffer) break;
    std::memcpy(buffer, data + fed, chunk);
    ogg_sync_wrote(&sync, static_cast<long>(chunk));
    fed += chunk;
  }
  // Bytes left over that are not a whole page: the file ends inside one.
  if (!damaged && (sync.fill > sync.returned || !ends_stream)) damaged = true;
  ogg_sync_clear(&sync);
  return damaged;
}

std::unique_ptr<sound_internal::SoundSource> sound_internal::open_vorbis_source(std::vector<uint8_t> bytes,
                                                                                 StreamShape& shape) {
  shape = StreamShape();
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return nullptr;
  auto src = std::make_unique<VorbisSource>();
  src->bytes = std::move(bytes);
  src->mem = MemoryReader{src->bytes.data(), src->bytes.size(), 0};
  ov_callbacks cb{mem_read, mem_seek, nullptr, mem_tell};
  if (ov_open_callbacks(&src->mem, &src->vf, nullptr, 0, cb) != 0) return nullptr;
  src->open = true;
  vorbis_info* vi = ov_info(&src->vf, -1);
  if (!vi || vi->channels < 1 || !rate_ok(vi->rate)) return nullptr;
  const ogg_int64_t total = ov_pcm_total(&src->vf, -1);
  if (total <= 0) return nullptr;
  if (!vorbis_layout(vi->channels, src->fold, nullptr)) return nullptr;
  src->in_channels = vi->channels;
  src->out_channels = std::min(vi->channels, 2);
  shape.rate = static_cast<int>(vi->rate);
  shape.channels = src->out_channels;
  shape.total = total;
  vorbis_loop_points(src->vf, shape.loop_start, shape.loop_end);
  // Loop points outside the sound are dropped, as for a sound decoded whole.
  if (shape.loop_start >= total) shape.loop_start = -1;
  if (shape.loop_start < 0 || shape.loop_end > total || shape.loop_end <= shape.loop_start) shape.loop_end = -1;
  return src;
}

namespace {

// SoundTouch reports what it cannot do by throwing; the engine gets a result instead.
bool stretch_with_soundtouch(PcmSound& pcm, double rate) try {
  soundtouch::SoundTouch st;
  st.setSampleRate(static_cast<unsigned>(pcm.rate));
  st.setChannels(static_cast<unsigned>(pcm.channels));
  st.setTempo(1.0 / rate);
  const int ch = pcm.channels;
  const int64_t frames = pcm.frames();
  std::vector<int16_t> result;
  result.reserve(static_cast<size_t>(static_cast<double>(pcm.samples.size()) * rate) + 4096);
  std::vector<float> in(4096 * static_cast<size_t>(ch));
  std::vector<float> got(8192 * static_cast<size_t>(ch));
  auto drain = [&]() {
    for (;;) {
      unsigned n = st.receiveSamples(got.data(), 8192);
      if (n == 0) break;
      for (size_t i = 0; i < static_cast<size_t>(n) * ch; ++i)
        result.push_back(static_cast<int16_t>(std::lrint(std::clamp(got[i] * 32768.0f, -32768.0f, 32767.0f))));
    }
  };
  for (int64_t f = 0; f < frames; f += 4096) {
    int64_t n = std::min<int64_t>(4096, frames - f);
    for (int64_t i = 0; i < n * ch; ++i) in[static_cast<size_t>(i)] = pcm.samples[static_cast<size_t>(f * ch + i)] / 32768.0f;
    st.putSamples(in.data(), static_cast<unsigned>(n));
    drain();
  }
  st.flush();
  drain();
  // The stretched length is rate times the original; flushing may add a little silence.
  size_t want = static_cast<size_t>(std::llround(static_cast<double>(frames) * rate)) * ch;
  if (result.size() > want) result.resize(want);
  pcm.samples.swap(result);
  return true;
} catch (...) {
  return false;
}

}  // namespace

bool time_stretch_pcm(PcmSound& pcm, double rate) {
  if (!(rate >= 0.1 && rate <= 10.0)) return false;
  if (rate == 1.0 || pcm.samples.empty()) return true;
  // Outside these rates the stretcher has no good window: the sound stays as it is.
  if (pcm.rate < 8000 || pcm.rate > 192000) return true;
  if (!stretch_with_soundtouch(pcm, rate)) return false;
  if (pcm.loop_start >= 0) pcm.loop_start = static_cast<int64_t>(pcm.loop_start * rate);
  if (pcm.loop_end >= 0) pcm.loop_end = static_cast<int64_t>(pcm.loop_end * rate);
  const int64_t n = pcm.frames();
  if (pcm.loop_start >= n) pcm.loop_start = -1;
  if (pcm.loop_start < 0 || pcm.loop_end > n || pcm.loop_end <= pcm.loop_start) pcm.loop_end = -1;
  return !pcm.samples.empty();
}
