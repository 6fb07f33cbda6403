// The WADY format and its stream player: the decoder's golden values, the encoder round trip,
// the four-second ring with quarter refills heard through the mixer, the sample-exact wrap with
// the stored predictors, short streams, the staff roll, the fade, the volume law, and headers
// that must not play.
#include <cmath>
#include <cstring>

#include "sound_test_support.h"

using soundtest::SoundTest;

namespace {

std::vector<int16_t> decode_all(const std::string& wady) {
  const int ch = static_cast<uint8_t>(wady[6]);
  const int frames = static_cast<int>((wady.size() - 48) / ch);
  std::vector<int16_t> out(static_cast<size_t>(frames) * ch);
  int16_t p[2] = {0, 0};
  DecodeWady(reinterpret_cast<const uint8_t*>(wady.data()) + 48, out.data(), frames, ch, p,
             static_cast<uint8_t>(wady[5]));
  return out;
}

std::string wady_of(const PcmSound& p, int64_t loop_start = 0, int64_t loop_end = 0) {
  std::string out, err;
  vtool::WadyOptions o;
  o.loop_start = loop_start;
  o.loop_end = loop_end;
  EXPECT_TRUE(vtool::encode_wady(p, o, out, &err)) << err;
  return out;
}

PcmSound music(int rate, int channels, double seconds) {
  PcmSound p = vtool::make_chord(rate, channels, seconds, {220, 277.2, 329.6}, 20000);
  // A slow swell, so that every second sounds different.
  for (size_t i = 0; i < p.samples.size(); ++i)
    p.samples[i] = static_cast<int16_t>(p.samples[i] * (0.5 + 0.5 * std::sin(static_cast<double>(i) / 40000.0)));
  return p;
}

struct WadyTest : SoundTest {
  std::vector<int16_t> lin;  // the straight decode of member M01
  int64_t loop_start = 0, end = 0;
  void with_stream(const PcmSound& p, int64_t ls = 0, int64_t le = 0) {
    const std::string w = wady_of(p, ls, le);
    lin = decode_all(w);
    loop_start = ls;
    end = le ? le : p.frames();
    game.wady(1, w);
    start();
    ASSERT_EQ(BgmWadyMode, 1);
    headless_capture_audio(true);
  }
  // What the stream should sound like at output frame k (mono, 44.1 kHz, gain of -2 mB).
  int16_t want(int64_t k) const {
    int64_t f = k < end ? k : loop_start + (k - end) % (end - loop_start);
    return static_cast<int16_t>(std::lrint(lin[static_cast<size_t>(f)] * static_cast<float>(sound_mb_to_gain(-2))));
  }
  // Compares the captured output (left channel) over [from, to) frames.
  ::testing::AssertionResult heard_as_wanted(int64_t from, int64_t to) {
    const std::vector<int16_t>& s = headless_audio_samples();
    if (static_cast<int64_t>(s.size()) < to * 2) return ::testing::AssertionFailure() << "only " << s.size() / 2;
    for (int64_t k = from; k < to; ++k)
      if (std::abs(s[static_cast<size_t>(k) * 2] - want(k)) > 1)
        return ::testing::AssertionFailure() << "frame " << k << ": " << s[static_cast<size_t>(k) * 2] << " not " << want(k);
    return ::testing::AssertionSuccess();
  }
};

}  // namespace

