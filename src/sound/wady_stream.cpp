// The engine's own music format (WADY: one byte per sample, a delta or an absolute code against a
// 16-bit predictor) and its stream player: the first four seconds decoded into a looping
// four-second stream buffer of the mixer, then, as the play cursor moves on, the next second
// decoded into the quarter just played, wrapping from the loop end to the loop start with the
// stored predictors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/mode_cells.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "script/script_cells.h"
#include "script/script_vars.h"
#include "sound/sound.h"

int32_t StreamPlayState = 0;
int32_t StreamEndReached = 0;

const int16_t WadyDeltaTable[128] = {
    0,    2,    4,    6,    8,    10,   12,   15,   18,   21,   24,   28,   32,   36,   40,   44,
    49,   54,   59,   64,   70,   76,   82,   88,   95,   102,  109,  116,  124,  132,  140,  148,
    160,  170,  180,  190,  200,  210,  220,  230,  240,  255,  270,  285,  300,  320,  340,  360,
    380,  400,  425,  450,  475,  500,  525,  550,  580,  610,  650,  700,  750,  800,  900,  1000,
    0,    -2,   -4,   -6,   -8,   -10,  -12,  -15,  -18,  -21,  -24,  -28,  -32,  -36,  -40,  -44,
    -49,  -54,  -59,  -64,  -70,  -76,  -82,  -88,  -95,  -102, -109, -116, -124, -132, -140, -148,
    -160, -170, -180, -190, -200, -210, -220, -230, -240, -255, -270, -285, -300, -320, -340, -360,
    -380, -400, -425, -450, -475, -500, -525, -550, -580, -610, -650, -700, -750, -800, -900, -1000,
};

namespace {

// Four seconds of 44.1 kHz two-channel sound: the most a stream may need.
constexpr int kCompressedBytes = 352800;
constexpr int kDecodedSamples = 352800;

struct WadyStreamState {
  int buffer = -1;  // stream buffer of the mixer
  int file = -1;
  bool open = false;
  int scale = 0;
  int channels = 0;
  int rate = 0;
  int second = 0;          // decoded bytes per second
  int64_t end = 0;         // file positions
  int64_t loop_start = 0;
  int64_t next = 0;
  int16_t predictors[2] = {0, 0};
  int16_t loop_predictors[2] = {0, 0};
  bool short_stream = false;
  int quarter = 0;
  int frame_counter = 0;
  int fade_level = 0;
  int fade_step = 0;
};

WadyStreamState g_stream;
std::vector<uint8_t> g_compressed;
std::vector<int16_t> g_decoded;

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Reads n bytes at the file position pos; what the file lacks becomes silence (absolute 0).
void read_at(int64_t pos, int n) {
  uint8_t* dst = g_compressed.data();
  int64_t got = 0;
  if (g_stream.file >= 0 && file_seek(g_stream.file, pos, 0) == 0) got = file_read(g_stream.file, dst, n);
  if (got < 0) got = 0;
  if (got < n) std::memset(dst + got, 0x80, static_cast<size_t>(n - got));
}

// Decodes `frames` frames into out from the stream's position, wrapping at its end.
void decode_frames(int16_t* out, int frames) {
  WadyStreamState& s = g_stream;
  const int ch = s.channels;
  int guard = 0;
  while (frames > 0) {
    int64_t avail = (s.end - s.next) / ch;  // whole frames before the end
    if (avail <= 0) {
      // The end: back to the loop start with the stored predictors.
      s.next = s.loop_start;
      s.predictors[0] = s.loop_predictors[0];
      s.predictors[1] = s.loop_predictors[1];
      StreamEndReached = 1;
      if (++guard > 2 && (s.end - s.next) / ch <= 0) {
        std::memset(out, 0, static_cast<size_t>(frames) * ch * 2);
        return;
      }
      continue;
    }
    const int n = static_cast<int>(std::min<int64_t>({avail, frames, kCompressedBytes / ch}));
    read_at(s.next, n * ch);
    if (SysVar[S_BgmPlayOnce] != 0 && StreamEndReached && ch == 2)
      std::memset(out, 0, static_cast<size_t>(n) * ch * 2);  // the staff roll plays the music once
    else
      DecodeWady(g_compressed.data(), out, n, ch, s.predictors, s.scale);
    s.next += static_cast<int64_t>(n) * ch;
    out += static_cast<size_t>(n) * ch;
    frames -= n;
    guard = 0;
  }
}

void release_stream() {
  if (g_stream.buffer != -1) {
    stop_sound(g_stream.buffer);
    delete_sound(g_stream.buffer, 0);
  }
  g_stream.buffer = -1;
  if (g_stream.file >= 0) file_close(g_stream.file);
  g_stream.file = -1;
}

}  // namespace

