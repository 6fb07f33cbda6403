#pragma once
// Internal to the sound half of the platform layer: the mixer's lock and voice table, shared by
// the handle operations (sound_mixer.cpp) and the output (audio_output.cpp).
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound.h"

namespace sound_internal {

// A decoder that a streamed sound reads from while it plays. Only the engine's thread calls it.
struct SoundSource {
  virtual ~SoundSource() = default;
  // Decodes up to max_frames frames of 16-bit PCM (interleaved, the sound's channels) from the
  // current place: the frames decoded, 0 at the end, -1 when the data is damaged.
  virtual int read(int16_t* out, int max_frames) = 0;
  // Moves to a frame of the sound; false when it cannot (the sound then ends).
  virtual bool seek(int64_t frame) = 0;
  // Gaps of damaged data the decoder met and passed over so far (what follows them still plays).
  virtual int damage() const { return 0; }
};

// A streamed sound: its decoder and a bounded ring of what was decoded ahead of the mixer. The
// engine's thread feeds the ring (feed_streams); the mixer only takes from it. Loops are played
// by the feeder, which moves the decoder back to the loop start at the loop end, so the ring
// holds the sound as it is heard.
struct StreamedSound {
  std::unique_ptr<SoundSource> source;
  int64_t total = -1;              // frames of the whole sound, -1 unknown
  std::vector<int16_t> ring;       // kStreamRingFrames frames
  uint64_t written = 0;            // frames written into the ring since the start
  int64_t decode_pos = 0;          // frame of the sound the decoder reads next
  bool source_done = false;        // the decoder gave all it had (end or damage)
  // Where runs of the ring begin in the sound: the heard position and the loops passed follow
  // from them. The first run starts at the start of play; every later one is a loop's return.
  struct Run {
    uint64_t at;     // ring frame
    int64_t frame;   // frame of the sound
  };
  std::deque<Run> runs;
  int loops_fed = 0;               // loop returns the feeder made
};

constexpr int kStreamRingFrames = 1 << 16;  // about 1.5 s at 44.1 kHz

struct Voice {
  bool used = false;
  uint32_t generation = 0;
  bool stream = false;                // a stream buffer (its samples are written while it plays)
  std::shared_ptr<PcmSound> pcm;      // never null while used (streamed: rate and channels only)
  std::shared_ptr<StreamedSound> streamed;  // decoded while it plays; null for whole sounds
  bool playing = false;
  bool looping = false;
  uint64_t pos = 0;                   // 32.32 fixed-point frames (streamed: frames of the ring)
  int64_t loop_start = 0;             // frames
  int64_t loop_end = 0;               // frames, > loop_start
  int looped = 0;
  int volume = 255;
  int mb = 0;
  float gain = 1.0f;
  bool decode_damage = false;         // whole sounds: the decoder passed over damaged data
};

constexpr int kMaxVoices = 4096;

std::mutex& mixer_lock();
// The table (index = handle & 0xFFF); guarded by mixer_lock.
std::vector<Voice>& voices();

// Mixes into out (stereo, frames) with the lock held.
void mix_locked(int16_t* out, int frames, int out_rate);

// What a streamed sound is.
struct StreamShape {
  int rate = 0;             // 1..384000
  int channels = 0;         // 1 or 2
  int64_t total = -1;       // frames, -1 unknown
  int64_t loop_start = -1;  // frames; -1 none
  int64_t loop_end = -1;    // frames; -1 = the end
};
// Makes a voice that plays a sound streamed from source. The handle, or -1.
int add_streamed_sound(std::unique_ptr<SoundSource> source, const StreamShape& shape);
// Fills the rings of the playing streamed sounds from their decoders (engine's thread only: the
// host calls it every frame, the null sink before it mixes, the movies before they read their clock).
void feed_streams();
// Opens Ogg Vorbis bytes as a streamed source (the source keeps the bytes) and fills in its
// shape. nullptr when the bytes are no Vorbis stream the decoder can play.
std::unique_ptr<SoundSource> open_vorbis_source(std::vector<uint8_t> bytes, StreamShape& shape);
// True when the Ogg pages of a file are not whole: bytes that are not a page whose checksum holds
// (a damaged page, which the decoder passes over), or a last page that does not end its stream.
bool ogg_pages_damaged(const uint8_t* data, size_t size);

// Lets the null sink catch up with the time before a caller reads positions (real-time null
// sink of the SDL host; the headless sink moves with its clock instead).
void null_sink_catch_up();

}  // namespace sound_internal
