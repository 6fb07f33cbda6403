// ANIM: JPEG sequences and movie files by the movie type, their frames in the composer, their end
// and the click that ends them.
#include "graphics/movie.h"

#include <cstdio>

#include "core/mode_cells.h"
#include "platform/clock.h"
#include "platform/movie.h"
#include "platform/sjis.h"
#include "scene_fixture.h"
#include "script/script_cells.h"
#include "interpreter/script_interp.h"
#include "screens/frame_composer.h"

namespace {

using scenefix::kH;
using scenefix::kW;

// Each movie file holds eight flat-colour frames at 25 fps, so frame k covers 40 ms from k*40. The
// kit tests sample it at k*40+20, the middle of that span.
constexpr int kMovieFrames = 8;
constexpr uint32_t kMovieColours[kMovieFrames] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020,
                                                  0x20E0E0, 0xE020E0, 0xF0F0F0, 0x101010};

// Frame callback for write_movie_file. It fills all w*h pixels with frame's colour from
// kMovieColours, wrapping modulo 8, stored as B, G, R, A bytes with alpha 255. For example,
// 0xE02020 becomes 20 20 E0 FF.
void draw_flat(int frame, int w, int h, uint8_t* bgra, void*) {
  const uint32_t c = kMovieColours[frame % kMovieFrames];
  for (int i = 0; i < w * h; ++i) {
    bgra[i * 4] = uint8_t(c);
    bgra[i * 4 + 1] = uint8_t(c >> 8);
    bgra[i * 4 + 2] = uint8_t(c >> 16);
    bgra[i * 4 + 3] = 255;
  }
}

// Colour of JPEG-sequence frame file n.
uint32_t seq_colour(int n) { return uint32_t(n * 3) << 8 | uint32_t(n); }

// Every test starts over the same background. When no movie is drawn, the tests read it back as
// 0x00F000 at the sampled pixel.
class MovieTest : public scenefix::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    SetBackground("S0F0", -1);  // solid green behind the movies
    // Clears the frame-rate override, the no-skip flag and the movie type. VarG[90] and VarG[93]
    // are the master and effect volumes that the volume test varies; 255 in both keeps movies at
    // full volume.
    SysVar[S_MovieFps] = 0;
    SysVar[S_MovieNoSkip] = 0;
    VarG[G_MovieType] = 0;
    VarG[90] = VarG[93] = 255;
  }
  // JPEG frames NAME<first..last> with d digits in "vr_jpg".
  void frames(const char* name, int first, int last, int digits) {
    // Writes files first through last inclusive, zero-padded to digits. For example, name "OP", n
    // 7 and digits 3 give vr_jpg/OP007.JPG, an 8x8 opaque PNG of seq_colour(7).
    for (int n = first; n <= last; ++n) {
      char file[64];
      std::snprintf(file, sizeof file, "vr_jpg/%s%0*d.JPG", name, digits, n);
      game.write(file, picfix::png(8, 8, 0xFF000000u | seq_colour(n)));
    }
  }
  // A movie file (kind 0 MPEG-1, 1 Theora) of 8 frames at 25 fps.
  void movie(const std::string& rel, int kind) {
    // The empty write puts the file in place under game.dir. write_movie_file then fills it with
    // 64x48 frames drawn by draw_flat.
    game.write(rel, "");
    ASSERT_EQ(write_movie_file(game.dir + "/" + rel, kind, 64, 48, 25, kMovieFrames, draw_flat, nullptr, 440), 0);
  }
  // Makes times absolute from t0 rather than cumulative. For example, with t0 5000, now 5300 and
  // ms 1000, the clock moves 700 ms.
  void advance_to(int64_t t0, int64_t ms) { headless_advance_ms(t0 + ms - get_now_ms()); }
};