void DecodeWady(const uint8_t* in, int16_t* out, int frames, int channels, int16_t predictors[2], int scale) {
  const int ch = channels == 1 ? 1 : 2;
  int32_t p[2] = {predictors[0], predictors[1]};
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < ch; ++c) {
      const uint8_t b = *in++;
      if (b & 0x80)
        p[c] = static_cast<int16_t>(static_cast<uint16_t>((b & 0x7F) << 9));
      else
        p[c] = static_cast<int16_t>(static_cast<uint16_t>(p[c] + scale * WadyDeltaTable[b]));
      *out++ = static_cast<int16_t>(p[c]);
    }
  predictors[0] = static_cast<int16_t>(p[0]);
  predictors[1] = static_cast<int16_t>(p[1]);
}

int OpenDirectSound() {
  if (open_audio_output() != 0) return 1;
  SoundReady = 1;
  g_compressed.assign(kCompressedBytes, 0);
  g_decoded.assign(kDecodedSamples, 0);
  g_stream.open = false;
  return 0;
}

WadyHeaderResult ReadWadyHeader(const uint8_t* h, int64_t room, WadyStreamInfo& info) {
  auto not_playable = [&info](std::string fault) {
    info.fault = std::move(fault);
    return WadyHeaderNotPlayable;
  };
  if (std::memcmp(h, "WADY", 4) != 0) return not_playable("it does not begin as music in the engine's format does (varo-tool wady makes it)");
  const int channels = le16(h + 6);
  const uint32_t rate = le32(h + 8);
  const uint32_t length = le32(h + 12);
  const uint32_t loop_end = le32(h + 20);
  const uint32_t loop_start = le32(h + 24);
  // Only what the player can hold: one or two channels, at most 44.1 kHz two-channel sound.
  if (channels != 1 && channels != 2)
    return not_playable("its header gives " + std::to_string(channels) + " channels (the player plays 1 or 2)");
  if (rate < 1 || static_cast<int64_t>(rate) * channels > kWadyMaxRateTimesChannels)
    return not_playable("its header gives " + std::to_string(rate) + " samples a second of " +
                        std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                        " (the player plays 1 to " + std::to_string(kWadyMaxRateTimesChannels / channels) + ")");
  // Lengths count bytes (one per sample and channel); the player plays whole frames, and every
  // one of them must be there: a stream cut short would play a part of its data and loop on it.
  // Bytes past the promised data are never read.
  info.promised = static_cast<int64_t>(length) - length % channels;
  info.present = std::max<int64_t>(room, 0);
  if (info.promised <= 0) return not_playable("its header promises no sound");
  if (info.present < info.promised) return WadyHeaderCutShort;
  const int64_t data = info.promised;
  int64_t end_rel = loop_end != 0 ? std::min<int64_t>(loop_end, data) : data;
  end_rel -= end_rel % channels;
  int64_t start_rel = loop_start - loop_start % channels;
  if (start_rel >= end_rel) start_rel = 0;
  if (end_rel <= 0) return not_playable("its header's loop ends before its first whole sample");
  info.scale = h[5];
  info.channels = channels;
  info.rate = static_cast<int>(rate);
  info.data = data;
  info.end = end_rel;
  info.loop_start = start_rel;
  info.loop_predictors[0] = static_cast<int16_t>(le16(h + 28));
  info.loop_predictors[1] = static_cast<int16_t>(le16(h + 30));
  return WadyHeaderOk;
}

std::string DescribeSoundCutShort(int64_t present, int64_t promised) {
  return "cut short: " + std::to_string(present) + " of the " + std::to_string(promised) +
         " bytes of sound its header promises (" + std::to_string(promised - present) + " missing)";
}

std::string DescribeWadyCutShort(const WadyStreamInfo& info) {
  return DescribeSoundCutShort(info.present, info.promised);
}

std::string DescribeWadyMemberShort(const WadyStreamInfo& info) {
  return "its header promises " + std::to_string(info.promised) + " bytes of sound, and the member holds " +
         std::to_string(info.present);
}

