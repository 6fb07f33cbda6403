// Movies as graphs: FFmpeg demuxes and decodes, swscale converts each shown frame to the
// compositor's B G R A, and the layer's clock picks the frame due at each draw.
#include "platform/movie.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/movie_internal.h"

namespace {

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
// Largest picture a movie may have (4096 x 2304, or as many pixels in another shape).
constexpr int kMaxMovieSide = 4096;
constexpr int64_t kMaxMoviePixels = int64_t(4096) * 2304;
bool movie_size_ok(int w, int h) {
  return w >= 1 && h >= 1 && w <= kMaxMovieSide && h <= kMaxMovieSide && int64_t(w) * h <= kMaxMoviePixels;
}
// The demuxers and video decoders a movie may use.
constexpr const char* kFormats = "mpeg,mpegvideo,ogg";
constexpr const char* kCodecs = "mpeg1video,mpeg2video,theora,mp2,mp3,vorbis";

struct Movie {
  const MovieFileReader* reader = nullptr;
  void* file = nullptr;
  AVIOContext* io = nullptr;
  AVFormatContext* fmt = nullptr;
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
  int64_t start_ms = 0;        // clock time of movie time 0 while playing
  int64_t position_ms = 0;     // movie time while stopped
  int volume = 10000;
  int width = 0;
  int height = 0;

  ~Movie() {
    av_frame_free(&pending);
    av_packet_free(&packet);
    sws_freeContext(sws);
    avcodec_free_context(&dec);
    if (fmt) avformat_close_input(&fmt);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file && reader) reader->close(file);
  }
};

std::unordered_map<int, std::unique_ptr<Movie>> g_movies;

int read_cb(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<Movie*>(opaque);
  int64_t n = m->reader->read(m->file, buf, size);
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  return int(n);
}

int64_t seek_cb(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<Movie*>(opaque);
  if (whence & AVSEEK_SIZE) return m->reader->size(m->file);
  whence &= ~AVSEEK_FORCE;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  int origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : 2;
  return m->reader->seek(m->file, offset, origin);
}

// Demuxer and decoder set-up; false for anything that is not a playable movie.
bool open_movie(Movie& m) {
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);  // damaged movies are expected; the engine reports no details
    return true;
  }();
  (void)quiet;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  m.io = avio_alloc_context(buffer, kIoBufferSize, 0, &m, read_cb, nullptr, seek_cb);
  if (!m.io) {
    av_free(buffer);
    return false;
  }
  m.fmt = avformat_alloc_context();
  if (!m.fmt) return false;
  m.fmt->pb = m.io;
  m.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  m.fmt->format_whitelist = av_strdup(kFormats);
  m.fmt->codec_whitelist = av_strdup(kCodecs);
  m.fmt->probesize = 1 << 20;
  m.fmt->max_analyze_duration = 2 * AV_TIME_BASE;
  if (avformat_open_input(&m.fmt, nullptr, nullptr, nullptr) < 0) {
    m.fmt = nullptr;  // freed by the failed open
    return false;
  }
  if (avformat_find_stream_info(m.fmt, nullptr) < 0) return false;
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
  return m.packet && m.pending;
}

// Decodes the next video frame into m.pending; false at the end or on an error.
bool decode_next(Movie& m) {
  for (;;) {
    int r = avcodec_receive_frame(m.dec, m.pending);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN) || m.flushing) return false;
    r = av_read_frame(m.fmt, m.packet);
    if (r < 0) {
      m.flushing = true;
      if (avcodec_send_packet(m.dec, nullptr) < 0) return false;
      continue;
    }
    if (m.packet->stream_index == m.stream) {
      r = avcodec_send_packet(m.dec, m.packet);
      av_packet_unref(m.packet);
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
  uint8_t* dst[4] = {px, nullptr, nullptr, nullptr};
  int stride[4] = {m.width * 4, 0, 0, 0};
  if (sws_scale(m.sws, f->data, f->linesize, 0, f->height, dst, stride) <= 0) return false;
  // Opaque whatever the converter left in the fourth byte.
  const size_t n = size_t(m.width) * size_t(m.height);
  for (size_t i = 0; i < n; ++i) px[i * 4 + 3] = 255;
  return true;
}

int64_t movie_now(const Movie& m) {
  return m.playing ? int64_t(get_now_ms()) - m.start_ms : m.position_ms;
}

// Brings the graph to the frame due at the movie's time; marks the end.
void update(int graph, Movie& m) {
  if (m.finished) {
    if (m.playing && movie_now(m) >= m.last_ms + m.frame_ms) {
      m.position_ms = movie_now(m);
      m.playing = false;
      m.ended = true;
    }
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
  if (m.finished && m.playing && now >= m.last_ms + m.frame_ms) {
    m.position_ms = now;
    m.playing = false;
    m.ended = true;
  }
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

int open_with(std::unique_ptr<Movie> m) {
  if (!open_movie(*m)) return -1;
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
  m->reader = g_reader;
  m->file = g_reader->open(kit_path);
  if (!m->file) return -1;
  return open_with(std::move(m));
}

int open_movie_graph_from_memory(const void* data, size_t size) {
  auto m = std::make_unique<Movie>();
  auto* f = new MemoryFile;
  f->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  m->reader = &kMemoryReader;
  m->file = f;
  return open_with(std::move(m));
}

int play_movie(int graph, int) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  if (m->playing) return 0;
  if (m->ended) return 0;  // played once: it stays at its end
  m->playing = true;
  m->start_ms = int64_t(get_now_ms()) - m->position_ms;
  return 0;
}

int pause_movie(int graph, int) {
  Movie* m = find_movie(graph);
  if (!m) return -1;
  if (m->playing) {
    m->position_ms = movie_now(*m);
    m->playing = false;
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
