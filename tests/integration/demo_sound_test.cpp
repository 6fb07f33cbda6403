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

using demotest::Audio;
// The shared Goertzel level of the end-to-end checks.
constexpr auto* tone_level = &demotest::ToneLevel;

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
  const std::vector<std::string> args = {"--frames", "8850", "--input", demotest::DemoInputFile(), "--audio", wav};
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
  // 8850 frames at 60 Hz, the ramp, and the four waits of 100 ms with which the movie scene
  // releases its two movies (the clock, and so the sound, moves on while the frame waits).
  EXPECT_NEAR(static_cast<double>(pcm.frames()) / pcm.rate, 8850 / 60.0 + 0.26 + 0.4, 0.5);

  // The first scene: its music, C major (M01).
  const std::vector<int16_t> first = a.window(0.5, 2.5);
  EXPECT_GT(tone_level(first, demo_sounds::kM01Hz[0], a.rate), 300);
  EXPECT_GT(tone_level(first, demo_sounds::kM01Hz[2], a.rate), 300);
  EXPECT_LT(tone_level(first, demo_sounds::kVoiceHz, a.rate), 20);

  // The sound scene's first line shows from frame 7800 to 7950 (130 s to 132.5 s): the voice
  // speaks then, over the second music (A minor, M02) and the waves; not before.
  const std::vector<int16_t> line = a.window(130.5, 131.5);
  EXPECT_GT(tone_level(line, demo_sounds::kVoiceHz, a.rate), 1000);
  EXPECT_GT(tone_level(line, demo_sounds::kM02Hz[0], a.rate), 300);
  EXPECT_LT(tone_level(a.window(127.0, 129.5), demo_sounds::kVoiceHz, a.rate), 20);

  // Its second page rings the bell and fades music and waves out; the closing scene (frames
  // 8400 to 8700, after the movie scene) is silent, until the second lap starts the first music again.
  EXPECT_GT(tone_level(a.window(132.6, 133.0), demo_sounds::kBellHz, a.rate), 100);
  EXPECT_EQ(peak(a.window(140.9, 144.9)), 0);
  EXPECT_GT(tone_level(a.window(146.4, 147.9), demo_sounds::kM01Hz[0], a.rate), 300);
}
