/*
 * Turns decoded 16-bit PCM sound into the engine's WADY music, Ogg Vorbis, MP3 or a plain WAV
 * image, makes test tones and noise, and runs the "wady" subcommand. The command reads a sound
 * file, decodes it with decode_sound_file, reports what decoding found (cut short, mixed down,
 * clipped), checks the rate and then hands the samples to encode_wady. encode_wady codes every
 * sample as one byte with best_code against a running predictor per channel, then writes its
 * header and the code bytes. The Ogg and MP3 encoders feed their libraries in blocks and append
 * every finished page or packet to out.
 */
#include "sound_writer.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_archive_writer.h"
#include "sound/sound.h"
#include "tool_common.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace vtool {
namespace {

// Appends the low 16 bits of v low byte first; put32 writes the low half then the high half, so
// 0x12345678 becomes the bytes 78 56 34 12.
void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Stores message when error is given and returns false, so a caller can end with return fail(...).
bool fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Best code for target t from predictor p: the delta with the smallest error, or an absolute
// code when that is closer. Returns the code and the new predictor.
uint8_t best_code(int p, int t, int scale, int* out) {
  int best_err = INT32_MAX;
  uint8_t best = 64;
  int best_val = p;
  // Tries each of the 128 delta codes: v is the predictor plus scale times the table entry, cut to
  // a signed 16-bit value, and a code whose sum does not fit in 16 bits is skipped.
  for (int b = 0; b < 128; ++b) {
    int v = static_cast<int16_t>(static_cast<uint16_t>(p + scale * WadyDeltaTable[b]));
    // A wrap of the 16-bit predictor is never what the signal wants.
    if (std::abs((p + scale * WadyDeltaTable[b]) - v) != 0) continue;
    // Of equal errors the lowest code is kept, since only a strictly smaller error replaces best.
    int e = std::abs(v - t);
    if (e < best_err) {
      best_err = e;
      best = static_cast<uint8_t>(b);
      best_val = v;
    }
  }
  // The absolute code is t divided by 512, rounded half away from zero and clamped to -64..63: t =
  // 1000 gives (1000 + 256) / 512 = 2, so 1024 with error 24; t = -1000 gives -1256 / 512 = -2, so
  // -1024.
  int a = std::clamp((t + (t >= 0 ? 256 : -256)) / 512, -64, 63);
  int av = a * 512;
  // When no delta code fits, best_err is still INT32_MAX and the absolute code always wins; a tie
  // with a delta keeps the delta.
  if (std::abs(av - t) < best_err) {
    // The high bit marks an absolute code and the low seven bits hold a in two's complement: a =
    // -2 gives 0x7E, so the code 0xFE.
    best = static_cast<uint8_t>(0x80 | (a & 0x7F));
    best_val = av;
  }
  *out = best_val;
  return best;
}

// Why a sound that decode_sound_file refused without a word of its own does not decode: it is
// empty, it is of no kind the tool reads (what it begins with), or it is one that is damaged.
std::string undecoded_sound_words(const std::string& bytes, const SoundFileFault& fault) {
  // Checked before the kind, since an empty input has no first bytes to show.
  if (bytes.empty()) return "it is empty";
  switch (fault.kind) {
    case SoundFileKind::wav:
      return "it is a WAV file that does not decode (damaged, or of samples the tool does not read)";
    case SoundFileKind::ogg_vorbis:
      return "it is an Ogg file that does not decode as Ogg Vorbis sound (damaged, or of another codec)";
    case SoundFileKind::mp3:
      return "it is an MP3 file that does not decode (damaged)";
    default:
      break;
  }
  if (bytes.compare(0, 4, "WADY") == 0) return "it is music in the engine's format already, which wady makes from a sound";
  // The first bytes, as text when they are plain ASCII, else in hex.
  const std::string head = bytes.substr(0, 8);
  bool text = true;
  for (const char c : head) text = text && c >= 0x20 && c < 0x7F;
  std::string shown;
  if (text) {
    shown = "\"" + head + "\"";
  } else {
    char hex[4];
    for (const char c : head) {
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
      shown += (shown.empty() ? "" : " ") + std::string(hex);
    }
  }
  return "it is not a WAV, Ogg Vorbis or MP3 file (it begins with " + shown + (bytes.size() > head.size() ? "..." : "") +
         ")";
}

}  // namespace