// Type 0 plays the JPEG sequence at the default 30 fps, even when given "op.mpg". Type 2 opens a
// movie file through the kit. Types 1 and 7, and missing names, play nothing. Every case still
// sets YieldRequest to 1.
TEST_F(MovieTest, AnimByMovieType) {
  frames("OP", 1, 120, 3);
  movie("vr_anim/OP.ogv", 1);
  movie("vr_anim/OP.MPG", 0);
  game.apply();
  struct Case {
    int type;
    const char* name;
    int fps;
    int effect;
    bool kit_movie;
  } cases[] = {
      {0, "OP", 30, 1, false},     {0, "op.mpg", 30, 1, false}, {1, "OP", 0, 0, false},
      {2, "OP", 0, 1, true},       {2, "op.mpg", 0, 1, true},   {7, "OP", 0, 0, false},
      {2, "NOSUCH", 0, 0, false},  {0, "NOSUCH", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.name);
    // Each case resets the movie, the effect state and the yield flag, so nothing carries over
    // from the previous case.
    ResetMovieState();
    ScreenEffectState = 0;
    YieldRequest = 0;
    VarG[G_MovieType] = c.type;
    SysVar[S_MovieFps] = 0;
    StartAnim(c.name);
    EXPECT_EQ(MoviePlayMode, c.type);
    EXPECT_EQ(JpegMovieState.fps, c.fps);
    EXPECT_EQ(ScreenEffectState, c.effect);
    EXPECT_EQ(YieldRequest, 1);
    EXPECT_EQ(MovieGraph != -1, c.kit_movie);
    if (c.kit_movie) {
      EXPECT_EQ(get_movie_state(MovieGraph), 1);
    }
    // A playing sequence keeps only the stem "OP" and the three digits of OP001, whichever name it
    // was started with.
    if (c.fps) {
      EXPECT_EQ(JpegMovieName, "OP");
      EXPECT_EQ(JpegMovieState.digits, 3);
    }
  }
  // The frame rate setting.
  ResetMovieState();
  VarG[G_MovieType] = 0;
  SysVar[S_MovieFps] = 12;
  StartAnim("OP");
  EXPECT_EQ(JpegMovieState.fps, 12);
}

// ED runs 1 to 50, so no digit count finds a first file. NF starts at 2, so the two-digit probe
// for NF01 fails even though NF10 exists.
TEST_F(MovieTest, DigitProbeFindsOnlySequencesLongEnoughAndAFailedProbePlaysNothing) {
  frames("OP", 1, 150, 3);
  frames("ED", 1, 50, 3);   // no ED1, ED10 or ED100
  frames("NF", 2, 12, 2);   // NF10 is there, NF01 is not
  game.apply();
  VarG[G_MovieType] = 0;
  StartAnim("OP");
  EXPECT_EQ(JpegMovieState.digits, 3);
  EXPECT_EQ(JpegMovieState.fps, 30);
  // Stops OP so that ED starts from an idle state.
  EndMovieByClick();
  ScreenEffectState = 0;
  // The error count is taken here so that exactly one new error can be checked for ED.
  const int errors = ScriptErrorCount;
  StartAnim("ED");
  EXPECT_EQ(JpegMovieState.fps, 0);
  EXPECT_EQ(JpegMovieState.digits, 0);  // not the 3 of OP: ED001.. must not play
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(ScriptErrorCount, errors + 1);
  EXPECT_EQ(LastScriptError, "ANIM:ED" + utf8_to_sjis(" がない"));
  frame();
  EXPECT_EQ(at(5, 5), 0x00F000u);  // the scene, no movie
  StartAnim("NF");
  EXPECT_EQ(JpegMovieState.fps, 0);
  EXPECT_EQ(ScreenEffectState, 0);
}

