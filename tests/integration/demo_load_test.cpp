// A save brings its moment back in a fresh engine. Each row plays a demo scene (started by
// dropping its source file) up to a moment, quick-saves with the S key and stops right after the
// save; a second varo-headless process then starts the game anew in the same folder and
// quick-loads with the L key. Once the load's transition has run, the frame equals the frame of
// the save, the variables equal those dumped at the save, and what is heard is the saved music
// (by the notes of its chord), with the loop voice when the moment had one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_sounds.h"
#include "integration/demo_support.h"
#include "support/test_support.h"

namespace {

std::string scene(const char* file) { return std::string(VARO_SOURCE_DIR) + "/demo/scripts/" + file; }

// The load: the L key at frame 20 of the fresh run; keys act in the frame after the one they are
// given for, and a load brings its scene in with transition 15, whose 31 frames (at the default
// speed) follow the load's own. kLoaded is the first frame after the transition.
constexpr int kLoadKey = 20;
constexpr int kLoaded = kLoadKey + 1 + 31 + 1;
// The fresh run goes on for a while to be heard; every moment below waits in a SLEEP of at least
// a second from the load on, so nothing moves on before the run ends.
constexpr int kLoadRunFrames = 75;

struct Moment {
  const char* name;
  std::string input;  // the drop and the clicks before the save
  int save_key;       // the frame given for the S key; the save is made in the next one
  std::vector<double> heard_hz;      // notes that sound after the load
  std::vector<double> not_heard_hz;  // notes that do not
  bool waves;                        // the loop effect NAMI (noise) sounds after the load
};

std::vector<Moment> moments() {
  using namespace demo_sounds;
  // Each scene plays once to its end and then again, so that its pages show in the read-text
  // colour, as a loaded page does.
  const std::string s18 = "5 drop " + scene("s18_tsuzuki.s") + "\n220 click 400 300\n500 click 400 300\n" +
                          "800 click 400 300\n900 drop " + scene("s18_tsuzuki.s") + "\n";
  const std::string s10 = "5 drop " + scene("s10_save.s") + "\n300 drop " + scene("s10_save.s") + "\n";
  return {
      // Music M03 and the waves (loop effect, channel 0); two standing sprites from _sprset, the
      // face, the sweat drop (an effect object halted with H), the star (a layer object) and the
      // named window picture (window style 2).
      {"standing sprites, face, effect object, layer object, window style 2", s18, 980, {kM03Hz[0]},
       {kM01Hz[2], kVoiceHz}, true},
      // Inside a called script: Mina by CHAR 3 before the CALL, half transparent and moved by
      // POS_SPR; Haru by CHAR 20 zoomed to 70 %; the loop voice under M03 and the waves.
      {"free sprites in a called script, loop voice", s18 + "1115 click 400 300\n", 1200, {kM03Hz[0], kVoiceHz},
       {kM01Hz[2]}, true},
      // Back from the call, with the music changed to M02 and the same free sprites.
      {"free sprites after the call returned, another music",
       s18 + "1115 click 400 300\n1395 click 400 300\n", 1475, {kM02Hz[0], kM02Hz[2], kVoiceHz},
       {kM03Hz[0], kM01Hz[2]}, true},
      // The night town under its overlay and no music: the load silences the first scene's music.
      {"background and overlay, no music", s10, 340, {}, {kM01Hz[0], kM01Hz[2], kVoiceHz}, false},
  };
}

TEST(DemoLoad, EveryMomentComesBackInAFreshEngine) {
  std::string why;
  ASSERT_TRUE(demotest::HeadlessRunsGames(&why)) << why;
  for (const Moment& m : moments()) {
    SCOPED_TRACE(m.name);
    const demotest::GameCopy game;
    const std::string& dir = game.dir;
    SCOPED_TRACE("game folder " + dir);

    // The save, and the run stopped right after it.
    const int saved = m.save_key + 1;
    ASSERT_TRUE(testsupport::write_file(dir + "/save-input.txt", m.input + std::to_string(m.save_key) + " press S\n"));
    const demotest::RunResult at_save =
        demotest::Run(demotest::HeadlessProgram(),
                      {"--frames", std::to_string(saved), "--input", dir + "/save-input.txt", "--hash", "--dump-vars",
                       dir + "/vars-save.txt", "--shot", std::to_string(m.save_key) + ":" + dir + "/saved.png"},
                      dir);
    ASSERT_FALSE(at_save.killed);
    ASSERT_EQ(at_save.status, 0) << at_save.err;
    ASSERT_TRUE(std::filesystem::exists(dir + "/save/save91.sav")) << "no quick save";

    // The load in a fresh process.
    ASSERT_TRUE(testsupport::write_file(dir + "/load-input.txt", std::to_string(kLoadKey) + " press L\n"));
    const demotest::RunResult load = demotest::Run(
        demotest::HeadlessProgram(),
        {"--frames", std::to_string(kLoadRunFrames), "--input", dir + "/load-input.txt", "--hash", "--dump-vars",
         dir + "/vars-load.txt", "--audio", dir + "/heard.wav", "--shot",
         std::to_string(kLoaded) + ":" + dir + "/loaded.png"},
        dir);
    ASSERT_FALSE(load.killed);
    ASSERT_EQ(load.status, 0) << load.err;

    const auto saved_hashes = demotest::FrameHashes(at_save.out);
    const auto loaded_hashes = demotest::FrameHashes(load.out);
    ASSERT_TRUE(saved_hashes.count(m.save_key) && loaded_hashes.count(kLoaded));
    EXPECT_EQ(loaded_hashes.at(kLoaded), saved_hashes.at(m.save_key))
        << "the frame after the load differs from the frame of the save (saved.png, loaded.png)";

    std::string vars_save, vars_load;
    ASSERT_TRUE(testsupport::read_file(dir + "/vars-save.txt", vars_save));
    ASSERT_TRUE(testsupport::read_file(dir + "/vars-load.txt", vars_load));
    // Every dumped cell as at the save. The cells that a load sets itself (S805 game mode 1, S806
    // wait state 0, S851 the last music request, which the restarted music repeats) hold the same
    // values at these moments, so nothing is left out.
    EXPECT_EQ(vars_load, vars_save);

    // Heard from a quarter of a second after the load to the end of the run (frame N sounds at
    // about N / 60 s plus the quarter second of the first sound update's ramp).
    demotest::Audio a;
    ASSERT_TRUE(demotest::LoadAudio(dir + "/heard.wav", a));
    const std::vector<int16_t> after = a.window((kLoadKey + 15) / 60.0 + 0.26, kLoadRunFrames / 60.0 + 0.15);
    // A note that sounds measures above 1000, the floor that the waves' noise leaves under 50.
    for (double hz : m.heard_hz) EXPECT_GT(demotest::ToneLevel(after, hz, a.rate), 300) << hz << " Hz";
    for (double hz : m.not_heard_hz) EXPECT_LT(demotest::ToneLevel(after, hz, a.rate), 100) << hz << " Hz";
    // The waves are noise: they fill the band above the notes, where the music alone leaves
    // under 3 (measured 20 with the waves).
    const double band = demotest::ToneLevel(after, 2500, a.rate) + demotest::ToneLevel(after, 4000, a.rate);
    if (m.waves)
      EXPECT_GT(band, 10) << "the loop effect is not heard after the load";
    else
      EXPECT_LT(band, 5) << "a loop effect is heard after the load";
  }
}

}  // namespace
