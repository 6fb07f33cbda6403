// Movies as graphs: FFmpeg demuxes and decodes, swscale converts each shown frame to the
// compositor's B G R A, and the layer's clock picks the frame due at each draw.
#include "platform/movie.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/movie_internal.h"
#include "platform/sound.h"
#include "platform/sound_internal.h"

namespace {

// ---- errors FFmpeg reports ---------------------------------------------------------------------
// FFmpeg says what it finds wrong in the data it decodes only through its log. Nothing is printed;
// an error reported by the demuxer or a decoder of a movie that is open is counted for that movie.
using ErrorCount = std::shared_ptr<std::atomic<int>>;

std::mutex& watched_lock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<const void*, ErrorCount>& watched() {
  static auto* map = new std::unordered_map<const void*, ErrorCount>();  // lives for the whole run
  return *map;
}

void count_errors(void* context, int level, const char*, va_list) {
  if (level > AV_LOG_ERROR || !context) return;
  std::lock_guard<std::mutex> guard(watched_lock());
  auto it = watched().find(context);
  if (it != watched().end()) ++*it->second;
}

// Counts the errors reported of these FFmpeg contexts into count until it is destroyed.
class WatchErrors {
 public:
  void watch(const void* context, const ErrorCount& count) {
    if (!context) return;
    std::lock_guard<std::mutex> guard(watched_lock());
    watched()[context] = count;
    contexts_.push_back(context);
  }
  ~WatchErrors() {
    std::lock_guard<std::mutex> guard(watched_lock());
    for (const void* c : contexts_) watched().erase(c);
  }

 private:
  std::vector<const void*> contexts_;
};

// ---- readers ------------------------------------------------------------------------------------

void* plain_open(const std::string& kit_path) {
  int h = file_open_read(kit_path, PATH_FROM_DATA);
  if (h < 0) return nullptr;
  return new int(h);
}
int64_t plain_read(void* f, uint8_t* buf, int64_t size) { return file_read(*static_cast<int*>(f), buf, size); }
int64_t plain_seek(void* f, int64_t offset, int origin) {
  int h = *static_cast<int*>(f);
  if (file_seek(h, offset, origin) != 0) return -1;
  return file_tell(h);
}
int64_t plain_size(void* f) { return file_size(*static_cast<int*>(f)); }
void plain_close(void* f) {
  file_close(*static_cast<int*>(f));
  delete static_cast<int*>(f);
}
const MovieFileReader kPlainReader = {plain_open, plain_read, plain_seek, plain_size, plain_close};
const MovieFileReader* g_reader = &kPlainReader;

// Bytes in memory as a file.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  int64_t pos = 0;
};
int64_t memory_read(void* f, uint8_t* buf, int64_t size) {
  auto* m = static_cast<MemoryFile*>(f);
  int64_t n = std::min<int64_t>(size, int64_t(m->bytes.size()) - m->pos);
  if (n <= 0) return 0;
  std::memcpy(buf, m->bytes.data() + m->pos, size_t(n));
  m->pos += n;
  return n;
}
int64_t memory_seek(void* f, int64_t offset, int origin) {
  auto* m = static_cast<MemoryFile*>(f);
  int64_t base = origin == 0 ? 0 : origin == 1 ? m->pos : int64_t(m->bytes.size());
  if ((offset > 0 && base > INT64_MAX - offset)) return -1;
  int64_t p = base + offset;
  if (p < 0) return -1;
  m->pos = p;
  return p;
}
int64_t memory_size(void* f) { return int64_t(static_cast<MemoryFile*>(f)->bytes.size()); }
void memory_close(void* f) { delete static_cast<MemoryFile*>(f); }
const MovieFileReader kMemoryReader = {nullptr, memory_read, memory_seek, memory_size, memory_close};

// ---- the movie ------------------------------------------------------------------------------------

constexpr int kIoBufferSize = 32 * 1024;
// Longest time between two frames that a movie may claim.
constexpr int64_t kMaxFrameGapMs = 10000;
// Bytes after the last converted row that the converter may write into (a block of 32 pixels).
constexpr size_t kConvertSlack = 32 * 4;
// Largest picture a movie may have (4096 x 2304, or as many pixels in another shape).
constexpr int kMaxMovieSide = 4096;
constexpr int64_t kMaxMoviePixels = int64_t(4096) * 2304;
bool movie_size_ok(int w, int h) {
  return w >= 1 && h >= 1 && w <= kMaxMovieSide && h <= kMaxMovieSide && int64_t(w) * h <= kMaxMoviePixels;
}
// The demuxers and video decoders a movie may use.
constexpr const char* kFormats = "mpeg,mpegvideo,ogg";
constexpr const char* kCodecs = "mpeg1video,mpeg2video,theora,mp2,mp3,vorbis";

