// Movie graphs: frames at their times in both containers, pause, the end, deletion, refusals.
#include "platform/movie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/graph.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

constexpr int kW = 64, kH = 48, kFps = 25, kFrames = 8;
// One flat colour per frame (0xRRGGBB), far apart after 4:2:0 and quantisation.
constexpr uint32_t kColours[kFrames] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020,
                                        0x20E0E0, 0xE020E0, 0xF0F0F0, 0x101010};

void draw_flat(int frame, int w, int h, uint8_t* bgra, void*) {
  const uint32_t c = kColours[frame % kFrames];
  for (int i = 0; i < w * h; ++i) {
    bgra[i * 4] = uint8_t(c);
    bgra[i * 4 + 1] = uint8_t(c >> 8);
    bgra[i * 4 + 2] = uint8_t(c >> 16);
    bgra[i * 4 + 3] = 255;
  }
}

uint32_t pixel(int graph, int x, int y) {
  const uint8_t* p = get_graph_pixels(graph) + (size_t(y) * kW + x) * 4;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint8_t alpha(int graph, int x, int y) { return get_graph_pixels(graph)[(size_t(y) * kW + x) * 4 + 3]; }

bool near(uint32_t a, uint32_t b, int tol = 24) {
  for (int sh : {16, 8, 0}) {
    const int d = int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF);
    if (d > tol || d < -tol) return false;
  }
  return true;
}

struct Kind {
  int kind;
  const char* file;
};

class MovieGraphTest : public ::testing::TestWithParam<Kind> {
 protected:
  TestClock clock;
  std::string dir;
  void SetUp() override {
    set_clock(&clock);
    set_movie_file_reader(nullptr);
    dir = testsupport::make_temp_dir("movie");
    set_current_folder(dir);
  }
  void TearDown() override {
    delete_all_graphs();
    set_clock(nullptr);
  }
  std::string write(const Kind& k, int tone = 440) {
    EXPECT_EQ(write_movie_file(dir + "/" + k.file, k.kind, kW, kH, kFps, kFrames, draw_flat, nullptr, tone), 0);
    return k.file;
  }
  void at(int64_t ms) { clock.now = ms; }
};

TEST_P(MovieGraphTest, FramesShowAtTheirTimesAndTheMovieEnds) {
  const std::string name = write(GetParam());
  int g = load_graph(name);
  ASSERT_NE(g, -1);
  EXPECT_EQ(is_movie_graph(g), 1);
  int w = 0, h = 0;
  ASSERT_EQ(get_graph_size(g, &w, &h), 0);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  // Opened, not playing: the first frame, opaque.
  EXPECT_EQ(get_movie_state(g), 0);
  EXPECT_EQ(get_movie_frame_number(g), 0);
  EXPECT_TRUE(near(pixel(g, 10, 10), kColours[0])) << std::hex << pixel(g, 10, 10);
  EXPECT_EQ(alpha(g, 10, 10), 255);
  at(1000);
  ASSERT_EQ(play_movie(g, 1), 0);
  EXPECT_EQ(get_movie_state(g), 1);
  // Frame k is due from k x 40 ms of movie time on.
  for (int k : {0, 1, 2, 5, 7}) {
    for (int64_t t : {int64_t(k) * 40, int64_t(k) * 40 + 39}) {
      at(1000 + t);
      EXPECT_EQ(get_movie_state(g), 1) << t;
      EXPECT_EQ(get_movie_frame_number(g), k) << t;
      EXPECT_TRUE(near(pixel(g, 30, 20), kColours[k])) << k << " " << std::hex << pixel(g, 30, 20);
    }
  }
  // Past the last frame's end: stopped, the last frame stays.
  at(1000 + kFrames * 40);
  EXPECT_EQ(get_movie_state(g), 0);
  EXPECT_EQ(get_movie_frame_number(g), kFrames - 1);
  EXPECT_TRUE(near(pixel(g, 30, 20), kColours[kFrames - 1]));
  // Played once: it does not start again.
  play_movie(g, 1);
  at(5000);
  EXPECT_EQ(get_movie_state(g), 0);
}

