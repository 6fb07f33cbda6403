// The platform's sound layer: the volume law, generation-checked handles, the mixer (exact at
// the same rate, loops, resampling, saturation), the stream buffer, the decoders and the time
// stretch, and the null sink that mixes in step with the headless clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/sound.h"
#include "sound_writer.h"

namespace {

// Builds interleaved samples in which frame f of channel c is (f % 1000) * 10 + c * 5000 - 8000,
// repeating every 1000 frames; e.g. f = 3, c = 1 gives 30 + 5000 - 8000 = -2970, so the channels
// differ and any shifted or swapped frame shows up.
PcmSound ramp(int rate, int channels, int frames) {
  PcmSound p;
  p.rate = rate;
  p.channels = channels;
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) p.samples.push_back(static_cast<int16_t>((f % 1000) * 10 + c * 5000 - 8000));
  return p;
}

// Mixes frames stereo frames at rate into a zeroed buffer of 2 * frames samples; a frame no voice
// reaches stays 0.
std::vector<int16_t> mix(int frames, int rate = 44100) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  mix_audio(out.data(), frames, rate);
  return out;
}

struct SoundLayer : ::testing::Test {
  std::vector<int> handles;
  // Deletes every handle add() made and puts back the audio output, capture and stretch rate, so a
  // test's voices and settings do not carry into the next one.
  void TearDown() override {
    for (int h : handles) delete_sound(h);
    close_audio_output();
    headless_capture_audio(false);
    set_sound_time_stretch_rate(1.0f);
  }
  int add(PcmSound p) {
    int h = load_sound_from_pcm(std::move(p));
    handles.push_back(h);
    return h;
  }
};

}  // namespace

TEST(SoundVolumeLaw, TableOverTheWholeRangeWithClamps) {
  struct Case {
    int v, mb;
  } cases[] = {{255, 0}, {128, -1496}, {64, -3001}, {1, -10000}, {0, -10000}, {-5, -10000},
               {300, 0},  {2, -10000}, {10, -7032}, {200, -527}};
  for (const Case& c : cases) EXPECT_EQ(sound_volume_to_mb(c.v), c.mb) << c.v;
  // Between the clamps the attenuation falls with the volume, never below -10000.
  for (int v = 1; v < 255; ++v) {
    EXPECT_LE(sound_volume_to_mb(v), sound_volume_to_mb(v + 1));
    EXPECT_GE(sound_volume_to_mb(v), -10000);
    // The law itself: 5000 * log10(v / 255), truncated toward zero and floored at -10000; e.g. v =
    // 128 gives 5000 * -0.2993 = -1496.6, hence -1496.
    EXPECT_EQ(sound_volume_to_mb(v), std::max(-10000, static_cast<int>(std::trunc(std::log10(v / 255.0) * 5000))));
  }
  EXPECT_DOUBLE_EQ(sound_mb_to_gain(0), 1.0);
  // These checks fit a gain of 10^(mb / 2000): -2000 mB is 0.1, and -1496 mB is about 0.1785,
  // close to (128/255)^2.5.
  EXPECT_NEAR(sound_mb_to_gain(-2000), 0.1, 1e-12);
  EXPECT_NEAR(sound_mb_to_gain(-1496), std::pow(128 / 255.0, 2.5), 2e-3);
}

TEST_F(SoundLayer, DeletedHandlesAreRejectedAndNeverNameANewerSound) {
  int a = add(ramp(44100, 1, 100));
  ASSERT_GE(a, 0);
  EXPECT_EQ(play_sound(a, 1), 0);
  EXPECT_EQ(is_sound_playing(a), 1);
  EXPECT_EQ(delete_sound(a), 0);
  int b = add(ramp(44100, 1, 100));
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  play_sound(b, 1);
  // The old handle speaks for nothing, even though the slot holds a playing sound now.
  EXPECT_EQ(is_sound_playing(a), -1);
  // Every call on the stale handle fails with -1 instead of acting on the sound b now holds.
  EXPECT_EQ(set_sound_volume(10, a), -1);
  EXPECT_EQ(stop_sound(a), -1);
  EXPECT_EQ(delete_sound(a), -1);
  EXPECT_EQ(delete_sound(-1), -1);
  EXPECT_EQ(is_sound_playing(b), 1);
  EXPECT_EQ(is_sound_playing(-1), -1);
}

