// The movie scene of the demo (s16_eiga.s), played in the main lap: the MPEG-1 opening from
// "vr_anim.vro" shows the frame of its time and is ended by the click at frame 8250, the Theora
// movie plays to its end, then the JPEG-sequence animation UMI at 24 frames per second; its page
// shows before the click at frame 8400. Each shot
// is matched against every frame the generator drew for that movie: the best match must be the
// frame due at the shot's time (movie time is the headless fake clock, so this is exact).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "demo_art.h"
#include "demo_palette.h"
#include "integration/demo_pixels.h"
#include "integration/demo_support.h"
#include "platform/movie.h"
#include "platform/sound.h"
#include "support/test_support.h"

namespace {

using demotest::rgb;
using demotest::Shot;


// Mean absolute difference per channel between the shot and a w x h picture stretched over the
// game area (sampled at the centre of every 4th pixel).
double difference(const Shot& s, const std::vector<uint8_t>& bgra, int w, int h) {
  double sum = 0;
  int n = 0;
  for (int y = 2; y < demo::kScreenH; y += 4)
    for (int x = 2; x < demo::kScreenW; x += 4) {
      const int px = x * w / demo::kScreenW, py = y * h / demo::kScreenH;
      const uint8_t* p = &bgra[(static_cast<size_t>(py) * w + px) * 4];
      const uint32_t c = s.at(x, y);
      sum += std::abs(int(c & 0xFF) - p[0]) + std::abs(int((c >> 8) & 0xFF) - p[1]) + std::abs(int(c >> 16) - p[2]);
      n += 3;
    }
  return sum / n;
}

// The frame (0-based) of a drawn sequence that the shot shows best, and how well.
struct Match {
  int frame = -1;
  double diff = 1e9;
};
Match best_match(const Shot& s, int frames, int w, int h, const std::function<void(int, std::vector<uint8_t>&)>& draw) {
  Match m;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int f = 0; f < frames; ++f) {
    draw(f, px);
    const double d = difference(s, px, w, h);
    if (d < m.diff) m = Match{f, d};
  }
  return m;
}

Match opening(const Shot& s) {
  return best_match(s, demo::kOpeningFrames, demo::kOpeningW, demo::kOpeningH, [](int f, std::vector<uint8_t>& px) {
    demo::DrawOpeningMovieFrame(f, demo::kOpeningW, demo::kOpeningH, px.data(), nullptr);
  });
}
Match shio(const Shot& s) {
  return best_match(s, demo::kShioFrames, demo::kShioW, demo::kShioH, [](int f, std::vector<uint8_t>& px) {
    demo::DrawShioMovieFrame(f, demo::kShioW, demo::kShioH, px.data(), nullptr);
  });
}
Match umi(const Shot& s) {
  static const std::vector<demo::Picture> pictures = demo::MakeDemoPictures();
  std::vector<const demo::Picture*> frames;
  for (const auto& p : pictures)
    if (p.name.rfind("UMI", 0) == 0) frames.push_back(&p);
  return best_match(s, int(frames.size()), demo::kUmiW, demo::kUmiH,
                    [&](int f, std::vector<uint8_t>& px) { px = frames[f]->bgra; });
}

struct Expect {
  int shot;            // frame of the run
  const char* what;
  Match (*match)(const Shot&);
  int frame;           // the movie frame due then (0-based)
};

}  // namespace

TEST(DemoMovie, OpeningEndedByAClickTheTheoraMovieAndTheJpegAnimationAtTheirFrames) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string& dir = game.dir;
  const std::vector<Expect> expects = {
      {8103, "opening: its first frame, in the frame after the click that started the scene", opening, 0},
      {8130, "opening", opening, 13},
      {8190, "opening", opening, 43},
      {8248, "opening: two frames before the click (halfway through its movie frame 72)", opening, 72},
      {8255, "the click at 8250 ended the opening: the Theora movie", shio, 1},
      {8270, "Theora", shio, 9},
      {8285, "Theora: near its end", shio, 16},
      {8295, "JPEG sequence UMI at 24 frames per second", umi, 1},
      {8320, "JPEG sequence UMI", umi, 11},
      {8350, "JPEG sequence UMI: its last frame", umi, 23},
  };


  std::vector<std::string> args = {"--frames", "8460", "--input", demotest::DemoInputFile()};
  auto shot_path = [&](int f) { return dir + "/movie-" + std::to_string(f) + ".png"; };
  for (const auto& e : expects) args.insert(args.end(), {"--shot", std::to_string(e.shot) + ":" + shot_path(e.shot)});
  args.insert(args.end(), {"--shot", "8390:" + shot_path(8390)});
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(), args, dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& e : expects) {
    SCOPED_TRACE(std::string(e.what) + " at frame " + std::to_string(e.shot) + " (" + shot_path(e.shot) + ")");
    const Shot s = demotest::LoadShot(shot_path(e.shot));
    ASSERT_TRUE(s.ok());
    const Match m = e.match(s);
    EXPECT_EQ(m.frame, e.frame) << "difference " << m.diff;
    EXPECT_LT(m.diff, 12.0);
  }
  // The opening's sky at its second, and the hill.
  const Shot s = demotest::LoadShot(shot_path(8190));
  EXPECT_TRUE(demotest::Near(s.at(20, 20), rgb(demo::kOpeningSky[1]), 12)) << demotest::Hex(s.at(20, 20));
  EXPECT_TRUE(demotest::Near(s.at(20, demo::kScreenH - 10), rgb(demo::kOpeningHill), 12)) << demotest::Hex(s.at(20, demo::kScreenH - 10));
  // After the animation the scene's page shows over its background.
  const Shot page = demotest::LoadShot(shot_path(8390));
  EXPECT_TRUE(demotest::Near(page.at(400, 100), rgb(demo::kSolidSlate), 2)) << demotest::Hex(page.at(400, 100));
  EXPECT_GE(demotest::CountLightPixels(page, demo::kTextX, demo::kTextY, demo::kTextW, demo::kTextH, 200), 60);
}