TEST_P(MovieGraphTest, AFrameSkippedByALateDrawIsNotShownAndPauseStopsTheClock) {
  int g = load_graph(write(GetParam(), 0));
  ASSERT_NE(g, -1);
  play_movie(g, 1);
  at(130);  // frame 3 due; frames 1 and 2 are decoded and dropped
  EXPECT_EQ(get_movie_state(g), 1);
  EXPECT_EQ(get_movie_frame_number(g), 3);
  EXPECT_TRUE(near(pixel(g, 1, 1), kColours[3]));
  EXPECT_EQ(pause_movie(g, 0), 0);
  EXPECT_EQ(get_movie_state(g), 0);
  at(10000);
  EXPECT_EQ(get_movie_time_ms(g), 130);
  EXPECT_EQ(get_movie_frame_number(g), 3);
  play_movie(g, 1);  // on from where it stood
  at(10000 + 80);
  EXPECT_EQ(get_movie_state(g), 1);
  EXPECT_EQ(get_movie_frame_number(g), 5);
}

TEST_P(MovieGraphTest, AMovieGraphIsAGraph) {
  const std::string name = write(GetParam());
  int a = load_graph(name);
  int b = load_graph(name);
  ASSERT_NE(a, -1);
  ASSERT_NE(b, -1);
  EXPECT_NE(a, b);
  EXPECT_EQ(get_movie_volume(a), 10000);
  EXPECT_EQ(set_movie_volume(20000, a), 0);
  EXPECT_EQ(get_movie_volume(a), 10000);
  EXPECT_EQ(set_movie_volume(-3, a), 0);
  EXPECT_EQ(get_movie_volume(a), 0);
  EXPECT_EQ(set_movie_volume(7000, a), 0);
  EXPECT_EQ(get_movie_volume(a), 7000);
  EXPECT_EQ(delete_graph(a), 0);
  EXPECT_EQ(is_movie_graph(a), 0);
  EXPECT_EQ(get_movie_state(a), -1);
  EXPECT_EQ(play_movie(a, 1), -1);
  EXPECT_EQ(pause_movie(a, 0), -1);
  EXPECT_EQ(set_movie_volume(100, a), -1);
  EXPECT_EQ(is_movie_graph(b), 1);
  play_movie(b, 1);
  delete_all_graphs();
  EXPECT_EQ(get_movie_state(b), -1);
  // A plain graph is not a movie.
  int plain = make_graph(4, 4);
  EXPECT_EQ(get_movie_state(plain), -1);
  EXPECT_EQ(play_movie(plain, 1), -1);
}

TEST_P(MovieGraphTest, DamagedFilesOpenAsNothingOrEndEarly) {
  const std::string name = write(GetParam());
  std::string bytes;
  ASSERT_EQ(read_whole_file(name, bytes), 0);
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"first 20 bytes", bytes.substr(0, 20)},
      {"text", std::string(4000, 'x')},
      {"every byte 0xFF", std::string(bytes.size(), '\xFF')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_movie_graph_from_memory(c.data.data(), c.data.size()), -1) << c.what;
    testsupport::write_file(dir + "/BAD.MPG", c.data);
    EXPECT_EQ(load_graph("BAD.MPG"), -1) << c.what;
  }
  // Damage after the headers (the small test movies spend most of their bytes on them: the last
  // tenth is frame data in both containers): the movie opens, plays and comes to its end.
  const size_t data_start = bytes.size() * 9 / 10;
  const std::string cut = bytes.substr(0, data_start);
  std::string hole = bytes;
  for (size_t i = data_start; i < bytes.size() * 19 / 20; ++i) hole[i] = char(i * 7);
  for (const std::string* damaged : std::initializer_list<const std::string*>{&cut, &hole}) {
    const char* what = damaged == &cut ? "cut short" : "garbage after the headers";
    at(0);
    const int g = open_movie_graph_from_memory(damaged->data(), damaged->size());
    ASSERT_NE(g, -1) << what;
    ASSERT_EQ(play_movie(g, 1), 0) << what;
    EXPECT_EQ(get_movie_state(g), 1) << what;
    at(kFrames * 40 + 40);
    EXPECT_EQ(get_movie_state(g), 0) << what;
    const int frame = get_movie_frame_number(g);
    EXPECT_GE(frame, 0) << what;
    EXPECT_LT(frame, kFrames) << what;
    at(60000);
    EXPECT_EQ(get_movie_state(g), 0) << what;
  }
}