TEST_F(SoundLayer, SameRateMixIsTheSamplesAtFullVolumeAndScaledBelow) {
  PcmSound p = ramp(44100, 2, 500);
  const std::vector<int16_t> want = p.samples;
  int h = add(std::move(p));
  play_sound(h, 1);
  std::vector<int16_t> out = mix(600);
  // At the output's own rate and full volume the mix reproduces the stereo source sample for
  // sample, and once the 500 frames run out the remaining 100 frames are silence.
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(out[i], want[i]) << i;
  for (size_t i = want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
  EXPECT_EQ(is_sound_playing(h), 0);  // a sound played once ends by itself

  play_sound(h, 1);
  set_sound_volume(128, h);
  out = mix(100);
  const double g = sound_mb_to_gain(-1496);
  // Volume 128 is -1496 mB, so every sample is scaled by about 0.1785, within one unit of
  // rounding.
  for (size_t i = 0; i < 200; ++i) ASSERT_NEAR(out[i], want[i] * g, 1.0) << i;
  set_sound_volume(0, h);
  out = mix(100);
  for (int16_t s : out) ASSERT_EQ(s, 0);
}

TEST_F(SoundLayer, LoopReturnsSampleExactlyToTheLoopStart) {
  PcmSound p = ramp(44100, 1, 1000);
  const std::vector<int16_t> s = p.samples;
  int h = add(std::move(p));
  set_sound_loop_start_ms(10, h);  // 441 frames
  // 10 ms at 44100 Hz is 441 frames; played with 3 the sound returns there on reaching its end.
  play_sound(h, 3);
  std::vector<int16_t> out = mix(2200);
  for (int f = 0; f < 2200; ++f) {
    // After the end at frame 1000 the source index runs 441..999, a period of 559; e.g. output
    // frame 1600 takes source frame 441 + 600 % 559 = 482, and the mono source fills both
    // channels.
    int src = f < 1000 ? f : 441 + (f - 1000) % (1000 - 441);
    ASSERT_EQ(out[2 * f], s[src]) << f;
    ASSERT_EQ(out[2 * f + 1], s[src]) << f;
  }
  SoundVoiceInfo info;
  ASSERT_EQ(get_sound_info(h, &info), 0);
  // In 2200 frames the end is reached at frames 1000, 1559 and 2118, giving three returns.
  EXPECT_EQ(info.looped, 3);
  EXPECT_TRUE(info.playing);
}

TEST_F(SoundLayer, CommentLoopPointsOfAnOggFileArePlayedExactly) {
  PcmSound tone = vtool::make_chord(44100, 2, 1.0, {440, 660}, 12000);
  std::string ogg;
  // The Vorbis comments set the loop: it starts at 11025 and ends at 11025 + 22050 = 33075, which
  // is what the decoder is expected to report.
  ASSERT_TRUE(vtool::encode_ogg_vorbis(tone, ogg, 0.5f, {"LOOPSTART=11025", "LOOPLENGTH=22050"}));
  PcmSound decoded;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size(), decoded));
  EXPECT_EQ(decoded.loop_start, 11025);
  EXPECT_EQ(decoded.loop_end, 33075);
  EXPECT_EQ(decoded.frames(), 44100);
  int h = add(decoded);
  play_sound(h, 3);
  std::vector<int16_t> out = mix(33075 + 500);
  // Checks the 50 frames before the seam and the 500 after it, where frame 33075 + k must equal
  // source frame 11025 + k.
  for (int k = -50; k < 500; ++k) {
    const int f = 33075 + k;
    const int src = k < 0 ? f : 11025 + k;
    ASSERT_EQ(out[2 * f], decoded.samples[2 * src]) << k;
    ASSERT_EQ(out[2 * f + 1], decoded.samples[2 * src + 1]) << k;
  }
}