TEST_F(MovieTest, JpegSequenceShowsTheFrameOfItsTimeAndEndsAtAMissingFile) {
  frames("OP", 1, 120, 3);
  game.apply();
  VarG[G_MovieType] = 0;
  StartAnim("OP");
  // Times are measured from the sequence's own start time. Frame n then shows file n+1: 1000 ms at
  // 30 fps is index 30, file 31.
  const int64_t t0 = JpegMovieState.start_time;
  ASSERT_EQ(ScreenEffectState, 1);
  EXPECT_TRUE(JpegMoviePlaying());
  frame();
  EXPECT_EQ(at(100, 100), seq_colour(1));
  advance_to(t0, 1000);  // 30 fps, 1000 ms: file 31
  frame();
  EXPECT_EQ(at(100, 100), seq_colour(31));
  EXPECT_EQ(JpegMovieState.current_frame, 30);
  advance_to(t0, 3999);  // file 120, the last
  frame();
  EXPECT_EQ(at(100, 100), seq_colour(120));
  advance_to(t0, 4000);  // file 121 is missing: over, the scene shows in the same frame
  frame();
  EXPECT_EQ(JpegMovieState.fps, 0);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_FALSE(JpegMoviePlaying());
  EXPECT_EQ(at(100, 100), 0x00F000u);
}

// Two-digit files OP01 to OP12. The first click is made while skipping is forbidden and must
// change nothing.
TEST_F(MovieTest, AClickEndsAJpegSequenceUnlessMoviesMayNotBeSkipped) {
  frames("OP", 1, 12, 2);
  game.apply();
  VarG[G_MovieType] = 0;
  SysVar[S_MovieNoSkip] = 1;
  StartAnim("OP");
  EndMovieByClick();
  EXPECT_EQ(JpegMovieState.fps, 30);
  EXPECT_EQ(ScreenEffectState, 1);
  SysVar[S_MovieNoSkip] = 0;
  // The frame graph is kept so the test can check that the second click frees it.
  const int graph = JpegMovieState.frame_graph;
  EndMovieByClick();
  EXPECT_EQ(JpegMovieState.fps, 0);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(is_graph_valid(graph), 0);
  frame();
  EXPECT_EQ(at(100, 100), 0x00F000u);
}

// The parameter is the container kind passed to movie(): 0 for MPEG-1, 1 for Theora.
class KitMovieTest : public MovieTest, public ::testing::WithParamInterface<int> {};

TEST_P(KitMovieTest, FramesAtTheirTimesThenTheComposerEndsAndReleasesTheMovie) {
  movie(GetParam() == 0 ? "vr_anim/OP.MPG" : "vr_anim/OP.ogv", GetParam());
  game.apply();
  VarG[G_MovieType] = 2;
  StartAnim(GetParam() == 0 ? "OP.MPG" : "OP");
  ASSERT_NE(MovieGraph, -1);
  const int graph = MovieGraph;
  const int64_t t0 = get_now_ms();
  // Both codecs are lossy, so each frame's colour is compared within a tolerance of 24.
  for (int k = 0; k < kMovieFrames; ++k) {
    advance_to(t0, k * 40 + 20);
    frame();
    EXPECT_EQ(ScreenEffectState, 1);
    EXPECT_TRUE(scenefix::near(at(kW / 2, kH / 2), kMovieColours[k], 24)) << k << std::hex << " " << at(kW / 2, kH / 2);
  }
  // 8 x 40 + 5 = 325 ms, past the 320 ms the movie lasts.
  advance_to(t0, kMovieFrames * 40 + 5);  // past the end: marked ended, its last frame drawn
  frame();
  EXPECT_EQ(MovieEnded, 1);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(MovieGraph, graph);
  EXPECT_TRUE(scenefix::near(at(kW / 2, kH / 2), kMovieColours[kMovieFrames - 1], 24));
  // The release happens inside ComposeFrame and advances the headless clock by exactly 200 ms.
  const int64_t before = get_now_ms();
  ComposeFrame();  // released one frame later, with two waits of 100 ms; the scene shows
  EXPECT_EQ(get_now_ms() - before, 200);
  present_frame();
  EXPECT_EQ(MovieEnded, 0);
  EXPECT_EQ(MovieGraph, -1);
  EXPECT_EQ(is_graph_valid(graph), 0);
  EXPECT_EQ(at(kW / 2, kH / 2), 0x00F000u);
}