bool encode_wady(const PcmSound& pcm, const WadyOptions& o, std::string& out, std::string* error) {
  const int ch = pcm.channels;
  // Each check comes before any encoding, so a refused sound leaves out untouched.
  if (ch != 1 && ch != 2) return fail(error, "WADY holds one or two channels");
  if (pcm.rate < 1 || static_cast<int64_t>(pcm.rate) * ch > kWadyMaxRateTimesChannels)
    return fail(error, "WADY holds at most 44100 Hz two-channel sound");
  const int64_t frames = pcm.frames();
  // The sample count (frames times channels) is written as a 32-bit field, hence the 0x7FFFFFFF
  // limit.
  if (frames < 1 || frames * ch > 0x7FFFFFFF) return fail(error, "no samples, or too many");
  // A loop end of 0 or below is kept as 0, and then only the loop start is checked against the
  // length.
  const int64_t loop_end = o.loop_end > 0 ? o.loop_end : 0;
  // Loop points count frames from 0; the loop end is the frame after the last one played.
  const std::string n = std::to_string(frames);
  const std::string start = std::to_string(o.loop_start), end = std::to_string(loop_end);
  if (o.loop_start < 0) return fail(error, "the loop start " + start + " is before the sound (it has " + n + " frames)");
  // A loop end equal to the frame count is allowed: with 1000 frames, loop_end 1000 ends the loop
  // after frame 999.
  if (loop_end > frames)
    return fail(error, "the loop end " + end + " is past the end of the sound (it has " + n + " frames: the loop end is at most " + n + ")");
  if (loop_end && o.loop_start >= loop_end)
    return fail(error, "the loop start " + start + " is not before the loop end " + end + " (the sound has " + n + " frames)");
  if (o.loop_start >= frames)
    return fail(error, "the loop start " + start + " is past the last frame of the sound, " + std::to_string(frames - 1) +
                           " (it has " + n + " frames)");
  int scale = o.scale;
  if (scale == 0) {
    int maxd = 0;
    // Without a given scale, it is found from the largest step between neighbouring samples of a
    // channel: maxd 2500 gives (2500 + 999) / 1000 = 3, so a step of up to about 1000 codes per
    // scale unit.
    for (int64_t f = 1; f < frames; ++f)
      for (int c = 0; c < ch; ++c)
        maxd = std::max(maxd, std::abs(pcm.samples[f * ch + c] - pcm.samples[(f - 1) * ch + c]));
    scale = std::clamp((maxd + 999) / 1000, 1, 255);
  }
  if (scale < 1 || scale > 255) return fail(error, "scale outside 1..255");
  std::string data;
  data.reserve(static_cast<size_t>(frames * ch));
  // Both predictors start at 0; with one channel p[1] and loop_pred[1] stay 0.
  int p[2] = {0, 0};
  int16_t loop_pred[2] = {0, 0};
  for (int64_t f = 0; f < frames; ++f) {
    // The predictors are taken before frame loop_start is coded, so the header holds the state in
    // effect as that frame begins.
    if (f == o.loop_start) {
      loop_pred[0] = static_cast<int16_t>(p[0]);
      loop_pred[1] = static_cast<int16_t>(p[1]);
    }
    for (int c = 0; c < ch; ++c) {
      int v = 0;
      // Each code's decoded value, not the input sample, becomes the next predictor, so coding
      // errors do not add up along the sound.
      data.push_back(static_cast<char>(best_code(p[c], pcm.samples[f * ch + c], scale, &v)));
      p[c] = v;
    }
  }
  // Header: "WADY", a zero byte, the scale byte, channels, rate, sample count, a zero field, loop
  // end and loop start, the two loop predictors, then a PCM format block (format 1, channels,
  // rate, byte rate, block align, 16 bits), and then one code byte per sample in frame order.
  out.clear();
  out += "WADY";
  out.push_back(0);
  out.push_back(static_cast<char>(scale));
  put16(out, static_cast<uint32_t>(ch));
  put32(out, static_cast<uint32_t>(pcm.rate));
  put32(out, static_cast<uint32_t>(frames * ch));
  put32(out, 0);
  // Loop points are stored in samples, not frames: frame 500 of a two-channel sound is written as
  // 1000.
  put32(out, static_cast<uint32_t>(loop_end * ch));
  put32(out, static_cast<uint32_t>(o.loop_start * ch));
  put16(out, static_cast<uint16_t>(loop_pred[0]));
  put16(out, static_cast<uint16_t>(loop_pred[1]));
  put16(out, 1);
  put16(out, static_cast<uint32_t>(ch));
  put32(out, static_cast<uint32_t>(pcm.rate));
  put32(out, static_cast<uint32_t>(pcm.rate * 2 * ch));
  put16(out, static_cast<uint32_t>(2 * ch));
  put16(out, 16);
  out += data;
  return true;
}