namespace {

// Serves load_sound from bytes in memory, by name.
std::map<std::string, std::string>& memory_files() {
  // A single map shared by every test using memory_reader; StreamedMusic empties it in TearDown.
  static std::map<std::string, std::string> files;
  return files;
}
// Gives -1 for a name that is not in the map; otherwise copies its bytes into out and returns 0.
int memory_reader(const std::string& path, std::vector<uint8_t>& out) {
  auto it = memory_files().find(path);
  if (it == memory_files().end()) return -1;
  out.assign(it->second.begin(), it->second.end());
  return 0;
}

// Fifteen seconds of 44.1 kHz stereo music (decoded: 5 MB), looping from 2 s to 12 s.
struct LongOgg {
  std::string ogg;
  // Decoded once by the same decoder the engine uses, so the streamed output can be compared
  // exactly and not within a lossy margin.
  PcmSound whole;  // the same decoded whole, for reference
};
const LongOgg& long_ogg() {
  // Built on first use and reused by every test: 15 s of stereo audio looping from 88200 (2 s) to
  // 88200 + 441000 = 529200 (12 s).
  static const LongOgg m = [] {
    LongOgg r;
    PcmSound p = vtool::make_chord(44100, 2, 15.0, {220, 277.2, 329.6, 440}, 12000);
    // A slow swell, so that every second sounds different from the others.
    for (int64_t f = 0; f < p.frames(); ++f)
      for (int c = 0; c < 2; ++c)
        p.samples[f * 2 + c] = static_cast<int16_t>(p.samples[f * 2 + c] * (0.3 + 0.7 * double(f % 220500) / 220500));
    vtool::encode_ogg_vorbis(p, r.ogg, 0.3f, {"LOOPSTART=88200", "LOOPLENGTH=441000"});
    decode_sound_file(reinterpret_cast<const uint8_t*>(r.ogg.data()), r.ogg.size(), r.whole);
    return r;
  }();
  return m;
}

struct StreamedMusic : SoundLayer {
  // With the headless host and capture on, advancing the fake clock is what drives mixing, and
  // each mixed frame is appended to headless_audio_samples().
  void SetUp() override {
    kit_select_host(KitHost::headless);
    headless_capture_audio(true);
    ASSERT_EQ(open_audio_output(), 0);
    set_sound_file_reader(memory_reader);
  }
  void TearDown() override {
    set_sound_file_reader(nullptr);
    memory_files().clear();
    SoundLayer::TearDown();
  }
  // The captured samples are stereo, so frames are half their count.
  int64_t captured_frames() { return static_cast<int64_t>(headless_audio_samples().size() / 2); }
};

}  // namespace