TEST_P(MovieGraphTest, NamesFromDataStayInsideTheGameFolder) {
  const std::string name = write(GetParam());
  std::string bytes;
  ASSERT_EQ(read_whole_file(name, bytes), 0);
  const std::string inner = dir + "/game";
  ASSERT_EQ(create_folder(inner), 0);
  ASSERT_EQ(set_current_folder(inner), 0);
  // The movie lies beside the game folder: reachable only by leaving it.
  EXPECT_EQ(load_graph("..\\" + name), -1);
  EXPECT_EQ(load_graph(dir + "/" + name), -1);
  EXPECT_EQ(load_graph("\\" + name), -1);
  testsupport::write_file(inner + "/IN.OGV", bytes);
  EXPECT_NE(load_graph("in.ogv"), -1);  // letter case does not matter
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieGraphTest,
                         ::testing::Values(Kind{0, "OP.MPG"}, Kind{1, "OP.OGV"}),
                         [](const auto& info) { return info.param.kind == 0 ? "Mpeg1" : "Theora"; });

TEST(MovieNames, MovieExtensions) {
  for (const char* n : {"OP.MPG", "op.mpg", "x\\y.Mpeg", "A.ogv", "A.OGV"}) EXPECT_TRUE(is_movie_file_name(n)) << n;
  for (const char* n : {"OP.JPG", "OP", "MPG", "A.ogg", "A.PNG", ".MPGX"}) EXPECT_FALSE(is_movie_file_name(n)) << n;
}

}  // namespace