bool encode_ogg_vorbis(const PcmSound& pcm, std::string& out, float quality, const std::vector<std::string>& comments) {
  out.clear();
  // One or two channels only; any failure before the headers returns false with out left empty.
  if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate < 1) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "varo-tool");
  for (const std::string& c : comments) vorbis_comment_add(&vc, c.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5641524F);
  ogg_packet header, header_comm, header_code;
  // The three header packets are flushed onto pages of their own before any sound, as Ogg Vorbis
  // streams require.
  vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) {
    out.append(reinterpret_cast<const char*>(og.header), static_cast<size_t>(og.header_len));
    out.append(reinterpret_cast<const char*>(og.body), static_cast<size_t>(og.body_len));
  }
  const int64_t frames = pcm.frames();
  int64_t pos = 0;
  bool eos = false;
  while (!eos) {
    // Sound is fed in blocks of at most 4096 frames, each sample divided by 32768 into -1..1; once
    // all is fed, a write of 0 frames marks the end of the stream.
    const int64_t n = std::min<int64_t>(4096, frames - pos);
    if (n <= 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < pcm.channels; ++c)
          buf[c][i] = pcm.samples[static_cast<size_t>((pos + i) * pcm.channels + c)] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    }
    // Each finished block is analysed and its packets paged out; the outer loop ends only when a
    // page carrying the end-of-stream mark has been appended, which also covers a sound of no
    // frames.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          out.append(reinterpret_cast<const char*>(og.header), static_cast<size_t>(og.header_len));
          out.append(reinterpret_cast<const char*>(og.body), static_cast<size_t>(og.body_len));
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Every state initialised above is cleared on the success path before returning.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // True only when at least one page was written.
  return !out.empty();
}

bool encode_mp3(const PcmSound& pcm, std::string& out) {
  out.clear();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
  // An encoder lookup that finds none, or a channel count outside 1..2, returns false before
  // anything is allocated.
  if (!codec || pcm.channels < 1 || pcm.channels > 2) return false;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  bool ok = ctx && frame && pkt;
  if (ok) {
    ctx->sample_rate = pcm.rate;
    av_channel_layout_default(&ctx->ch_layout, pcm.channels);
    ctx->bit_rate = 128000;
    // Planar 16-bit input at a fixed 128 kbit/s: each channel is copied into a plane of its own
    // below.
    ctx->sample_fmt = AV_SAMPLE_FMT_S16P;
    ok = avcodec_open2(ctx, codec, nullptr) >= 0;
  }
  // Collects every packet the encoder has ready, releasing each after it is appended.
  auto drain = [&]() {
    while (avcodec_receive_packet(ctx, pkt) >= 0) {
      out.append(reinterpret_cast<const char*>(pkt->data), static_cast<size_t>(pkt->size));
      av_packet_unref(pkt);
    }
  };
  const int64_t frames = pcm.frames();
  // Every frame sent holds frame_size samples per channel; the last is padded with zeros, so with
  // frame_size 1152 and 2000 frames the second frame holds 848 samples and 304 of silence.
  for (int64_t pos = 0; ok && pos < frames; pos += ctx->frame_size) {
    const int n = static_cast<int>(std::min<int64_t>(ctx->frame_size, frames - pos));
    frame->nb_samples = ctx->frame_size;
    frame->format = ctx->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    // A fresh buffer is needed each round because av_frame_unref below releases it.
    if (av_frame_get_buffer(frame, 0) < 0) {
      ok = false;
      break;
    }
    for (int c = 0; c < pcm.channels; ++c) {
      auto* dst = reinterpret_cast<int16_t*>(frame->data[c]);
      for (int i = 0; i < ctx->frame_size; ++i)
        dst[i] = i < n ? pcm.samples[static_cast<size_t>((pos + i) * pcm.channels + c)] : 0;
    }
    ok = avcodec_send_frame(ctx, frame) >= 0;
    av_frame_unref(frame);
    drain();
  }
  // Sending a null frame flushes the encoder so its last packets are drained.
  if (ok && avcodec_send_frame(ctx, nullptr) >= 0) drain();
  // Everything is freed on every path, whether or not encoding succeeded.
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return ok && !out.empty();
}