TEST_F(StreamedMusic, LongOggMusicPlaysItsLoopSeamSampleExactlyWhileDecodedAsItPlays) {
  const LongOgg& m = long_ogg();
  ASSERT_EQ(m.whole.frames(), 15 * 44100);
  ASSERT_EQ(m.whole.loop_end, 529200);
  memory_files()["BGM.OGG"] = m.ogg;
  const int h = load_sound("BGM.OGG");
  handles.push_back(h);
  ASSERT_GE(h, 0);
  SoundVoiceInfo info;
  ASSERT_EQ(get_sound_info(h, &info), 0);
  EXPECT_EQ(info.frames, 15 * 44100);
  EXPECT_EQ(info.loop_start, 88200);
  EXPECT_EQ(info.loop_end, 529200);
  ASSERT_EQ(play_sound(h, 3), 0);
  headless_advance_ms(14000);  // 14 s: through the seam at 12 s and 2 s on from the loop start
  ASSERT_EQ(captured_frames(), 14 * 44100);
  const std::vector<int16_t>& out = headless_audio_samples();
  for (int64_t f = 0; f < captured_frames(); ++f) {
    // Up to the seam at 529200 the output is the sound itself; after it, output frame f plays
    // source frame 88200 + (f - 529200).
    const int64_t src = f < 529200 ? f : 88200 + (f - 529200);
    ASSERT_EQ(out[f * 2], m.whole.samples[src * 2]) << f;
    ASSERT_EQ(out[f * 2 + 1], m.whole.samples[src * 2 + 1]) << f;
  }
  ASSERT_EQ(get_sound_info(h, &info), 0);
  // 14 s is 617400 frames, which is 88200 past the seam, so the position is 88200 + 88200.
  EXPECT_EQ(info.position, 88200 + 2 * 44100);
  EXPECT_EQ(info.looped, 1);
  EXPECT_TRUE(info.playing);
  // Played once it ends at its end; played again it starts from its first frame.
  ASSERT_EQ(play_sound(h, 1), 0);
  // 16 s is longer than what remains of the sound, so a sound played once has ended by then.
  headless_advance_ms(16000);
  EXPECT_EQ(is_sound_playing(h), 0);
  ASSERT_EQ(play_sound(h, 1, 0), 0);
  const int64_t from = captured_frames();
  headless_advance_ms(100);
  // The first 100 ms after the new start must be the sound's first 4410 frames.
  for (int64_t f = 0; f < 4410; ++f) ASSERT_EQ(out[(from + f) * 2], m.whole.samples[f * 2]) << f;
}

TEST_F(StreamedMusic, ALoopStartSetWhileTheReturnIsAlreadyDecodedAheadStillHolds) {
  const LongOgg& m = long_ogg();
  memory_files()["BGM.OGG"] = m.ogg;
  const int h = load_sound("BGM.OGG");
  handles.push_back(h);
  ASSERT_GE(h, 0);
  ASSERT_EQ(play_sound(h, 3), 0);
  headless_advance_ms(11000);  // the return at 12 s is in the decoded part by now
  // 5000 ms at 44100 Hz is frame 220500; the check below shows that the return at 529200 goes
  // there, not to the earlier 88200.
  ASSERT_EQ(set_sound_loop_start_ms(5000, h), 0);  // 220500
  headless_advance_ms(2000);
  const std::vector<int16_t>& out = headless_audio_samples();
  ASSERT_EQ(captured_frames(), 13 * 44100);
  for (int64_t f = 529200 - 100; f < captured_frames(); ++f) {
    const int64_t src = f < 529200 ? f : 220500 + (f - 529200);
    ASSERT_EQ(out[f * 2], m.whole.samples[src * 2]) << f;
  }
  SoundVoiceInfo info;
  ASSERT_EQ(get_sound_info(h, &info), 0);
  // By 13 s the voice is one second (44100 frames) past the seam, counted from the new loop start.
  EXPECT_EQ(info.position, 220500 + 44100);
  EXPECT_EQ(info.looped, 1);
}

TEST_F(StreamedMusic, AVeryShortLoopOfALongSoundStaysExact) {
  // 100 frames from 1 s on: forty-odd returns in every block the sink mixes.
  PcmSound p = vtool::make_chord(44100, 2, 15.0, {220, 330}, 12000);
  std::string ogg;
  ASSERT_TRUE(vtool::encode_ogg_vorbis(p, ogg, 0.3f, {"LOOPSTART=44100", "LOOPLENGTH=100"}));
  PcmSound whole;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size(), whole));
  memory_files()["SHORT.OGG"] = ogg;
  const int h = load_sound("SHORT.OGG");
  handles.push_back(h);
  ASSERT_GE(h, 0);
  ASSERT_EQ(play_sound(h, 3), 0);
  headless_advance_ms(3000);
  const std::vector<int16_t>& out = headless_audio_samples();
  ASSERT_EQ(captured_frames(), 3 * 44100);
  for (int64_t f = 0; f < captured_frames(); ++f) {
    // The loop spans 44100..44200; past frame 44200 the source index cycles through those 100
    // frames; only the right channel is compared.
    const int64_t src = f < 44200 ? f : 44100 + (f - 44200) % 100;
    ASSERT_EQ(out[f * 2 + 1], whole.samples[src * 2 + 1]) << f;
  }
  SoundVoiceInfo info;
  ASSERT_EQ(get_sound_info(h, &info), 0);
  // Returns fall at 44200 and every 100 frames after, so in 132300 frames there are (132300 -
  // 44200) / 100 + 1 = 882.
  EXPECT_EQ(info.looped, (3 * 44100 - 44200) / 100 + 1);
}