TEST(WadyDecoder, GoldenValues) {
  struct Case {
    std::vector<uint8_t> in;
    int channels, scale;
    int16_t p0, p1;
    std::vector<int16_t> out;
  } cases[] = {
      {{0x80, 0xFF}, 2, 1, 0, 0, {0, -512}},
      {{0xC0}, 1, 3, 100, 0, {-32768}},
      {{0xBF}, 1, 3, 0, 0, {32256}},
      {{64, 64}, 1, 7, 1234, 0, {1234, 1234}},
      {{65}, 1, 1, 10, 0, {8}},
      {{65}, 1, 5, 10, 0, {0}},
      {{63}, 1, 1, 32000, 0, {-32536}},
      {{63, 127}, 2, 2, 0, 500, {2000, -1500}},
      {{1, 1, 1, 1}, 2, 1, 0, 100, {2, 102, 4, 104}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> out(c.out.size());
    int16_t p[2] = {c.p0, c.p1};
    DecodeWady(c.in.data(), out.data(), static_cast<int>(c.in.size()) / c.channels, c.channels, p, c.scale);
    EXPECT_EQ(out, c.out);
  }
  EXPECT_EQ(WadyDeltaTable[64], 0);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(WadyDeltaTable[64 + i], -WadyDeltaTable[i]);
}

TEST(WadyEncoder, RoundTripStaysCloseAndTheHeaderSaysWhatItHolds) {
  PcmSound p = vtool::make_sine(22050, 2, 1.0, 440, 12000);
  const std::string w = wady_of(p, 1000, 20000);
  ASSERT_EQ(w.size(), 48u + 44100u);
  EXPECT_EQ(w.substr(0, 4), "WADY");
  uint32_t v;
  std::memcpy(&v, w.data() + 8, 4);
  EXPECT_EQ(v, 22050u);
  std::memcpy(&v, w.data() + 12, 4);
  EXPECT_EQ(v, 44100u);  // bytes
  std::memcpy(&v, w.data() + 20, 4);
  EXPECT_EQ(v, 40000u);
  std::memcpy(&v, w.data() + 24, 4);
  EXPECT_EQ(v, 2000u);
  const std::vector<int16_t> d = decode_all(w);
  int worst = 0;
  for (size_t i = 0; i < d.size(); ++i) worst = std::max(worst, std::abs(d[i] - p.samples[i]));
  EXPECT_LT(worst, 200);
  // The stored predictors are the decoder's own at the loop start.
  int16_t lp[2];
  std::memcpy(lp, w.data() + 28, 4);
  EXPECT_EQ(lp[0], d[999 * 2]);
  EXPECT_EQ(lp[1], d[999 * 2 + 1]);
  std::string err;
  PcmSound big = vtool::make_sine(48000, 2, 0.1, 440, 1000);
  std::string refused;
  EXPECT_FALSE(vtool::encode_wady(big, {}, refused, &err));
}

TEST_F(WadyTest, PlaysThroughTheRingAndWrapsSampleExactlyAtTheLoop) {
  // Ten seconds, looping from 2.5 s: the refills and the wrap must be seamless.
  with_stream(music(44100, 1, 10.0), 110250);
  PlayBGM(1);
  ASSERT_TRUE(WadyStreamExists());
  EXPECT_EQ(StreamPlayState, 1);
  EXPECT_EQ(info(WadyStreamBuffer()).frames, 4 * 44100);
  for (int f = 0; f < 16 * 60; ++f) frame();  // 15.36 s
  EXPECT_EQ(StreamEndReached, 1);
  EXPECT_TRUE(heard_as_wanted(0, 44100 * 15));
}

TEST_F(WadyTest, NoRefillBeforeTheEighthUpdateThenSeveralQuartersAtOnce) {
  with_stream(music(44100, 1, 12.0));
  PlayBGM(1);
  int64_t t0 = headless_now_ms();
  // Seven updates over 1.5 s: the quarter played is not refilled yet.
  for (int i = 0; i < 7; ++i) {
    UpdateSound();
    headless_advance_ms(1500 / 7);
  }
  headless_advance_ms(4500 - (headless_now_ms() - t0));
  const std::vector<int16_t>& s = headless_audio_samples();
  ASSERT_GE(s.size(), (4u * 44100 + 1000) * 2);
  // At 4 s the ring plays its first second again.
  for (int64_t k = 4 * 44100; k < 4 * 44100 + 1000; ++k) EXPECT_NEAR(s[k * 2], want(k - 4 * 44100), 1) << k;

  ResetSoundState();
  game = testsupport::SoundGameFolder();
  with_stream(music(44100, 1, 12.0));
  PlayBGM(1);
  t0 = headless_now_ms();
  for (int i = 0; i < 7; ++i) {
    UpdateSound();
    headless_advance_ms(1);
  }
  headless_advance_ms(2500 - (headless_now_ms() - t0));
  UpdateSound();  // the eighth: quarters 0 and 1 at once
  while (headless_now_ms() - t0 < 6000) frame();
  EXPECT_TRUE(heard_as_wanted(0, 6 * 44100 - 100));
}

TEST_F(WadyTest, LoopEndZeroLoopsTheWholeDataAndLoopsShorterThanASecondWork) {
  with_stream(music(44100, 1, 5.0), 0, 0);
  PlayBGM(1);
  for (int f = 0; f < 12 * 60; ++f) frame();
  EXPECT_TRUE(heard_as_wanted(0, 11 * 44100));
  ResetSoundState();
  game = testsupport::SoundGameFolder();
  // A loop of a tenth of a second that ends inside the first four seconds.
  with_stream(music(44100, 1, 6.0), 44100, 44100 + 4410);
  PlayBGM(1);
  for (int f = 0; f < 7 * 60; ++f) frame();
  EXPECT_TRUE(heard_as_wanted(0, 6 * 44100));
}

TEST_F(WadyTest, ShortStreamPlaysOnceAndIsNeverRefilled) {
  with_stream(music(44100, 1, 2.0));
  PlayBGM(1);
  for (int f = 0; f < 6 * 60; ++f) frame();
  const std::vector<int16_t>& s = headless_audio_samples();
  ASSERT_GE(s.size(), 5u * 44100 * 2);
  for (int64_t k = 0; k < 2 * 44100; k += 97) EXPECT_NEAR(s[k * 2], want(k), 1) << k;
  for (int64_t k = 2 * 44100; k < static_cast<int64_t>(s.size() / 2); ++k) ASSERT_EQ(s[k * 2], 0) << k;
  EXPECT_FALSE(WadyStreamPlaying());
  EXPECT_EQ(StreamPlayState, 1);
}

TEST_F(WadyTest, StaffRollSilencesAStereoStreamPastItsEnd) {
  const std::string stereo = wady_of(music(22050, 2, 5.0));
  const std::string mono = wady_of(music(44100, 1, 5.0));
  game.wady(1, stereo);
  game.wady(2, mono);
  start();
  headless_capture_audio(true);
  SysVar[S_BgmPlayOnce] = 1;
  PlayBGM(1);
  for (int f = 0; f < 9 * 63; ++f) frame();
  const std::vector<int16_t>& s = headless_audio_samples();
  int64_t loud_before = 0, loud_after = 0;
  for (int64_t k = 44100; k < 4 * 44100; ++k) loud_before += s[k * 2] != 0;
  ASSERT_GE(s.size(), 9u * 44100 * 2);
  for (int64_t k = 6 * 44100; k < 9 * 44100; ++k) loud_after += s[k * 2] != 0;
  EXPECT_GT(loud_before, 44100);
  EXPECT_EQ(loud_after, 0);
  PlayBGM(2);
  headless_capture_audio(true);
  for (int f = 0; f < 9 * 63; ++f) frame();
  ASSERT_GE(headless_audio_samples().size(), 8u * 44100 * 2);
  loud_after = 0;
  for (int64_t k = 6 * 44100; k < 8 * 44100; ++k) loud_after += headless_audio_samples()[k * 2] != 0;
  EXPECT_GT(loud_after, 44100);  // a mono stream goes on looping
}

TEST_F(WadyTest, FadeClosesOnItsUpdateAndTheVolumeLaw) {
  with_stream(music(44100, 1, 6.0));
  PlayBGM(1);
  const int h = WadyStreamBuffer();
  EXPECT_EQ(info(h).mb, -2);
  VarG[91] = 128;
  ApplyVolumes();
  EXPECT_EQ(info(h).mb, -2700);
  SoundActive = 0;
  ApplyVolumes();
  EXPECT_EQ(info(h).mb, -9999);
  SoundActive = 1;
  SystemScreenId = 7;
  ApplyVolumes();
  EXPECT_EQ(info(h).mb, -9999);
  SystemScreenId = 0;
  VarG[90] = 0;
  ApplyVolumes();
  EXPECT_EQ(info(h).mb, -9999);
  VarG[90] = 255;
  VarG[91] = 255;
  FadeOutBGM(3);
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 0);
  int updates = 0;
  while (WadyStreamExists() && updates < 2000) {
    UpdateWadyStream();
    ++updates;
  }
  EXPECT_EQ(updates, 1000 / 3);
  EXPECT_EQ(StreamPlayState, 0);
  EXPECT_EQ(is_sound_playing(h), -1);
  // A step below 1 fades nothing.
  PlayBGM(1);
  FadeOutBGM(-5);
  for (int i = 0; i < 2000; ++i) UpdateWadyStream();
  EXPECT_TRUE(WadyStreamExists());
  EXPECT_EQ(info(WadyStreamBuffer()).mb, -2);
}