// One demuxer over one open file.
struct Demux {
  const MovieFileReader* reader = nullptr;
  void* file = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
  ~Demux() {
    if (fmt) avformat_close_input(&fmt);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file && reader) reader->close(file);
  }
};

struct Movie {
  Demux demux;
  AVFormatContext* fmt = nullptr;  // demux.fmt
  AVCodecContext* dec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* pending = nullptr;  // decoded, not yet due
  bool have_pending = false;
  int stream = -1;
  AVRational time_base{1, 1};
  int64_t first_pts = AV_NOPTS_VALUE;
  int64_t frame_ms = 33;       // one frame's duration
  int64_t decoded = 0;         // frames decoded so far
  int64_t shown_frame = -1;
  int64_t last_ms = -1;        // time of the last frame decoded
  bool flushing = false;
  bool finished = false;       // no more frames (end or error)
  bool playing = false;
  bool ended = false;
  int64_t position_ms = 0;     // movie time while stopped
  int volume = 10000;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> converted;  // the frame shown, as the converter wrote it (padded rows)
  // The sound: a sound of the mixer decoded while it plays (-1 none). While it plays, the frames
  // it played are the movie's clock; after it, the layer's clock goes on from there.
  int sound = -1;
  int audio_rate = 0;
  bool audio_done = false;
  int64_t base_ms = 0;     // movie time at base_clock
  int64_t base_clock = 0;  // layer clock of the last reading
  // Errors FFmpeg reported decoding the movie's pictures or its sound (shared with the sound).
  ErrorCount errors = std::make_shared<std::atomic<int>>(0);
  WatchErrors watch;  // its contexts

  ~Movie() {
    if (sound != -1) delete_sound(sound);
    av_frame_free(&pending);
    av_packet_free(&packet);
    sws_freeContext(sws);
    avcodec_free_context(&dec);
  }
};

std::unordered_map<int, std::unique_ptr<Movie>> g_movies;

int read_cb(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<Demux*>(opaque);
  int64_t n = m->reader->read(m->file, buf, size);
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  return int(n);
}

int64_t seek_cb(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<Demux*>(opaque);
  if (whence & AVSEEK_SIZE) return m->reader->size(m->file);
  whence &= ~AVSEEK_FORCE;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
  return m->reader->seek(m->file, offset, origin);
}

// Opens the demuxer over d.reader / d.file; false when no allowed container is found.
bool open_demux(Demux& d) {
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);  // damaged movies are expected; the engine reports no details
    av_log_set_callback(count_errors);
    return true;
  }();
  (void)quiet;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  d.io = avio_alloc_context(buffer, kIoBufferSize, 0, &d, read_cb, nullptr, seek_cb);
  if (!d.io) {
    av_free(buffer);
    return false;
  }
  d.fmt = avformat_alloc_context();
  if (!d.fmt) return false;
  d.fmt->pb = d.io;
  d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  d.fmt->format_whitelist = av_strdup(kFormats);
  d.fmt->codec_whitelist = av_strdup(kCodecs);
  d.fmt->probesize = 1 << 20;
  d.fmt->max_analyze_duration = 2 * AV_TIME_BASE;
  if (avformat_open_input(&d.fmt, nullptr, nullptr, nullptr) < 0) {
    d.fmt = nullptr;  // freed by the failed open
    return false;
  }
  return avformat_find_stream_info(d.fmt, nullptr) >= 0;
}

// The movie's sound track, decoded while it plays from a second demuxer over the same file, as
// 16-bit stereo. A track that breaks off or changes its shape ends where it breaks.
class MovieSoundSource final : public sound_internal::SoundSource {
 public:
  Demux demux;  // opened in place: its I/O context points at it
  ~MovieSoundSource() override {
    av_channel_layout_uninit(&in_layout_);
    swr_free(&swr_);
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
  }