TEST_F(StreamedMusic, DamageMidStreamEndsTheSoundWhereItBegins) {
  const LongOgg& m = long_ogg();
  // Cut after about a third: the sound plays to the cut and ends; looping, it returns from there.
  memory_files()["CUT.OGG"] = m.ogg.substr(0, m.ogg.size() / 3);
  // Noise over the middle of the file: whatever decodes plays, then the sound goes on or ends.
  std::string noisy = m.ogg;
  uint32_t seed = 7;
  for (size_t i = noisy.size() / 3; i < noisy.size() / 2; ++i) {
    // A linear congruential sequence fixed by its seed, so the noise is the same on every run; its
    // top byte replaces each byte in the middle sixth of the file.
    seed = seed * 1664525u + 1013904223u;
    noisy[i] = static_cast<char>(seed >> 24);
  }
  memory_files()["NOISY.OGG"] = noisy;
  const int cut = load_sound("CUT.OGG");
  handles.push_back(cut);
  ASSERT_GE(cut, 0);
  SoundVoiceInfo info;
  ASSERT_EQ(get_sound_info(cut, &info), 0);
  const int64_t cut_frames = info.frames;
  // A third of the bytes decodes to between 3 and 7 seconds, and the frame count reported is the
  // count actually decodable.
  EXPECT_GT(cut_frames, 3 * 44100);
  EXPECT_LT(cut_frames, 7 * 44100);
  play_sound(cut, 1);
  headless_advance_ms(8000);
  EXPECT_EQ(is_sound_playing(cut), 0);
  const std::vector<int16_t>& out = headless_audio_samples();
  // Every 97th frame up to 4096 frames before the cut must match the whole decode; the last few
  // thousand frames are left unchecked.
  for (int64_t f = 0; f < cut_frames - 4096; f += 97) ASSERT_EQ(out[f * 2], m.whole.samples[f * 2]) << f;
  play_sound(cut, 3);
  headless_advance_ms(8000);
  // Played with 3 the cut sound keeps returning to its start, so it is still playing after 8 s.
  EXPECT_EQ(is_sound_playing(cut), 1);
  const int noisy_h = load_sound("NOISY.OGG");
  handles.push_back(noisy_h);
  // The noisy file may be refused at load; if it loads, its handle must still be valid after 20 s
  // whether the sound ended or kept going.
  if (noisy_h >= 0) {
    play_sound(noisy_h, 3);
    headless_advance_ms(20000);
    EXPECT_NE(is_sound_playing(noisy_h), -1);
  }
}

TEST_F(SoundLayer, ResamplesLinearlyToTheOutputRateAndSaturates) {
  PcmSound p;
  p.rate = 22050;
  p.channels = 1;
  p.samples = {0, 1000, 2000, 3000, 4000, 5000};
  int h = add(p);
  play_sound(h, 1);
  std::vector<int16_t> out = mix(12);
  // Every second output frame lies half way between two input frames.
  const int want[10] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500};
  // Going from 22050 to 44100 Hz each output frame sits at input position f / 2; odd frames take
  // the mean of their neighbours, e.g. frame 3 is (1000 + 2000) / 2 = 1500.
  for (int f = 0; f < 10; ++f) EXPECT_EQ(out[2 * f], want[f]) << f;

  PcmSound loud;
  loud.rate = 44100;
  loud.channels = 1;
  loud.samples.assign(10, 30000);
  int a = add(loud), b = add(loud);
  play_sound(a, 1);
  play_sound(b, 1);
  out = mix(10);
  // Two sounds of 30000 sum to 60000, which is clamped to 32767 instead of wrapping negative.
  for (int16_t s : out) EXPECT_EQ(s, 32767);
}