TEST_F(WadyTest, HeadersThatMustNotPlay) {
  const std::string good = wady_of(music(22050, 1, 1.0));
  auto with = [&](int at, std::vector<uint8_t> bytes) {
    std::string w = good;
    for (size_t i = 0; i < bytes.size(); ++i) w[static_cast<size_t>(at) + i] = static_cast<char>(bytes[i]);
    return w;
  };
  struct Case {
    std::string bytes;
    bool plays;
  } cases[] = {
      {with(0, {'W', 'A', 'V', 'E'}), false},
      {with(6, {0, 0}), false},
      {with(6, {3, 0}), false},
      {with(8, {0, 0, 0, 0}), false},
      {with(8, {0x00, 0x77, 0x01, 0x00}), false},  // 96000 Hz
      {with(6, {2, 0, 0x44, 0xAC, 0, 0}), false},  // 44100 Hz two channels is fine, but...
      {with(20, {0x10, 0, 0, 0, 0x20, 0, 0, 0}), true},    // loop start after the loop end: from 0
      {with(12, {0xFF, 0xFF, 0xFF, 0x7F}), false},          // a length past the member: cut short
      {good.substr(0, 40), false},
      {good.substr(0, 48), false},
      {good.substr(0, 1000), false},                        // cut short
      {good + std::string(5, '\x80'), true},               // bytes past the data are never read
  };
  // 44100 Hz x 2 channels is allowed; only the channel count is changed above, so the data holds
  // half as many frames: it still plays.
  cases[5].plays = true;
  for (size_t i = 0; i < std::size(cases); ++i) game.wady(static_cast<int>(i) + 1, cases[i].bytes);
  game.wady(99, good);
  start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    PlayBGM(99);
    ASSERT_TRUE(WadyStreamExists());
    PlayBGM(static_cast<int>(i) + 1);  // closes 99 first, as PlayBGM does
    EXPECT_EQ(WadyStreamExists(), cases[i].plays) << i;
    EXPECT_EQ(StreamPlayState, cases[i].plays ? 1 : 0) << i;
    for (int f = 0; f < 200; ++f) frame();  // refills and wraps stay inside the data
    PlayBGM(0);
  }
  // A bad header leaves a stream that plays alone.
  ASSERT_EQ(OpenWadyStream("vr_bgm.vro", 0, -1), 2);
  PlayBGM(99);
  EXPECT_EQ(OpenWadyStream("vr_bgm.vro", 16, -1), 2);
  EXPECT_TRUE(WadyStreamPlaying());
  EXPECT_EQ(StreamPlayState, 1);
}