namespace {

// Level of one frequency in a stretch of samples (Goertzel), scaled to the sine's amplitude.
double tone(const demotest::Audio& a, double t0, double t1, double hz) {
  return 2 * demotest::ToneLevel(a.window(t0, t1), hz, a.rate);
}

}  // namespace

TEST(DemoMovie, TheMoviesAreHeardUntilTheClickAndTheirEnd) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  const std::string wav = game.dir + "/heard.wav";
  demotest::RunResult r = demotest::Run(demotest::HeadlessProgram(),
                                        {"--frames", "8400", "--input", demotest::DemoInputFile(), "--audio", wav}, game.dir);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  demotest::Audio heard;
  ASSERT_TRUE(demotest::LoadAudio(wav, heard)) << "no 16-bit stereo WAV at " << wav;
  // The audio is in step with the frames: what frame N starts is heard from (N - 1) / 60 s.
  // The opening plays from frame 8103 (135.033 s) with its 440 Hz tone at the movie volume of the
  // default settings, until the click ends it in frame 8251 (137.5 s); not before it.
  EXPECT_LT(tone(heard, 133.0, 135.03, demo::kOpeningToneHz), 30);
  EXPECT_GT(tone(heard, 135.04, 137.49, demo::kOpeningToneHz), 1000);
  // The click ends it (its two waits of 100 ms hold that frame, and are not in the file); the
  // Theora movie's 660 Hz tone follows in the same frame, for its two thirds of a second, and the
  // opening's tone is gone.
  EXPECT_GT(tone(heard, 137.51, 138.16, demo::kShioToneHz), 1000);
  EXPECT_LT(tone(heard, 137.51, 138.16, demo::kOpeningToneHz), 30);
  // After the Theora movie: neither tone.
  EXPECT_LT(tone(heard, 138.17, 139.8, demo::kShioToneHz), 30);
  EXPECT_LT(tone(heard, 138.17, 139.8, demo::kOpeningToneHz), 30);
}

// A ten-minute opening, heard to its end by the whole engine headless: the movie scene dropped on
// the window, with a movie of our writer in the game folder, where the engine looks first. About
// 38000 frames: a long check, run by tests/long/long-movie.sh (VARO_LONG_MOVIE=1).
TEST(DemoMovie, ATenMinuteOpeningIsHeardToItsEnd) {
  if (!std::getenv("VARO_LONG_MOVIE")) GTEST_SKIP() << "a long check: tests/long/long-movie.sh runs it";
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  const demotest::GameCopy game;
  constexpr int kFps = 25, kSeconds = 600;
  ASSERT_EQ(write_movie_file(game.dir + "/OPENING.MPG", 0, 160, 120, kFps, kSeconds * kFps,
                             [](int frame, int w, int h, uint8_t* bgra, void*) {
                               for (int i = 0; i < w * h; ++i) {
                                 bgra[i * 4] = uint8_t(frame);
                                 bgra[i * 4 + 1] = uint8_t(frame / 25);
                                 bgra[i * 4 + 2] = 128;
                                 bgra[i * 4 + 3] = 255;
                               }
                             },
                             nullptr, demo::kOpeningToneHz),
            0);
  const std::string source = std::string(VARO_SOURCE_DIR) + "/demo/scripts/s16_eiga.s";
  ASSERT_TRUE(testsupport::write_file(game.dir + "/input.txt", "10 drop " + source + "\n"));
  const std::string wav = game.dir + "/heard.wav";
  const int frames = (kSeconds + 40) * 60;
  demotest::RunResult r = demotest::Run(
      demotest::HeadlessProgram(), {"--frames", std::to_string(frames), "--input", game.dir + "/input.txt", "--audio", wav},
      game.dir, 1800);
  ASSERT_FALSE(r.killed);
  ASSERT_EQ(r.status, 0) << r.err;
  demotest::Audio heard;
  ASSERT_TRUE(demotest::LoadAudio(wav, heard)) << "no 16-bit stereo WAV at " << wav;
  // The movie starts within the first half minute: its tone begins there.
  double start = -1;
  for (double t = 0; t < 30 && start < 0; t += 0.05)
    if (tone(heard, t, t + 0.05, demo::kOpeningToneHz) > 1000) start = t;
  ASSERT_GE(start, 0);
  for (double t : {1.0, 100.0, 300.0, 381.0, 500.0, 590.0})
    EXPECT_GT(tone(heard, start + t, start + t + 9, demo::kOpeningToneHz), 1000) << t;
  // Over at its end (within a frame or two).
  EXPECT_LT(tone(heard, start + kSeconds + 0.5, start + kSeconds + 3, demo::kOpeningToneHz), 30);
}