TEST_F(SoundLayer, StreamBufferCursorMovesWithMixedFramesAndWritesWrap) {
  // The size is in bytes: 1600 bytes of 16-bit stereo is 400 frames, and cursors and offsets below
  // are byte counts.
  int h = create_stream_buffer(44100, 2, 4 * 400);  // 400 frames
  handles.push_back(h);
  ASSERT_GE(h, 0);
  std::vector<int16_t> data(800);
  for (int i = 0; i < 800; ++i) data[i] = static_cast<int16_t>(i);
  ASSERT_EQ(stream_buffer_write(h, 0, data.data(), 1600), 0);
  EXPECT_EQ(stream_buffer_write(h, 1, data.data(), 4), -1);      // not whole samples
  EXPECT_EQ(stream_buffer_write(h, 0, data.data(), 1602), -1);   // more than the buffer
  EXPECT_EQ(stream_buffer_play_cursor(h), 0);
  stream_buffer_play(h, 1);
  std::vector<int16_t> out = mix(100);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[199], 199);
  // 100 stereo frames of 4 bytes move the cursor by 400 bytes.
  EXPECT_EQ(stream_buffer_play_cursor(h), 400);
  mix(350);
  // 450 frames played in a 400-frame buffer leave the cursor 50 frames in, at byte 200; with 1 the
  // buffer wraps rather than stopping.
  EXPECT_EQ(stream_buffer_play_cursor(h), 50 * 4);  // wrapped
  // A write across the end wraps to the start.
  int16_t two[4] = {-1, -2, -3, -4};
  // Of the 8 bytes written at 1596, the first 4 fill the last frame and the next 4 go to the
  // start, so mixing two frames from 1596 gives -1, -2 and then -3, -4.
  ASSERT_EQ(stream_buffer_write(h, 1596, two, 8), 0);
  stream_buffer_set_position(h, 1596);
  out = mix(2);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], -2);
  EXPECT_EQ(out[2], -3);
  EXPECT_EQ(out[3], -4);
  stream_buffer_set_volume_mb(h, -2000);
  stream_buffer_set_position(h, 400);
  out = mix(1);
  // Byte 400 is frame 100, whose left sample is 200; -2000 mB scales it by 0.1 to about 20.
  EXPECT_NEAR(out[0], 200 * 0.1, 0.6);  // frame 100, left: sample 200
  // Played once, the buffer stops at its end.
  stream_buffer_set_position(h, 0);
  stream_buffer_play(h, 0);
  mix(500);
  EXPECT_EQ(is_sound_playing(h), 0);
}