  // The decoder of the best sound stream; its rate, or 0 when there is none that plays.
  int open() {
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(demux.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) return 0;
    if (codec->id != AV_CODEC_ID_MP2 && codec->id != AV_CODEC_ID_MP3 && codec->id != AV_CODEC_ID_VORBIS) return 0;
    dec_ = avcodec_alloc_context3(codec);
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!dec_ || !pkt_ || !frame_ || avcodec_parameters_to_context(dec_, demux.fmt->streams[stream_]->codecpar) < 0 ||
        avcodec_open2(dec_, codec, nullptr) < 0 || dec_->sample_rate < 8000 || dec_->sample_rate > 192000 ||
        dec_->ch_layout.nb_channels < 1 || dec_->ch_layout.nb_channels > 8 ||
        swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, dec_->sample_rate, &dec_->ch_layout, dec_->sample_fmt,
                            dec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0)
      return 0;
    rate_ = dec_->sample_rate;
    // The shape the converter was set up for: every frame must have it, with all its planes.
    if (av_channel_layout_copy(&in_layout_, &dec_->ch_layout) < 0) return 0;
    in_format_ = dec_->sample_fmt;
    planes_ = av_sample_fmt_is_planar(in_format_) ? in_layout_.nb_channels : 1;
    plane_bytes_per_sample_ = int64_t(av_get_bytes_per_sample(in_format_)) *
                              (av_sample_fmt_is_planar(in_format_) ? 1 : in_layout_.nb_channels);
    return plane_bytes_per_sample_ > 0 ? rate_ : 0;
  }

  int read(int16_t* out, int max_frames) override {
    int done = 0;
    while (done < max_frames) {
      if (pending_at_ >= pending_.size()) {
        if (ended_ || !decode_more()) {
          ended_ = true;
          break;
        }
        continue;
      }
      const size_t n = std::min<size_t>((pending_.size() - pending_at_) / 2, size_t(max_frames - done));
      std::memcpy(out + size_t(done) * 2, pending_.data() + pending_at_, n * 2 * sizeof(int16_t));
      pending_at_ += n * 2;
      done += int(n);
    }
    given_ += done;
    return done;
  }

  // The track plays once from its start: it can only "move" to where it stands.
  bool seek(int64_t frame) override { return frame == given_; }

  // Errors in the track's data go to the movie's count from now on.
  void watch_errors(const ErrorCount& count) {
    errors_ = count;
    watch_.watch(demux.fmt, count);
    watch_.watch(dec_, count);
  }

 private:
  bool frame_fits(const AVFrame* fr) const {
    if (fr->nb_samples <= 0 || fr->nb_samples > (1 << 20) || fr->sample_rate != rate_ || fr->format != in_format_ ||
        av_channel_layout_compare(&fr->ch_layout, &in_layout_) != 0 || !fr->extended_data)
      return false;
    for (int p = 0; p < planes_; ++p)
      if (!fr->extended_data[p]) return false;
    return int64_t(fr->linesize[0]) >= int64_t(fr->nb_samples) * plane_bytes_per_sample_;
  }

  // Converts the next decoded frame of sound into pending_; false at the end or on damage.
  bool decode_more() {
    for (;;) {
      int r = avcodec_receive_frame(dec_, frame_);
      if (r == 0) {
        if (!frame_fits(frame_)) return false;  // the stream changed its shape: it ends here
        const int room = swr_get_out_samples(swr_, frame_->nb_samples);
        if (room <= 0) return false;
        pending_.resize(size_t(room) * 2);
        uint8_t* dst = reinterpret_cast<uint8_t*>(pending_.data());
        const int got =
            swr_convert(swr_, &dst, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        if (got < 0) return false;
        pending_.resize(size_t(got) * 2);
        pending_at_ = 0;
        if (got > 0) return true;
        continue;
      }
      if (r != AVERROR(EAGAIN) || flushing_) return false;
      r = av_read_frame(demux.fmt, pkt_);
      if (r < 0) {
        flushing_ = true;
        if (avcodec_send_packet(dec_, nullptr) < 0) return false;
        continue;
      }
      bool broken = false;
      if (pkt_->stream_index == stream_) {
        r = avcodec_send_packet(dec_, pkt_);
        broken = r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA;
        if (r == AVERROR_INVALIDDATA && errors_) ++*errors_;
      }
      av_packet_unref(pkt_);
      if (broken) return false;
    }
  }

  AVCodecContext* dec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* pkt_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVChannelLayout in_layout_{};
  AVSampleFormat in_format_ = AV_SAMPLE_FMT_NONE;
  int planes_ = 0;
  int64_t plane_bytes_per_sample_ = 0;
  int stream_ = -1;
  int rate_ = 0;
  std::vector<int16_t> pending_;  // converted frames not handed out yet
  size_t pending_at_ = 0;
  bool flushing_ = false;
  bool ended_ = false;
  int64_t given_ = 0;
  ErrorCount errors_;
  WatchErrors watch_;
};

