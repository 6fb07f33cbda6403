#pragma once
// Sound of the platform layer: sounds loaded from files (decoded to PCM at load, or, for long Ogg
// Vorbis sounds and movie sound tracks, decoded while they play into a bounded ring that the
// engine's thread keeps filled ahead of the mixer), the stream buffer of the engine's music
// player, and one software mixer for both hosts. The SDL host feeds
// the audio device from the mixer in its callback; when no device opens, and always in the
// headless host, a null sink mixes all the same (headless: in step with the fake clock), so that
// play positions and the "is playing" state move on as they would with a device.
//
// Handles are ints >= 0, -1 for none. Every handle carries a generation: a deleted handle is
// rejected by every later call (is_sound_playing gives -1) and never names a newer sound.
// All calls come from the engine's thread; the mixer takes its own lock, so deleting a sound the
// audio thread is mixing is safe (the samples are freed once the mixer let go of them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Decoded sound
// ---------------------------------------------------------------------------------------------
struct PcmSound {
  int rate = 0;                  // frames per second, 1..384000
  int channels = 0;              // 1 or 2
  std::vector<int16_t> samples;  // interleaved
  int64_t loop_start = -1;       // frames, from the "LOOPSTART=" comment; -1 none
  int64_t loop_end = -1;         // frames (LOOPSTART + LOOPLENGTH); -1 = the end
  int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Largest decoded sound, in samples (about 25 minutes of 44.1 kHz stereo).
constexpr int64_t kMaxSoundSamples = INT64_C(128) * 1024 * 1024;

// What a sound file is by its first bytes.
enum class SoundFileKind { unknown, ogg_vorbis, wav, mp3 };
// What decode_sound_file tells of a file: its kind; for a WAV file whose data chunk holds fewer
// bytes than its header promises, both counts (such a file is refused, not played short; bytes
// after a whole data chunk are fine); for a file refused for what its header says, why; and for
// one that decoded, how many channels it has and what mixing them down to two did.
struct SoundFileFault {
  SoundFileKind kind = SoundFileKind::unknown;
  int64_t promised = 0;  // bytes of the data chunk as its header says; 0 unless cut short
  int64_t present = 0;   // bytes of it the file holds
  // Why a WAV or Ogg Vorbis file was refused, as a clause to follow its name ("its header gives
  // 0 channels"); empty when it decoded, and for damage without a word of its own.
  std::string reason;
  int channels = 0;                 // of the file, once it decoded (more than 2: mixed down to 2)
  bool low_frequency_left_out = false;  // the mix-down left out a low-frequency channel
  double mix_lowered_db = 0;        // how far the mix-down lowered the whole so that it cannot clip
  int64_t clipped = 0;              // WAV samples beyond full scale (float samples) cut to it
};
// Decodes a whole file by its content (not its name): Ogg Vorbis, WAV (PCM 8/16/24/32-bit, float
// 32-bit) or MP3. A sound of more than two channels is mixed down to two by the place of each
// channel (a WAV file's channel mask, else the usual order of its format): the front centre and
// the surrounds at -3 dB into left and right, the low-frequency channel left out, the whole
// lowered so that the mix cannot clip; one whose channels have no known places is refused. False
// when no format fits or the data is damaged or cut short (out is then empty); fault, when given,
// receives what the file is and what was missing, refused or done.
bool decode_sound_file(const uint8_t* data, size_t size, PcmSound& out, SoundFileFault* fault = nullptr);
// Time stretch keeping the pitch: the sound becomes rate times as long (rate 0.1..10; 1 leaves
// it as it is). Loop points move with it.
bool time_stretch_pcm(PcmSound& pcm, double rate);

// ---------------------------------------------------------------------------------------------
// The volume law
// ---------------------------------------------------------------------------------------------
// Attenuation in hundredths of a decibel of a volume 0..255: trunc(5000 x log10(v / 255)),
// never below -10000; values outside 0..255 are clamped first. v <= 0 gives -10000 (and silence).
int sound_volume_to_mb(int v);
// Linear gain of an attenuation (clamped to -10000..0): 10^(mb / 2000).
double sound_mb_to_gain(int mb);

// ---------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------
// Reads a whole file named by a kit path (Shift-JIS, '\' separators). 0 = read into out.
using SoundFileReader = int (*)(const std::string& kit_path, std::vector<uint8_t>& out);
// The reader behind load_sound. The kit-format archive layer installs its own; nullptr restores
// the default: plain files through the platform's path resolver (confined paths only).
void set_sound_file_reader(SoundFileReader reader);

// Rate of the time stretch applied to the sounds loaded from now on (1.0 = none).
int set_sound_time_stretch_rate(float rate);
// Loads a sound; the file's loop comments give its loop points. An Ogg Vorbis sound of more than
// about 12 s of 44.1 kHz stereo is decoded while it plays, from its file's bytes kept in memory,
// unless a time stretch is set; its loops stay sample-exact, and damage met while it plays ends
// it there. buffers and unused are accepted and ignored (one play instance per handle). The
// handle, or -1.
int load_sound(const std::string& kit_path, int buffers = 3, int unused = -1);
// What load_sound and the play of the sound find of a sound file's bytes, without keeping the
// sound (for the tools that check an archive's members): 0 it decodes whole, 1 it decodes in
// part (the decoder meets damaged data and passes over it, as get_sound_decode_damage says), -1
// it does not decode.
int check_sound_file(const uint8_t* data, size_t size);
// Makes a handle of decoded samples (tests, movies). The handle, or -1.
int load_sound_from_pcm(PcmSound pcm);
// 1 when the decoder met damaged data in the sound's file and passed over it (a lost Ogg page: what
// decodes plays), for a sound decoded while it plays as far as it was decoded; 0 when not; -1 for
// a handle that is not live.
int get_sound_decode_damage(int handle);
// Stops and deletes; -1 or a stale handle is ignored. 0, or -1 for a handle that is not live.
int delete_sound(int handle, int unused = 0);
// mode 1 once, 3 loop (anything else: once); from_start 1 restarts at frame 0, 0 resumes.
int play_sound(int handle, int mode, int from_start = 1);
int stop_sound(int handle);
// 1 playing, 0 not, -1 for a handle that is not live.
int is_sound_playing(int handle);
// Volume 0..255 by the law above (clamped).
int set_sound_volume(int volume, int handle);
// Where a looping sound returns to: ms x rate / 1000 frames (negative = 0).
int set_sound_loop_start_ms(int ms, int handle);
// Number of live sounds and stream buffers.
int live_sound_count();

// What a voice of the mixer is doing, for tests and diagnostics; the movies read their clock from
// the position of their sound.
struct SoundVoiceInfo {
  bool playing = false;
  bool looping = false;
  int64_t position = 0;   // frames of the sound's own rate
  int64_t frames = 0;     // streamed sounds: as the file says, -1 when unknown
  int64_t loop_start = 0;
  int64_t loop_end = 0;
  int looped = 0;         // times a loop returned
  int volume = 0;         // 0..255 as set (stream buffers: -1)
  int mb = 0;             // attenuation
  double gain = 0.0;
  int rate = 0;
  int channels = 0;
};
int get_sound_info(int handle, SoundVoiceInfo* out);

// ---------------------------------------------------------------------------------------------
// The stream buffer: a ring of 16-bit PCM that plays looping (or once), written in pieces while
// it plays. Its play cursor advances with the frames the mixer actually took.
// ---------------------------------------------------------------------------------------------
// channels 1 or 2, rate 1..384000, bytes a whole number of frames (> 0, at most 64 MB). Silent.
int create_stream_buffer(int rate, int channels, int bytes);
// Copies bytes at a byte offset (wrapping at the end); -1 (nothing written) for a bad handle or
// a range that is not whole samples.
int stream_buffer_write(int handle, int offset, const void* data, int bytes);
int stream_buffer_play(int handle, int loop);
// Byte offset of the play cursor (frames consumed modulo the size, times the block size), -1.
int stream_buffer_play_cursor(int handle);
int stream_buffer_set_position(int handle, int bytes);
// Attenuation in hundredths of a decibel, clamped to -10000..0 (stream buffers, and sounds that
// are decoded while they play, such as a movie's sound).
int stream_buffer_set_volume_mb(int handle, int mb);
// stop_sound, is_sound_playing and delete_sound also take stream buffers.

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------
// Opens the output: the SDL host opens the audio device (48 kHz or what it gives) and falls back
// to the null sink; the headless host uses the null sink at 44.1 kHz. 0 done (the mixer runs),
// -1 when refused (headless_fail_audio_open).
int open_audio_output();
// Closes the output (kit_end does it); sounds stay loaded.
void close_audio_output();
// 1 while open.
int audio_output_open();
// 1 when a real device plays, 0 for the null sink.
int audio_output_is_device();
int audio_output_rate();
// Times the device asked for sound while the mixer lock was held too long to answer at once
// (the callback then gave silence), since the output opened.
int64_t audio_underrun_count();

// Mixes frames of stereo 16-bit output at the output rate from every playing voice (the device
// callback and the null sink call it; tests and benchmarks may call it directly).
void mix_audio(int16_t* out, int frames, int out_rate);

// Headless: the next open_audio_output fails (count times).
void headless_fail_audio_open(int count);
// Headless: keep everything the null sink mixes (from now on) for headless_audio_samples. Once
// frames are presented, the capture is kept in step with them: one refresh of samples per frame
// (see audio_frame_presented).
void headless_capture_audio(bool on);
// Stereo 16-bit samples captured so far at audio_output_rate (44100 headless).
const std::vector<int16_t>& headless_audio_samples();
// Writes the captured samples as a 16-bit stereo WAV file (OS path), up to the last presented
// frame when frames were presented. 0 done.
int headless_write_audio_wav(const std::string& os_path);

// Internal to the platform layer: the headless clock moved to us microseconds.
void audio_clock_advanced_us(int64_t us);
// Internal to the platform layer: the headless host presented a frame at this refresh rate (after
// moving the clock to it). The capture keeps one refresh of the samples mixed since the frame
// before: those mixed while a blocking wait held the frame longer are left out.
void audio_frame_presented(int refresh);
