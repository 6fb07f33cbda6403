// The movie writer for fixtures, benchmarks and the demo (movie.h): FFmpeg's encoders and muxers.
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

#include "platform/movie.h"

namespace {

// Audio sample rate for both tones; it is also the audio codec's time base, so audio timestamps
// count samples.
constexpr int kSampleRate = 44100;

// Owns every FFmpeg object of one write. Its destructor frees whatever was made, so each early
// return of write_movie_file releases everything. samples counts the audio samples written so far
// and is the next audio frame's timestamp.
struct Writer {
  AVFormatContext* oc = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* vframe = nullptr;
  AVFrame* aframe = nullptr;
  AVPacket* pkt = nullptr;
  int64_t samples = 0;
  bool header = false;

  ~Writer() {
    av_frame_free(&vframe);
    av_frame_free(&aframe);
    av_packet_free(&pkt);
    sws_freeContext(sws);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (oc) {
      // The output file is closed before the context is freed, because freeing the context does
      // not close it.
      if (oc->pb) avio_closep(&oc->pb);
      avformat_free_context(oc);
    }
  }
};

// Sends one frame to the encoder (nullptr asks it to flush) and writes every packet it has ready.
// EAGAIN means it needs more input and EOF means the flush is done. Timestamps are rescaled from
// the codec's time base (1/fps or 1/44100) to the stream's, which the muxer may change when the
// header is written.
bool drain(Writer& w, AVCodecContext* c, AVStream* st, AVFrame* frame) {
  if (avcodec_send_frame(c, frame) < 0) return false;
  for (;;) {
    int r = avcodec_receive_packet(c, w.pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    av_packet_rescale_ts(w.pkt, c->time_base, st->time_base);
    w.pkt->stream_index = st->index;
    if (av_interleaved_write_frame(w.oc, w.pkt) < 0) return false;
  }
}

// Writes whole audio frames until samples reaches until_samples, so it may pass that mark by up to
// one frame. At fps 25 and 1152-sample frames, frame 0 asks for 1764 samples, so two frames are
// written and samples becomes 2304.
bool write_audio_until(Writer& w, int64_t until_samples, int tone_hz) {
  while (w.samples < until_samples) {
    AVFrame* f = w.aframe;
    if (av_frame_make_writable(f) < 0) return false;
    const int n = f->nb_samples;
    for (int i = 0; i < n; ++i) {
      // The phase comes from the absolute sample index, so the tone runs on unbroken across
      // frames. The amplitude is 0.3 of full scale.
      const double v = 0.3 * std::sin(2.0 * M_PI * tone_hz * double(w.samples + i) / kSampleRate);
      // MP2 takes 16-bit samples, and Vorbis takes planar float. The sound is mono, so plane 0
      // holds every sample.
      if (f->format == AV_SAMPLE_FMT_S16) reinterpret_cast<int16_t*>(f->data[0])[i] = int16_t(std::lround(v * 32767));
      else reinterpret_cast<float*>(f->data[0])[i] = float(v);
    }
    f->pts = w.samples;
    w.samples += n;
    if (!drain(w, w.audio, w.ast, f)) return false;
  }
  return true;
}

bool open_audio(Writer& w, int kind) {
  const AVCodec* codec = kind == 0 ? avcodec_find_encoder(AV_CODEC_ID_MP2) : avcodec_find_encoder_by_name("libvorbis");
  if (!codec) return false;
  AVCodecContext* c = w.audio = avcodec_alloc_context3(codec);
  if (!c) return false;
  c->sample_fmt = kind == 0 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
  c->sample_rate = kSampleRate;
  av_channel_layout_default(&c->ch_layout, 1);
  c->bit_rate = 64000;
  c->time_base = AVRational{1, kSampleRate};
  if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  w.ast = avformat_new_stream(w.oc, nullptr);
  if (!w.ast || avcodec_parameters_from_context(w.ast->codecpar, c) < 0) return false;
  w.ast->time_base = c->time_base;
  w.aframe = av_frame_alloc();
  if (!w.aframe) return false;
  w.aframe->format = c->sample_fmt;
  w.aframe->sample_rate = kSampleRate;
  av_channel_layout_copy(&w.aframe->ch_layout, &c->ch_layout);
  // Encoders with a fixed frame size report it; those that take any size get 1024 samples.
  w.aframe->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
  return av_frame_get_buffer(w.aframe, 0) >= 0;
}

}  // namespace

int write_movie_file(const std::string& os_path, int kind, int width, int height, int fps, int frames,
                     MovieFrameDrawer draw, void* user, int tone_hz) {
  // Width and height must be even and at least 16, because YUV 4:2:0 halves both for the chroma
  // planes.
  if ((kind != 0 && kind != 1) || width < 16 || height < 16 || (width & 1) || (height & 1) || fps < 1 ||
      frames < 1 || !draw)
    return -1;
  // This silences FFmpeg's logging for the whole process.
  av_log_set_level(AV_LOG_QUIET);
  Writer w;
  if (avformat_alloc_output_context2(&w.oc, nullptr, kind == 0 ? "mpeg" : "ogg", os_path.c_str()) < 0) return -1;
  const AVCodec* codec = kind == 0 ? avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO) : avcodec_find_encoder_by_name("libtheora");
  if (!codec) return -1;
  AVCodecContext* c = w.video = avcodec_alloc_context3(codec);
  if (!c) return -1;
  c->width = width;
  c->height = height;
  // A time base of 1/fps makes a frame's index its timestamp.
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 12;
  // With no B-frames, packets come out in frame order. The quantizer is held fixed at 2.
  c->max_b_frames = 0;
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * 2;
  c->bit_rate = 4000000;
  if (w.oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return -1;
  w.vst = avformat_new_stream(w.oc, nullptr);
  if (!w.vst || avcodec_parameters_from_context(w.vst->codecpar, c) < 0) return -1;
  w.vst->time_base = c->time_base;
  if (tone_hz > 0 && !open_audio(w, kind)) return -1;
  w.pkt = av_packet_alloc();
  w.vframe = av_frame_alloc();
  if (!w.pkt || !w.vframe) return -1;
  w.vframe->format = AV_PIX_FMT_YUV420P;
  w.vframe->width = width;
  w.vframe->height = height;
  if (av_frame_get_buffer(w.vframe, 0) < 0) return -1;
  w.sws = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                         nullptr, nullptr);
  if (!w.sws) return -1;
  // The file is opened only after every stream is set up, and the header follows.
  if (avio_open(&w.oc->pb, os_path.c_str(), AVIO_FLAG_WRITE) < 0) return -1;
  if (avformat_write_header(w.oc, nullptr) < 0) return -1;
  std::vector<uint8_t> bgra(size_t(width) * height * 4);
  for (int i = 0; i < frames; ++i) {
    // Before frame i, the audio is filled up to the end of that frame, (i + 1) * 44100 / fps
    // samples. This keeps the sound at most one audio frame ahead of the picture.
    if (w.audio && !write_audio_until(w, int64_t(i + 1) * kSampleRate / fps, tone_hz)) return -1;
    // The drawer starts each frame on black, fully transparent pixels.
    std::memset(bgra.data(), 0, bgra.size());
    draw(i, width, height, bgra.data(), user);
    // The encoder may still hold the previous picture's buffer, so a fresh one is taken when
    // needed.
    if (av_frame_make_writable(w.vframe) < 0) return -1;
    const uint8_t* src[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {width * 4, 0, 0, 0};
    sws_scale(w.sws, src, stride, 0, height, w.vframe->data, w.vframe->linesize);
    w.vframe->pts = i;
    if (!drain(w, w.video, w.vst, w.vframe)) return -1;
  }
  // A null frame flushes the frames the encoder still holds before the trailer is written.
  if (!drain(w, w.video, w.vst, nullptr)) return -1;
  if (w.audio && !drain(w, w.audio, w.ast, nullptr)) return -1;
  if (av_write_trailer(w.oc) < 0) return -1;
  return 0;
}