// The movie's sound as a sound of the mixer, decoded while it plays (only while an output mixes
// it: without one the movie keeps the layer's clock).
void open_sound(Movie& m, std::unique_ptr<MovieSoundSource> audio) {
  if (!audio_output_open() || !audio || !audio->demux.file || !open_demux(audio->demux)) return;
  const int rate = audio->open();
  if (rate == 0) return;
  sound_internal::StreamShape shape;
  shape.rate = rate;
  shape.channels = 2;
  audio->watch_errors(m.errors);
  const int h = sound_internal::add_streamed_sound(std::move(audio), shape);
  if (h == -1) return;
  m.sound = h;
  m.audio_rate = rate;
  stream_buffer_set_volume_mb(h, m.volume - 10000);
}

// Demuxer and decoder set-up; false for anything that is not a playable movie.
bool open_movie(Movie& m) {
  if (!open_demux(m.demux)) return false;
  m.fmt = m.demux.fmt;
  const AVCodec* codec = nullptr;
  m.stream = av_find_best_stream(m.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (m.stream < 0 || !codec) return false;
  if (codec->id != AV_CODEC_ID_MPEG1VIDEO && codec->id != AV_CODEC_ID_MPEG2VIDEO &&
      codec->id != AV_CODEC_ID_THEORA)
    return false;
  AVStream* st = m.fmt->streams[m.stream];
  const AVCodecParameters* par = st->codecpar;
  if (!movie_size_ok(par->width, par->height)) return false;
  m.dec = avcodec_alloc_context3(codec);
  if (!m.dec || avcodec_parameters_to_context(m.dec, par) < 0) return false;
  m.dec->thread_count = 1;
  if (avcodec_open2(m.dec, codec, nullptr) < 0) return false;
  m.time_base = st->time_base;
  if (m.time_base.num <= 0 || m.time_base.den <= 0) m.time_base = AVRational{1, 90000};
  AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    int64_t ms = av_rescale(1000, rate.den, rate.num);
    if (ms >= 1 && ms <= 10000) m.frame_ms = ms;
  }
  m.width = par->width;
  m.height = par->height;
  m.packet = av_packet_alloc();
  m.pending = av_frame_alloc();
  m.watch.watch(m.fmt, m.errors);
  m.watch.watch(m.dec, m.errors);
  return m.packet && m.pending;
}

// Decodes the next video frame into m.pending; false at the end or on an error.
bool decode_next(Movie& m) {
  for (;;) {
    int r = avcodec_receive_frame(m.dec, m.pending);
    if (r == 0) {
      // A frame the decoder made of damaged data (concealed) is an error of the movie's data.
      if (m.pending->decode_error_flags != 0 || (m.pending->flags & AV_FRAME_FLAG_CORRUPT)) ++*m.errors;
      return true;
    }
    if (r != AVERROR(EAGAIN) || m.flushing) {
      if (r != AVERROR_EOF) ++*m.errors;
      return false;
    }
    r = av_read_frame(m.fmt, m.packet);
    if (r < 0) {
      if (r != AVERROR_EOF) ++*m.errors;
      m.flushing = true;
      if (avcodec_send_packet(m.dec, nullptr) < 0) return false;
      continue;
    }
    if (m.packet->stream_index == m.stream) {
      r = avcodec_send_packet(m.dec, m.packet);
      av_packet_unref(m.packet);
      if (r < 0 && r != AVERROR(EAGAIN)) ++*m.errors;
      if (r < 0 && r != AVERROR(EAGAIN)) return false;
    } else {
      av_packet_unref(m.packet);
    }
  }
}

// Movie time of the frame just decoded: its time stamp from the first frame's, or its number
// times the frame duration when the stream gives none.
int64_t frame_time_ms(Movie& m) {
  int64_t pts = m.pending->best_effort_timestamp;
  int64_t ms;
  if (pts == AV_NOPTS_VALUE) {
    ms = m.decoded * m.frame_ms;
  } else {
    if (m.first_pts == AV_NOPTS_VALUE) m.first_pts = pts;
    ms = av_rescale_q(pts - m.first_pts, m.time_base, AVRational{1, 1000});
  }
  // Never earlier than the frame before, and never a long leap ahead: damaged stamps can neither
  // rewind the movie nor hold the game on one frame.
  if (m.last_ms >= 0 && ms < m.last_ms) ms = m.last_ms;
  if (ms > (m.last_ms < 0 ? 0 : m.last_ms) + kMaxFrameGapMs) ms = (m.last_ms < 0 ? 0 : m.last_ms + m.frame_ms);
  m.last_ms = ms;
  ++m.decoded;
  return ms;
}