int OpenWadyStream(const std::string& path, int64_t offset, int64_t member_size, WadyStreamInfo* header) {
  if (!SoundReady || offset < 0) return 1;
  g_stream.fade_level = 0;
  int file = file_open_read(path);
  if (file < 0) return 1;
  uint8_t h[kWadyHeaderSize];
  // The stream's data ends at the member's end or the file's end, whichever is first.
  int64_t room = file_size(file) - offset - kWadyHeaderSize;
  if (member_size >= 0) room = std::min(room, member_size - kWadyHeaderSize);
  WadyStreamInfo info;
  if (room < 0 || file_seek(file, offset, 0) != 0 || file_read(file, h, kWadyHeaderSize) != kWadyHeaderSize) {
    file_close(file);
    if (header) {
      *header = WadyStreamInfo();
      header->fault = "it holds " + std::to_string(std::max<int64_t>(room + kWadyHeaderSize, 0)) +
                      " bytes, fewer than the " + std::to_string(kWadyHeaderSize) + " of a stream's header";
    }
    return 2;
  }
  const WadyHeaderResult read = ReadWadyHeader(h, room, info);
  if (header) *header = info;
  if (read != WadyHeaderOk) {
    file_close(file);
    return read == WadyHeaderCutShort ? 3 : 2;
  }
  const int channels = info.channels;
  const int64_t data = info.data;
  if (g_compressed.size() < static_cast<size_t>(kCompressedBytes)) g_compressed.assign(kCompressedBytes, 0);
  if (g_decoded.size() < static_cast<size_t>(kDecodedSamples)) g_decoded.assign(kDecodedSamples, 0);

  // A stream already open gives way.
  release_stream();
  WadyStreamState& s = g_stream;
  s.file = file;
  s.open = true;
  s.scale = info.scale;
  s.channels = channels;
  s.rate = info.rate;
  s.second = s.rate * 2 * channels;
  const int64_t base = offset + kWadyHeaderSize;
  s.end = base + info.end;
  s.loop_start = base + info.loop_start;
  s.next = base;
  s.loop_predictors[0] = info.loop_predictors[0];
  s.loop_predictors[1] = info.loop_predictors[1];
  s.predictors[0] = s.predictors[1] = 0;
  StreamEndReached = 0;
  const int frames4 = 4 * s.rate;
  s.short_stream = static_cast<int64_t>(frames4) * channels > data;
  if (s.short_stream) {
    // Decoded whole, once, followed by silence.
    std::fill(g_decoded.begin(), g_decoded.end(), int16_t(0));
    const int frames = static_cast<int>(data / channels);
    read_at(base, frames * channels);
    DecodeWady(g_compressed.data(), g_decoded.data(), frames, channels, s.predictors, s.scale);
    s.next = base + static_cast<int64_t>(frames) * channels;
  } else {
    decode_frames(g_decoded.data(), frames4);
  }
  s.buffer = create_stream_buffer(s.rate, channels, 4 * s.second);
  if (s.buffer != -1 && stream_buffer_write(s.buffer, 0, g_decoded.data(), 4 * s.second) == 0) {
    stream_buffer_set_position(s.buffer, 0);
    SetWadyVolume();
    stream_buffer_play(s.buffer, s.short_stream ? 0 : 1);
    s.quarter = 0;
  }
  s.frame_counter = 0;
  StreamPlayState = 1;
  return 0;
}

void CloseWadyStream() {
  if (!g_stream.open) return;
  g_stream.open = false;
  release_stream();
  StreamPlayState = 0;
}

void SetWadyVolume() {
  const WadyStreamState& s = g_stream;
  const int master = VolumeOf(SoundMaster), bgm = VolumeOf(SoundBgm);
  int base = 5420 - master * bgm / 12;
  int share = s.fade_level != 0 ? base * s.fade_level / 1000 : 0;
  if (SoundActive == 0 || SystemScreenId == 7) share = 9999 - base;
  if (master == 0 || bgm == 0) {
    base = 9999;
    share = 0;
  }
  if (s.buffer != -1) stream_buffer_set_volume_mb(s.buffer, std::clamp(-base - share, -10000, 0));
}

void StartWadyFadeOut(int step) {
  // A step below 1 would never close the stream: no fade.
  if (step <= 0) step = 0;
  g_stream.fade_level = step;
  g_stream.fade_step = step;
}

void UpdateWadyStream() {
  WadyStreamState& s = g_stream;
  if (!SoundReady || s.buffer == -1 || !s.open) return;
  if (s.fade_level != 0) {
    s.fade_level += s.fade_step;
    if (s.fade_level > 1000) {
      CloseWadyStream();
      s.fade_level = 0;
      return;
    }
  }
  if (s.short_stream) return;
  if (++s.frame_counter < 8) {
    return;
  }
  s.frame_counter = 8;  // stays at 8: every later update checks
  const int cursor = stream_buffer_play_cursor(s.buffer);
  if (cursor < 0 || s.second <= 0) return;
  const int q = std::min(cursor / s.second, 3);
  while (q != s.quarter) {
    decode_frames(g_decoded.data(), s.rate);
    stream_buffer_write(s.buffer, s.quarter * s.second, g_decoded.data(), s.second);
    s.quarter = (s.quarter + 1) % 4;
  }
}

bool WadyStreamExists() { return g_stream.open && g_stream.buffer != -1; }
bool WadyStreamPlaying() { return WadyStreamExists() && is_sound_playing(g_stream.buffer) == 1; }

void PauseWadyStream() {
  if (!WadyStreamExists()) return;
  stop_sound(g_stream.buffer);
  StreamPlayState = 2;
}

void ResumeWadyStream() {
  if (!WadyStreamExists()) return;
  stream_buffer_play(g_stream.buffer, 1);
  StreamPlayState = 1;
}

int WadyStreamBuffer() { return g_stream.buffer; }

void ResetWadyStream() {
  release_stream();
  g_stream = WadyStreamState();
  StreamPlayState = 0;
  StreamEndReached = 0;
}