TEST_F(WadyTest, MuteRulesPauseAndResumeTheStream) {
  with_stream(music(44100, 1, 6.0));
  PlayLoopSE("", 0);
  PlayBGM(1);
  VarG[95] = 1;
  ApplyMuteSettings();
  EXPECT_EQ(StreamPlayState, 2);
  EXPECT_FALSE(WadyStreamPlaying());
  VarG[95] = 0;
  ApplyMuteSettings();
  EXPECT_EQ(StreamPlayState, 1);
  EXPECT_TRUE(WadyStreamPlaying());
  VarG[53] = 1;
  ApplyMuteSettings();
  EXPECT_EQ(StreamPlayState, 2);
  VarG[53] = 0;
  // Refused while switched off, started when switched on.
  PlayBGM(0);
  VarG[95] = 1;
  PlayBGM(1);
  EXPECT_FALSE(WadyStreamExists());
  EXPECT_EQ(SysVar[S_CurrentBgmNumber], 1);
  VarG[95] = 0;
  ApplyMuteSettings();
  EXPECT_TRUE(WadyStreamPlaying());
  // The extras viewer's pause and resume.
  PauseStreamAndStopLoopSE();
  EXPECT_EQ(StreamPlayState, 2);
  ResumeBgmAndLoopSE();
  EXPECT_EQ(StreamPlayState, 1);
  PlayBGM(0);
  SysVar[S_LastBgmRequest] = 1;
  ResumeBgmAndLoopSE();
  EXPECT_TRUE(WadyStreamPlaying());
}