bool show_frame(int graph, Movie& m, AVFrame* f) {
  if (f->format < 0 || !movie_size_ok(f->width, f->height)) return false;
  m.sws = sws_getCachedContext(m.sws, f->width, f->height, AVPixelFormat(f->format), m.width, m.height,
                               AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  uint8_t* px = get_graph_pixels(graph);
  if (!m.sws || !px) return false;
  // The converter's vector paths write whole blocks of pixels, so a row whose width is not a
  // multiple of their block runs on past its end (a 2-pixel-wide movie wrote past the graph). It
  // writes rows padded to 32 pixels, with room after the last, which are then copied to the graph.
  const size_t pitch = ((size_t(m.width) + 31) & ~size_t(31)) * 4;
  m.converted.resize(pitch * size_t(m.height) + kConvertSlack);
  uint8_t* dst[4] = {m.converted.data(), nullptr, nullptr, nullptr};
  int stride[4] = {int(pitch), 0, 0, 0};
  if (sws_scale(m.sws, f->data, f->linesize, 0, f->height, dst, stride) <= 0) return false;
  const size_t row = size_t(m.width) * 4;
  for (int y = 0; y < m.height; ++y) {
    uint8_t* out = px + row * size_t(y);
    std::memcpy(out, m.converted.data() + pitch * size_t(y), row);
    // Opaque whatever the converter left in the fourth byte.
    for (size_t x = 3; x < row; x += 4) out[x] = 255;
  }
  return true;
}

// Movie time: the sound's play cursor while the sound plays, else the layer's clock from the
// last reading on.
int64_t movie_now(Movie& m) {
  if (!m.playing) return m.position_ms;
  const int64_t clock = get_now_ms();
  if (m.sound != -1 && !m.audio_done) {
    // A closed output mixes nothing: the movie goes on by the layer's clock rather than stand.
    SoundVoiceInfo played;
    if (is_sound_playing(m.sound) == 1 && audio_output_open() && get_sound_info(m.sound, &played) == 0) {
      m.base_ms = played.position * 1000 / m.audio_rate;
      m.base_clock = clock;
      return m.base_ms;
    }
    m.audio_done = true;  // played to its end: the clock goes on from the last reading
  }
  return m.base_ms + (clock - m.base_clock);
}

// A movie whose sound runs longer than its pictures plays on (on its last frame) until the sound
// is over.
bool sound_over(const Movie& m) { return m.sound == -1 || m.audio_done; }

void end_movie(Movie& m, int64_t now) {
  m.position_ms = now;
  m.playing = false;
  m.ended = true;
  if (m.sound != -1) stop_sound(m.sound);
}

// Brings the graph to the frame due at the movie's time; marks the end.
void update(int graph, Movie& m) {
  if (m.sound != -1) sound_internal::feed_streams();
  if (m.finished) {
    const int64_t now = movie_now(m);
    if (m.playing && now >= m.last_ms + m.frame_ms && sound_over(m)) end_movie(m, now);
    return;
  }
  const int64_t now = movie_now(m);
  AVFrame* due = nullptr;
  int64_t due_number = -1;
  for (;;) {
    if (!m.have_pending) {
      if (!decode_next(m)) {
        m.finished = true;
        break;
      }
      m.pending->pts = frame_time_ms(m);
      m.have_pending = true;
    }
    // The first frame shows at once; later ones when their time has come.
    if (m.shown_frame >= 0 || due) {
      if (m.pending->pts > now) break;
    }
    // The pending frame is due: it replaces any earlier due frame.
    if (!due) due = av_frame_alloc();
    if (!due) break;
    av_frame_unref(due);
    av_frame_move_ref(due, m.pending);
    due_number = m.decoded - 1;
    m.have_pending = false;
  }
  if (due) {
    if (!show_frame(graph, m, due)) m.finished = true;
    else m.shown_frame = due_number;
    av_frame_free(&due);
  }
  if (m.finished && m.playing && now >= m.last_ms + m.frame_ms && sound_over(m)) end_movie(m, now);
}

Movie* find_movie(int graph) {
  auto it = g_movies.find(graph);
  if (it == g_movies.end()) return nullptr;
  if (!is_graph_valid(graph)) {  // freed with every graph
    g_movies.erase(it);
    return nullptr;
  }
  return it->second.get();
}

int open_with(std::unique_ptr<Movie> m, std::unique_ptr<MovieSoundSource> audio) {
  if (!open_movie(*m)) return -1;
  open_sound(*m, std::move(audio));
  int graph = make_graph(m->width, m->height);
  if (graph == -1) return -1;
  // Opaque black until the first frame shows.
  uint8_t* px = get_graph_pixels(graph);
  for (size_t i = 0; i < size_t(m->width) * size_t(m->height); ++i) px[i * 4 + 3] = 255;
  Movie& ref = *m;
  g_movies[graph] = std::move(m);
  update(graph, ref);  // the first frame
  if (ref.shown_frame < 0) {  // not one frame decodes: not a movie we can play
    delete_graph(graph);
    return -1;
  }
  return graph;
}

bool has_extension(const std::string& name, const char* ext) {
  size_t n = std::strlen(ext);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != ext[i]) return false;
  }
  return true;
}

}  // namespace