// A canonical 44-byte header: the RIFF size is 36 plus the data bytes, so one second of 44100 Hz
// mono (88200 data bytes) gives 88236.
std::string wav_bytes(const PcmSound& pcm) {
  std::string s = "RIFF";
  const uint32_t data = static_cast<uint32_t>(pcm.samples.size() * 2);
  put32(s, 36 + data);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, static_cast<uint32_t>(pcm.channels));
  put32(s, static_cast<uint32_t>(pcm.rate));
  put32(s, static_cast<uint32_t>(pcm.rate * 2 * pcm.channels));
  put16(s, static_cast<uint32_t>(2 * pcm.channels));
  put16(s, 16);
  s += "data";
  put32(s, data);
  for (int16_t v : pcm.samples) put16(s, static_cast<uint16_t>(v));
  return s;
}

PcmSound make_sine(int rate, int channels, double seconds, double hz, double amplitude) {
  return make_chord(rate, channels, seconds, {hz}, amplitude);
}

PcmSound make_chord(int rate, int channels, double seconds, const std::vector<double>& hz, double amplitude) {
  PcmSound p;
  p.rate = rate;
  p.channels = channels;
  // Duration is rounded to whole frames, and every channel gets the same sample.
  const int64_t frames = static_cast<int64_t>(std::llround(seconds * rate));
  // The fade in and out lasts rate / 100 frames (441 at 44100 Hz) but at most half the sound, so a
  // very short tone is one ramp up and one down.
  const int64_t ramp = std::min<int64_t>(rate / 100, frames / 2);
  p.samples.resize(static_cast<size_t>(frames * channels));
  // Each tone gets an equal share of amplitude, so the sum never exceeds it; an empty list gives
  // silence.
  const double share = hz.empty() ? 0.0 : amplitude / static_cast<double>(hz.size());
  for (int64_t f = 0; f < frames; ++f) {
    double v = 0;
    for (double h : hz) v += share * std::sin(2.0 * M_PI * h * static_cast<double>(f) / rate);
    if (ramp > 0 && f < ramp) v *= static_cast<double>(f) / ramp;
    if (ramp > 0 && frames - 1 - f < ramp) v *= static_cast<double>(frames - 1 - f) / ramp;
    const auto s = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    for (int c = 0; c < channels; ++c) p.samples[static_cast<size_t>(f * channels + c)] = s;
  }
  return p;
}

PcmSound make_noise(int rate, int channels, double seconds, double amplitude, double decay, uint32_t seed) {
  PcmSound p;
  p.rate = rate;
  p.channels = channels;
  const int64_t frames = static_cast<int64_t>(std::llround(seconds * rate));
  p.samples.resize(static_cast<size_t>(frames * channels));
  // Xorshift32 stays at zero from a zero state, so a seed of 0 is replaced by 1; each channel
  // draws its own values.
  uint32_t x = seed ? seed : 1;
  for (int64_t f = 0; f < frames; ++f) {
    // A positive decay fades the noise as exp(-decay × seconds); otherwise it stays at full
    // amplitude.
    const double env = decay > 0 ? std::exp(-decay * static_cast<double>(f) / rate) : 1.0;
    for (int c = 0; c < channels; ++c) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const double r = (static_cast<double>(x) / 4294967295.0) * 2.0 - 1.0;
      p.samples[static_cast<size_t>(f * channels + c)] = static_cast<int16_t>(std::lround(r * amplitude * env));
    }
  }
  return p;
}