TEST_F(SoundLayer, DecodersPickTheFormatByContentAndRefuseDamage) {
  PcmSound tone = vtool::make_sine(22050, 1, 0.25, 440, 10000);
  const std::string wav = vtool::wav_bytes(tone);
  PcmSound got;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), got));
  // The WAV decodes to exactly the samples written; the Ogg below is lossy and is only held within
  // 1500 of them.
  EXPECT_EQ(got.samples, tone.samples);
  EXPECT_EQ(got.rate, 22050);
  std::string ogg;
  ASSERT_TRUE(vtool::encode_ogg_vorbis(tone, ogg));
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size(), got));
  EXPECT_EQ(got.frames(), tone.frames());
  double err = 0;
  for (size_t i = 0; i < got.samples.size(); ++i) err = std::max(err, std::abs(double(got.samples[i]) - tone.samples[i]));
  EXPECT_LT(err, 1500);
  // Damaged or foreign bytes are no sound.
  for (size_t cut : {size_t(0), size_t(3), size_t(40), ogg.size() / 3}) {
    // A truncated stream either fails with no samples or yields fewer frames than the whole.
    std::string part = ogg.substr(0, cut);
    PcmSound p;
    bool ok = decode_sound_file(reinterpret_cast<const uint8_t*>(part.data()), part.size(), p);
    if (ok) EXPECT_LT(p.frames(), tone.frames());
    else EXPECT_TRUE(p.samples.empty());
  }
  std::string junk(1000, 'x');
  EXPECT_FALSE(decode_sound_file(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), got));
  std::string bad_wav = wav;
  bad_wav[22] = 9;  // nine channels... of which two are kept, so the format still reads; size stays checked
  bad_wav[24] = bad_wav[25] = bad_wav[26] = bad_wav[27] = 0;  // rate 0
  EXPECT_FALSE(decode_sound_file(reinterpret_cast<const uint8_t*>(bad_wav.data()), bad_wav.size(), got));
}

TEST_F(SoundLayer, LoadSoundReadsAFileWhateverItsNameSays) {
  std::string dir = ::testing::TempDir();
  PcmSound tone = vtool::make_sine(44100, 2, 0.1, 300, 8000);
  // A ".ogg" that holds a WAV still loads.
  std::string path = dir + "/really_wav.ogg";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::string wav = vtool::wav_bytes(tone);
  std::fwrite(wav.data(), 1, wav.size(), f);
  std::fclose(f);
  // Reads the whole file into out and returns 0, or -1 when it cannot be opened.
  set_sound_file_reader([](const std::string& p, std::vector<uint8_t>& out) {
    FILE* g = std::fopen(p.c_str(), "rb");
    if (!g) return -1;
    int c;
    while ((c = std::fgetc(g)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(g);
    return 0;
  });
  int h = load_sound(path);
  handles.push_back(h);
  ASSERT_GE(h, 0);
  SoundVoiceInfo info;
  get_sound_info(h, &info);
  // The content is a WAV of 0.1 s at 44100 Hz, 4410 frames, whatever the ".ogg" name says.
  EXPECT_EQ(info.frames, 4410);
  EXPECT_EQ(load_sound(dir + "/missing.ogg"), -1);
  set_sound_file_reader(nullptr);
}

TEST_F(SoundLayer, TimeStretchKeepsThePitchAndScalesTheLength) {
  PcmSound tone = vtool::make_sine(44100, 1, 1.0, 440, 10000);
  PcmSound s = tone;
  // A factor of 128/255 shortens one second to about 22136 frames while keeping the pitch.
  ASSERT_TRUE(time_stretch_pcm(s, 128.0 / 255.0));
  EXPECT_NEAR(static_cast<double>(s.frames()), 44100 * 128.0 / 255.0, 441);
  // Zero crossings per second stay near 880 (440 Hz).
  int crossings = 0;
  // Only the middle 60% is counted, away from the edges; a 440 Hz sine crosses zero 880 times a
  // second.
  const int64_t from = s.frames() / 5, to = s.frames() * 4 / 5;
  for (int64_t i = from + 1; i < to; ++i)
    if ((s.samples[i - 1] < 0) != (s.samples[i] < 0)) ++crossings;
  const double per_second = crossings * 44100.0 / static_cast<double>(to - from);
  EXPECT_NEAR(per_second, 880, 40);
  // A factor of 0 is refused.
  EXPECT_FALSE(time_stretch_pcm(s, 0.0));
}

TEST_F(SoundLayer, HeadlessNullSinkMixesInStepWithTheFakeClock) {
  kit_select_host(KitHost::headless);
  headless_capture_audio(true);
  ASSERT_EQ(open_audio_output(), 0);
  EXPECT_EQ(audio_output_is_device(), 0);
  EXPECT_EQ(audio_output_rate(), 44100);
  int h = add(ramp(44100, 1, 44100));
  play_sound(h, 1);
  headless_advance_ms(100);
  SoundVoiceInfo info;
  get_sound_info(h, &info);
  // 100 ms of the fake clock mixes exactly 4410 frames at 44100 Hz.
  EXPECT_EQ(info.position, 4410);
  EXPECT_EQ(headless_audio_samples().size(), 4410u * 2);
  headless_advance_ms(1000);
  EXPECT_EQ(is_sound_playing(h), 0);
  const std::string wav = ::testing::TempDir() + "/out.wav";
  ASSERT_EQ(headless_write_audio_wav(wav), 0);
  FILE* f = std::fopen(wav.c_str(), "rb");
  ASSERT_TRUE(f);
  std::string bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
  std::fclose(f);
  PcmSound back;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), back));
  EXPECT_EQ(back.channels, 2);
  // 100 + 1000 ms of mixing is 1.1 s, 48510 frames, all written to the WAV; the mono source lands
  // on both channels, so the left sample of frame 123 is ramp sample 123.
  EXPECT_EQ(back.frames(), 48510);
  EXPECT_EQ(back.samples[2 * 123], ramp(44100, 1, 200).samples[123]);
  // Makes the next open fail, so reopening after close gives -1.
  headless_fail_audio_open(1);
  close_audio_output();
  EXPECT_EQ(open_audio_output(), -1);
}