bool is_movie_file_name(const std::string& kit_path) {
  for (const char* ext : {".MPG", ".MPEG", ".OGV"})
    if (has_extension(kit_path, ext)) return true;
  return false;
}

int open_movie_graph(const std::string& kit_path) {
  auto m = std::make_unique<Movie>();
  m->demux.reader = g_reader;
  m->demux.file = g_reader->open(kit_path);
  if (!m->demux.file) return -1;
  auto audio = std::make_unique<MovieSoundSource>();  // a second pass over the file for its sound
  audio->demux.reader = g_reader;
  if (audio_output_open()) audio->demux.file = g_reader->open(kit_path);
  return open_with(std::move(m), std::move(audio));
}

int open_movie_graph_from_memory(const void* data, size_t size) {
  auto m = std::make_unique<Movie>();
  auto* f = new MemoryFile;
  f->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  m->demux.reader = &kMemoryReader;
  m->demux.file = f;
  auto audio = std::make_unique<MovieSoundSource>();
  audio->demux.reader = &kMemoryReader;
  if (audio_output_open()) {
    auto* g = new MemoryFile;
    g->bytes = f->bytes;
    audio->demux.file = g;
  }
  return open_with(std::move(m), std::move(audio));
}

int play_movie(int graph, int) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  if (m->playing) return 0;
  if (m->ended) return 0;  // played once: it stays at its end
  m->playing = true;
  m->base_ms = m->position_ms;
  m->base_clock = get_now_ms();
  if (m->sound != -1 && !m->audio_done) play_sound(m->sound, 1, 0);  // on from where it stands
  return 0;
}

int pause_movie(int graph, int) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  if (m->playing) {
    m->position_ms = movie_now(*m);
    m->playing = false;
    if (m->sound != -1) stop_sound(m->sound);
  }
  return 0;
}

int get_movie_state(int graph) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  if (m->playing) update(graph, *m);
  return m->playing ? 1 : 0;
}

int set_movie_volume(int volume, int graph) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  m->volume = std::clamp(volume, 0, 10000);
  if (m->sound != -1) stream_buffer_set_volume_mb(m->sound, m->volume - 10000);
  return 0;
}

int get_movie_volume(int graph) {
  Movie* m = find_movie(graph);
  return m ? m->volume : -1;
}

int64_t get_movie_time_ms(int graph) {
  Movie* m = find_movie(graph);
  return m ? movie_now(*m) : -1;
}

int64_t get_movie_frame_number(int graph) {
  Movie* m = find_movie(graph);
  return m ? m->shown_frame : -1;
}

int is_movie_graph(int graph) { return find_movie(graph) ? 1 : 0; }

int get_movie_decode_damage(int graph) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  return *m->errors > 0 ? 1 : 0;
}

void set_movie_file_reader(const MovieFileReader* reader) { g_reader = reader ? reader : &kPlainReader; }

void movie_before_draw(int graph) {
  if (g_movies.empty()) return;
  auto it = g_movies.find(graph);
  if (it != g_movies.end() && it->second->playing) update(graph, *it->second);
}

void movie_graph_deleted(int graph) {
  if (!g_movies.empty()) g_movies.erase(graph);
}

void movie_all_graphs_deleted() { g_movies.clear(); }