namespace {

// The movie's sound through the mixer (headless: the null sink in step with the fake clock).
class MovieSoundTest : public ::testing::TestWithParam<Kind> {
 protected:
  std::string dir;
  void SetUp() override {
    set_movie_file_reader(nullptr);
    kit_select_host(KitHost::headless);
    headless_capture_audio(true);
    ASSERT_EQ(open_audio_output(), 0);
    dir = testsupport::make_temp_dir("moviesound");
    set_current_folder(dir);
  }
  void TearDown() override {
    delete_all_graphs();
    close_audio_output();
    headless_capture_audio(false);
  }
  // Root mean square of the left channel captured between two times (ms from the capture start).
  double rms(int64_t from_ms, int64_t to_ms) {
    const auto& s = headless_audio_samples();
    const size_t a = size_t(from_ms * 441 / 10) * 2, b = std::min(s.size(), size_t(to_ms * 441 / 10) * 2);
    double sum = 0;
    size_t n = 0;
    for (size_t i = a; i < b; i += 2, ++n) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
  }
};

TEST_P(MovieSoundTest, SoundPlaysAtTheMovieVolumeAndItsCursorIsTheClock) {
  const Kind k = GetParam();
  // Long enough for the checks: 40 frames at 25 fps (1.6 s) with a 440 Hz tone.
  ASSERT_EQ(write_movie_file(dir + "/" + k.file, k.kind, kW, kH, kFps, 40, draw_flat, nullptr, 440), 0);
  const int g = load_graph(k.file);
  ASSERT_NE(g, -1);
  const int64_t t0 = get_now_ms();
  headless_advance_ms(200);  // nothing plays before play_movie
  EXPECT_LT(rms(0, 200), 1.0);
  ASSERT_EQ(play_movie(g, 1), 0);
  for (int step = 1; step <= 10; ++step) {
    headless_advance_ms(40);
    EXPECT_EQ(get_movie_time_ms(g), 40 * step) << step;  // the sound's cursor
    EXPECT_EQ(get_movie_state(g), 1);
  }
  EXPECT_EQ(get_movie_frame_number(g), 10);
  EXPECT_TRUE(near(pixel(g, 5, 5), kColours[10 % kFrames]));
  const double full = rms(250, 600);
  EXPECT_GT(full, 4000.0);  // a 0.3 sine is about 6950
  // -30 dB: a thirtieth of the level.
  set_movie_volume(7000, g);
  headless_advance_ms(300);
  EXPECT_NEAR(rms(620, 900) / full, 0.0316, 0.01);
  set_movie_volume(0, g);
  headless_advance_ms(200);
  EXPECT_LT(rms(920, 1100), 2.0);
  set_movie_volume(10000, g);
  // Paused: the sound stops and so does the movie's time.
  pause_movie(g, 0);
  const int64_t paused_at = get_movie_time_ms(g);
  headless_advance_ms(300);
  EXPECT_EQ(get_movie_time_ms(g), paused_at);
  EXPECT_LT(rms(1110, 1400), 1.0);
  play_movie(g, 1);
  headless_advance_ms(200);
  EXPECT_EQ(get_movie_time_ms(g), paused_at + 200);
  EXPECT_GT(rms(1420, 1600), 4000.0);
  // To the end of both pictures and sound; then silence.
  headless_advance_ms(1500);
  EXPECT_EQ(get_movie_state(g), 0);
  EXPECT_EQ(get_movie_frame_number(g), 39);
  const int64_t end = get_now_ms() - t0;
  headless_advance_ms(200);
  EXPECT_LT(rms(end + 10, end + 200), 1.0);
  // Deleting the graph frees its sound.
  const int sounds = live_sound_count();
  delete_graph(g);
  EXPECT_EQ(live_sound_count(), sounds - 1);
}

TEST_P(MovieSoundTest, ATenMinuteMovieHearsItsSoundToTheEndInStepWithItsPictures) {
  const Kind k = GetParam();
  // Ten minutes at 25 fps: 15000 small frames with a 440 Hz tone throughout.
  constexpr int kMinutes = 10, kLongFrames = kMinutes * 60 * kFps;
  ASSERT_EQ(write_movie_file(dir + "/" + k.file, k.kind, kW, kH, kFps, kLongFrames, draw_flat, nullptr, 440), 0);
  headless_capture_audio(false);  // ten minutes of capture would be 100 MB: only the end is kept
  const int g = load_graph(k.file);
  ASSERT_NE(g, -1);
  ASSERT_EQ(play_movie(g, 1), 0);
  const int64_t t0 = get_now_ms();
  const int64_t near_end_ms = (kMinutes * 60 - 10) * 1000;
  while (get_now_ms() - t0 < near_end_ms) {
    headless_advance_ms(1000);
    ASSERT_EQ(get_movie_state(g), 1) << get_now_ms() - t0;
  }
  // The movie's time is the sound's, and it kept pace with the clock all the way.
  EXPECT_EQ(get_movie_time_ms(g), near_end_ms);
  EXPECT_EQ(get_movie_frame_number(g), near_end_ms * kFps / 1000);
  headless_capture_audio(true);
  for (int s = 0; s < 9; ++s) {
    headless_advance_ms(1000);
    EXPECT_EQ(get_movie_state(g), 1);
  }
  EXPECT_GT(rms(0, 9000), 4000.0);  // still the tone in the last seconds
  headless_advance_ms(2000);
  EXPECT_EQ(get_movie_state(g), 0);
  EXPECT_EQ(get_movie_frame_number(g), kLongFrames - 1);
  EXPECT_LT(rms(10200, 11000), 1.0);  // and silence after the end
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieSoundTest, ::testing::Values(Kind{0, "OP.MPG"}, Kind{1, "OP.OGV"}),
                         [](const auto& info) { return info.param.kind == 0 ? "Mpeg1Mp2" : "TheoraVorbis"; });

}  // namespace