TEST_P(KitMovieTest, AClickEndsTheMovieAtOnceUnlessMoviesMayNotBeSkipped) {
  // The files are upper case and the names given to StartAnim are lower case, yet the movie must
  // still open.
  movie(GetParam() == 0 ? "OP.MPG" : "OP.ogv", GetParam());  // in the game folder itself
  game.apply();
  VarG[G_MovieType] = 2;
  StartAnim(GetParam() == 0 ? "op.mpg" : "op");
  ASSERT_NE(MovieGraph, -1);
  const int graph = MovieGraph;
  frame();
  SysVar[S_MovieNoSkip] = 1;
  EndMovieByClick();
  EXPECT_EQ(MovieGraph, graph);
  EXPECT_EQ(ScreenEffectState, 1);
  SysVar[S_MovieNoSkip] = 0;
  // A permitted click releases the movie at once, with the same 200 ms of waits as the release
  // after the movie's end.
  const int64_t before = get_now_ms();
  EndMovieByClick();
  EXPECT_EQ(get_now_ms() - before, 200);
  EXPECT_EQ(ScreenEffectState, 0);
  EXPECT_EQ(MovieGraph, -1);
  EXPECT_EQ(is_graph_valid(graph), 0);
  EXPECT_EQ(MovieEnded, 0);
  frame();
  EXPECT_EQ(at(kW / 2, kH / 2), 0x00F000u);
}

// Names the two instances after the container each one tests.
INSTANTIATE_TEST_SUITE_P(Containers, KitMovieTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Mpeg1" : "Theora"; });

TEST_F(MovieTest, MovieVolumeFollowsTheMasterAndEffectVolumes) {
  movie("vr_anim/OP.ogv", 1);
  game.apply();
  struct Case {
    int master, effect, kit;
  } cases[] = {
      {255, 255, 10000}, {0, 255, 0}, {255, 0, 0}, {128, 255, 8080}, {64, 64, 6520}, {8, 255, 0}, {9, 255, 6400},
  };
  // Each case also opens the file, to check that a newly opened movie gets the same volume. The
  // graph is deleted afterwards so no movie leaks into the next case.
  for (const Case& c : cases) {
    VarG[90] = c.master;
    VarG[93] = c.effect;
    EXPECT_EQ(MovieVolumeFromSettings(), c.kit) << c.master << " " << c.effect;
    const int g = OpenMovie("OP.ogv");
    ASSERT_NE(g, -1);
    EXPECT_EQ(get_movie_volume(g), c.kit);
    delete_graph(g);
  }
}

TEST_F(MovieTest, ADamagedOrUnreachableMoviePlaysNothingAndTheGameGoesOn) {
  // BAD is 3000 bytes of 'x'. CUT is only an MPEG pack start code plus one byte. OUT.ogv is valid
  // but lies outside the folder made current below.
  game.write("vr_anim/BAD.ogv", std::string(3000, 'x'));
  game.write("vr_anim/CUT.MPG", std::string("\x00\x00\x01\xBA\x44", 5));
  movie("OUT.ogv", 1);
  game.apply();
  const std::string inner = game.dir + "/inner";
  game.write("inner/x", "");
  // Making "inner" the current folder puts OUT.ogv one level up. The names "..\\OUT" and
  // "\\OUT.ogv" then reach outside the current folder, and must play nothing.
  set_current_folder(inner);
  VarG[G_MovieType] = 2;
  for (const char* name : {"BAD", "CUT.MPG", "..\\OUT", "\\OUT.ogv", ""}) {
    SCOPED_TRACE(name);
    ScreenEffectState = 0;
    StartAnim(name);
    EXPECT_EQ(MovieGraph, -1);
    EXPECT_EQ(ScreenEffectState, 0);
    EXPECT_EQ(YieldRequest, 1);
  }
}

}  // namespace