TEST_F(SoundLayer, Mp3DecodesThroughFFmpeg) {
  PcmSound tone = vtool::make_sine(44100, 1, 0.5, 441, 10000);
  std::string mp3;
  ASSERT_TRUE(vtool::encode_mp3(tone, mp3));
  PcmSound got;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(mp3.data()), mp3.size(), got));
  EXPECT_EQ(got.rate, 44100);
  EXPECT_EQ(got.channels, 1);
  // The frame count may stray from 22050 by up to 2400 frames; the pitch check below is exact to
  // within 6 crossings.
  EXPECT_NEAR(static_cast<double>(got.frames()), 22050, 2400);
  int crossings = 0;
  for (int64_t i = 5001; i < 15000; ++i)
    if ((got.samples[i - 1] < 0) != (got.samples[i] < 0)) ++crossings;
  // 441 Hz crosses zero 882 times a second, so frames 5001..14999 hold about 882 * 9999 / 44100,
  // which is 199 in integer arithmetic.
  EXPECT_NEAR(crossings, 2 * 441 * 9999 / 44100, 6);
  // A damaged MP3 is either shorter or no sound at all, never a crash.
  std::string cut = mp3.substr(0, mp3.size() / 2);
  PcmSound part;
  if (decode_sound_file(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), part)) {
    EXPECT_LT(part.frames(), got.frames());
  }
}

TEST_F(SoundLayer, DeletingWhileAnotherThreadMixesIsSafe) {
  // The audio thread mixes without pause while the engine's thread loads, plays and deletes.
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  // Mixes 512-frame blocks at 48000 Hz with no pause until stop is set, counting each block.
  std::thread audio([&] {
    std::vector<int16_t> out(512 * 2);
    while (!stop) {
      mix_audio(out.data(), 512, 48000);
      ++blocks;
    }
  });
  PcmSound p = ramp(22050, 2, 20000);
  for (int i = 0; i < 300; ++i) {
    int h = load_sound_from_pcm(p);
    ASSERT_GE(h, 0);
    // Odd rounds loop and even rounds play once; every handle is deleted straight away, so none
    // goes into the fixture's list.
    play_sound(h, i % 2 ? 3 : 1);
    set_sound_volume(i % 256, h);
    if (i % 3 == 0) std::this_thread::yield();
    EXPECT_EQ(delete_sound(h), 0);
    EXPECT_EQ(is_sound_playing(h), -1);
  }
  while (blocks < 10) std::this_thread::yield();
  stop = true;
  audio.join();
  EXPECT_EQ(live_sound_count(), 0);
}