int RunWadyCommand(int argc, char** argv) {
  std::string in, out;
  WadyOptions o;
  const char* usage = "usage: varo-tool wady IN.wav -o OUT [--scale N] [--loop-start FRAME] [--loop-end FRAME]\n";
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as a whole non-negative decimal number; anything else, or no
    // argument left, is refused.
    auto number = [&](int64_t& v) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      errno = 0;
      v = std::strtoll(argv[++i], &end, 10);
      return end && end != argv[i] && *end == '\0' && errno == 0 && v >= 0;
    };
    int64_t v = 0;
    // A bare "-o" with no value falls through to the unexpected-argument error.
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--scale") {
      if (!number(v) || v < 1 || v > 255) {
        std::fprintf(stderr, "wady: --scale takes 1..255\n");
        return 2;
      }
      o.scale = static_cast<int>(v);
    } else if (a == "--loop-start" || a == "--loop-end") {
      if (!number(v)) {
        std::fprintf(stderr, "wady: %s takes a frame number\n", a.c_str());
        return 2;
      }
      (a == "--loop-start" ? o.loop_start : o.loop_end) = v;
    } else if (!a.empty() && a[0] != '-' && in.empty()) {
      in = a;
    } else {
      std::fprintf(stderr, "wady: unexpected argument '%s'\n%s", a.c_str(), usage);
      return 2;
    }
  }
  if (in.empty() || out.empty()) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  // The output's name is its member's once it is packed.
  if (const std::string problem = MemberNameProblem(out, "give the output another name"); !problem.empty()) {
    std::fprintf(stderr, "wady: %s: nothing written\n", problem.c_str());
    return 1;
  }
  // Refused before reading, so the output cannot overwrite the sound being converted.
  if (RefuseOutputAmongInputs("wady", out, {{in, "the sound"}})) return 1;
  std::string bytes, reason;
  if (!read_input_file(in, bytes, reason)) {
    std::fprintf(stderr, "wady: %s\n", cannot_read(in, reason).c_str());
    return 1;
  }
  PcmSound pcm;
  SoundFileFault fault;
  // A cut-short WAV is reported by how much is missing, before the decoder's own reason or the
  // words undecoded_sound_words finds.
  if (!decode_sound_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm, &fault)) {
    // A WAV file cut short would make music that stops early: it is refused, saying how much
    // is missing. A header that gives what no sound has, or channels that cannot be placed, is
    // said as what it gives.
    if (fault.promised > fault.present)
      std::fprintf(stderr, "wady: %s is %s\n", in.c_str(),
                   DescribeSoundCutShort(fault.present, fault.promised).c_str());
    else if (!fault.reason.empty())
      std::fprintf(stderr, "wady: cannot read the sound %s: %s\n", in.c_str(), fault.reason.c_str());
    else
      std::fprintf(stderr, "wady: cannot read the sound %s: %s\n", in.c_str(), undecoded_sound_words(bytes, fault).c_str());
    return 1;
  }
  // The player's buffers hold four seconds of 44.1 kHz two-channel sound: a faster rate is
  // refused (resampling would move the author's loop points off their samples).
  if (static_cast<int64_t>(pcm.rate) * pcm.channels > kWadyMaxRateTimesChannels) {
    std::fprintf(stderr,
                 "wady: %s is %d Hz sound: the engine's music holds at most %d Hz with two channels (%d Hz with one); "
                 "resample it to %d Hz first\n",
                 in.c_str(), pcm.rate, kWadyMaxRateTimesChannels / 2, kWadyMaxRateTimesChannels,
                 kWadyMaxRateTimesChannels / 2);
    return 1;
  }
  // More than two channels were mixed down to two: the author hears of it, and of samples that
  // lay beyond full scale.
  if (fault.channels > 2) {
    std::string how;
    if (fault.mix_lowered_db >= 0.05) {
      char db[64];
      std::snprintf(db, sizeof db, "%.1f dB lower so that it cannot clip", fault.mix_lowered_db);
      how = db;
    }
    if (fault.low_frequency_left_out) how += std::string(how.empty() ? "" : "; ") + "the low-frequency channel left out";
    std::fprintf(stderr, "wady: %s has %d channels; mixed down to two%s\n", in.c_str(), fault.channels,
                 how.empty() ? "" : (" (" + how + ")").c_str());
  }
  // Only a warning: the clipped sound is still encoded.
  if (fault.clipped > 0)
    std::fprintf(stderr, "wady: warning: %s has %lld samples beyond full scale, cut to it (lower its level to keep them)\n",
                 in.c_str(), static_cast<long long>(fault.clipped));
  std::string wady, err;
  if (!encode_wady(pcm, o, wady, &err)) {
    std::fprintf(stderr, "wady: %s\n", err.c_str());
    return 1;
  }
  // Nothing is written when encoding fails, so an earlier output of that name is left as it was.
  if (!write_output_file(out, wady, err)) {
    std::fprintf(stderr, "wady: %s\n", err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace vtool
