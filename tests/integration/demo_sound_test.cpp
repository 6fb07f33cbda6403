// varo-headless plays the demo with its scripted clicks and writes what a player would hear
// (--audio): the first scene's music (M01, WADY from vr_bgm.vro), the voice of the sound scene
// while its line shows, and silence once that scene faded its music and its waves out.
//
// The audio follows the headless clock: frame N is presented at about N / 60 s (the focus ramp
// of the first sound update adds a quarter of a second at the start). Windows keep a margin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_sounds.h"
#include "integration/demo_support.h"
#include "platform/sound.h"
#include "support/test_support.h"

namespace {

struct Audio {
  int rate = 0;
  std::vector<int16_t> left;
  std::vector<int16_t> window(double from_s, double to_s) const {
    size_t a = static_cast<size_t>(from_s * rate), b = static_cast<size_t>(to_s * rate);
    if (b > left.size()) b = left.size();
    if (a > b) a = b;
    return std::vector<int16_t>(left.begin() + static_cast<long>(a), left.begin() + static_cast<long>(b));
  }
};

// Amplitude of one frequency in a window (Goertzel), in sample units / 2.
double tone_level(const std::vector<int16_t>& x, double hz, int rate) {
  if (x.empty()) return 0;
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (int16_t v : x) {
    const double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / static_cast<double>(x.size());
}

int peak(const std::vector<int16_t>& x) {
  int p = 0;
  for (int16_t v : x) p = std::max(p, std::abs(static_cast<int>(v)));
  return p;
}

}  // namespace

TEST(DemoSound, MusicVoiceAndSilenceAfterTheFade) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string wav = game.dir + "/heard.wav";
  const std::vector<std::string> args = {"--frames", "7350", "--input", demotest::DemoInputFile(), "--audio", wav};
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, game.dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string bytes;
  ASSERT_TRUE(testsupport::read_file(wav, bytes));
  PcmSound pcm;
  ASSERT_TRUE(decode_sound_file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pcm));
  ASSERT_EQ(pcm.channels, 2);
  Audio a;
  a.rate = pcm.rate;
  for (int64_t f = 0; f < pcm.frames(); ++f) a.left.push_back(pcm.samples[static_cast<size_t>(f) * 2]);
  // 7350 frames at 60 Hz, and the ramp.
  EXPECT_NEAR(static_cast<double>(pcm.frames()) / pcm.rate, 7350 / 60.0 + 0.26, 0.5);

  // The first scene: its music, C major (M01).
  const std::vector<int16_t> first = a.window(0.5, 2.5);
  EXPECT_GT(tone_level(first, demo_sounds::kM01Hz[0], a.rate), 300);
  EXPECT_GT(tone_level(first, demo_sounds::kM01Hz[2], a.rate), 300);
  EXPECT_LT(tone_level(first, demo_sounds::kVoiceHz, a.rate), 20);

  // The sound scene's first line shows from frame 6600 to 6750 (110 s to 112.5 s): the voice
  // speaks then, over the second music (A minor, M02) and the waves; not before.
  const std::vector<int16_t> line = a.window(110.5, 111.5);
  EXPECT_GT(tone_level(line, demo_sounds::kVoiceHz, a.rate), 1000);
  EXPECT_GT(tone_level(line, demo_sounds::kM02Hz[0], a.rate), 300);
  EXPECT_LT(tone_level(a.window(107.0, 109.5), demo_sounds::kVoiceHz, a.rate), 20);

  // Its second page rings the bell and fades music and waves out; the closing scene (frames
  // 6900 to 7200) is silent, until the second lap starts the first music again.
  EXPECT_GT(tone_level(a.window(112.6, 113.0), demo_sounds::kBellHz, a.rate), 100);
  EXPECT_EQ(peak(a.window(115.5, 119.5)), 0);
  EXPECT_GT(tone_level(a.window(121.0, 122.5), demo_sounds::kM01Hz[0], a.rate), 300);
}
