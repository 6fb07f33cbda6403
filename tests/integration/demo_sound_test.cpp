// varo-headless plays the demo with its scripted clicks and writes what a player would hear
// (--audio): the first scene's music (M01, WADY from vr_bgm.vro), the voice of the sound scene
// while its line shows, and silence once that scene faded its music and its waves out.
//
// The audio is in step with the frames: what frame N starts is heard from (N - 1) / 60 s, and the
// file holds 1/60 s per frame (what was mixed while a blocking wait held a frame, such as the
// focus ramp of the first frame or a movie's release, is not in it). The windows are exact.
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
  const std::vector<std::string> args = {"--frames", "9000", "--input", demotest::DemoInputFile(), "--audio", wav};
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, game.dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  Audio a;
  ASSERT_TRUE(demotest::LoadAudio(wav, a)) << "no 16-bit stereo WAV at " << wav;
  // 9000 frames at 60 Hz, to the sample.
  EXPECT_EQ(static_cast<int64_t>(a.left.size()), int64_t{9000} * a.rate / 60);

  // The first scene: its music, C major (M01), from the first frame.
  const std::vector<int16_t> first = a.window(0.0, 2.5);
  EXPECT_GT(tone_level(first, demo_sounds::kM01Hz[0], a.rate), 300);
  EXPECT_GT(tone_level(first, demo_sounds::kM01Hz[2], a.rate), 300);
  EXPECT_LT(tone_level(first, demo_sounds::kVoiceHz, a.rate), 20);

  // The sound scene's first line starts in frame 7803 (130.033 s), after the click of frame 7800:
  // the voice speaks from then, over the second music (A minor, M02) and the waves; not before.
  const std::vector<int16_t> line = a.window(130.04, 131.5);
  EXPECT_GT(tone_level(line, demo_sounds::kVoiceHz, a.rate), 1000);
  EXPECT_GT(tone_level(a.window(130.04, 130.3), demo_sounds::kVoiceHz, a.rate), 1000);
  EXPECT_GT(tone_level(line, demo_sounds::kM02Hz[0], a.rate), 300);
  EXPECT_LT(tone_level(a.window(128.0, 130.03), demo_sounds::kVoiceHz, a.rate), 20);

  // Its second page (frame 7952, 132.517 s) rings the bell and fades music and waves out; the
  // closing scene (frames 8401 to 8702, after the movie scene) is silent, and so is the menu of
  // extras after it (but for the pointer's sound as its choices appear under it in frame 8705),
  // until "はじめから" (the click of frame 8850; its sound in 8851) starts the second lap with the
  // first music in frame 8852 (147.517 s).
  EXPECT_LT(tone_level(a.window(131.0, 132.51), demo_sounds::kBellHz, a.rate), 20);
  EXPECT_GT(tone_level(a.window(132.52, 132.7), demo_sounds::kBellHz, a.rate), 1000);
  EXPECT_EQ(peak(a.window(140.0, 145.03)), 0);
  EXPECT_EQ(peak(a.window(145.3, 147.48)), 0);
  EXPECT_LT(tone_level(a.window(147.3, 147.5), demo_sounds::kM01Hz[0], a.rate), 20);
  EXPECT_GT(tone_level(a.window(147.52, 147.8), demo_sounds::kM01Hz[0], a.rate), 300);
}
