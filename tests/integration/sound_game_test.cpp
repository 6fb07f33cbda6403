// Small games made with our tools and run by varo-headless --audio: what a player hears, listened
// for in the written WAV, sample by sample.
//
// - A voice and an effect from the kit-format archives play in a game that has no kit picture
//   archive ("vr_pg.vro"): the kit's file layer is set up at boot, not by the first kit picture.
// - The audio is in step with the frames: a sound started in frame N (1-based, as --hash counts)
//   begins at (N - 1) / refresh s, within one frame's samples, and the WAV is no longer than the
//   frames it was made with.
// - Effects and voices are looked up as NAME.ogg whatever their content: a WAV packed as
//   "NAME.wav" is not found, and the error log names the file looked for.
// - Text and map choices sound: system sound 4 when the hovered choice changes (pointer or keys),
//   system sound 3 when one is decided.
// - A WAV of more than two channels made into music by varo-tool wady (or packed as an effect) is
//   heard with every channel mixed into left and right, without clipping, and wady says so; one
//   whose channels cannot be placed, or whose header contradicts itself, is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config_writer.h"
#include "integration/demo_support.h"
#include "kit_archive_writer.h"
#include "platform/sound.h"
#include "sound_writer.h"
#include "support/test_support.h"

namespace {

const std::string kHeadless = std::string(VARO_BINARY_DIR) + "/src/varo-headless";
const std::string kTool = std::string(VARO_BINARY_DIR) + "/tools/varo-tool";
constexpr int kRate = 44100;                 // the headless sink's rate
constexpr int kFrameSamples = kRate / 60;    // one frame at 60 Hz

int run(const std::string& dir, const std::string& cmd) {
  int rc = std::system(("cd '" + dir + "' && " + cmd + " >.out 2>.err").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ogg_tone(double seconds, double hz) {
  std::string out;
  vtool::encode_ogg_vorbis(vtool::make_sine(22050, 1, seconds, hz, 8000), out, 0.5f);
  return out;
}

// A 320 x 240 game folder: the settings file, the script archive built from `start` (and `more`
// sources, name -> text) and the kit archives given (file -> members). No picture archive.
std::string make_game(const std::string& start, const std::map<std::string, std::vector<vtool::KitArchiveMember>>& kit,
                      const std::map<std::string, std::string>& more = {}) {
  const std::string dir = testsupport::make_temp_dir("soundgame");
  std::string bytes, error;
  EXPECT_TRUE(vtool::BuildConfigFile("GameName = soundgame\n"
                                     "WindowTitle = soundgame\n"
                                     "RegistryMakerKey = SoundGame\n"
                                     "RegistrySection = SG\n"
                                     "ScreenWidth = 320\n"
                                     "ScreenHeight = 240\n",
                                     bytes, error))
      << error;
  testsupport::write_file(dir + "/_CONFIG.VRO", bytes);
  for (const auto& [file, members] : kit) {
    EXPECT_TRUE(vtool::write_kit_archive(members, {}, bytes));
    testsupport::write_file(dir + "/" + file, bytes);
  }
  std::string sources = "_start.S";
  testsupport::write_file(dir + "/_start.S", start);
  for (const auto& [name, text] : more) {
    testsupport::write_file(dir + "/" + name, text);
    sources += " " + name;
  }
  EXPECT_EQ(run(dir, "'" + kTool + "' build -o vr_scr.vro " + sources), 0);
  return dir;
}

struct Heard {
  std::vector<int16_t> left;
  std::vector<uint64_t> hashes;  // per presented frame, [0] = frame 1
  bool ok = false;
  // First sample at or after `from` whose level reaches `level`; -1 when none.
  long onset(long from = 0, int level = 200) const {
    for (size_t i = static_cast<size_t>(std::max(0L, from)); i < left.size(); ++i)
      if (std::abs(static_cast<int>(left[i])) >= level) return static_cast<long>(i);
    return -1;
  }
  // First frame (1-based) whose picture differs from the frame before it; 0 when none.
  int first_change(int after = 1) const {
    for (size_t i = static_cast<size_t>(after); i < hashes.size(); ++i)
      if (hashes[i] != hashes[i - 1]) return static_cast<int>(i) + 1;
    return 0;
  }
  std::vector<int16_t> window(long a, long b) const {
    a = std::clamp(a, 0L, static_cast<long>(left.size()));
    b = std::clamp(b, a, static_cast<long>(left.size()));
    return std::vector<int16_t>(left.begin() + a, left.begin() + b);
  }
};

// Runs the game for `frames` frames with the scripted input and reads what was heard and seen.
Heard play(const std::string& dir, int frames, const std::string& input = "", const std::string& extra = "") {
  Heard h;
  std::string args = "--frames " + std::to_string(frames) + " --hash --audio heard.wav" + extra;
  if (!input.empty()) {
    testsupport::write_file(dir + "/input.txt", input);
    args += " --input input.txt";
  }
  if (run(dir, "'" + kHeadless + "' " + args) != 0) {
    ADD_FAILURE() << "varo-headless failed in " << dir;
    return h;
  }
  std::string out;
  testsupport::read_file(dir + "/.out", out);
  std::istringstream lines(out);
  std::string word, hex;
  int n = 0;
  while (lines >> word >> n >> hex)
    if (word == "frame") h.hashes.push_back(std::stoull(hex, nullptr, 16));
  demotest::Audio audio;
  if (!demotest::LoadAudio(dir + "/heard.wav", audio) || audio.rate != kRate) {
    ADD_FAILURE() << "no WAV in " << dir << ", or it does not decode as 16-bit stereo at 44.1 kHz";
    return h;
  }
  h.left = std::move(audio.left);
  h.ok = true;
  return h;
}

// Amplitude of one frequency in a window (Goertzel), in sample units / 2.
double tone_level(const std::vector<int16_t>& x, double hz) { return demotest::ToneLevel(x, hz, kRate); }

const char* const kIdle = "@LOOP V10<100000\n{\n!V10=V10+1\n@VSYNC\n}\n";

void put_le(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A 16-bit WAV of `channels` channels at `rate` with a 440 Hz tone of amplitude `amplitude` in the
// channels `toned` and silence in the others; with a channel mask (the extensible header) when
// mask is nonzero. block_align 0: the right one.
std::string tone_wav(int channels, uint32_t mask, const std::vector<int>& toned, int amplitude, int rate = 44100,
                     int block_align = 0) {
  std::string fmt;
  put_le(fmt, mask ? 0xFFFE : 1, 2);
  put_le(fmt, static_cast<uint32_t>(channels), 2);
  put_le(fmt, static_cast<uint32_t>(rate), 4);
  put_le(fmt, static_cast<uint32_t>(rate * 2 * channels), 4);
  put_le(fmt, static_cast<uint32_t>(block_align ? block_align : 2 * channels), 2);
  put_le(fmt, 16, 2);
  if (mask) {
    put_le(fmt, 22, 2);
    put_le(fmt, 16, 2);
    put_le(fmt, mask, 4);
    fmt += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  }
  const PcmSound tone = vtool::make_sine(rate, 1, 1.5, 440, amplitude);
  std::string data;
  for (int16_t v : tone.samples)
    for (int c = 0; c < channels; ++c)
      put_le(data, static_cast<uint16_t>(std::find(toned.begin(), toned.end(), c) != toned.end() ? v : 0), 2);
  std::string wav = "RIFF";
  put_le(wav, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()), 4);
  wav += "WAVEfmt ";
  put_le(wav, static_cast<uint32_t>(fmt.size()), 4);
  wav += fmt + "data";
  put_le(wav, static_cast<uint32_t>(data.size()), 4);
  return wav + data;
}

}  // namespace

TEST(SoundGame, KitVoiceAndEffectPlayWithoutAKitPictureArchive) {
  // Nothing in this game is a kit picture: the first file the kit layer reads is the voice.
  const std::string dir =
      make_game(std::string("@CV A01\n@SE PON\n") + kIdle,
                {{"vr_cv.vro", {{"A01.ogg", ogg_tone(1.0, 990)}}}, {"vr_se.vro", {{"PON.ogg", ogg_tone(1.0, 1320)}}}});
  const Heard h = play(dir, 120);
  ASSERT_TRUE(h.ok);
  const std::vector<int16_t> first = h.window(kRate / 10, kRate / 2);
  EXPECT_GT(tone_level(first, 990), 300);
  EXPECT_GT(tone_level(first, 1320), 300);
}

TEST(SoundGame, AudioIsInStepWithTheFrames) {
  // The background changes and the effect starts in the same frame, after 64 frames of waiting.
  const std::string dir = make_game("@LOOP V11<64\n{\n!V11=V11+1\n@VSYNC\n}\n@BG S448,0\n@SE PON\n" + std::string(kIdle),
                                    {{"vr_se.vro", {{"PON.ogg", ogg_tone(0.5, 1000)}}}});
  const int frames = 150;
  const Heard h = play(dir, frames);
  ASSERT_TRUE(h.ok);
  ASSERT_EQ(h.hashes.size(), static_cast<size_t>(frames));
  const int n = h.first_change();
  ASSERT_GT(n, 60);
  const long at = h.onset();
  EXPECT_NEAR(at, static_cast<double>(n - 1) * kRate / 60, kFrameSamples) << "frame " << n;
  EXPECT_LE(static_cast<long>(h.left.size()), static_cast<long>(frames) * kRate / 60);
}

TEST(SoundGame, TextAndMapChoicesSoundOnHoverAndDecision) {
  // Hover sound (system sound 4) at 1500 Hz, decision sound (system sound 3) at 700 Hz, 0.2 s each.
  // Two text choices (panels at y 60..100 and 120..160 across the screen), then a map of two areas
  // (left and right half of the top, clear of the spot where the text choice is clicked). No
  // choice blinks: a decision ends the choice at once.
  const std::string start = "!S22=0\n"
                            "*SELECT V11\n{\n<A\n!V12=1\n<B\n!V12=2\n}\n"
                            "@CLICKMAP TOWN\n{\n<P\n!V13=1\n<Q\n!V13=2\n}\n" +
                            std::string(kIdle);
  const std::string dir =
      make_game(start, {{"vr_se.vro", {{"SSE04.ogg", ogg_tone(0.2, 1500)}, {"SSE03.ogg", ogg_tone(0.2, 700)}}}},
                {{"_MAP.S", "#RULE_MAP_OLD\n:TOWN\nTYPE:0\n0,0,0,160,100\n0,160,0,320,100\n"}});
  // Read with the configuration: centre y 120, panels placed by the engine, gap 20.
  std::string bytes, error;
  ASSERT_TRUE(vtool::BuildConfigFile("GameName = soundgame\nWindowTitle = soundgame\nRegistryMakerKey = SoundGame\n"
                                     "RegistrySection = SG\nScreenWidth = 320\nScreenHeight = 240\n"
                                     "ChoiceLayout = 120,0,20\n",
                                     bytes, error))
      << error;
  testsupport::write_file(dir + "/_CONFIG.VRO", bytes);
  struct Step {
    int frame;
    const char* input;
    int hz;  // the sound that starts, 0 = none
  } steps[] = {
      // Text choices: the pointer enters choice 1, moves within it, enters choice 2; the keys go
      // down (to choice 1, round the end) and up (to choice 2); a click decides choice 2.
      {30, "move 160 80", 1500},  {60, "move 160 85", 0},     {90, "move 160 140", 1500},
      {120, "press Down", 1500},  {150, "press Up", 1500},    {180, "click 160 140", 700},
      // The map: the pointer enters the left area, moves within it; the key goes to the right area;
      // the pointer comes back to the left one and a click decides it.
      {210, "move 80 50", 1500},  {240, "move 90 50", 0},    {270, "press Down", 1500},
      {300, "move 80 40", 1500},  {330, "click 80 40", 700},
  };
  std::string input;
  for (const Step& s : steps) input += std::to_string(s.frame) + " " + s.input + "\n";
  const Heard h = play(dir, 380, input);
  ASSERT_TRUE(h.ok);
  const auto at = [](int frame) { return static_cast<long>(frame) * kRate / 60; };
  for (const Step& s : steps) {
    // Sounds last 12 frames and steps are 30 apart: before each step nothing sounds, after it the
    // step's own sound (or none).
    const std::vector<int16_t> before = h.window(at(s.frame - 15), at(s.frame - 1));
    const std::vector<int16_t> after = h.window(at(s.frame), at(s.frame + 10));
    for (int hz : {1500, 700}) {
      EXPECT_LT(tone_level(before, hz), 50) << s.input << " at " << s.frame << ": " << hz << " Hz before";
      if (hz == s.hz)
        EXPECT_GT(tone_level(after, hz), 300) << s.input << " at " << s.frame << ": " << hz << " Hz missing";
      else
        EXPECT_LT(tone_level(after, hz), 50) << s.input << " at " << s.frame << ": " << hz << " Hz unexpected";
    }
  }
}

TEST(SoundGame, SoundsAreLookedUpAsOggAndTheMissingOnesAreLogged) {
  // KANE.ogg holds a WAV (the decoder reads it by its content); PON is packed as PON.wav only, and
  // no voice B02 exists.
  const std::string wav = vtool::wav_bytes(vtool::make_sine(22050, 1, 1.0, 700, 8000));
  const std::string dir = make_game(std::string("@SE PON\n@CV B02\n@SELOOP KANE,1\n") + kIdle,
                                    {{"vr_se.vro", {{"PON.wav", wav}, {"KANE.ogg", wav}}},
                                     {"vr_cv.vro", {{"A01.ogg", ogg_tone(1.0, 990)}}}});
  testsupport::write_file(dir + "/registry.ini", "[Software\\Tarnwick\\VARO]\nVR_LOG_ERR=1\n");
  const Heard h = play(dir, 60, "", " --settings registry.ini");
  ASSERT_TRUE(h.ok);
  EXPECT_GT(tone_level(h.window(kRate / 10, kRate / 2), 700), 300);
  std::string log;
  ASSERT_TRUE(testsupport::read_file(dir + "/_LOG_ERR.TXT", log));
  EXPECT_NE(log.find("sound not found: PON.ogg\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("sound not found: B02.ogg\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("KANE"), std::string::npos) << log;
}

TEST(SoundGame, WadyAndTheEffectsMixEveryChannelDownToTwo) {
  // The share of a channel's tone in left and right: the front centre and the surrounds at -3 dB,
  // the whole lowered by the larger sum of shares (5.1: 1 + 2 x 0.7071), so that nothing clips.
  const double k51 = 0.70710678 / (1 + 2 * 0.70710678);
  const std::string mixed51 = "wady: in.wav has 6 channels; mixed down to two (7.7 dB lower so that it cannot clip; the "
                              "low-frequency channel left out)\n";
  const std::vector<int> all8 = {0, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    const char* what;
    int amplitude;       // of the tone in the WAV
    std::string wav;
    bool effect;         // packed into vr_se as PON.ogg and played by @SE, not made into music
    int status;          // of varo-tool wady
    std::string said;    // by it
    double left, right;  // the tone heard, as a share of its amplitude; < 0: nothing is played
  } cases[] = {
      {"a tone in the centre alone (5.1 without a mask)", 20000, tone_wav(6, 0, {2}, 20000), false, 0, mixed51, k51,
       k51},
      {"a tone in both surrounds (5.1 by its mask)", 20000, tone_wav(6, 0x60F, {4, 5}, 20000), false, 0, mixed51, k51,
       k51},
      {"a tone in the left surround alone", 20000, tone_wav(6, 0x60F, {4}, 20000), false, 0, mixed51, k51, 0},
      {"a full-scale tone in every channel of 7.1", 32000, tone_wav(8, 0, all8, 32000), false, 0,
       "wady: in.wav has 8 channels; mixed down to two (9.9 dB lower so that it cannot clip; the low-frequency "
       "channel left out)\n",
       1, 1},
      {"an effect with a tone in the centre alone", 20000, tone_wav(6, 0, {2}, 20000), true, 0, "", k51, k51},
      {"a mask that places 4 of 6 channels", 20000, tone_wav(6, 0x33, {2}, 20000), false, 1,
       "wady: cannot read the sound in.wav: its channel mask 0x33 places 4 channels, but it has 6, so they cannot be "
       "mixed down to two\n",
       -1, -1},
      {"blocks of 6 bytes for two 16-bit channels", 20000, tone_wav(2, 0, {0, 1}, 20000, 44100, 6), false, 1,
       "wady: cannot read the sound in.wav: its header gives blocks of 6 bytes, where 2 channels of 16-bit samples "
       "take 4\n",
       -1, -1},
      {"no channels", 20000, tone_wav(0, 0, {}, 20000), false, 1,
       "wady: cannot read the sound in.wav: its header gives 0 channels, where a WAV sound has 1 to 18\n", -1, -1},
      {"48 kHz two-channel sound", 20000, tone_wav(2, 0, {0, 1}, 20000, 48000), false, 1,
       "wady: in.wav is 48000 Hz sound: the engine's music holds at most 44100 Hz with two channels (88200 Hz with "
       "one); resample it to 44100 Hz first\n",
       -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_game(std::string(c.effect ? "@SE PON\n" : "@MUSIC 1\n") + kIdle, {});
    ASSERT_TRUE(testsupport::write_file(dir + "/in.wav", c.wav));
    if (c.effect) {
      ASSERT_EQ(run(dir, "mkdir se && cp in.wav se/PON.ogg && '" + kTool + "' kit-archive -o vr_se.vro se"), 0);
    } else {
      EXPECT_EQ(run(dir, "'" + kTool + "' wady in.wav -o M01"), c.status);
      EXPECT_EQ(testsupport::read_or_empty(dir + "/.err"), c.said);
      if (c.status != 0) {
        EXPECT_FALSE(std::filesystem::exists(dir + "/M01")) << "a refused sound made music";
        continue;
      }
      ASSERT_EQ(run(dir, "'" + kTool + "' archive --kind music -o vr_bgm.vro M01"), 0);
    }
    ASSERT_EQ(run(dir, "'" + kHeadless + "' --frames 60 --audio heard.wav"), 0);
    demotest::Audio audio;
    ASSERT_TRUE(demotest::LoadAudio(dir + "/heard.wav", audio));
    int peak = 0;
    for (const std::vector<int16_t>* x : {&audio.left, &audio.right})
      for (int16_t v : *x) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_LT(peak, 32767) << "the mix clipped";
    for (int ch = 0; ch < 2; ++ch) {
      const double heard = demotest::ToneLevel(audio.window(0.2, 0.8, ch), 440, kRate) * 2;
      const double want = c.amplitude * (ch == 0 ? c.left : c.right);
      EXPECT_NEAR(heard, want, std::max(0.05 * want, 30.0)) << (ch == 0 ? "left" : "right");
    }
  }
}
